// The players of the game: their creation with a unique name and id, a team and a spectator camera; renaming and
// team changes; bots; and their removal.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IAIPlayerWatch.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;
using WorldPlayer = world::IPlayer;

namespace {

// The cut comes before any suffix is added, so a name in use can be longer: 23 characters and _255
// make 27.
constexpr size_t c_maxPlayerNameLength = 23;
constexpr const char* c_freeCameraTemplate = "MultiPlayerFreeCamera";
constexpr const char* c_defaultSoldierTemplate = "USSoldier";
// Ids travel in one-byte fields of the events, which makes 255 the highest that arrives unchanged.
constexpr int32_t c_highestPlayerId = 255;
// More than the players any manager holds, so a free name is always among them.
constexpr int32_t c_maxNameTries = 4096;

// Cleaned first and cut second, so the limit counts the characters that remain after cleaning.
std::string printableName(const std::string& name) {
    return printablePlayerName(name).substr(0, c_maxPlayerNameLength);
}


}  // namespace

// Describes a player to one receiver: remote is false for the client whose own player it is and
// true for the others. For a player just created both object ids are those of his free camera,
// which is his default and his current vehicle at once.
CreatePlayerEvent GameServer::makeCreatePlayerEvent(VDPlayer& player, bool remote) {
    CreatePlayerEvent event;
    // Values outside the range are pulled to its edge rather than wrapped by the cast: a team of 9
    // goes out as 7, and a group of 20 as 15.
    event.m_team = static_cast<uint8_t>(std::clamp(player.getTeam(), 0, 7));
    event.m_spawnGroup = static_cast<uint8_t>(std::clamp(player.getSpawnGroup(), 0, 15));
    event.m_remote = remote;
    // At most one character less than the field holds is copied, which leaves its last byte free
    // to end the text.
    const std::string name = player.getName().substr(0, sizeof event.m_name - 1);
    std::copy(name.begin(), name.end(), event.m_name);
    event.m_playerId = static_cast<uint8_t>(player.getId());
    event.m_playerNetworkId = player.getNetworkable()->getNetworkId();
    event.m_soldierNetworkId = world::networkIdOf(player.getDefaultVehicle());
    event.m_vehicleNetworkId = world::networkIdOf(player.getVehicle());
    event.m_isAI = player.isAi();
    return event;
}

// Searches from the top, so with 255 and 254 in use the answer is 253. Players and connections
// share one range of ids, and a client that has connected but has no player yet keeps its id too.
// When nothing is free the answer is -1, which createRemotePlayer refuses.
int32_t GameServer::findFreePlayerId() const {
    for (int32_t id = c_highestPlayerId; id >= 0; --id) {
        if (world::playerManager && world::playerManager->getPlayer(id)) continue;
        if (m_packetPump && m_packetPump->findConnectionByPlayerId(id)) continue;
        return id;
    }
    return -1;
}

