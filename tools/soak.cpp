// The soak: the real server hosted from an install folder on the loopback, with test clients that play at human
// rates (spawn, walk, turn, fire, press use by the vehicles, chat) for a bounded time, while the map list rotates
// and the game fills the teams with bots. Every minute it prints one line of figures, read where the server
// already reports them (/proc, the text log, the console's warnings) and where the clients see them (bytes,
// packets, objects told and live ghosts, spawns and deaths, drops). Each line names the level and mode that held
// the minute and whether it was steady (in play throughout and past the spawn-in, no change of level, no join), so
// a later reading compares minutes of one level and mode. It ends the server it started; its clients end with it.
//
//   vd_soak <install folder> <clients 1-64> <bots 0-64> <minutes 1-600>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GamePlayMode.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/LogCapture.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/VehicleReplicas.h"

namespace {

using namespace kesk;
using Clock = std::chrono::steady_clock;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;
namespace io = kesk::orn2::io;

constexpr uint32_t c_scoreDeath = 4;
constexpr uint32_t c_scoreSpawned = 7;
constexpr uint8_t c_statusPlaying = 1;
// The server runs two frames per simulation tick of 30 a second.
constexpr double c_framesPerSecond = 60.0;
constexpr uint32_t c_reasonLevelChange = 25;
constexpr auto c_packetPeriod = std::chrono::milliseconds(50);
// The first seconds of a round's play are its spawn-in: every player comes in, at a spawn a pass and a request
// every 5 s, and the fighting has yet to start. A minute begun in them costs the server less than the round's play
// (the first hours' first minutes of play: a quarter fewer bytes a client and about a tenth less work a frame).
constexpr auto c_spawnIn = std::chrono::seconds(20);
const std::string c_aiLevel = "ai_sample";

bool parseCount(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return false;
    out = int(value);
    return true;
}

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// The main thread's user and system time in seconds; 0 when unreadable.
double mainThreadCpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0.0;
    // The command name may hold blanks: the fields are counted from its closing parenthesis.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = 0.0, stime = 0.0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) {
            stime = std::atof(field.c_str());
            break;
        }
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Player {
    // The client's replicas of the vehicles rest on these, which outlive it.
    std::unique_ptr<vdtest::VehicleReplicas> vehicles;
    std::unique_ptr<vdtest::GameTestClient> client;
    std::string name;
    uint8_t team = 1;
    int32_t id = -1;  // -1 while not joined
    bool alive = false;
    Clock::time_point nextSend, nextSpawnAsk, nextMove, nextFire, nextUse, nextChat;
    uint64_t bytes = 0, packets = 0;
    // Objects the server told the client of, less those it destroyed: the test client keeps no count of its live
    // ghosts, and on levels this small every object is in every client's scope.
    int64_t objects = 0;
    // A packet the client could not read, or one it could not make: either leaves it deaf or mute for good.
    bool readFailed = false, sendFailed = false;
};

class Soak {
public:
    Soak(std::string install, int clients, int bots, int minutes)
        : m_install(std::move(install)), m_bots(bots), m_minutes(minutes), m_players(size_t(clients)) {}

