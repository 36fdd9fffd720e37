/*
 * Runs a hosted game from construction to shutdown: it loads the level, starts the network server,
 * drives each frame and queues events for the clients. startServer stores the server in
 * m_netServer only once it has started, so the sending code stays idle until then and again after
 * disconnect. update is the fixed path of a frame: raw input becomes buffered actions, traffic is
 * received, due ticks run, ghosts are refreshed and packets go out. Rule changes land in m_rules
 * first; applyRuleEffect or a broadcast then carries them further.
 */
#include "Game/GameServer/GameServer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <list>
#include <vector>

#include "Engine/Core/Crc32.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Io/Net/NetServer.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/IPlayer.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GamePlayMode.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/Ghosts/GhostIdBudget.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/Players/VDPlayer.h"
#include "Engine/World/IPlayerManager.h"

namespace kesk::vd {

using namespace kesk::orn2;

IBase* game = nullptr;

namespace {

// A player count times a factor, truncated toward zero; a product that no longer fits gives `otherwise`.
int32_t scaledCount(int32_t count, float factor, int32_t otherwise) {
    const float scaled = static_cast<float>(count) * factor;
    // Converting a float outside the int32_t range is undefined, so the range is tested before the
    // cast. NaN fails both comparisons and also gives `otherwise`. In range, 10 times 0.75 is 7.5
    // and becomes 7.
    return scaled > -2147483648.0f && scaled < 2147483648.0f ? static_cast<int32_t>(scaled) : otherwise;
}

}  // namespace

// The events a client sends are made in the game event pool, and the ghosts of a client in the ghost pools, so
// both exist before any client can connect.
GameServer::GameServer() {
    initGameEventSystem();
    if (!createGhostPools()) VD_LOG_FATAL << "mem err";
    installGhostManager();
    ++liveServers();
    m_roundFlow.claimStatusSource(true);
    setChatMessageHandler(&Chat::receiveChatLine);
}

// During a restart two servers overlap: the count goes from 1 to 2 when the new one is made, so
// the old one sees 2 here, leaves the listed players alone and lowers it to 1. Only a server that
// finds 1 frees the players and resets the process-wide handlers. disconnect comes first because
// it still needs the connections' players.
GameServer::~GameServer() {
    m_roundFlow.claimStatusSource(false);
    disconnect();
    // A newer game server of a restart already holds the players that are listed now.
    if (liveServers() == 1) releaseAllPlayers();
    // A restart makes the next game server before the old one goes; the last one puts the placeholder back.
    if (--liveServers() == 0) {
        setGhostManagerMaker(nullptr);
        setChatMessageHandler(nullptr);
    }
}

int32_t& GameServer::liveServers() {
    static int32_t count = 0;
    return count;
}

IBase* GameServer::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IGame) return interfaceOf<IGame>(this);
    // The hosting interface is implemented by the ghost refresh member, so these two ids lead to
    // that object's address and not to the game's own.
    if (interfaceId == IID_IGameServer || interfaceId == IID_IGameNetworked)
        return interfaceOf<IGameServer>(&m_ghostRefresh);
    if (interfaceId == IID_IAIGame) return interfaceOf<IAIGame>(this);
    return nullptr;
}

bool GameServer::init() {
    Game::init();
    // The rules are written straight into the record, so none of setRule's effects run. That is
    // why the round delay is reset by hand next to the start delay it normally follows.
    m_rules.delayBeforeStartingGame = 0.0f;
    m_rules.roundDelayBeforeStartingGame = 0.0f;
    m_aiLevel = false;
    m_roundFlow.resetClock();
    m_humanPlayerCount = 0;
    m_playerCount = 0;
    m_maxNrOfPlayers = 16;
    m_combat.resetTickets();
    m_playersCreated = 0;
    // 3 is c_statusPreGame. Going through the setter tells clients that stayed connected over a
    // map restart; at first start there is no server and nothing is sent.
    setGameStatus(3);
    m_timeLimit = 0;
    m_rules.scoreLimit = 0;
    m_rules.spawnPlayers = true;
    m_rules.spawnWaves = true;
    m_rules.spawnDelay = 3.0f;
    m_waves.reset(SpawnWaves::c_startPeriod);
    m_rules.spawnWaveTime = 5.0f;
    m_rules.timeToNextWave = 20.0f;
    m_rules.timeBeforeRestartMap = 10.0f;
    m_rules.damageForBeingOutSideWorld = 5.0f;
    m_maxTimeOutsideCombatArea = 10;
    setEnoughPlayers(false);
    // A restarted map starts every client over with only the permanent ghosts.
    forEachGhostManager(false, [](GhostManager& ghosts) { ghosts.reset(); });
    return true;
}