// Makes the player and the camera he watches from, for clients, bots and the local player alike.
// The limits, the id and the camera template are checked before the player is made. It tells no
// client; that is left to createPlayer and sendPlayersSnapshot.
VDPlayer* GameServer::createRemotePlayer(const std::string& name, int32_t team, int32_t id, const Vec3& position,
                                         const Vec3& rotation, bool isAi) {
    world::IPlayerManager* players = world::playerManager;
    // The limit is held against the human players alone, even when a bot is being made; fillBots
    // keeps its own limit on the total.
    if (!players || m_humanPlayerCount >= m_maxNrOfPlayers) return nullptr;
    // With the id taken every name would be refused, and the search for a free one would never end.
    if (id < 0 || id > c_highestPlayerId || players->getPlayer(id)) return nullptr;

    // A level whose scripts make no spectator camera cannot hold players; the request is refused, and no player
    // is left half made.
    world::IObjectTemplate* cameraTemplate =
        world::objectTemplateManager ? world::objectTemplateManager->getTemplate(c_freeCameraTemplate) : nullptr;
    if (!cameraTemplate) {
        VD_LOG(c_DTWarning) << "MultiPlayerFreeCamera template not found";
        return nullptr;
    }

    // The name, then the name with the id, then with _0, _1 and so on; only a name in use is worth another try.
    const std::string wanted = printableName(name);
    WorldPlayer* created = nullptr;
    // For Bob with id 7 the names tried are Bob, Bob_7, Bob_0, Bob_1 and so on.
    for (int32_t step = 0; step < c_maxNameTries; ++step) {
        const std::string candidate = step == 0   ? wanted
                                      : step == 1 ? wanted + formatString("_%d", id)
                                                  : wanted + formatString("_%d", step - 2);
        if (players->findPlayerByName(candidate)) continue;
        created = players->createPlayerOfClass(CID_VDPlayer, candidate, id);
        break;
    }
    VDPlayer* player = toVDPlayer(created);
    if (!player) return nullptr;

    // With waves the wait depends on the wave clock. For a wave time of 10 and a clock at 15 the
    // player waits 15; with the clock at 5 he waits 10 plus timeToNextWave, which is 30 when that
    // is 20.
    float countdown = m_rules.spawnDelay;
    if (m_rules.spawnWaves)
        countdown =
            m_rules.spawnWaveTime < m_waves.getCountdown() ? m_waves.getCountdown()
                                                           : m_rules.spawnWaveTime + m_rules.timeToNextWave;
    // A longer wait is cut to 127. The spawn pass takes the player once the value is down to zero.
    player->setRespawnCountdown(std::clamp(countdown, 0.0f, 127.0f));

    // Team 0 asks for the team to be chosen, and forcePlayerToTeam overrides even a definite wish.
    // It is settled before the camera is made, because a human's camera place is looked up by
    // team.
    player->setTeam(team == 0 || m_rules.forcePlayerToTeam ? players->chooseTeam(m_rules.teamRatio1, m_rules.teamRatio2)
                                                           : team);

    const uint16_t networkId = io::networkManager ? io::networkManager->registerObject(player) : 0;
    // The camera takes the id after the player's. Ids have 16 bits, so the one after 65535 is 0.
    const uint32_t cameraNetworkId = (uint32_t(networkId) + 1) % 65536;
    // The position passed in counts for bots, or when there is no owner to ask; a human otherwise
    // starts at his team's place.
    const Vec3 at = isAi || !m_owner ? position : m_owner->getBeforeSpawnCameraPosition(player->getTeam());
    world::IObject* camera = createNetworkedObject(cameraTemplate, at.x, at.y, at.z, rotation.x, rotation.y,
                                                   rotation.z, true, cameraNetworkId);
    if (!camera) {
        VD_LOG_FATAL << "Failed to create default entryPointObject";
        return nullptr;
    }
    camera->setName(player->getName() + "_Camera");
    // The camera fills three roles. The default and the current vehicle must start out equal,
    // since a difference between them is how other methods see that a player is seated in
    // something.
    player->setDefaultVehicle(camera);
    player->setFreeCamera(camera);
    player->setVehicle(camera, -1);

    // The spawn pass skips a player with group 0, so he stays a spectator until a group is chosen
    // for him.
    player->setSpawnGroup(0);
    player->setSoldierTemplateName(c_defaultSoldierTemplate);
    player->setAlive(false);
    // The parameter is used because the player's own bot flag is not set until createPlayer does
    // it. destroyPlayer takes the same counts back by that flag, so the two must agree.
    if (!isAi) ++m_humanPlayerCount;
    ++m_playerCount;
    return player;
}

