// The game server's side of a client's join: the greeting, the dispatch of the client's events, the challenge,
// the content check and the admission burst.
#include <cmath>
#include <cstdio>
#include <memory>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Net/BanList.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/GameServerAddress.h"
#include "Game/GameServer/WorldSnapshotBurst.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// An identity goes into the key ban list and reports, so it follows the ban texts' rule; a client may have none.
bool isAcceptableIdentity(const std::string& identity) {
    return identity.empty() || io::isAcceptableBanText(identity);
}


}  // namespace

bool GameServer::isAdmitted(const ClientConnection& connection) {
    return connection.getGameServerFlag(c_admittedFlag);
}

void GameServer::queueDrop(int32_t connectionId, uint32_t reason) {
    if (m_packetPump) m_packetPump->queueDrop(connectionId, reason);
}

void GameServer::onConnectionCreated(ClientConnection& connection) {
    const int32_t id = connection.getConnectionId();
    // Only a client that has joined may upload, and only within its quota.
    connection.setUploadsAccepted(false);
    connection.getDownloadManager().setUploadQuota(&m_clientGate);
    const double now = io::getSystemTime();
    m_eventBudget.startConnection(id, now);
    if (!m_clientGate.admitConnection(*m_packetPump, id, m_netServer->getAddressValue(id), now)) {
        queueDrop(id, c_dropServerFull);
        return;
    }
    std::string modName, baseGameName, mapId, serverName;
    if (m_owner) m_owner->describeServer(modName, baseGameName, mapId, serverName);
    GameEventManager& events = connection.getGameEventManager();
    sendGameEvent(events, ServerInfoEvent(modName, baseGameName, mapId));
    sendGameEvent(events, ServerInfoEvent2(serverName));
    sendGameEvent(events, ChallengeEvent(connection.setChallenge(nullptr), std::string(), -1, nullptr));
    m_bandwidth.setClientConnectionType(id, CTConnecting);
}

void GameServer::sendRunning(ClientConnection& connection) {
    SimulationEvent running;
    running.m_flag = true;
    running.m_gameTime = static_cast<float>(m_roundFlow.getRoundTime());
    sendGameEvent(connection.getGameEventManager(), running);
}