bool GameServer::loadLevel() {
    if (m_gameLevelPath.empty()) return false;
    Game::loadLevel(m_gameLevelPath, m_gameModeScript, "host");
    // Spawn points and scores reach every client as ghosts of no object; a manager without state of its own is
    // skipped.
    for (IBase* manager : {static_cast<IBase*>(world::spawnPointManager), static_cast<IBase*>(world::scoreManager)}) {
        // The casts to IBase* let two unrelated manager types share one loop. Each networkable is
        // initialised before it is given a network id.
        world::NetworkableBase* networkable = world::networkableOf(manager);
        if (!networkable || !io::networkManager) continue;
        networkable->init(nullptr);
        networkable->setBasePriority(-1.0f);
        io::networkManager->assignNetworkId(networkable);
    }
    return true;
}

bool GameServer::shutdown() { return Game::shutdown(); }

void GameServer::forEachGhostManager(bool admittedOnly, const std::function<void(GhostManager&)>& visit) {
    if (!m_packetPump) return;
    for (const auto& [id, connection] : m_packetPump->getConnections()) {
        if (admittedOnly && !connection->getGameServerFlag(c_admittedFlag)) continue;
        // A connection whose ghost manager is of another class is passed over, so the visitor only
        // meets GhostManager objects.
        if (auto* ghosts = dynamic_cast<GhostManager*>(&connection->getGhostManager())) visit(*ghosts);
    }
}

GameServer::FrameTiming& GameServer::frameTiming() {
    static FrameTiming timing;
    return timing;
}

// With 9 ticks due all nine run, with 10 only one does, and a negative count runs none. The order
// matters: actions must be buffered before the ticks that use them, and ticks must finish before
// ghosts are refreshed and sent.
void GameServer::update(int32_t dueTicks, float tickLength) {
    // Those already counted as elapsed are never run later: a long stall is not followed by a burst of ticks.
    const int32_t ticks = dueTicks > 9 ? 1 : std::max(dueTicks, 0);
    readPlayerInputs(ticks);
    // Limits are read again each frame, so an owner's change takes effect while hosting. When the
    // owner returns none, the last ones set stay in force.
    if (m_owner)
        if (const std::optional<ClientLimits> limits = m_owner->getClientLimits()) {
            m_clientGate.setLimits(*limits);
            m_eventBudget.setLimits(*limits);
        }
    if (m_packetPump) {
        // Every request of this frame is weighed at its moment; who did not answer in time is dropped at the end of
        // this receive, before anything more of theirs is read.
        const double now = io::getSystemTime();
        m_eventBudget.setFrame(now, io::networkManager);
        m_clientGate.dropUnansweredJoins(*m_packetPump, now);
        m_packetPump->receiveNetwork();
    }
    for (int32_t i = 0; i < ticks; ++i) simulateFrame(tickLength);
    // Comes after the ticks and before sendToClients, so this frame's packets are built from the
    // state the ticks left behind.
    m_ghostRefresh.refresh();
    m_votes.updateVotes(tickLength);
    if (m_netServer) {
        m_netServer->expireBans();
        FrameTiming& timing = frameTiming();
        // Frame time here is measured by the system clock and not as ticks times tickLength, so
        // connection timers also advance in a frame that ran no tick.
        const double now = io::getSystemTime();
        syncTimeAndAcks(static_cast<float>(now - timing.lastFrameTime));
        sendToClients();
        timing.lastFrameTime = now;
    }
    trimActionBuffers();
    // Raw input this frame did not use is not kept for the next.
    for (auto& [id, inputs] : m_playerInputs) inputs.clear();
    removeQueuedBots();
}

ActionBuffer* GameServer::actionBufferOf(int32_t playerId) const {
    VDPlayer* player = findVDPlayer(playerId);
    return player ? &player->getActionBuffer() : nullptr;
}