    int run() {
        if (!vdtest::bringUpGameEventSystem()) return fail("the game event system did not come up");
        if (m_states.index("Lb_Stand") < 0) return fail("the sample level's animation states could not be read");
        if (!writeSettings()) return fail("the install's settings could not be written");
        if (!m_server.start(m_install, {})) return fail("the server did not start");
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + std::chrono::minutes(m_minutes);
        m_minuteStart = start;
        m_cpuAtMinute = mainThreadCpuSeconds(m_server.pid());
        int minute = 0;
        while (Clock::now() < end && m_server.running()) {
            joinWaiting(end);
            serve(nullptr);
            play();
            if (Clock::now() - m_minuteStart >= std::chrono::minutes(1)) report(++minute);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const bool running = m_server.running();
        scanOutput();
        if (Clock::now() - m_minuteStart >= std::chrono::seconds(10)) report(++minute);
        // A quit closes the open round's event log; a kill would leave it open.
        quit();
        m_players.clear();
        std::printf("server exit status %d, signal %d\n", m_server.exitCode(), m_server.termSignal());
        std::printf("soak over: %d minutes, %zu changes of level, %zu joins, %zu spawns, %zu deaths; server %s\n", minute,
                    m_levelChanges, m_joins, m_spawns, m_deaths, running ? "ran to the end" : "ended early");
        if (!running) std::printf("server's last words:\n%s\n", tail(m_server.err(), 2000).c_str());
        return running && m_errorLines == 0 && m_clientFaults == 0 ? 0 : 1;
    }

private:
    static int fail(const std::string& why) {
        std::fprintf(stderr, "soak: %s\n", why.c_str());
        return 1;
    }
    static std::string tail(const std::string& text, size_t n) {
        return text.size() > n ? text.substr(text.size() - n) : text;
    }

    // One console line through the remote console, as an admin would type it.
    bool console(const std::string& line) {
        vdtest::RemoteConsoleTestClient admin;
        vdtest::rcon::Lines response;
        return m_server.running() &&
               admin.login(m_consolePort, "soak", m_consolePassword, std::chrono::seconds(10)) ==
                   vdtest::RemoteConsoleTestClient::Login::Accepted &&
               admin.ask("ConsoleMessage", {line}, response, std::chrono::seconds(5));
    }

    void quit() {
        const bool asked = console("quit");
        if (!m_server.waitExit(std::chrono::seconds(20))) {
            std::printf("the server did not quit%s: killed\n", asked ? "" : " (the remote console did not answer)");
            m_server.kill();
        }
    }

    bool writeSettings() {
        m_port = vdtest::freeLoopbackUdpPort();
        m_consolePort = vdtest::freeLoopbackTcpPort();
        // A password of this run only: the console listens on the loopback for the soak's own quit.
        std::random_device seed;
        for (int i = 0; i < 12; ++i) m_consolePassword += char('a' + seed() % 26);
        // The map list's rounds are short enough for the list to go round about once in each third of the run, so
        // every third holds a round of each level and mode, and the thirds compare like with like. The AI level
        // takes the largest share: its memory and frame work are judged on its steady minutes, and a round of it
        // spends its first minute loading and joining. A minute of the third is left for the other loads.
        int entries = 0;
        if (!rotateMapList(entries)) return false;
        const int third = m_minutes / 3;
        const int roundMinutes = std::max(1, third * 3 / 20);
        m_aiRoundMinutes = std::max(roundMinutes, third - roundMinutes * (entries - 1) - 1);
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        return append(settings, "game.serverIP 127.0.0.1\ngame.serverPort " + std::to_string(m_port) +
                                    "\ngame.serverInternet 0\ngame.serverMaxPlayers 64\n"
                                    "game.serverEventLogging 1\ngame.serverEventLogCompression 0\n"
                                    "game.serverNumberOfRounds 1\ngame.serverGameTime " +
                                    std::to_string(roundMinutes) + "\n") &&
               // All clients come from one address, and many joins take longer than the join time-out allows.
               append("mods/vd2740/settings/default.con",
                      "game.clientMaxJoiningPerAddress 0\ngame.clientJoinTimeOut 0\n") &&
               // The bot count is the AI level's own (scripts/soak staged it there): a count set after the level
               // loaded would add bots past the AI's tables, and the levels without AI have none to fill.
               write("mods/vd2740/settings/adminsettings.con", "admin.enableRemoteConsole soak " +
                                                                     m_consolePassword + " " +
                                                                     std::to_string(m_consolePort) + "\n");
    }
    // The rotation starts on the level with AI, so the bots play from the first minute: the list's entries are
    // turned round to start at it, in their order, and it is the current level, with its mode.
    bool rotateMapList(int& entries) {
        const std::string relative = "mods/vd2740/settings/maplist.con";
        std::ifstream in(m_install + "/" + relative);
        std::vector<std::string> levels;
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("game.addLevel ", 0) == 0) levels.push_back(line);
        entries = int(levels.size());
        m_rotation.clear();
        const auto ai = std::find_if(levels.begin(), levels.end(), [](const std::string& l) {
            return l.find(" " + c_aiLevel + " ") != std::string::npos;
        });
        if (ai == levels.end()) return false;
        std::rotate(levels.begin(), ai, levels.end());
        std::string text;
        for (const std::string& l : levels) {
            text += l + "\n";
            std::istringstream words(l.substr(14));
            m_rotation.emplace_back();
            words >> m_rotation.back();
        }
        return write(relative, text + "game.setCurrentLevel " + levels.front().substr(14) + "\n");
    }
    bool append(const std::string& relative, const std::string& text) {
        std::ifstream in(m_install + "/" + relative);
        std::stringstream old;
        old << in.rdbuf();
        std::string content = old.str();
        if (!content.empty() && content.back() != '\n') content += '\n';
        return write(relative, content + text);
    }
    bool write(const std::string& relative, const std::string& text) {
        std::ofstream out(m_install + "/" + relative, std::ios::trunc);
        out << text;
        return bool(out);
    }