bool GameServer::handleClientEvent(int32_t connectionId, GameEvent* event) {
    if (!m_netServer || !m_packetPump || !event) return true;
    ClientConnection* connection = m_packetPump->findConnectionByPlayerId(connectionId);
    if (!connection) return true;
    const GameEventType type = event->getType();
    // Before the challenge is answered a peer has shown nothing of being a client of this game.
    const bool joinEvent = type == GEConnectionType || type == GEDebugEvent || type == GECreatePlayer ||
                           type == GEChallengeResponse || type == GEAckEvent || type == GECreatePlayerAck ||
                           type == GEDatabaseCompleteAck;
    if (!joinEvent && !connection->hasPassedChallenge()) return true;
    // A client on its way out (refused its player, a password guessed wrong too often) is not heard any more.
    if (m_packetPump->isDropQueued(connectionId)) return true;
    // A vote of no kind of vote asks for nothing, and spends nothing of the client's budget.
    if (type == GEVote && static_cast<const VoteEvent&>(*event).m_kind > uint32_t(c_voteKickTeam)) return true;
    // Within what its kind may cost the others, or not acted on at all.
    if (!m_eventBudget.admitEvent(connectionId, type)) return true;
    // What this event makes the server send is this client's doing, wherever it is queued.
    const EventOriginScope origin(connectionId);

    switch (type) {
        case GEAckEvent:
            connection->setContentCheckPassed(
                m_joinCheck.contentPasses(*connection, static_cast<const AckEvent&>(*event).m_value, m_owner));
            break;
        case GEDebugEvent: {
            const int32_t number = static_cast<const DebugEvent&>(*event).m_number;
            // A jump is worth a look in the log, once per client; it ends nothing.
            if (int64_t(number) > int64_t(connection->getLastDebugNumber()) + 1 && connection->firstDebugJump())
                VD_LOG(c_DTWarning) << "Debug Number for client " << connectionId << " out of range!!!!!";
            connection->setLastDebugNumber(number);
            break;
        }
        case GEConnectionType:
            m_bandwidth.setClientConnectionType(
                connectionId, ConnectionType(static_cast<const ConnectionTypeEvent&>(*event).m_connectionType));
            break;
        case GECreatePlayer:
            createPlayerForConnection(*connection, static_cast<const CreatePlayerEvent&>(*event));
            break;
        case GECreatePlayerAck:
            // The client names its own player, whose id is its connection's.
            if (!GameServer::isAdmitted(*connection)) {
                connection->setConnectTime(static_cast<float>(io::getSystemTime()));
                logEvent("connectPlayer", -1, {{"player_id", connectionId, std::string(), false}});
            }
            break;
        case GESetPlayerName:
            if (VDPlayer* player = playerOfConnection(connectionId)) {
                const auto& named = static_cast<const SetPlayerNameEvent&>(*event);
                if (changePlayerName(static_cast<uint8_t>(player->getId()), named.getName()))
                    sendEventToClients(SetPlayerNameEvent(static_cast<uint8_t>(player->getId()), player->getName()),
                                       true);
            }
            break;
        case GESetTeam:
            if (VDPlayer* player = playerOfConnection(connectionId))
                setPlayerTeam(player, static_cast<const SetTeamEvent&>(*event).m_team);
            break;
        case GESpawnRequest:
            if (VDPlayer* player = playerOfConnection(connectionId)) {
                const auto& request = static_cast<const SpawnRequestEvent&>(*event);
                player->setSpawnGroup(request.m_spawnGroup);
                if (request.m_spawnGroup != 0) player->setKit(request.m_kit);
            }
            break;
        case GEChallengeResponse:
            answerChallenge(*connection, *event);
            break;
        case GESuicide:
            // The connection's own player, whatever the event might name.
            if (playerOfConnection(connectionId)) suicide(connectionId);
            break;
        case GESpecialGame: {
            const uint8_t kind = static_cast<const SpecialGameEvent&>(*event).m_kind;
            if (kind == 0 || kind == 1) sendRunning(*connection);
            // A victim judges only the team kills against itself.
            if (VDPlayer* victim = kind == 2 || kind == 3 ? playerOfConnection(connectionId) : nullptr) {
                if (kind == 2) m_combat.forgiveTeamKill(victim->getId());
                else m_combat.punishTeamKill(victim->getId());
            }
            break;
        }
        case GEChatFragment: {
            // A client speaks for itself: the flags of server lines and notices are not its to set. A line it
            // completes goes through the game to the chat handling.
            ChatFragmentEvent fragment = static_cast<const ChatFragmentEvent&>(*event);
            fragment.m_firstFlag = false;
            fragment.m_secondFlag = false;
            if (!connection->getChatQueue().assembleFragment(fragment, connectionId))
                queueDrop(connectionId, c_dropRefusedEvent);
            break;
        }
        case GERadioMessage:
            // Only a client's own player speaks through it: the id it names is not taken on trust.
            if (playerOfConnection(connectionId)) {
                const auto& radio = static_cast<const RadioMessageEvent&>(*event);
                m_chat.sendRadioMessage(connectionId, radio.m_message, radio.m_broadcast);
                // The sender: a dedicated server has no local player for the entry to name.
                logEvent("radioMessage", connectionId,
                         {{"message", radio.m_message, std::string(), false},
                          {"broadcast", radio.m_broadcast ? 1 : 0, std::string(), false}});
            }
            break;
        case GEReqScoutCamera:
            // A client moves its own player's camera only: the player id it names is not taken on trust.
            if (playerOfConnection(connectionId))
                m_cameras.requestScoutCamera(static_cast<const ReqScoutCameraEvent&>(*event).m_networkId,
                                             static_cast<uint8_t>(connectionId));
            break;
        case GEChangeKit:
            if (VDPlayer* player = playerOfConnection(connectionId))
                changePlayerKit(player, static_cast<const ChangeKitEvent&>(*event).m_kit);
            break;
        case GEDatabaseCompleteAck: {
            // Only a client that was sent its world can have finished loading it.
            if (!GameServer::isAdmitted(*connection)) {
                queueDrop(connectionId, c_dropFailedCheck);
                break;
            }
            sendRunning(*connection);
            connection->setGameServerFlag(c_joinedFlag, true);
            if (VDPlayer* player = playerOfConnection(connectionId)) player->setJoined(true);
            if (!connection->getContentCheckPassed())
                queueDrop(connectionId, c_dropFailedCheck);
            else
                connection->setUploadsAccepted(true);
            break;
        }
        case GERemoteCommand:
            runRemoteCommand(*connection, *event);
            break;
        case GEVote: {
            // A client asks, or votes, for its own side; it cannot vote against.
            const auto& vote = static_cast<const VoteEvent&>(*event);
            m_votes.handleVote(int32_t(vote.m_kind), connectionId, vote.m_target, 0, 0);
            break;
        }
        default:
            // Players, votes and the rules of play act on the rest once they exist.
            break;
    }
    return true;
}