// Pushes exactly one action per due tick. With 3 ticks and 2 raw inputs, the third action is
// packed from a default PlayerInput; with 2 ticks and 5 inputs, three are left over and update
// clears them at the end of the frame.
void GameServer::readPlayerInputs(int32_t ticks) {
    for (auto it = m_playerInputs.begin(); it != m_playerInputs.end();) {
        ActionBuffer* buffer = actionBufferOf(it->first);
        if (!buffer) {
            // erase returns the following entry, which keeps the walk valid; the loop header
            // therefore does not advance the iterator itself.
            it = m_playerInputs.erase(it);
            continue;
        }
        // A bot commits its own action each tick (AIPlayerRef::submitInput); a neutral one here would be applied
        // in its place.
        if (const VDPlayer* player = findVDPlayer(it->first); player && player->isAi()) {
            ++it;
            continue;
        }
        auto next = it->second.begin();
        for (int32_t t = 0; t < ticks; ++t) {
            const PlayerInput input = next != it->second.end() ? *next++ : PlayerInput();
            PlayerAction action;
            packPlayerInput(action.m_input, input);
            // The tick counter does not move inside this loop, so all actions made in one frame
            // carry the same tick.
            action.m_tick = m_tickCounter;
            buffer->push(action);
        }
        ++it;
    }
}

void GameServer::syncTimeAndAcks(float frameTime) {
    if (!m_netServer || !m_packetPump) return;
    FrameTiming& timing = frameTiming();
    // The countdown starts at 0, so the first hosted frame sends the clock at once. After that it
    // is set back to a full 10 seconds, and any overshoot is not carried over.
    timing.timeSyncCountdown -= frameTime;
    if (timing.timeSyncCountdown <= 0.0f) {
        TimerSyncEvent sync;
        sync.m_timeLimit = m_timeLimit;
        sync.m_gameTime = static_cast<uint32_t>(m_roundFlow.getRoundTime());
        sendEventToClients(sync, true);
        timing.timeSyncCountdown = 10.0f;
        m_bandwidth.applyBandwidthChoke();
    }
    m_packetPump->syncTimeAndAcks(frameTime);
}

void GameServer::sendToClients() {
    if (m_netServer && m_packetPump) m_packetPump->sendToClients();
}

// With 7 actions waiting, three are popped and the newest four stay. Each popped action is
// recorded as the last applied one, so the buffer's record ends at the third and continues
// directly into those that remain.
void GameServer::trimActionBuffers() {
    auto trim = [](ActionBuffer& buffer) {
        PlayerAction oldest;
        while (buffer.getCount() > 4 && buffer.pop(oldest)) buffer.setLastAppliedAction(oldest);
    };
    if (!world::playerManager) return;
    for (world::IPlayer* listed : world::playerManager->getPlayers())
        if (VDPlayer* player = toVDPlayer(listed)) trim(player->getActionBuffer());
}

// The order of steps is binding: the level is loaded before its objects are registered, counted
// and checksummed, and all of that is done before start lets clients in. A failure at start leaves
// m_netServer null, so a later call can try again, but the level stays loaded.
bool GameServer::startServer(const std::string& address, int32_t port, const std::string& password,
                             int32_t scriptMode) {
    if (m_netServer) return false;
    // A negative port would turn into a large one; the network server refuses anything past 16 bits.
    if (port < 0) return false;
    if (!classManager) return false;
    IBase* created = classManager->createInstance(io::CID_NetServer, io::IID_INetServer, 0);
    if (!created) {
        VD_LOG_FATAL << "Failed to create server instance";
        return false;
    }
    auto* server = static_cast<io::INetServer*>(created);
    server->setBuildNumber(c_gameVersion);
    server->setPassword(password);
    // A negative maximum is raised to 0 first, because the cast would turn -1 into 4294967295.
    server->setMaxConnections(static_cast<uint32_t>(std::max(m_maxNrOfPlayers, 0)));
    server->setConnectKey(m_reconnectPassword, m_host.getReconnectSlots());
    loadLevel();
    m_joinCheck.prepare(m_owner);
    registerLevelObjects();
    // Counted after registration, so the level's own objects are part of the figure. The player
    // count is held to 0..64 for the report only.
    if (io::networkManager && world::objectTemplateManager && world::getNetworkableInfoManager())
        reportGhostIdBudget(countPermanentGhosts(*io::networkManager, *world::objectTemplateManager,
                                                 *world::getNetworkableInfoManager()),
                            std::clamp(m_maxNrOfPlayers, 0, c_maxPlayersCap));
    m_joinCheck.setTemplateChecksum(computeTemplateChecksum());
    waitForPriorityDaemon();
    // On failure the reference from createInstance is given back here. On success m_netServer
    // keeps it until disconnect releases it.
    if (server->start(address, static_cast<uint32_t>(port), true) != io::PROk) {
        server->release();
        return false;
    }
    m_netServer = server;
    m_packetPump = std::make_unique<PacketPump>(*server);
    m_packetPump->setEventHandler(this);
    m_host.setPort(port);
    // Scripts and the owner's callback run last, when isHosting is already true and the packet
    // pump exists.
    runSinglePlayerScripts(scriptMode);
    if (m_owner) m_owner->onServerStarted();
    return true;
}