// Makes a local player or a bot; the players of clients come through createPlayerForConnection,
// which takes the connection's id instead of searching for a free one. The answer is the new id,
// or -1 when refused.
int32_t GameServer::createPlayer(const std::string& name, int32_t team, std::unique_ptr<RenderView> renderView,
                                 const Vec3& position, bool isAi) {
    VDPlayer* player = createRemotePlayer(name, team, findFreePlayerId(), position, Vec3(), isAi);
    if (!player) return -1;
    const int32_t id = player->getId();
    // Kept by id; destroyPlayer erases the entry again.
    addPlayerInputList(id);
    if (isAi) {
        if (!world::aiMain) {
            VD_LOG_FATAL << "No active AIMain!";
            return -1;
        }
        // A bot counts as a network player although no connection stands behind it. Code that
        // means a real client therefore has to test isNetwork and isAi together.
        player->setNetwork(true);
        player->setAi(true);
        player->setJoined(true);
        world::aiMain->addPlayer(player);
    } else {
        player->setAi(false);
        player->setNetwork(false);
    }
    player->setRenderView(std::move(renderView));
    // Clients not yet admitted are left out here, as they get the whole list from
    // sendPlayersSnapshot. The player belongs to none of the receivers, hence remote is true.
    if (m_packetPump)
        for (const auto& [connectionId, connection] : m_packetPump->getConnections())
            if (isAdmitted(*connection)) sendGameEvent(connection->getGameEventManager(), makeCreatePlayerEvent(*player, true));
    if (player->getVehicle() != player->getDefaultVehicle()) sendSetVehicle(player, -1);
    ++m_playersCreated;
    return id;
}

bool GameServer::changePlayerName(uint8_t playerId, const std::string& newName) {
    WorldPlayer* player = world::playerManager ? world::playerManager->getPlayer(playerId) : nullptr;
    // A request for the name the player already has is refused before anything is announced or
    // logged.
    if (!player || newName == player->getName()) return false;
    const std::string oldName = player->getName();
    m_chat.sayAll(-1, oldName + " = " + newName, 0, 0);
    const std::string requested = printableName(newName);
    // A name that is still the old one afterwards is the sign that the request did not take, and
    // the loop below then goes on with _0, _1 and so on.
    player->setName(requested);
    // Every suffix is a name not tried before, so one of them is free before the players run out.
    for (int32_t i = 0; player->getName() == oldName && i < c_maxNameTries; ++i)
        player->setName(requested + formatString("_%d", i));
    // The log gets the name the player ended up with, including a suffix.
    logEvent("changePlayerName", player->getId(), {{"name", 0, player->getName(), true}});
    return true;
}

void GameServer::setPlayerTeam(WorldPlayer* player, int32_t team) {
    VDPlayer* vdPlayer = toVDPlayer(player);
    // With forced teams the assignment made at creation stands, and the request is dropped without
    // a word to the clients.
    if (!vdPlayer || m_rules.forcePlayerToTeam || !world::playerManager) return;
    const int32_t oldTeam = vdPlayer->getTeam();
    // With automatic balance the requested number is not used at all; without it, 0 still means
    // that the team is chosen for the player.
    const int32_t newTeam = team == 0 || m_rules.autoBalanceTeam
                                ? world::playerManager->chooseTeam(m_rules.teamRatio1, m_rules.teamRatio2)
                                : team;
    vdPlayer->setTeam(newTeam);
    SetTeamEvent event;
    event.m_playerId = static_cast<uint8_t>(vdPlayer->getId());
    event.m_team = static_cast<uint8_t>(newTeam);
    sendEventToClients(event, true);
    // This records the team that was asked for, while the event above carries the one assigned: a
    // request for 0 that led to team 2 is logged as 0.
    logEvent("setTeam", vdPlayer->getId(), {{"team", team, std::string(), false}});
    // Only a real change costs a living player his life. One who asked for a move and was put back
    // in his old team plays on.
    if (vdPlayer->isAlive() && vdPlayer->getTeam() != oldTeam) m_combat.killPlayer(*vdPlayer, false);
}

