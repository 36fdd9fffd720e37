// A whole round of the shipped AI sample level played by its bots on the running server, from the fill's spawns to
// the end by tickets, read from the event log, the remote console and a watching client; and the same level with
// two bots of the administrator's script in place of the fill. The round may take up to 20 minutes and the two
// bots' fight several, so the cases run only when VD_AI_ROUND_TEST is set (the README's step before each stop);
// elsewhere they are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/World/Armor.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/BotSoldiers.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/KitRifle.h"
#include "support/PhysicsNodeFake.h"
#include "support/ReplicaFireArms.h"
#include "support/SampleVehicles.h"
#include "support/SampleLevelStates.h"

namespace airoundtest {
namespace {

using namespace std::chrono_literals;

using vdtest::eventsOf;
using vdtest::LoggedEvent;

// The spawn points of the groups the level gives each team: team 1's base (group 1) and lakeside point (group 4),
// team 2's base (group 2) and forward point (group 5).
bool atGroupOf(const std::string& location, int team) {
    const float x = std::strtof(location.c_str(), nullptr);
    const float z = std::strtof(location.substr(location.rfind('/') + 1).c_str(), nullptr);
    const auto near = [&](float px, float pz) { return std::abs(x - px) < 2.0f && std::abs(z - pz) < 2.0f; };
    if (team == 1) return near(200, 200) || near(210, 200) || near(335, 500);
    return team == 2 && (near(820, 820) || near(810, 820) || near(665, 500));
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

// The level's spawn points, every team's: a bot is away from his own when he is more than that from each of them.
bool fartherThanFromEverySpawn(const kesk::orn2::Vec3& at, float distance) {
    const float spawns[][2] = {{200, 200}, {210, 200}, {335, 500}, {820, 820}, {810, 820}, {665, 500}};
    for (const auto& spawn : spawns)
        if (std::hypot(at.x - spawn[0], at.z - spawn[1]) <= distance) return false;
    return true;
}

// Inside one of the two crates north of the middle point, cubes of side 2 resting on the ground: the solid
// objects on the bots' ways to the middle.
bool insideACrate(const kesk::orn2::Vec3& at) {
    const float crates[][3] = {{480.0f, 34.7f, 500.0f}, {520.0f, 34.4f, 500.0f}};
    for (const auto& crate : crates)
        if (std::abs(at.x - crate[0]) < 1.0f && std::abs(at.z - crate[2]) < 1.0f && std::abs(at.y - crate[1]) < 1.0f)
            return true;
    return false;
}

// The most hit points of the vehicle a spawner of the level made at `at` (the jeep's 100, the tank's 400), which a
// replica of its hull reads its hit points by; 0 away from every spawner.
float vehicleHitPointsMadeAt(const kesk::orn2::Vec3& at) {
    struct Spawner {
        float x, z, hitPoints;
    };
    const Spawner spawners[] = {{220, 220, 100}, {195, 225, 400}, {800, 800, 100}, {825, 795, 400}};
    for (const Spawner& spawner : spawners)
        if (std::abs(at.x - spawner.x) < 3.0f && std::abs(at.z - spawner.z) < 3.0f) return spawner.hitPoints;
    return 0.0f;
}

// What a watching client saw of the bots, on foot or at the wheel: the bots seen more than 50 m from every spawn
// point, the soldiers' positions it found inside a solid object, and the bots whose rifle it saw lose rounds.
struct Watched {
    std::set<std::string> away;
    std::vector<std::string> insideSolid;
    std::set<std::string> fired;
    // The kits the watcher held, each with its owner and its rifle's magazines as last seen, for a failure's message.
    std::string kits;
    // Where the watcher last saw each bot, for a failure's message.
    std::map<std::string, std::string> lastSeen;
};

class AIRoundTest : public vdtest::HostedServerTest {
protected:
    void SetUp() override {
        if (!std::getenv("VD_AI_ROUND_TEST")) GTEST_SKIP() << "a whole round: set VD_AI_ROUND_TEST to run it";
        HostedServerTest::SetUp();
    }
    // The AI level is the one the install hosts, its round starting at once, with the event log on.
    void hostTheAILevel() {
        install.write("mods/vd2740/settings/maplist.con",
                      "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
        install.write(c_settings, install.read(c_settings) +
                                      "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                      "game.serverEventLogCompression 0\n");
    }
    std::string eventLog() const {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return file.empty() ? std::string() : vdtest::fileBytes(file);
    }
    // A client of team 1 joins and watches from its free camera until `until`, holding every bot's soldier it is
    // told of (again after each spawn) and following where each stands; `meanwhile` runs every five seconds, and
    // the watch ends early once it answers true. A seated soldier is a part of his vehicle, whose replica the
    // server sends no motion of his: while a bot drives a jeep or a tank the watcher follows the vehicle's hull
    // instead. A bot in a seat of a part (the jeep's gunner's) is not followed there. Given the run-time classes of
    // the level's templates in the order the server first announces them (`GameTestClient::JoinRequest`), the
    // watcher holds each kit among them and its rifle, which replicates under the id after the kit's, as a client's
    // game makes the sample rifle (four magazines of thirty). A spawn makes the soldier and then his kit, so a kit
    // is the player's whose soldier came last before it.
    Watched watchTheBots(std::chrono::steady_clock::time_point until,
                         const std::function<bool(const Watched&)>& meanwhile,
                         const std::vector<uint32_t>& runTimeClasses = {}) {
        Watched watched;
        if (!vdtest::bringUpGameEventSystem()) {
            ADD_FAILURE() << "no game event system for the watcher";
            return watched;
        }
        // The soldiers' replicas read their animation states by the sample level's state machine.
        vdtest::SampleLevelStates states;
        // The vehicle hulls' replicas: their physics nodes, which outlive the client, and the most hit points of
        // each vehicle template the server made one of at a spawner.
        std::deque<testsupport::PhysicsNodeFake> nodes;
        std::map<uint32_t, float> templateHitPoints;
        const auto hullReplica = [&nodes](float hitPoints) -> kesk::orn2::world::IObject* {
            kesk::orn2::world::IObject* hull = new kesk::orn2::world::CompositeObject(nullptr);
            hull->setComponent(kesk::orn2::world::IID_IPhysicsNode, &nodes.emplace_back());
            auto* armor = new kesk::orn2::world::Armor(nullptr);
            armor->setOwner(hull);
            armor->setMaxHitPoints(hitPoints);
            armor->setHitPoints(hitPoints);
            hull->setComponent(kesk::orn2::world::IID_IArmor, armor);
            armor->release();
            vdtest::GameTestClient::attachReplica(hull, kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId);
            return hull;
        };
        vdtest::GameTestClient client;
        Events heard;
        // The rifles held, by their kits' network ids.
        std::map<uint16_t, vdtest::ReplicaFireArms*> rifles;
        vdtest::GameTestClient::JoinRequest request;
        request.name = "Watcher";
        request.team = 1;
        request.runTimeClasses = runTimeClasses;
        request.runTimeTree = [&](uint32_t classId, uint16_t networkId) -> kesk::orn2::world::IObject* {
            if (classId != kesk::orn2::world::CID_KitNetworkable) return nullptr;
            if (auto* rifle = vdtest::holdKitsRifle(client, networkId, 30, 4)) rifles[networkId] = rifle;
            return nullptr;
        };
        if (join(client, request, heard) < 0) {
            ADD_FAILURE() << "the watcher did not join\n" << server.out();
            return watched;
        }
        std::set<std::string> names;
        std::set<uint16_t> held;
        std::map<uint16_t, uint32_t> templateOf;
        // The players' names by their ids, and the soldiers each was given, by network id.
        std::map<int32_t, std::string> playerNamed;
        std::map<uint16_t, std::string> soldierOf;
        const auto ownerOf = [&](uint16_t kitId) {
            const auto soldier = soldierOf.lower_bound(kitId);
            return soldier == soldierOf.begin() ? std::string() : std::prev(soldier)->second;
        };
        size_t read = 0;
        auto next = std::chrono::steady_clock::now();
        // Where the watcher last saw the bot: his soldier's replica on foot, his vehicle's hull seated; null before
        // anything of it was decoded.
        const auto seenAt = [&](const std::string& name, bool& seated) -> const kesk::orn2::Vec3* {
            const vdtest::BotBody body = vdtest::bodyOfBot(heard, name);
            const uint16_t vehicle = body.vehicle;
            seated = vehicle != 0;
            if (seated) {
                const auto made = templateOf.find(vehicle);
                const auto hitPoints = made == templateOf.end() ? templateHitPoints.end()
                                                                : templateHitPoints.find(made->second);
                if (!held.count(vehicle) && hitPoints != templateHitPoints.end() &&
                    client.holdGhostTree(vehicle, [&] { return hullReplica(hitPoints->second); }) == vehicle)
                    held.insert(vehicle);
                auto* hull = dynamic_cast<kesk::orn2::world::SimpleObjectNetworkable*>(client.ghostOf(vehicle));
                return hull && hull->getRingCount() != 0 ? &hull->getRingEntry(hull->getNewestIndex())->position
                                                         : nullptr;
            }
            const uint16_t soldier = body.soldier;
            if (soldier == 0) return nullptr;
            if (!held.count(soldier) &&
                client.holdGhostOfClass(soldier, kesk::orn2::world::VDSoldierNetworkableTraits::c_classId, true) ==
                    soldier)
                held.insert(soldier);
            auto* replica = dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(soldier));
            return replica && replica->getRingCount() != 0 ? &replica->getRingEntry(replica->getNewestIndex())->position
                                                           : nullptr;
        };
        client.runUntil(
            [&] {
                client.takeEvents(heard);
                for (; read < heard.size(); ++read) {
                    const kesk::vd::GameEvent& e = *heard[read];
                    if (e.getType() == kesk::vd::GECreatePlayer) {
                        const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(e);
                        if (created.m_isAI) names.insert(created.getName());
                        playerNamed[created.m_playerId] = created.getName();
                        // A player made before the watcher joined is told of with what he has now.
                        if (created.m_soldierNetworkId != 0) soldierOf[created.m_soldierNetworkId] = created.getName();
                    }
                    if (e.getType() == kesk::vd::GESetDefaultVehicle) {
                        const auto& set = static_cast<const kesk::vd::SetDefaultVehicleEvent&>(e);
                        soldierOf[set.m_networkId] = playerNamed[set.m_playerId];
                    }
                    if (e.getType() != kesk::vd::GECreateObject) continue;
                    const auto& created = static_cast<const kesk::vd::CreateObjectEvent&>(e);
                    templateOf[created.m_networkId] = created.m_templateId;
                    if (const float most = created.m_hasTransform ? vehicleHitPointsMadeAt(created.m_position) : 0.0f)
                        templateHitPoints[created.m_templateId] = most;
                }
                for (const std::string& name : names) {
                    bool seated = false;
                    const kesk::orn2::Vec3* position = seenAt(name, seated);
                    if (!position) continue;
                    const std::string at = std::to_string(position->x) + "/" + std::to_string(position->y) + "/" +
                                           std::to_string(position->z) + (seated ? " seated" : "");
                    watched.lastSeen[name] = at;
                    if (fartherThanFromEverySpawn(*position, 50.0f)) watched.away.insert(name);
                    if (!seated && insideACrate(*position) && watched.insideSolid.size() < 10)
                        watched.insideSolid.push_back(name + " at " + at);
                }
                // A rifle that holds fewer than its four full magazines has fired.
                for (const auto& [kitId, rifle] : rifles)
                    if (!rifle->magazines.empty() && (rifle->magazines.size() < 4 || rifle->magazines.front() < 30) &&
                        names.count(ownerOf(kitId)))
                        watched.fired.insert(ownerOf(kitId));
                // Past a failed read the replicas tell nothing more.
                if (client.readFailed()) return true;
                if (std::chrono::steady_clock::now() >= next) {
                    if (meanwhile(watched)) return true;
                    next = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                }
                return std::chrono::steady_clock::now() >= until;
            },
            std::chrono::duration_cast<vdtest::GameTestClient::Duration>(until - std::chrono::steady_clock::now() +
                                                                         std::chrono::seconds(1)),
            std::chrono::milliseconds(30));
        EXPECT_FALSE(client.readFailed()) << "the watcher could not read the server's packets: "
                                          << client.readFailure();
        for (const auto& [kitId, rifle] : rifles) {
            watched.kits += "kit " + std::to_string(kitId) + " of " + ownerOf(kitId) + ", its rifle's magazines";
            for (int32_t rounds : rifle->magazines) watched.kits += " " + std::to_string(rounds);
            watched.kits += "\n";
        }
        client.transport().sendDisconnect(0);
        return watched;
    }
};

// The level's fill plays the round: every bot spawns within 30 s at a group its team owns, each side answers a
// strategy of the level within a minute, the middle point changes hands, bots of both teams kill, a bot gets into
// a jeep or tank and out again, dead bots spawn again, and the round ends by tickets within 20 minutes; the server
// answers its remote console throughout, reports no error and exits without a leak.
TEST_F(AIRoundTest, TheFillsBotsPlayTheAILevelsRoundToItsEndByTickets) {
    hostTheAILevel();
    install.write(c_autoexec,
                  "game.setBeforeSpawnCameraPosition 1 560/60/560\n"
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
    const auto listBots = [&] {
        // The status screen writes to the terminal all round; unread, it would stop the server within minutes.
        server.readOutput();
        const std::string players = allLines("game.listPlayers");
        if (players == "no answer" || players == "no login") ++unanswered;
        addBotsListed(players, bots);
        return false;
    };
    // For the first two minutes a watcher's free camera hangs just off the middle point towards team 2's base: a
    // client is sent the soldiers of its own team wherever they stand and the other team's within the level's
    // view distance (400) of its camera, which from there takes in the middle and team 2's spawn points.
    const Watched watched = watchTheBots(start + 120s, [&](const Watched&) { return listBots(); });
    std::string seen;
    for (const auto& [name, at] : watched.lastSeen) seen += name + (watched.away.count(name) ? " away, last " : " ") + at + "\n";
    EXPECT_GE(watched.away.size(), 6u) << "bots the watcher saw more than 50 m from every spawn point\n" << seen;
    for (const std::string& inside : watched.insideSolid) ADD_FAILURE() << "a bot's soldier inside a crate: " << inside;
    while (std::chrono::steady_clock::now() - start < 21min && server.running()) {
        listBots();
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

// Where an event's player stood ("x/y/z"), as x and z; false for none.
bool groundOf(const LoggedEvent& event, float& x, float& z) {
    const std::string at = event.param("player_location");
    if (at.empty() || at == "(unknown)" || at.find('/') == std::string::npos) return false;
    x = std::strtof(at.c_str(), nullptr);
    z = std::strtof(at.substr(at.rfind('/') + 1).c_str(), nullptr);
    return true;
}

// With the fill off, the administrator's start-up script makes two bot players, one a side, and "AI.addBot" makes
// each a bot on foot: the server has exactly those two bots throughout, and both play. Each spawns at a group of
// its side; each walks more than 50 m from his spawn (where the log later finds his player); and each fires, which
// a watcher of team 1 over the middle sees as his rifle's rounds drop, and one kills the other (the only armed
// soldiers there), so they fire at each other. Lone bots may meet once in ten minutes, so each is not asked to
// kill. A side ahead on tickets defends, and a defending side's low aggression sends a lone unit to the defence
// of its base, so the first kill would send that side's bot home, 870 m from the other's: the script forces both
// sides to attack, which sends each bot to the neutral middle, and the side that holds it on to the other's base.
// The bases' jeeps and tanks are switched off: each lone bot took his base's tank, which a rifle cannot harm and
// whose cannon a bot at the wheel cannot aim, and the two sat at the middle unable to fight.
TEST_F(AIRoundTest, TwoBotsTheStartUpScriptAddsWithTheFillOffSpawnMoveAndFire) {
    hostTheAILevel();
    install.write(c_autoexec,
                  std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                  "game.setBeforeSpawnCameraPosition 1 500/60/500\n"
                  "game.autoSpawnBots 0\n"
                  "game.createAIPlayer Able 1 KTAssault\n"
                  "AI.addBot Able 1 default Basic NoEquipment -> v_able\n"
                  "game.createAIPlayer Baker 2 KTAssault\n"
                  "AI.addBot Baker 2 default Basic NoEquipment -> v_baker\n"
                  "aiStrategy.forceStrategy Attack 1\n"
                  "aiStrategy.forceStrategy Attack 2\n"
                  "echo v_able , v_baker -> v_added\n"
                  "game.serverName v_added\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));

    // The bots that killed the other.
    const auto killers = [&](const std::set<std::string>& of) {
        std::set<std::string> found;
        for (const LoggedEvent& event : eventsOf(eventLog()))
            if (event.name == "scoreEvent" && event.param("score_type") == "Kill" &&
                of.count(event.param("player_id")) && of.count(event.param("victim_id")))
                found.insert(event.param("player_id"));
        return found;
    };
    // Until both bots have fired and one has killed the other, or ten minutes. With the bases' vehicles off, what
    // the server makes at run time comes as each bot spawns: his soldier, his rifle's rounds (made with the kit,
    // before it) and his kit; the watcher follows the soldier himself, holds no round and holds the kit.
    const auto start = std::chrono::steady_clock::now();
    std::set<std::string> bots;
    size_t mostListed = 0;
    const std::vector<uint32_t> runTimeClasses = {0, 0, kesk::orn2::world::CID_KitNetworkable};
    const Watched watched = watchTheBots(start + 10min, [&](const Watched& seen) {
        if (!server.running()) return true;
        server.readOutput();
        std::set<std::string> listed;
        addBotsListed(allLines("game.listPlayers"), listed);
        mostListed = std::max(mostListed, listed.size());
        bots.insert(listed.begin(), listed.end());
        return bots.size() == 2 && seen.fired.size() == 2 && !killers(bots).empty();
    }, runTimeClasses);
    // The two bots' indexes in the bot manager.
    EXPECT_NE(install.read(c_settings).find("game.serverName \"0,1\"\n"), std::string::npos) << install.read(c_settings);
    EXPECT_EQ(mostListed, 2u) << "bots at once";
    ASSERT_EQ(bots.size(), 2u) << "bots over the run";

    const std::vector<LoggedEvent> events = eventsOf(eventLog());
    std::map<std::string, const LoggedEvent*> firstSpawn;
    std::map<std::string, float> farthest;
    for (const LoggedEvent& event : events) {
        const std::string player = event.param("player_id");
        if (!bots.count(player)) continue;
        if (event.name == "spawnEvent" && !firstSpawn.count(player)) firstSpawn[player] = &event;
        float x = 0.0f, z = 0.0f, fromX = 0.0f, fromZ = 0.0f;
        if (firstSpawn.count(player) && groundOf(event, x, z) && groundOf(*firstSpawn[player], fromX, fromZ))
            farthest[player] = std::max(farthest[player], std::hypot(x - fromX, z - fromZ));
    }
    std::set<int> teams;
    for (const std::string& bot : bots) {
        const auto spawn = firstSpawn.find(bot);
        if (spawn == firstSpawn.end()) {
            ADD_FAILURE() << "bot " << bot << " never spawned";
            continue;
        }
        const int team = std::atoi(spawn->second->param("team").c_str());
        teams.insert(team);
        EXPECT_TRUE(atGroupOf(spawn->second->param("player_location"), team))
            << "bot " << bot << " spawned at " << spawn->second->param("player_location");
        EXPECT_GT(farthest[bot], 50.0f) << "bot " << bot << " did not move 50 m from his spawn";
    }
    EXPECT_EQ(teams, (std::set<int>{1, 2}));
    for (const char* name : {"Able", "Baker"})
        EXPECT_TRUE(watched.fired.count(name)) << name << "'s rifle lost no round the watcher saw\n" << watched.kits;
    EXPECT_FALSE(killers(bots).empty()) << "neither bot killed the other";

    ASSERT_TRUE(server.running()) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

}  // namespace
}  // namespace airoundtest