void GameServer::registerLevelObjects() {
    world::IObjectManager* objects = world::objectManager;
    io::NetworkManager* net = io::networkManager;
    if (!objects || !net) return;
    // Objects already marked as killed are removed first, so the loops below give them no network
    // id.
    objects->deleteKilledObjects();
    for (world::ObjectMap* map : {&objects->getCollidingObjects(), &objects->getNonCollidingObjects()}) {
        for (const auto& [id, object] : *map) {
            world::NetworkableBase* networkable = world::networkableOf(object);
            if (!networkable) continue;
            // One the game has registered already keeps its id: a second would leave two descriptors of it.
            const io::NetworkableDescriptor* held = net->getDescriptor(networkable->getNetworkId());
            // The descriptor's networkable is compared as well as the id, since the id an
            // unregistered object carries may belong to another one's descriptor.
            if (held && held->first() == networkable) continue;
            net->addObject(object);
        }
    }
}

// Runs before the server starts, so the blocking wait holds up no client. The old priority is read
// before the request, as otherwise a quick change would go unnoticed. It then looks every 50 ms
// and gives up after 2 seconds, whether or not anything changed.
void GameServer::waitForPriorityDaemon() {
    if (!m_owner || !m_owner->isPriorityDaemonEnabled()) return;
    const int before = ::getpriority(PRIO_PROCESS, 0);
    m_owner->requestPriority();
    const double start = io::getSystemTime();
    while (io::getSystemTime() - start < 2.0) {
        if (::getpriority(PRIO_PROCESS, 0) != before) return;
        ::usleep(50000);
    }
}

// Mode 2 picks the bot script and any other value the skirmish script. The file name is appended
// without a separator, so the level path has to end with one.
bool GameServer::runSinglePlayerScripts(int32_t scriptMode) {
    if (m_gameLevelPath.empty() || !m_aiLevel) return false;
    const std::string arguments[8];
    const std::string script =
        m_gameLevelPath + (scriptMode == 2 ? "SinglePlayer/Bots.con" : "SinglePlayer/Skirmish.con");
    io::mainConsole.runFile(script, arguments, io::consoleScratchResult);
    return true;
}

// Players are removed while their connections can still be looked up by id. The pump was built on
// the server and so goes before the server is stopped and released. Passing false marks these
// removals as the server's own doing. A second call finds no server and returns.
void GameServer::disconnect() {
    if (!m_netServer) return;
    // The clients' players go with their connections.
    if (m_packetPump)
        for (const auto& [id, connection] : m_packetPump->getConnections()) removeConnectionPlayer(id, false);
    m_packetPump.reset();
    m_netServer->stop();
    m_netServer->release();
    m_netServer = nullptr;
}

// This only places the event in each connection's event manager; the packets themselves leave
// through sendToClients.
void GameServer::sendEventToClients(const GameEvent& event, bool admittedOnly) {
    if (!m_netServer || !m_packetPump) return;
    for (const auto& [id, connection] : m_packetPump->getConnections()) {
        if (admittedOnly && !connection->getGameServerFlag(c_admittedFlag)) continue;
        sendGameEvent(connection->getGameEventManager(), event);
    }
}