// The field of view and the near plane follow the server's main view where there is one; without
// it they stay as RenderView sets them up.
std::unique_ptr<RenderView> GameServer::makePlayerRenderView(float viewDistance) {
    auto view = std::make_unique<RenderView>();
    view->setAspect(0.75f);
    view->setViewDistance(viewDistance);
    if (const RenderView* main = orn2::renderView) {
        view->setFov(main->getFov());
        view->setNearPlane(main->getNearPlane());
    }
    return view;
}

// Makes a bot that is ready for the next spawn pass, as it gets its kit and its spawn group here.
int32_t GameServer::createAIPlayer(const std::string& name, int32_t team, int32_t kitType, const Vec3& position) {
    const float viewDistance = world::aiMain ? world::aiMain->getViewDistance() : 0.0f;
    const int32_t id = createPlayer(name, team, makePlayerRenderView(viewDistance), position, true);
    VDPlayer* player = toVDPlayer(id < 0 || !world::playerManager ? nullptr : world::playerManager->getPlayer(id));
    if (!player) return -1;
    player->setKit(kitType);
    player->setSpawnGroup(world::aiMain ? world::aiMain->chooseSpawnGroup(team) : 0);
    player->setNetwork(true);
    return id;
}

// Leaves the spawn group at 0, so the bot does not spawn until one is chosen for it. fillBots
// hands the bot to the AI afterwards.
int32_t GameServer::createUnspawnedAIPlayer(const std::string& name, int32_t team) {
    const float viewDistance = world::aiMain ? world::aiMain->getViewDistance() : 0.0f;
    const int32_t id = createPlayer(name, team, makePlayerRenderView(viewDistance), Vec3(), true);
    WorldPlayer* player = id < 0 || !world::playerManager ? nullptr : world::playerManager->getPlayer(id);
    if (!player) return -1;
    player->setNetwork(true);
    return id;
}

int32_t GameServer::updateAI(float tickTime) {
    if (world::aiMain && world::aiMain->isInitialized()) {
        // The time is advanced first, so that the update works with the time of this tick.
        world::aiMain->advanceTime(tickTime);
        world::aiMain->update();
    }
    return 0;
}

void GameServer::createPlayerForConnection(ClientConnection& connection, const CreatePlayerEvent& event) {
    // The player gets the id of his connection. playerOf and removeConnectionPlayer find him by
    // it, so the two numbers must stay equal.
    const int32_t id = connection.getConnectionId();
    // A client has one player; a second request would leave the first without its connection.
    if (connection.getPlayer()) return;
    // A human's camera starts at its team's place, which the creation looks up for the team it is given.
    VDPlayer* player = createRemotePlayer(event.getName(), event.m_team, id, Vec3(), Vec3(), false);
    if (!player) {
        // Not at once: the connection's packet is still being read. The rest of its events are not acted on.
        queueDrop(id, c_dropRefusedEvent);
        return;
    }
    player->setRenderView(makePlayerRenderView(m_owner ? m_owner->getViewDistance() : RenderView::c_defaultViewDistance));
    player->setNetwork(true);
    // From here playerOf can resolve the connection: it wants this pointer and the player listed
    // under the id to be the same.
    connection.setPlayer(player);
    player->setIdentity(connection.getIdentity());
    // A client that already acknowledged its world is past the join the entry records.
    const bool joined = connection.getGameServerFlag(c_joinedFlag);
    if (joined) player->setJoined(true);
    if (!joined)
        logEvent("createPlayer", id,
                 {{"name", 0, player->getName(), true}, {"is_ai", player->isAi() ? 1 : 0, {}, false},
                  {"team", player->getTeam(), {}, false}});
    // The answer came first: only now does the server hold both the player and its identity.
    if (connection.hasPassedChallenge()) logPlayerKeyHash(*player);
}

// Called after the client has passed its challenge. The player's id goes along as a parameter,
// while the event's own player field is -1.
void GameServer::logPlayerKeyHash(const VDPlayer& player) {
    logEvent("playerKeyHash", -1,
             {{"player_id", player.getId(), {}, false}, {"keyhash", 0, player.getIdentity(), true}});
}

