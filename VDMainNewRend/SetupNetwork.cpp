/*
 * Takes the set-up from having no game to hosting one, and reports rounds and events to the event
 * log. startNetwork is the main path: it creates the server through createGame, hands over rules
 * and settings, names the mode script, opens the network, reads the ban list and starts the remote
 * console. setGame keeps the owned server, the global game pointer and the network manager in
 * step. The event log methods do nothing while no log is open.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/GameServer.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/EventLogWriter.h"
#include "VDMainNewRend/PriorityDaemon.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

namespace {

constexpr const char* c_networkSource = "VDMainNewRend/Setup";

}  // namespace

// The old game is shut down and dropped before the new one is made, so a failed creation leaves no
// game at all. Null means that there is no class manager, that no instance was made, or that the
// instance does not answer the networked interface.
GameServer* Setup::createGame(uint32_t classId) {
    if (m_game) m_game->shutdown();
    setGame(nullptr);
    if (!orn2::classManager) return nullptr;
    orn2::IBase* created = orn2::classManager->createInstance(classId, IID_IGame, 0);
    if (!created) return nullptr;
    // Only the game server class answers the networked interface.
    if (!created->queryInterface(IID_IGameNetworked)) {
        // No RefPtr holds the new object yet, so its reference is given back by hand.
        created->release();
        return nullptr;
    }
    // The cast goes by way of IGame, the interface that was asked for. adopt takes over the
    // reference from the creation and adds none.
    setGame(orn2::RefPtr<GameServer>::adopt(static_cast<GameServer*>(static_cast<IGame*>(created))));
    return m_game.get();
}

// The old server loses its owner before it is dropped. The global pointer is set before the move,
// since server is empty afterwards. A null argument clears the member, the global and the network
// manager's link together.
void Setup::setGame(orn2::RefPtr<GameServer> server) {
    if (m_game) m_game->setOwner(nullptr);
    game = static_cast<IGame*>(server.get());
    m_game = std::move(server);
    if (m_game) m_game->setOwner(this);
    if (m_networkManager) m_networkManager->setGame(m_game ? &m_game->getGhostRefresh() : nullptr);
}

void Setup::onServerStarted() {
    if (m_gameMode != GMSingle) orn2::io::runMainConsoleScript(getSettingsPath("Settings/ServerAutoexec.con"));
}

std::string Setup::getModPath() const {
    // A folder path of "Mods/abc//" comes out as "Mods/abc"; one made of slashes alone comes out
    // empty.
    std::string path = m_modFolderPath;
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

void Setup::describeServer(std::string& modName, std::string& baseGameName, std::string& mapId,
                           std::string& serverName) const {
    modName = m_currentModName;
    // Every mod is played on the one game of this server.
    baseGameName = "vd2740";
    mapId = getMapId();
    serverName = getServerSettings().serverName;
}

std::list<unsigned> Setup::getLevelContentCrcs() const {
    return m_contentCrcs->find(getMapId(), getCurrentLevel().level, m_gamePlayMode);
}

std::vector<std::string> Setup::getWelcomeLines() const {
    const ServerSettings& s = getServerSettings();
    // A count of -1 gives no lines, and one above c_maxWelcomeLines gives that maximum, which
    // bounds the range copied below.
    const int32_t count = std::clamp(s.welcomeLineCount, 0, c_maxWelcomeLines);
    return std::vector<std::string>(s.welcomeLines, s.welcomeLines + count);
}

bool Setup::isEventLogOpen() const { return m_eventLogWriter && m_eventLogWriter->isOpen(); }

// A negative id marks an event without a player. An id whose player cannot be found is still
// logged, with the bare id and no further details.
void Setup::logEvent(const std::string& name, int32_t playerId, const std::vector<GameLogParam>& params) {
    if (!isEventLogOpen()) return;
    EventLogPlayer named;
    bool hasPlayer = false;
    if (playerId >= 0) {
        named.id = playerId;
        hasPlayer = true;
        orn2::world::IPlayer* player =
            orn2::world::playerManager ? orn2::world::playerManager->getPlayer(playerId) : nullptr;
        if (player) named = eventLogPlayerOf(*player);
    }
    m_eventLogWriter->beginEvent(name, hasPlayer ? &named : nullptr);
    for (const GameLogParam& param : params) {
        // The kinds are tried in order: a position wins over text, and text over the number.
        if (param.position)
            m_eventLogWriter->addVec3Param(param.name, *param.position);
        else if (param.isText)
            m_eventLogWriter->addStringParam(param.name, param.text);
        else
            m_eventLogWriter->addIntParam(param.name, param.number);
    }
    m_eventLogWriter->endEvent();
}

namespace {

// The round's end as the score manager and the players' round counters tell it, players in list order.
EventLogRoundStats collectRoundStats() {
    using namespace orn2::world;
    EventLogRoundStats stats;
    if (scoreManager) {
        stats.winningTeam = scoreManager->getWinner();
        stats.victoryType = scoreManager->getVictoryType();
        // Teams count from 1 and the array from 0, so the tickets of team 2 land in tickets[1].
        for (int32_t team = 1; team <= 2; ++team) stats.tickets[team - 1] = scoreManager->getTeamScore(team).tickets;
    }
    if (!playerManager) return stats;
    for (orn2::world::IPlayer* player : playerManager->getPlayers()) {
        EventLogPlayerStats row;
        row.id = player->getId();
        row.name = player->getName();
        row.isAi = player->isAi();
        // A player without a game state still gets a row; its team and counters keep their
        // defaults.
        if (IPlayerGameState* state = player->getGameState()) {
            const ScoreCounters& c = state->getRoundStats();
            row.team = state->getTeam();
            row.score = c[SCScore];
            row.kills = c[SCKills];
            row.deaths = c[SCDeaths];
            row.tks = c[SCTKs];
            row.captures = c[SCCaptures];
            row.attacks = c[SCAttacks];
            row.defences = c[SCDefences];
            row.objectives = c[SCObjectives];
            row.objectiveTks = c[SCObjectiveTKs];
        }
        stats.players.push_back(row);
    }
    return stats;
}

}  // namespace

void Setup::beginEventLogRound() {
    if (isEventLogOpen()) m_eventLogWriter->beginRound();
}

void Setup::closeEventLogRound() {
    if (!isEventLogOpen()) return;
    // The figures go out before endRound, while the round they belong to is still open in the log.
    m_eventLogWriter->writeRoundStats(collectRoundStats());
    m_eventLogWriter->endRound();
}

void Setup::writeCurrentServerSettings() { writeServerSettings(ServerSettings(getServerSettings())); }

void Setup::restartExecutable(const std::string& extraOptions) {
    // The current mod: the next process reads the level it plays from the saved map list.
    std::string modName;
    restartExecutable(extraOptions, modName);
}

// The result says whether there was a game to take the votes from, not whether the write
// succeeded.
bool Setup::saveAdminSettingsOfGame() {
    if (!m_game) return false;
    writeAdminSettings(&m_game->getRules().votes);
    return true;
}

// Runs once per set-up: m_gameInitDone is raised early and stays raised when a later step fails,
// so a second call returns false at once.
bool Setup::startNetwork() {
    if (m_gameInitDone) return false;
    // A dedicated server shows no particles unless a script run from here on turns them on.
    orn2::world::particlesDisabled = true;
    if (isPriorityDaemonEnabled()) sendPriorityDaemonDatagram(true);
    m_gameInitDone = true;
    // Runs before the mode is read below, so a gamePlayMode line in this script still decides
    // which mode script is chosen.
    orn2::io::runMainConsoleScript("Vd2740/Game/Init.con");
    m_gameMode = GMServer;

    GameServer* server = createGame(CID_GameServer);
    if (!server) {
        VD_LOG_FATAL << "Failed to create game instance";
        return false;
    }
    if (!server->init()) return false;

    const ServerSettings& s = getServerSettings();
    // Minutes from the settings file, which bounds none of them: held to what the seconds can count.
    const int64_t timeLimit = std::clamp<int64_t>(int64_t(s.gameTime) * 60, 0, UINT32_MAX);
    // A gameTime of 30 arrives as 1800 seconds and one of -5 as 0. The product is formed in 64
    // bits and clamped, so the cast to 32 bits loses nothing.
    server->setRules(static_cast<uint32_t>(timeLimit), static_cast<uint32_t>(s.scoreLimit), 2, s.maxPlayers);
    server->setGameLevelPath(m_gameLevelPath);
    if (menu::LevelListScanner* levels = menu::levelListScanner) levels->selectLevel(getCurrentLevel().level);
    // These maxima hold during the start; the pair from the settings replaces them once the server
    // is up.
    server->setMaxNameTagDistance(m_maxNameTagDistance, m_maxNameTagDistanceScope);
    // Every setting the game keeps one for one; the ones it takes together follow.
    m_settingsStore->pushTo(*server);
    server->setReconnectPassword(getReconnectPassword());
    server->getHostSettings().setReconnectSlots(getReconnectSlots());
    server->setRule<&GameRules::teamRatio1>(static_cast<float>(s.axisTeamRatio));
    server->setRule<&GameRules::teamRatio2>(static_cast<float>(s.alliedTeamRatio));
    orn2::world::FreeCamera::m_enableFreeCamera = s.freeCamera;

    switch (m_gamePlayMode) {
        case GPM_CTF: server->setGameModeScript("ctf.con"); break;
        case GPM_CQ: server->setGameModeScript("conquest.con"); break;
        case GPM_TDM: server->setGameModeScript("tdm.con"); break;
        case GPM_COOP:
            // Coop is the one mode that loads AI scripts, and it does so before naming its mode
            // script. A coopCpu of 20 becomes a quotient of 0.2.
            orn2::io::runMainConsoleScript("Vd2740/Game/AIDefault.con");
            orn2::io::runMainConsoleScript("Vd2740/Game/AIBehaviours.con");
            server->setGameModeScript("coop.con");
            // The setting is a per cent of the processor; the AI reads its quotient as a fraction of the frame.
            m_frameServices->setAISystemQuotient(static_cast<double>(s.coopCpu) / 100.0);
            break;
        case GPM_OBJECTIVEMODE: server->setGameModeScript("ObjectiveMode.con"); break;
        default:
            VD_LOG_FATAL << "The game type is not defined and is not default (GPM_CQ).";
            return false;
    }
    server->setGamePlayMode(m_gamePlayMode);

    loadContentCrcs();

    // A new network game starts from an empty world.
    m_frameServices->destroyAllObjects();
    if (!server->startServer(s.serverIP, s.serverPort, "", 0)) {
        VD_LOG_AT(orn2::c_DTLog, c_networkSource)
            << "Couldn't start hosting on " << s.serverIP << ":" << s.serverPort;
        // std::exit does not unwind the stack, so the log is closed by hand first. The exit code 0
        // looks like an ordinary end to a parent process.
        closeEventLog();
        std::exit(0);
    }
    HostSettings& host = server->getHostSettings();
    host.setServerPassword(s.password);
    if (s.numReservedSlots > 0) host.setReservedSlots(s.reservedPassword, s.numReservedSlots);

    if (serverReporter) {
        serverReporter->init(host.getLocalAddress());
        serverReporter->setGamePort(s.serverPort);
    }
    // Each branch starts its own services and stops those of the other, so internet and LAN
    // reporting do not run side by side whatever was on before.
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
    // half-way would lose the rest of the list. A run that changed the list saves it once, in the list's own
    // form: round bans and refused lines do not stay in the file.
    m_banListLoading = true;
    // Cleared before the script runs, so that afterwards it speaks for this load alone. The
    // loading flag is lowered again before the single save.
    m_banListChangedWhileLoading = false;
    orn2::io::runMainConsoleScript(getSettingsPath("Settings/banlist.con"));
    m_banListLoading = false;
    if (m_banListChangedWhileLoading) saveBanList(server->getNetServer());
    m_networkStarted = true;

    // By now the server is already hosting, yet a remote console that is switched on and fails to
    // start makes the whole start report failure.
    if (isRemoteConsoleSwitchedOn() &&
        !startRemoteConsole(m_remoteAdmin->getUser(), m_remoteAdmin->getPassword(), m_remoteAdmin->getPort())) {
        VD_LOG_FATAL << "Couldn't initialize remote console services";
        return false;
    }
    m_frameServices->postStartObjects();
    return true;
}

}  // namespace kesk::vd