// All values are stored before the single broadcast, so the clients get one message built from the
// new state.
void GameServer::setRules(uint32_t timeLimit, uint32_t scoreLimit, uint32_t value, int32_t maxPlayers) {
    m_timeLimit = timeLimit;
    m_rules.scoreLimit = scoreLimit;
    m_rules.rulesValue = value;
    m_maxNrOfPlayers = maxPlayers;
    broadcastRules();
}

GameRulesEvent GameServer::makeRules(float modeValue, uint32_t gameTime) const {
    return GameRulesEvent(m_rules.externalViews, m_rules.allowNoseCam, m_rules.soldierFFRatio, modeValue, m_timeLimit,
                          gameTime, m_rules.crossHairCenterPoint);
}

void GameServer::broadcastRules() {
    // For a general broadcast the mode value is the ticket ratio, and the time is the round clock
    // cut to whole seconds.
    sendEventToClients(makeRules(m_rules.ticketRatio, static_cast<uint32_t>(m_roundFlow.getRoundTime())), true);
}

void GameServer::setTimeLimit(uint32_t seconds) {
    m_timeLimit = seconds;
    broadcastRules();
}

// 20 at a factor of 0.5 gives 10; 50 at 1.5 gives 75 and is held to 64, as is a product too large
// for an integer. A negative result is kept in the field, but the network server is given 0.
void GameServer::setMaxNrOfPlayers(int32_t count) {
    m_maxNrOfPlayers = std::min(scaledCount(count, m_rules.playerCountFactor, c_maxPlayersCap), c_maxPlayersCap);
    if (m_netServer) m_netServer->setMaxConnections(static_cast<uint32_t>(std::max(m_maxNrOfPlayers, 0)));
}

// Both distances are stored before the owner is called, so it can read the new values when it
// clamps its own.
void GameServer::setMaxNameTagDistance(float distance, float scope) {
    m_maxNameTagDistance = distance;
    m_maxNameTagDistanceScope = scope;
    if (m_owner) m_owner->onMaxNameTagDistanceChanged();
}

// setRule calls this after the held value is in m_rules, so the cases read it from there and see
// the bounded number, not the one the caller wrote. For example, 45 written as the time before a
// map restart starts a countdown of 30.
void GameServer::applyRuleEffect(RuleEffect effect) {
    switch (effect) {
        case RuleEffect::None:
            break;
        case RuleEffect::TellClients:
            broadcastRules();
            break;
        case RuleEffect::RestartWavePeriod:
            m_waves.restartPeriod(m_rules.spawnWaveTime);
            break;
        case RuleEffect::SetRoundDelay:
            // This replaces a round delay that was set on its own earlier; to keep the two
            // different, the round delay has to be written after the start delay.
            m_rules.roundDelayBeforeStartingGame = m_rules.delayBeforeStartingGame;
            break;
        case RuleEffect::RestartCountdown:
            m_roundFlow.setRestartMapCountdown(m_rules.timeBeforeRestartMap);
            break;
        case RuleEffect::SetRoundsLeft:
            m_roundFlow.setRoundsLeft(m_rules.nrOfRounds);
            break;
        case RuleEffect::ApplyChoke:
            m_bandwidth.applyBandwidthChoke();
            break;
        case RuleEffect::LowerConnections:
            m_bandwidth.lowerToAllowedType();
            break;
        // The factor is applied to the present maximum, so writes build on each other: from 16, a
        // factor of 1.5 gives 24, and writing 1.5 again gives 36.
        case RuleEffect::ScalePlayerMaximum:
            // No cap here; a count that no longer fits stays what it was.
            m_maxNrOfPlayers = scaledCount(m_maxNrOfPlayers, m_rules.playerCountFactor, m_maxNrOfPlayers);
            break;
    }
}

void GameServer::setGameStatus(int32_t status) {
    // The old status is tested before it is overwritten, so the log's round closes only on the
    // change to round over. Setting round over twice closes it once, yet both calls send the
    // status, also to connections not yet admitted.
    if (status == c_statusRoundOver && m_gameStatus != c_statusRoundOver && m_owner && m_owner->isEventLogOpen())
        m_owner->closeEventLogRound();
    m_gameStatus = status;
    sendEventToClients(GameStatusEvent(static_cast<uint8_t>(status), std::string(), std::string()), false);
}

}  // namespace kesk::vd
