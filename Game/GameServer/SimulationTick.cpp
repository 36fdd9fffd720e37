// One fixed tick of the game world: the AI, the players' actions, then the world's objects, then their physics and
// collisions, then the round's rules.
#include "Engine/Io/Net/INetServer.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IPhysicsNodeManager.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/GameServer.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

constexpr uint32_t c_playerControlObjectTemplateClass = 50370;
constexpr uint32_t c_soldierTemplateClass = 38035;

// The controlled object's own parts: attached vehicles and soldiers have their own players.
bool isOwnPart(world::IObject* child) {
    if (child->m_flags & world::disabled) return false;
    const uint32_t cls = child->m_template ? child->m_template->getClassId() : 0;
    return cls != c_playerControlObjectTemplateClass && cls != c_soldierTemplateClass;
}

template <typename Visit>
void forEachOwnPart(world::IObject* object, Visit visit) {
    for (world::IObject* child = object->getFirstChild(); child; child = child->m_nextSibling)
        if (isOwnPart(child)) visit(child);
}

}  // namespace

bool GameServer::simulateFrame(float tickTime) {
    if (m_gameStatus == c_statusPlaying) updateAI(tickTime);
    applyPlayerInputs(tickTime);
    const std::vector<world::IPlayer*> none;
    const std::vector<world::IPlayer*>& players = world::playerManager ? world::playerManager->getPlayers() : none;
    if (m_gameStatus == c_statusPaused) {
        // A paused world still lets go of what was killed, but nothing in it moves.
        if (world::objectManager) world::objectManager->deleteKilledObjects();
    } else {
        if (world::objectManager) {
            world::objectManager->beginUpdate();
            world::objectManager->updateObjects(tickTime, 0, 3);
        }
        for (world::IPlayer* listed : players)
            if (VDPlayer* player = toVDPlayer(listed); player && player->isInputApplied())
                applyControlledPhysics(player->getVehicle(), tickTime);
        if (world::physicsNodeManager) world::physicsNodeManager->update(tickTime, nullptr);
        // Bodies moved: the collision pass must see them where they are now, and the next tick's queries too.
        if (world::responsePhysicsManager) world::responsePhysicsManager->setDirty();
        updateCollisions(tickTime);
        if (world::responsePhysicsManager) world::responsePhysicsManager->setDirty();
        for (world::IPlayer* listed : players) {
            VDPlayer* player = toVDPlayer(listed);
            if (!player || !player->isInputApplied()) continue;
            player->setInputApplied(false);
            applyControlledResponse(player->getVehicle(), tickTime);
        }
        for (world::IPlayer* listed : players)
            if (VDPlayer* player = toVDPlayer(listed); player && !player->isAlive() && !player->isAi())
                updateSpectatorCamera(*player, tickTime);
    }
    // The rules see the world as this tick left it.
    if (m_gameStatus != c_statusPaused) m_roundFlow.update(tickTime);
    if (m_gameStatus != c_statusPaused) updatePortals(tickTime);
    ++m_tickCounter;
    return true;
}

void GameServer::applyPlayerInputs(float tickTime) {
    if (!world::playerManager) return;
    // A copy: a player's action may end in its removal. It keeps its room from tick to tick, so a tick costs no
    // heap call for it; nothing here runs a second pass of inputs inside the first.
    static std::vector<world::IPlayer*> players;
    players.assign(world::playerManager->getPlayers().begin(), world::playerManager->getPlayers().end());
    for (world::IPlayer* listed : players) {
        VDPlayer* player = toVDPlayer(listed);
        if (!player) continue;
        // A client that has not finished loading keeps its actions buffered for when it has.
        ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(player->getId()) : nullptr;
        const bool ownConnection = connection && connection->getPlayer() == static_cast<IPlayer*>(player);
        if (!ownConnection || connection->getGameServerFlag(c_joinedFlag)) applyPlayerInput(*player, tickTime);
    }
}

bool GameServer::applyPlayerInput(IPlayer& actions, float tickTime) {
    VDPlayer* player = dynamic_cast<VDPlayer*>(&actions);
    if (player) player->setInputApplied(false);
    PlayerInput input;
    ActionBuffer& buffer = actions.getActionBuffer();
    PlayerAction action;
    if (buffer.pop(action)) {
        unpackPlayerInput(action.m_input, input);
        m_inputTick = action.m_tick;
        buffer.setLastAppliedAction(action);
    } else {
        const int32_t last = buffer.getLastAppliedAction().m_tick;
        m_inputTick = last < 0 ? 0 : last + 1;
    }
    if (player) {
        if (m_gameStatus == c_statusPlaying || (m_gameStatus == c_statusPreGame && player->isAi())) {
            // The game's own buttons first: they may change what the input then steers.
            handlePlayerActions(player, input);
            player->handleInput(input);
            if (world::IObject* vehicle = player->getVehicle()) applyControlledUpdate(vehicle, tickTime);
        } else {
            spectatorInput(*player, input, tickTime);
        }
        player->setInputApplied(true);
    }
    if (player && player->isNetwork() && !player->isAi())
        if (world::ICameraObject* camera = player->getCamera()) {
            Mat4 view;
            camera->updateCamera(tickTime, view);
        }
    return true;
}

void GameServer::applyControlledUpdate(world::IObject* object, float tickTime) {
    if (!object) return;
    if (object->m_flags & world::hasUpdate) object->update(tickTime, 0);
    if (auto* controlled = queryAs<world::IPlayerControlObject>(object, world::IID_IPlayerControlObject)) {
        world::IObject* soldier = controlled->getPlayerObject();
        const uint32_t cls = soldier && soldier->m_template ? soldier->m_template->getClassId() : 0;
        if (cls == c_soldierTemplateClass && (soldier->m_flags & world::hasUpdate)) soldier->update(tickTime, 0);
    }
    forEachOwnPart(object, [&](world::IObject* child) { applyControlledUpdate(child, tickTime); });
}

void GameServer::applyControlledPhysics(world::IObject* object, float tickTime) {
    auto* node = object ? queryAs<world::IPhysicsNode>(object->m_physicsNode, world::IID_IPhysicsNode) : nullptr;
    if (!node || !node->isMobile()) return;
    forEachOwnPart(object, [&](world::IObject* child) { applyControlledPhysics(child, tickTime); });
    if (world::physicsNodeManager) world::physicsNodeManager->update(tickTime, node);
}

void GameServer::applyControlledResponse(world::IObject* object, float tickTime) {
    if (!object) return;
    if (object->m_responsePhysics && (object->m_flags & world::hasCollision) && world::responsePhysicsManager)
        world::responsePhysicsManager->updateObject(tickTime, object);
    forEachOwnPart(object, [&](world::IObject* child) { applyControlledResponse(child, tickTime); });
}

}  // namespace kesk::vd