// Takes a leaving client's player out of the game and hands back the reason he was kicked for. The
// text is empty when no human player has this id; a bot listed under the number is left alone.
std::string GameServer::removeConnectionPlayer(int32_t connectionId, bool dropped) {
    WorldPlayer* found = world::playerManager ? world::playerManager->getPlayer(connectionId) : nullptr;
    VDPlayer* player = found && !found->isAi() ? toVDPlayer(found) : nullptr;
    if (!player) return std::string();
    // Copied now, because the player is released before the method returns.
    const std::string reason = player->getKickReason();
    if (dropped) logEvent("disconnectPlayer", player->getId(), {});
    if (player->isAlive()) m_combat.killPlayer(*player, false);
    // Death, leaving the vehicle, the camera, the player: each step still needs the player, and
    // the camera can be found only through him, so destroyPlayer comes last.
    exitVehicle(player, false);
    destroyObjectByNetworkId(world::networkIdOf(player->getFreeCamera()));
    destroyPlayer(player);
    return reason;
}

// Undoes what creation set up: the counts, the link to the connection, the network id, the AI's
// entries, the list and the input. Its release comes at the very end, after each holder has been
// told to let go. The objects the player drove or watched from are the caller's to remove
// beforehand.
bool GameServer::destroyPlayer(WorldPlayer* target) {
    VDPlayer* player = toVDPlayer(target);
    if (!player) return false;
    const int32_t id = player->getId();
    logEvent("destroyPlayer", id, {});
    m_votes.onPlayerLeaving(id);
    // The limit itself is enough: with a limit of 3, a player with 3 team kills has his address
    // added to the ban list and one with 2 does not.
    if (m_rules.banPlayerOnTKKick && m_rules.nrOfTKToKick > 0.0f &&
        !(m_rules.nrOfTKToKick > static_cast<float>(player->getTotalTeamKills())) && m_netServer) {
        // An address can be had only while the connection still exists, so the ban is entered
        // before the player is taken apart.
        std::string address;
        if (m_packetPump && m_packetPump->findConnectionByPlayerId(id) && m_netServer->getAddressText(id, address))
            m_bans.addAddressToBanList(address, std::string());
    }
    // The tests against zero keep the counts from going negative.
    if (!player->isAi() && m_humanPlayerCount > 0) --m_humanPlayerCount;
    if (m_playerCount > 0) --m_playerCount;
    if (m_packetPump) {
        for (const auto& [connectionId, connection] : m_packetPump->getConnections()) {
            if (isAdmitted(*connection)) connection->getGameEventManager().sendDestroyPlayer(static_cast<uint8_t>(id));
            // The pointer is cleared before the release, so playerOf cannot hand out a player that
            // is gone. The cast picks the base class under which the connection keeps him.
            if (connection->getPlayer() == static_cast<vd::IPlayer*>(player)) connection->setPlayer(nullptr);
        }
    }
    // An id of 0 means the player was not registered, as when there was no network manager at his
    // creation.
    if (io::networkManager && player->getNetworkable()->getNetworkId())
        io::networkManager->unregister(player->getNetworkable()->getNetworkId());
    if (world::aiMain) world::aiMain->removePlayer(player);
    if (world::aiPlayerWatch) world::aiPlayerWatch->forgetPlayer(player);
    if (world::playerManager) world::playerManager->removePlayer(player);
    m_playerInputs.erase(id);
    player->release();
    return true;
}

// Finds players of clients only: a bot has no connection and gives null even when its id is
// passed.
VDPlayer* GameServer::playerOfConnection(int32_t connectionId) const {
    ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(connectionId) : nullptr;
    return connection ? playerOf(*connection) : nullptr;
}