void GameServer::answerChallenge(ClientConnection& connection, const GameEvent& event) {
    const auto& response = static_cast<const ChallengeResponseEvent&>(event);
    const int32_t id = connection.getConnectionId();
    if (!m_joinCheck.checkChallengeResponse(connection, response.m_sessionValues[0])) {
        queueDrop(id, c_dropFailedCheck);
        return;
    }
    std::string address;
    if (!m_netServer->getAddressText(id, address)) return;
    const std::string identity = response.getIdentity();
    if (!isAcceptableIdentity(identity)) {
        queueDrop(id, c_dropFailedCheck);
        return;
    }
    if (!identity.empty() && m_netServer->isKeyBanned(identity)) {
        queueDrop(id, c_dropKeyBanned);
        return;
    }
    // Kept on the connection too: the client may answer before it has a player.
    const bool firstAnswer = !connection.hasPassedChallenge();
    connection.setIdentity(identity);
    VDPlayer* player = playerOfConnection(id);
    if (player) player->setIdentity(identity);
    connection.setChallengePassed(true);
    if (player && firstAnswer) logPlayerKeyHash(*player);
    admitPlayer(id);
}

void GameServer::runRemoteCommand(ClientConnection& connection, const GameEvent& event) {
    if (!GameServer::isAdmitted(connection) || !m_remoteAdminEnabled || m_remoteAdminPassword.empty()) return;
    const auto& remote = static_cast<const RemoteCommandEvent&>(event);
    std::string password = remote.getPassword();
    if (password.size() > 8) password.resize(8);
    if (!equalsConstantTime(password, m_remoteAdminPassword)) {
        // Guessing is cut short: from the third wrong password on nothing of the client is acted on, the rest of
        // its packet included. What was tried is never written anywhere: it may be the password mistyped.
        const int32_t id = connection.getConnectionId();
        const int32_t refused = connection.countRefusedCommand();
        std::string address;
        m_netServer->getAddressText(id, address);
        const std::string attempt = "Client " + std::to_string(id) + " (" + reverseAddressText(address) +
                                    "): remote command with a wrong password, " + std::to_string(refused) + " of " +
                                    std::to_string(c_maxRefusedCommands);
        VD_LOG(c_DTWarning) << attempt;
        // The text log keeps it for the administrator.
        VD_LOG(c_DTLog) << attempt;
        if (refused >= c_maxRefusedCommands) queueDrop(id, c_dropFailedCheck);
        return;
    }
    const std::string command = remote.getCommand();
    // One command per event: a line break would smuggle in a second.
    if (command.find_first_of("\r\n") != std::string::npos) return;
    io::remoteConsole.executeString(command + "\n", io::consoleScratchResult);
}