    // Clients not in the game (at the start, and after the server restarted on the next level) join one at a
    // time, while the others go on playing.
    void joinWaiting(Clock::time_point end) {
        for (size_t i = 0; i < m_players.size() && Clock::now() < end && m_server.running(); ++i) {
            Player& p = m_players[i];
            if (p.id >= 0) continue;
            p.client = std::make_unique<vdtest::GameTestClient>();
            p.vehicles = std::make_unique<vdtest::VehicleReplicas>(
                [this](uint32_t templateId) { return levelVehicles().of(templateId); });
            p.name = "soak" + std::to_string(i);
            p.team = uint8_t(1 + i % 2);
            vdtest::GameTestClient* joining = p.client.get();
            p.client->setPump([this, joining] { serve(joining); });
            bool accepted = false;
            // The next level keeps the players' places for a while for those who bring the key it told them.
            vdtest::NetTestClient::ConnectRequest connect;
            connect.key = m_reconnectKey;
            if (p.client->open(m_port))
                // The server may be loading a level: the first of a wave waits for it.
                for (int tries = 0; !accepted && tries < 60 && m_server.running(); ++tries)
                    accepted = p.client->connect(connect, std::chrono::milliseconds(1000)) ==
                               vdtest::NetTestClient::ConnectOutcome::Accepted;
            vdtest::GameTestClient::JoinRequest request;
            request.name = p.name;
            request.team = p.team;
            // A client seated in a vehicle reads it as its control object: it holds every vehicle it may enter.
            p.vehicles->ask(*p.client, request);
            Events received;
            if (!accepted || !p.client->join(request, received, std::chrono::seconds(60))) {
                ++m_failedJoins;
                p.client.reset();
                return;  // tried again on the next pass
            }
            ++m_joins;
            m_levelChangeCounted = false;
            p.id = p.client->transport().connectionId();
            m_humanIds.insert(p.id);
            p.alive = false;
            p.objects = 0;
            p.readFailed = p.sendFailed = false;
            const Clock::time_point now = Clock::now();
            p.nextSend = p.nextSpawnAsk = now;
            p.nextMove = now + seconds(1);
            p.nextFire = now + seconds(3 + double(i % 7));
            p.nextUse = now + seconds(10 + double(i % 13));
            p.nextChat = now + seconds(20 + double(i % 17) * 3);
            take(p, received);
            // The time limit is the server's one for every level; the AI level's round gets its own once a round
            // of it has begun, read live by the round's end.
            if (m_level == c_aiLevel && m_aiTimedAt != m_levelChanges) {
                m_aiTimedAt = m_levelChanges;
                if (!console("admin.timeLimit " + std::to_string(m_aiRoundMinutes * 60)))
                    std::printf("the AI level's time limit could not be set: its round is as long as the others\n");
            }
        }
    }

