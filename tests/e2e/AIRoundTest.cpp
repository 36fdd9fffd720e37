// A whole round of the shipped AI sample level played by its bots on the running server, from the fill's spawns to
// the end by tickets, read from the event log and the remote console. The round may take up to 20 minutes, so the
// case runs only when VD_AI_ROUND_TEST is set (the README's step before each stop); elsewhere it is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLogFiles.h"
#include "support/HostedServerTest.h"

namespace airoundtest {
namespace {

using namespace std::chrono_literals;

// One event of the log: its name, time, player and parameters as text.
struct LoggedEvent {
    std::string name;
    double time = 0.0;
    std::map<std::string, std::string> params;
    std::string param(const std::string& key) const {
        const auto found = params.find(key);
        return found == params.end() ? std::string() : found->second;
    }
};

std::vector<LoggedEvent> eventsOf(const std::string& log) {
    std::vector<LoggedEvent> events;
    const std::string head = "<vd:event name=\"";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const size_t end = log.find("</vd:event>", at);
        if (end == std::string::npos) break;
        const std::string entry = log.substr(at, end - at);
        LoggedEvent event;
        event.name = entry.substr(head.size(), entry.find('"', head.size()) - head.size());
        const size_t stamp = entry.find("timestamp=\"");
        if (stamp != std::string::npos) event.time = std::strtod(entry.c_str() + stamp + 11, nullptr);
        const std::string key = " name=\"";
        for (size_t p = entry.find("<vd:param"); p != std::string::npos; p = entry.find("<vd:param", p + 1)) {
            const size_t name = entry.find(key, p) + key.size();
            const size_t value = entry.find('>', name) + 1;
            event.params[entry.substr(name, entry.find('"', name) - name)] =
                entry.substr(value, entry.find('<', value) - value);
        }
        events.push_back(event);
    }
    return events;
}

// The spawn points of the groups the level gives each team: team 1's base (group 1) and lakeside point (group 4),
// team 2's base (group 2).
bool atGroupOf(const std::string& location, int team) {
    const float x = std::strtof(location.c_str(), nullptr);
    const float z = std::strtof(location.substr(location.rfind('/') + 1).c_str(), nullptr);
    const auto near = [&](float px, float pz) { return std::abs(x - px) < 2.0f && std::abs(z - pz) < 2.0f; };
    if (team == 1) return near(200, 200) || near(210, 200) || near(335, 500);
    return team == 2 && (near(820, 820) || near(810, 820));
}

// The ids of the players "game.listPlayers" names as bots ("Id:N - name ... is an AI bot.").
void addBotsListed(const std::string& players, std::set<std::string>& bots) {
    size_t from = 0;
    for (size_t end = players.find('\n'); end != std::string::npos; from = end + 1, end = players.find('\n', from)) {
        const std::string line = players.substr(from, end - from);
        if (line.rfind("Id:", 0) != 0 || line.find(" is an AI bot.") == std::string::npos) continue;
        bots.insert(line.substr(3, line.find(' ') - 3));
    }
}

class AIRoundTest : public vdtest::HostedServerTest {
protected:
    void SetUp() override {
        if (!std::getenv("VD_AI_ROUND_TEST")) GTEST_SKIP() << "a whole round: set VD_AI_ROUND_TEST to run it";
        HostedServerTest::SetUp();
    }
    std::string eventLog() const {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return file.empty() ? std::string() : vdtest::fileBytes(file);
    }
};

// The level's fill plays the round: every bot spawns within 30 s at a group its team owns, each side answers a
// strategy of the level within a minute, the middle point changes hands, bots of both teams kill, a bot gets into
// a jeep or tank and out again, dead bots spawn again, and the round ends by tickets within 20 minutes; the server
// answers its remote console throughout, reports no error and exits without a leak.
TEST_F(AIRoundTest, TheFillsBotsPlayTheAILevelsRoundToItsEndByTickets) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    install.write(c_autoexec,
                  "game.setNumberOfTickets 1 20\ngame.setNumberOfTickets 2 20\n"
                  "AI.getActiveStrategy 1 -> v_one\n"
                  "AI.getActiveStrategy 2 -> v_two\n"
                  "echo v_one , v_two -> v_all\n"
                  "game.serverName v_all\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));

    const auto start = std::chrono::steady_clock::now();
    size_t unanswered = 0;
    // The event log does not say which players are bots; the console's player list does.
    std::set<std::string> bots;
    while (std::chrono::steady_clock::now() - start < 21min && server.running()) {
        const std::string players = allLines("game.listPlayers");
        if (players == "no answer" || players == "no login") ++unanswered;
        addBotsListed(players, bots);
        if (eventLog().find("<vd:roundstats") != std::string::npos) break;
        std::this_thread::sleep_for(5s);
    }
    const std::string saved = install.read(c_settings);
    const std::string log = eventLog();
    const std::vector<LoggedEvent> events = eventsOf(log);
    EXPECT_EQ(unanswered, 0u) << "the remote console went unanswered";

    double roundStart = -1.0;
    std::map<std::string, int> teamOf;
    for (const LoggedEvent& event : events) {
        if (event.name == "roundInit" && roundStart < 0.0) roundStart = event.time;
        if (event.name == "setTeam" || event.name == "spawnEvent" || event.name == "reSpawnEvent")
            if (!event.param("team").empty()) teamOf[event.param("player_id")] = std::atoi(event.param("team").c_str());
    }
    ASSERT_GE(roundStart, 0.0) << "no round began\n" << log.substr(0, 4000);
    EXPECT_EQ(bots.size(), 8u) << "the fill's bots";

    // The first spawn of every bot.
    std::map<std::string, const LoggedEvent*> firstSpawn;
    for (const LoggedEvent& event : events)
        if (event.name == "spawnEvent" && bots.count(event.param("player_id")) && !firstSpawn.count(event.param("player_id")))
            firstSpawn[event.param("player_id")] = &event;
    for (const std::string& bot : bots) {
        const auto spawn = firstSpawn.find(bot);
        if (spawn == firstSpawn.end()) {
            ADD_FAILURE() << "bot " << bot << " never spawned";
            continue;
        }
        EXPECT_LE(spawn->second->time - roundStart, 30.0) << "bot " << bot << " spawned late";
        EXPECT_TRUE(atGroupOf(spawn->second->param("player_location"), std::atoi(spawn->second->param("team").c_str())))
            << "bot " << bot << " spawned at " << spawn->second->param("player_location");
    }

    // Each side's answer is one of the level's two strategies.
    bool answered = false;
    for (const char* one : {"Defend", "Attack"})
        for (const char* two : {"Defend", "Attack"})
            answered |= saved.find(std::string("game.serverName \"") + one + "," + two + "\"\n") != std::string::npos;
    EXPECT_TRUE(answered) << "a side answered no strategy of the level\n" << saved;

    std::set<int> killerTeams;
    bool captured = false, entered = false, left = false, respawned = false;
    std::set<std::string> dead;
    for (const LoggedEvent& event : events) {
        const std::string player = event.param("player_id");
        if (!bots.count(player)) continue;
        if (event.name == "scoreEvent" && event.param("score_type") == "Attack") captured = true;
        if (event.name == "scoreEvent" && event.param("score_type") == "Kill") killerTeams.insert(teamOf[player]);
        if (event.name == "scoreEvent" &&
            (event.param("score_type") == "Death" || event.param("score_type") == "DeathNoMsg"))
            dead.insert(player);
        if ((event.name == "spawnEvent" || event.name == "reSpawnEvent") && dead.count(player)) respawned = true;
        const std::string vehicle = event.param("vehicle");
        const bool land = vehicle.find("jeep") != std::string::npos || vehicle.find("tank") != std::string::npos;
        if (event.name == "enterVehicle" && land) entered = true;
        if (event.name == "exitVehicle" && land && entered) left = true;
    }
    EXPECT_TRUE(captured) << "no bot took the middle control point (a scoreEvent Attack)";
    EXPECT_TRUE(killerTeams.count(1)) << "no bot of team 1 killed";
    EXPECT_TRUE(killerTeams.count(2)) << "no bot of team 2 killed";
    EXPECT_TRUE(entered) << "no bot entered a jeep or tank";
    EXPECT_TRUE(left) << "no bot left a jeep or tank";
    EXPECT_TRUE(respawned) << "no dead bot spawned again";

    const size_t stats = log.find("<vd:roundstats");
    ASSERT_NE(stats, std::string::npos) << "the round did not end within 20 minutes";
    const std::string end = log.substr(stats);
    EXPECT_TRUE(end.find("<vd:winningteam>1<") != std::string::npos ||
                end.find("<vd:winningteam>2<") != std::string::npos)
        << end;
    EXPECT_NE(end.find(">0</vd:teamtickets>"), std::string::npos) << "no team ran out of tickets\n" << end;

    ASSERT_TRUE(server.running()) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    // An error-level report would have ended the server before the quit.
    EXPECT_EQ(server.exitCode(), 1) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

}  // namespace
}  // namespace airoundtest