VDPlayer* GameServer::playerOf(const ClientConnection& connection) {
    if (!connection.getPlayer()) return nullptr;
    // The id alone is not proof, since another player could be listed under it; the pointer kept
    // by the connection has to match.
    VDPlayer* player = findVDPlayer(connection.getConnectionId());
    return player && static_cast<vd::IPlayer*>(player) == connection.getPlayer() ? player : nullptr;
}

// Brings a joining client up to date and, on the way, introduces its player to the others. In one
// walk over the list, the client's own player is announced to both sides and everybody else to the
// newcomer alone.
void GameServer::sendPlayersSnapshot(ClientConnection& connection) {
    if (!world::playerManager || !m_packetPump) return;
    const int32_t ownId = connection.getConnectionId();
    GameEventManager& events = connection.getGameEventManager();
    for (WorldPlayer* listed : world::playerManager->getPlayers()) {
        VDPlayer* player = toVDPlayer(listed);
        if (!player) continue;
        const bool seated = player->getVehicle() != player->getDefaultVehicle();
        // The newcomer hears of his own player with remote false, the other admitted clients with
        // remote true. They have not heard of him before, since createPlayerForConnection sends
        // nothing.
        if (player->getId() == ownId) {
            sendGameEvent(events, makeCreatePlayerEvent(*player, false));
            for (const auto& [id, other] : m_packetPump->getConnections())
                if (id != ownId && GameServer::isAdmitted(*other))
                    sendGameEvent(other->getGameEventManager(), makeCreatePlayerEvent(*player, true));
            if (seated) sendSetVehicle(player, -1);
            continue;
        }
        // A player whose client is not admitted yet is left out; this client learns of him when
        // his own snapshot is sent.
        if (player->isNetwork() && !player->isAi()) {
            ClientConnection* own = m_packetPump->findConnectionByPlayerId(player->getId());
            if (own && !GameServer::isAdmitted(*own)) continue;
        }
        // The creation goes first, because the score and team events that follow name the player
        // by his id.
        sendGameEvent(events, makeCreatePlayerEvent(*player, true));
        ScoreMsgEvent joined;
        joined.m_kind = 7;
        joined.m_playerId = static_cast<uint8_t>(player->getId());
        sendGameEvent(events, joined);
        SetTeamEvent team;
        team.m_playerId = static_cast<uint8_t>(player->getId());
        team.m_team = static_cast<uint8_t>(std::clamp(player->getTeam(), 0, 255));
        sendGameEvent(events, team);
        if (seated) sendSetVehicle(player, ownId);
    }
}

// Gives one line of text for each player, for example Id:3 - Bob is local. A bot reads as remote
// and as an AI bot, because it carries both flags.
std::string GameServer::listPlayers() const {
    std::string text;
    if (!world::playerManager) return text;
    for (WorldPlayer* player : world::playerManager->getPlayers()) {
        text += formatString("Id:%d - ", player->getId()) + player->getName();
        if (player->isNetwork()) {
            text += " is remote ";
            std::string address;
            int a, b, c, d, port;
            // The address is taken apart and printed anew from its five numbers. A text of another
            // form does not match all five, and the line then goes without an address.
            if (m_netServer && m_netServer->getAddressText(player->getId(), address) &&
                std::sscanf(address.c_str(), "%d.%d.%d.%d:%d", &a, &b, &c, &d, &port) == 5)
                text += formatString("ip: %d.%d.%d.%d:%d", a, b, c, d, port);
            // The identity is added when the owner's setting allows it, and for remote players
            // only.
            if (m_netServer && m_owner && m_owner->listsPlayerKeys())
                if (VDPlayer* own = toVDPlayer(player)) text += " hash:" + own->getIdentity();
        } else {
            text += " is local.";
        }
        if (player->isAi()) text += " is an AI bot.";
        text += "\n";
    }
    return text;
}