    // Which vehicle each template the server announces is, on the level the server is on now: its spawners' vehicles
    // in the order the level's scripts (run in the order of their paths) place them.
    vdtest::PlacedVehicleTemplates& levelVehicles() {
        if (!m_levelVehicles || m_levelVehiclesAt != m_levelChanges) {
            m_levelVehiclesAt = m_levelChanges;
            const std::string level = m_rotation.empty() ? c_aiLevel : m_rotation[m_levelChanges % m_rotation.size()];
            m_levelVehicles = std::make_unique<vdtest::PlacedVehicleTemplates>(
                vdtest::vehiclesPlacedBy(levelScripts(level)));
        }
        return *m_levelVehicles;
    }
    static std::string levelScripts(const std::string& level) {
        namespace fs = std::filesystem;
        std::vector<fs::path> scripts;
        std::error_code error;
        for (fs::recursive_directory_iterator it(fs::path(VD_SOURCE_DIR) / "data/vd2740/levels" / level, error), end;
             !error && it != end; it.increment(error))
            if (it->is_regular_file() && it->path().extension() == ".con") scripts.push_back(it->path());
        std::sort(scripts.begin(), scripts.end());
        std::string text;
        for (const fs::path& script : scripts) {
            std::ifstream in(script);
            std::stringstream lines;
            lines << in.rdbuf();
            text += lines.str() + "\n";
        }
        return text;
    }

    // Every joined client reads what came and sends at its update rate; what the server prints is read as it
    // comes, since a full pipe would stop it.
    void serve(const vdtest::GameTestClient* except) {
        if (++m_served % 64 == 0) scanOutput();
        const Clock::time_point now = Clock::now();
        for (Player& p : m_players) {
            if (!p.client || p.client.get() == except || p.id < 0) continue;
            m_clientLog.clear();
            if (!p.client->poll() && !p.readFailed) {
                p.readFailed = true, ++m_clientFaults;
                reportReadFailure(p);
            }
            Events heard;
            p.client->takeEvents(heard);
            take(p, heard);
            uint32_t dropReason = 0;
            bool dropped = false;
            for (const vdtest::NetDatagram& d : p.client->transport().log()) {
                p.bytes += d.bytes.size();
                if (d.type() == vdtest::NetTestClient::c_data) ++p.packets;
                if (d.type() == vdtest::NetTestClient::c_disconnect) dropped = true, dropReason = d.u32(8);
            }
            p.client->transport().log().clear();
            if (dropped) {
                ++m_drops[dropReason];
                // Every client is dropped when the server moves to the next level; that is one change of level.
                if (dropReason == c_reasonLevelChange && !m_levelChangeCounted) {
                    ++m_levelChanges;
                    // The next level's process starts with nobody alive, and tells its status at the join.
                    m_alive.clear();
                    m_status = 0;
                    m_outOfPlay = true;
                }
                m_levelChangeCounted = dropReason == c_reasonLevelChange;
                m_humanIds.erase(p.id);
                p.id = -1;
                p.alive = false;
                continue;
            }
            if (now >= p.nextSend) {
                p.client->sampleInput();
                if (!p.client->sendPacket() && !p.sendFailed) p.sendFailed = true, ++m_clientFaults;
                p.client->transport().sendPing(uint32_t(now.time_since_epoch().count()));
                p.nextSend = now + c_packetPeriod;
            }
        }
    }

