#include <cstdlib>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Game/GameServer/GameServer.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/PriorityDaemon.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/SetupHooks.h"

namespace kesk::vd {

namespace {

constexpr const char* c_networkSource = "VDMainNewRend/Setup";

void runScript(const std::string& path) {
    const std::string arguments[8];
    orn2::io::mainConsole.runFile(path, arguments, orn2::io::consoleScratchResult);
}

// What the frame loop and the shutdown drive of the game server. No rounds run yet, so a frame only moves the
// clients' traffic and there are no players to reach; a message to all still reaches the remote consoles' info
// feed.
class HostedGame : public ISetupGame {
public:
    explicit HostedGame(GameServer* server) : m_server(server) {}
    void update(int32_t, float) override { m_server->updateNetwork(); }
    bool isNetworkedGame() override { return true; }
    int32_t getGameStatus() override { return m_server->getGameStatus(); }
    void setGameStatus(int32_t status) override { m_server->setGameStatus(status); }
    void detachPlayersFromVehicles() override {}
    void shutdown() override { m_server->shutdown(); }
    bool isGameServer() override { return true; }
    void sayAll(int32_t, const std::string& text, int32_t, int32_t) override {
        if (setup) setup->getConsoleInfoServer().addMessage(std::string(), text);
    }
    void release() override {
        if (game) {
            game->release();
            game = nullptr;
        }
        delete this;
    }

private:
    GameServer* m_server;
};

// Releases any previous game and keeps the new one behind the global game pointer.
orn2::IBase* createGame(uint32_t classId) {
    if (ISetupGame* previous = setupHooks().game) {
        setupHooks().game = nullptr;
        previous->shutdown();
        previous->release();
    }
    if (game) {
        game->release();
        game = nullptr;
    }
    if (orn2::classManager) game = orn2::classManager->createInstance(classId, IID_IGame, 0);
    return game;
}

}  // namespace

bool Setup::startNetwork() {
    if (m_gameInitDone) return false;
    // The effects code has no server switch yet.
    if (m_priorityDaemon) sendPriorityDaemonDatagram(true);
    m_gameInitDone = true;
    runScript("Vd2740/Game/Init.con");
    m_gameMode = GMServer;

    orn2::IBase* created = createGame(CID_GameServer);
    if (!created) {
        VD_LOG_FATAL << "Failed to create game instance";
        return false;
    }
    // Only the game server class answers the networked interface, and it answers with itself.
    if (!static_cast<GameServer*>(created)->init()) return false;
    auto* server = static_cast<GameServer*>(created->queryInterface(IID_IGameNetworked));
    if (!server) {
        VD_LOG_FATAL << "server not started";
        return false;
    }
    setupHooks().game = new HostedGame(server);
    // A level change saves the game's vote settings with the remote switches.
    setupHooks().writeAdminSettings = [] {
        const GameServer* running = gameServer();
        if (!running || !setup) return false;
        setup->writeAdminSettings(&running->getVoteSettings());
        return true;
    };

    const ServerSettings& s = getServerSettings();
    server->setRules(s.gameTime * 60, s.scoreLimit, 2, s.maxPlayers);
    server->setGameLevelPath(m_gameLevelPath);
    if (menu::LevelListScanner* levels = menu::levelListScanner) levels->selectLevel(m_currentLevel.level);
    server->setMaxNameTagDistance(m_maxNameTagDistance, m_maxNameTagDistanceScope);
    // Every setting the game keeps one for one; the ones it takes together follow.
    m_settingsStore->pushTo(*server);
    server->setReconnectPassword(m_reconnectPassword);
    server->setReconnectSlots(m_reconnectSlots);
    server->setTeamRatio(static_cast<float>(s.axisTeamRatio), static_cast<float>(s.alliedTeamRatio));
    // The free camera has no process-wide switch yet.

    switch (m_gamePlayMode) {
        case GPM_CTF: server->setGameModeScript("ctf.con"); break;
        case GPM_CQ: server->setGameModeScript("conquest.con"); break;
        case GPM_TDM: server->setGameModeScript("tdm.con"); break;
        case GPM_COOP:
            runScript("Vd2740/Game/AIDefault.con");
            runScript("Vd2740/Game/AIBehaviours.con");
            server->setGameModeScript("coop.con");
            if (setupHooks().setAISystemQuotient) setupHooks().setAISystemQuotient(static_cast<double>(s.coopCpu));
            break;
        case GPM_OBJECTIVEMODE: server->setGameModeScript("ObjectiveMode.con"); break;
        default:
            VD_LOG_FATAL << "The game type is not defined and is not default (GPM_CQ).";
            return false;
    }
    server->setGamePlayMode(m_gamePlayMode);

    loadContentCrcs();

    if (!server->startServer(s.serverIP, s.serverPort, "", 0)) {
        VD_LOG_AT(orn2::c_DTLog, c_networkSource)
            << "Couldn't start hosting on " << s.serverIP << ":" << s.serverPort;
        if (setupHooks().closeEventLog) setupHooks().closeEventLog();
        std::exit(0);
    }
    server->setServerPassword(s.password);
    if (s.numReservedSlots > 0) server->setReservedSlots(s.reservedPassword, s.numReservedSlots);

    if (serverReporter) {
        serverReporter->init(server->getLocalAddress());
        serverReporter->setGamePort(s.serverPort);
    }
    if (s.internet) {
        VD_LOG_AT(orn2::c_DTLog, c_networkSource) << "Setting up GameSpy and ASE for internet game";
        if (serverReporter) {
            serverReporter->startService("gamespy");
            serverReporter->startService("ase");
            serverReporter->stopService("lan");
        }
    } else {
        VD_LOG_AT(orn2::c_DTLog, c_networkSource) << "Setting up LAN host for local game";
        if (serverReporter) {
            serverReporter->stopService("gamespy");
            serverReporter->stopService("ase");
            serverReporter->startService("lan");
        }
    }

    server->setMaxNameTagDistance(static_cast<float>(s.nameTagDistance), static_cast<float>(s.nameTagDistanceScope));

    // Saving after each of its own lines would rewrite the file while it is read back, and a server killed
    // half-way would lose the rest of the list; what it holds afterwards is what the file says.
    m_banListLoading = true;
    runScript(getSettingsPath("Settings/banlist.con"));
    m_banListLoading = false;
    m_networkStarted = true;

    if (m_remoteConsoleSwitch &&
        !startRemoteConsole(m_remoteConsoleUser, m_remoteConsolePassword, m_remoteConsolePort)) {
        VD_LOG_FATAL << "Couldn't initialize remote console services";
        return false;
    }
    if (setupHooks().postStartObjects) setupHooks().postStartObjects();
    return true;
}

}  // namespace kesk::vd
