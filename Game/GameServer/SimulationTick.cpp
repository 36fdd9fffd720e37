// One fixed tick of the game world: the players' actions first, then the world's objects, then their physics and
// collisions, then the round's clock.
#include "Engine/World/IObjectManager.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/GameServer.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/IPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

bool GameServer::simulateFrame(float tickTime) {
    applyPlayerInputs(tickTime);
    if (m_gameStatus == c_statusPaused) {
        // A paused world still lets go of what was killed, but nothing in it moves.
        if (world::objectManager) world::objectManager->deleteKilledObjects();
    } else {
        if (world::objectManager) {
            world::objectManager->beginUpdate();
            world::objectManager->updateObjects(tickTime, 0, 3);
        }
        if (world::physicsNodeManager) world::physicsNodeManager->update(tickTime, nullptr);
        // Bodies moved: the collision pass must see them where they are now, and the next tick's queries too.
        if (world::responsePhysicsManager) world::responsePhysicsManager->setDirty();
        updateCollisions(tickTime);
        if (world::responsePhysicsManager) world::responsePhysicsManager->setDirty();
        advanceRoundClock();
    }
    ++m_tickCounter;
    return true;
}

void GameServer::applyPlayerInputs(float tickTime) {
    if (!m_packetPump) return;
    // A client that has not finished loading keeps its actions buffered for when it has.
    for (const auto& [id, connection] : m_packetPump->getConnections())
        if (IPlayer* player = connection->getPlayer(); player && connection->getGameServerFlag(c_joinedFlag))
            applyPlayerInput(*player, tickTime);
}

bool GameServer::applyPlayerInput(IPlayer& player, float) {
    ActionBuffer& buffer = player.getActionBuffer();
    PlayerAction action;
    if (buffer.pop(action)) {
        m_inputTick = action.m_tick;
        buffer.setLastAppliedAction(action);
    } else {
        const int32_t last = buffer.getLastAppliedAction().m_tick;
        m_inputTick = last < 0 ? 0 : last + 1;
    }
    if (m_netServer) m_transportTime = m_netServer->getTimeMs();
    return true;
}

void GameServer::advanceRoundClock() {
    if (m_gameStatus != c_statusPlaying) return;
    ++m_roundTickCount;
    m_roundTime = m_roundTickCount / 30.0;
}

}  // namespace kesk::vd