    // Spawns and deaths are told to every client: the first joined client's view counts them for all.
    void take(Player& p, Events& heard) {
        const bool observer = &p == firstJoined();
        for (const auto& e : heard) {
            if (e->getType() == vd::GECreateObject) ++p.objects;
            // A weapon's reserve of projectiles is told in one event, and each of them destroyed in one of its own.
            if (e->getType() == vd::GECreateMultipleObjects)
                p.objects += std::clamp<int64_t>(static_cast<const vd::CreateMultipleObjectsEvent&>(*e).m_count, 0,
                                                 vd::CreateMultipleObjectsEvent::c_maxCount);
            if (e->getType() == vd::GEDestroyObject) --p.objects;
            if (e->getType() == vd::GESetLevel) {
                const auto& level = static_cast<const vd::SetLevelEvent&>(*e);
                std::string path = level.getLevelName();
                while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
                m_level = path.substr(path.find_last_of("/\\") + 1);
                const auto mode = vd::GamePlayMode(level.m_gameMode);
                m_mode = mode >= vd::GPM_CTF && mode <= vd::GPM_OBJECTIVEMODE ? vd::getGamePlayModeName(mode)
                                                                             : "mode" + std::to_string(mode);
            }
            if (e->getType() == vd::GEGameStatus) {
                const auto& status = static_cast<const vd::GameStatusEvent&>(*e);
                if (status.m_status == c_statusPlaying && m_status != c_statusPlaying) m_playingSince = Clock::now();
                m_status = status.m_status;
                m_outOfPlay = m_outOfPlay || m_status != c_statusPlaying;
                if (status.m_status == vd::GameStatusEvent::c_restarting)
                    std::copy_n(status.m_reconnectText, m_reconnectKey.size(), m_reconnectKey.begin());
            }
            if (e->getType() != vd::GEScoreMsg) continue;
            const auto& score = static_cast<const vd::ScoreMsgEvent&>(*e);
            if (score.m_playerId == p.id && score.m_kind == c_scoreSpawned) p.alive = true;
            if (score.m_playerId == p.id && score.m_kind == c_scoreDeath) p.alive = false;
            if (!observer) continue;
            if (score.m_kind == c_scoreSpawned) ++m_spawns, m_alive.insert(score.m_playerId);
            if (score.m_kind == c_scoreDeath) ++m_deaths, m_alive.erase(score.m_playerId);
        }
    }
    const Player* firstJoined() const {
        for (const Player& p : m_players)
            if (p.id >= 0) return &p;
        return nullptr;
    }

    static vd::PlayerInput pressing(std::initializer_list<std::pair<uint32_t, float>> values) {
        vd::PlayerInput input;
        for (const auto& [id, value] : values) {
            input.setPresent(id, true);
            input.m_values[id] = value;
        }
        return input;
    }

    // What a player does, at the pace a person does it.
    void play() {
        const Clock::time_point now = Clock::now();
        for (Player& p : m_players) {
            if (p.id < 0) continue;
            vd::GameEventManager& events = p.client->connection().getGameEventManager();
            if (!p.alive) {
                if (now < p.nextSpawnAsk) continue;
                vd::SetTeamEvent setTeam;
                setTeam.m_team = p.team;
                sendGameEvent(events, setTeam);
                vd::SpawnRequestEvent request;
                request.m_spawnGroup = p.team;
                // One of the kits the sample mod hands out; any other type would spawn him without one.
                constexpr std::array<uint8_t, 3> c_shippedKits{vd::KTAssault, vd::KTMedic, vd::KTEngineer};
                request.m_kit = c_shippedKits[m_random() % c_shippedKits.size()];
                sendGameEvent(events, request);
                p.nextSpawnAsk = now + seconds(5);
                continue;
            }
            if (now >= p.nextMove) {
                // Walks on or stops, turning a little: a new heading every few seconds.
                const float turn = float(int(m_random() % 21) - 10) / 100.0f;
                const bool walk = m_random() % 4 != 0;
                p.client->holdInput(walk ? pressing({{io::c_PIThrottle, 1.0f}, {io::c_PIMouseLookX, turn}})
                                         : pressing({{io::c_PIMouseLookX, turn}}));
                p.nextMove = now + seconds(2.0 + double(m_random() % 40) / 10.0);
            }
            if (now >= p.nextFire) {
                p.client->tapInput(pressing({{io::c_PIFire, 1.0f}, {io::c_PIThrottle, 1.0f}}));
                p.nextFire = now + seconds(1.0 + double(m_random() % 40) / 10.0);
            }
            if (now >= p.nextUse) {
                // In or out of a vehicle near by, if any is.
                p.client->tapInput(pressing({{io::c_PIUse, 1.0f}}));
                p.nextUse = now + seconds(15 + double(m_random() % 30));
            }
            if (now >= p.nextChat) {
                p.client->connection().getChatQueue().add("soak line " + std::to_string(m_chats++), 0, p.id);
                p.nextChat = now + seconds(30 + double(m_random() % 60));
            }
        }
    }