// Empties the game at one stroke: unlike destroyPlayer it logs nothing, tells no client and sets
// the counts to zero at the end instead of stepping them down.
void GameServer::releaseAllPlayers() {
    if (!world::playerManager) return;
    // A copy: each removal changes the list.
    const std::vector<WorldPlayer*> players = world::playerManager->getPlayers();
    for (WorldPlayer* listed : players) {
        VDPlayer* player = toVDPlayer(listed);
        if (!player) continue;
        if (world::aiMain) world::aiMain->removePlayer(player);
        if (world::aiPlayerWatch) world::aiPlayerWatch->forgetPlayer(player);
        if (io::networkManager && player->getNetworkable()->getNetworkId())
            io::networkManager->unregister(player->getNetworkable()->getNetworkId());
        world::playerManager->removePlayer(player);
        player->release();
    }
    m_humanPlayerCount = 0;
    m_playerCount = 0;
}

// The test for an open log sits here, so callers can log without asking first.
void GameServer::logEvent(const std::string& name, int32_t playerId, const std::vector<GameLogParam>& params) {
    if (m_owner && m_owner->isEventLogOpen()) m_owner->logEvent(name, playerId, params);
}

// The queue holds ids and not pointers, so a bot removed in the meantime is simply not found when
// its turn comes.
void GameServer::queueBotRemoval(int32_t playerId) {
    // A bot that came back and died again is queued once.
    if (std::find(m_botRemovalQueue.begin(), m_botRemovalQueue.end(), playerId) == m_botRemovalQueue.end())
        m_botRemovalQueue.push_back(playerId);
}

void GameServer::removeQueuedBots() {
    for (auto it = m_botRemovalQueue.begin(); it != m_botRemovalQueue.end();) {
        VDPlayer* bot = findVDPlayer(*it);
        // Alive again: it goes at a later frame, once it is dead.
        if (bot && bot->isAlive()) {
            ++it;
            continue;
        }
        // The entry goes even when its bot no longer exists. Erasing also moves the iterator to
        // the next entry, which is why the loop header does not advance it.
        it = m_botRemovalQueue.erase(it);
        if (!bot) continue;
        // The camera goes first, as in removeConnectionPlayer, because it is reached through the
        // bot.
        destroyObjectByNetworkId(world::networkIdOf(bot->getFreeCamera()));
        destroyPlayer(bot);
    }
}

// True says that a player with this id exists, not that he was alive or died.
bool GameServer::killPlayer(int32_t playerId) {
    world::IPlayer* found = world::playerManager ? world::playerManager->getPlayer(playerId) : nullptr;
    if (VDPlayer* player = toVDPlayer(found)) m_combat.killPlayer(*player, false);
    return found != nullptr;
}

void GameServer::suicide(int32_t playerId) {
    if (getGameStatus() != c_statusPlaying) return;
    // An id of -1 stands for the local player.
    VDPlayer* player = toVDPlayer(playerId == -1 ? findLocalPlayer() : findVDPlayer(playerId));
    if (!player || !player->isAlive()) return;
    // Points and counts only: nobody is told and nothing is logged.
    if (world::scoreManager) world::scoreManager->addScoreEvent(player, world::SETK);
    m_combat.killPlayer(*player, false);
}

// A player who drives no soldier steers the free camera he watches from; a dead one's follows what it follows.
void GameServer::spectatorInput(VDPlayer& player, const PlayerInput& input, float tickTime) {
    // A player whose camera is missing or is no FreeCamera has his input dropped.
    if (auto* camera = dynamic_cast<world::FreeCamera*>(player.getFreeCamera()))
        camera->handlePlayerInput(&player, input.m_values, c_playerInputCount, input.m_presentMask, tickTime);
}

// The tick time is not used; the camera brings itself up to date with what it follows.
void GameServer::updateSpectatorCamera(VDPlayer& player, float) {
    if (auto* camera = dynamic_cast<world::FreeCamera*>(player.getFreeCamera())) camera->updateAutoFollow();
}

}  // namespace kesk::vd