void GameServer::admitPlayer(int32_t connectionId) {
    ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(connectionId) : nullptr;
    if (!connection) return;
    GameEventManager& events = connection->getGameEventManager();
    const std::string sessionId = m_joinCheck.getSessionIdPrefix() + formatString("_ClientID_%d", connectionId);
    events.sendSetLevel(m_gameLevelPath, m_gameModeScript, sessionId, m_maxTimeOutsideCombatArea,
                        static_cast<uint8_t>(std::lround(m_maxNameTagDistance)),
                        static_cast<uint16_t>(std::lround(m_maxNameTagDistanceScope)),
                        m_joinCheck.getTemplateChecksum(),
                        static_cast<uint16_t>(m_numberOfTickets[0]), static_cast<uint16_t>(m_numberOfTickets[1]),
                        static_cast<uint8_t>(m_minNrOfPlayers), m_gamePlayMode, m_timeLimit);
    sendMapList(*connection);
    sendWorldSnapshot(*connection);
    if (m_owner) {
        const std::vector<std::string> lines = m_owner->getWelcomeLines();
        for (size_t i = 0; i < lines.size(); ++i)
            sendGameEvent(events, WelcomeMsgEvent(static_cast<int32_t>(i), lines[i]));
    }
    float modeValue = static_cast<float>(m_rules.scoreLimit);
    if (m_gamePlayMode == GPM_CQ || m_gamePlayMode == GPM_COOP) modeValue = m_rules.ticketRatio;
    if (m_gamePlayMode == GPM_OBJECTIVEMODE) modeValue = m_rules.objectiveTicketFactor;
    sendGameEvent(events, makeRules(modeValue, static_cast<uint32_t>(std::lround(m_roundFlow.getRoundTime()))));
    // The whole admission is the server's own: its packets take as much of it as they have room for.
    events.packQueuedToTheLimit();
}

void GameServer::sendMapList(ClientConnection& connection) {
    if (!m_owner) return;
    for (const MapListEntry& entry : m_owner->getMapEntries())
        sendGameEvent(connection.getGameEventManager(),
                      MapEvent(true, entry.level, static_cast<uint8_t>(entry.gamePlayMode), entry.mod));
}

void GameServer::addAllGhosts(ClientConnection& connection) {
    auto* ghosts = dynamic_cast<GhostManager*>(&connection.getGhostManager());
    if (!ghosts || !orn2::io::networkManager) return;
    for (const auto& [id, descriptor] : orn2::io::networkManager->getAlwaysReplicatedDescriptors())
        ghosts->addGhost(descriptor, -1.0f, false);
}

void GameServer::sendWorldSnapshot(ClientConnection& connection) {
    GameEventManager& events = connection.getGameEventManager();
    if (orn2::io::NetworkManager* net = orn2::io::networkManager) {
        // The level's own objects the client has already; what the game made since, it is told to make. However
        // large the world, the creations are the server's own burst, held back until the packets take them.
        auto creations = std::make_unique<WorldSnapshotBurst>();
        for (const auto& [id, descriptor] : net->getDescriptors()) {
            auto* first = descriptor ? static_cast<world::NetworkableBase*>(descriptor->first()) : nullptr;
            if (!first || !descriptor->root || !(first->isMadeAtRunTime() || first->isMultiSpawned())) continue;
            world::IObject* object = net->getObject(id);
            if (!object || !object->m_template) continue;
            const Mat4& placement = world::placementOf(object);
            creations->addCreation(object->m_template->getId(), id, object->getPosition(),
                                   getYawPitchRoll(placement));
        }
        if (!creations->empty()) events.holdBurst(std::move(creations));
    }
    sendPlayersSnapshot(connection);
    DataBaseCompleteEvent complete;
    complete.m_spawnPointManagerId = world::networkIdOf(world::spawnPointManager);
    complete.m_scoreManagerId = world::networkIdOf(world::scoreManager);
    sendGameEvent(events, complete);
    addAllGhosts(connection);
    sendEventToClients(GameStatusEvent(static_cast<uint8_t>(m_gameStatus), std::string(), std::string()), false);
    connection.setGameServerFlag(c_admittedFlag, true);
    connection.setMapReady(true);
}

}  // namespace kesk::vd