    // Warnings reach the main console (stdout); fatal reports and the log level reach the text log too.
    void scanOutput() {
        m_server.waitForOutput("\n\x01", std::chrono::milliseconds(0));
        const std::string out = m_server.out();
        for (size_t at = out.find("Warning[", m_outSeen); at != std::string::npos; at = out.find("Warning[", at + 1)) {
            const size_t close = out.find(']', at);
            ++m_warnings[out.substr(at + 8, close == std::string::npos ? 0 : close - at - 8)];
            const size_t eol = out.find('\n', at);
            if (m_warningSamples.size() < 8)
                m_warningSamples.insert(out.substr(at, eol == std::string::npos ? std::string::npos : eol - at));
        }
        m_outSeen = out.size() > 8 ? out.size() - 8 : 0;
    }
    void scanTextLog(size_t& errors, size_t& warnings) {
        errors = warnings = 0;
        std::ifstream log(m_install + "/mods/vd2740/logs/vdlog_local.log");
        std::string line;
        while (std::getline(log, line)) {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower.find("error") != std::string::npos) ++errors;
            else if (lower.find("warning") != std::string::npos) ++warnings;
        }
    }

    // A client's first failed read, with what its own parts logged as it failed and what the client knows of the
    // network ids those lines name: the cause of a client gone deaf.
    void reportReadFailure(Player& p) {
        std::printf("read failure of %s at %s %s: %s\n", p.name.c_str(), m_level.empty() ? "none" : m_level.c_str(),
                    m_mode.empty() ? "none" : m_mode.c_str(), p.client->readFailure().c_str());
        for (const std::string& text : m_clientLog.texts()) {
            std::printf("  logged: %s\n", text.c_str());
            const size_t at = text.find("id ");
            if (at == std::string::npos) continue;
            const unsigned long id = std::strtoul(text.c_str() + at + 3, nullptr, 10);
            if (id > 0 && id <= 0xffff) std::printf("  %s\n", p.client->describeId(uint16_t(id)).c_str());
        }
        std::fflush(stdout);
    }

    void report(int minute) {
        const Clock::time_point now = Clock::now();
        const double span = std::chrono::duration<double>(now - m_minuteStart).count();
        const int pid = m_server.pid();
        const double cpu = mainThreadCpuSeconds(pid);
        const double cpuPerFrameMs = (cpu - m_cpuAtMinute) * 1000.0 / (span * c_framesPerSecond);
        m_cpuAtMinute = cpu;
        m_minuteStart = now;
        uint64_t bytes = 0, packets = 0;
        size_t joined = 0, alive = 0, deaf = 0, mute = 0, receiving = 0;
        int64_t objects = 0;
        size_t liveGhosts = 0;
        for (Player& p : m_players) {
            bytes += p.bytes, packets += p.packets;
            // A client dropped in the minute (a change of level) received its share before it went.
            receiving += p.bytes > 0;
            p.bytes = p.packets = 0;
            if (p.id < 0) continue;
            ++joined;
            // Of the replicas the client holds (soldiers, cameras, managers, vehicles): it makes none of the rest.
            liveGhosts += p.client->liveReplicaCount();
            alive += p.alive;
            deaf += p.readFailed;
            mute += p.sendFailed;
            objects += p.objects;
        }
        size_t botsAlive = 0;
        for (int32_t id : m_alive) botsAlive += m_humanIds.count(id) == 0;
        const double perClient = double(std::max<size_t>(joined, 1));
        const double perReceiving = double(std::max<size_t>(receiving, 1));
        size_t logErrors = 0, logWarnings = 0;
        scanTextLog(logErrors, logWarnings);
        m_errorLines = logErrors;
        std::string drops;
        for (const auto& [reason, count] : m_drops) drops += " " + std::to_string(reason) + ":" + std::to_string(count);
        std::string warnings;
        for (const auto& [folder, count] : m_warnings) warnings += " " + folder + ":" + std::to_string(count);
        // A minute with a change of level, a join, a time out of play (before the round, after it) or begun in the
        // round's spawn-in is not one of the level's play.
        const bool steady = m_levelChanges == m_changesAtMinute && m_joins == m_joinsAtMinute &&
                            joined == m_players.size() && !m_outOfPlay;
        m_changesAtMinute = m_levelChanges;
        m_joinsAtMinute = m_joins;
        m_outOfPlay = m_status != c_statusPlaying || now - m_playingSince < c_spawnIn;
        std::printf("minute %d on %s %s (%s): main thread %.2f ms cpu/frame, resident %.1f MB, per client %.0f B/s "
                    "%.1f packets/s %.1f objects told %.1f live ghosts, joined %zu/%zu (failed joins %zu), alive %zu players %zu/%d bots, "
                    "failing reads %zu sends %zu, drops by reason%s, text log %zu error %zu warning lines, "
                    "console warnings%s\n",
                    minute, m_level.empty() ? "none" : m_level.c_str(), m_mode.empty() ? "none" : m_mode.c_str(),
                    steady ? "steady" : "changing", cpuPerFrameMs, vdtest::residentKb(pid) / 1024.0,
                    double(bytes) / span / perReceiving, double(packets) / span / perReceiving,
                    double(objects) / perClient, double(liveGhosts) / perClient, joined, m_players.size(),
                    m_failedJoins, alive, botsAlive, m_bots, deaf, mute, drops.empty() ? " none" : drops.c_str(),
                    logErrors, logWarnings, warnings.empty() ? " none" : warnings.c_str());
        for (const std::string& sample : m_warningSamples) std::printf("  %s\n", sample.c_str());
        m_warningSamples.clear();
        std::fflush(stdout);
    }

    // A soldier's animation states go on the wire ranged by the machine's count: without the level's states every
    // client fails to read the first update of a soldier that changed its pose, and sends nothing after it.
    vdtest::SampleLevelStates m_states;
    std::string m_install;
    int m_bots;
    int m_minutes;
    int m_aiRoundMinutes = 1;
    // The change of level count at which the AI level's round was given its time limit.
    size_t m_aiTimedAt = SIZE_MAX;
    // The levels of the map list, in the order the server plays them.
    std::vector<std::string> m_rotation;
    std::unique_ptr<vdtest::PlacedVehicleTemplates> m_levelVehicles;
    size_t m_levelVehiclesAt = 0;
    std::vector<Player> m_players;
    vdtest::ServerProcess m_server;
    uint16_t m_port = 0;
    uint16_t m_consolePort = 0;
    std::array<uint8_t, 4> m_reconnectKey{};
    std::string m_consolePassword;
    std::mt19937 m_random{2740};
    uint64_t m_served = 0;
    size_t m_outSeen = 0;
    Clock::time_point m_minuteStart;
    double m_cpuAtMinute = 0.0;
    std::set<int32_t> m_humanIds, m_alive;
    std::map<uint32_t, size_t> m_drops;
    std::map<std::string, size_t> m_warnings;
    std::set<std::string> m_warningSamples;
    size_t m_clientFaults = 0;
    // What the clients' own parts log (the server's log is read from its output), taken as each client reads.
    vdtest::LogCapture m_clientLog{kesk::orn2::c_DTWarning, kesk::orn2::c_DTAssert, kesk::orn2::c_DTInfo};
    size_t m_errorLines = 0, m_failedJoins = 0, m_joins = 0, m_spawns = 0, m_deaths = 0, m_levelChanges = 0;
    bool m_levelChangeCounted = false;
    size_t m_changesAtMinute = 0, m_joinsAtMinute = 0;
    // The round's status as the server last told it, and whether it was anything but play in this minute.
    uint8_t m_status = 0;
    bool m_outOfPlay = true;
    Clock::time_point m_playingSince;
    // The level and mode the server last told a joining client.
    std::string m_level, m_mode;
    uint32_t m_chats = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int clients = 0, bots = 0, minutes = 0;
    if (argc != 5 || !parseCount(argv[2], 1, 64, clients) || !parseCount(argv[3], 0, 64, bots) ||
        !parseCount(argv[4], 1, 600, minutes)) {
        std::fprintf(stderr, "usage: vd_soak <install folder> <clients 1-64> <bots 0-64> <minutes 1-600>\n");
        return 2;
    }
    return Soak(argv[1], clients, bots, minutes).run();
}
