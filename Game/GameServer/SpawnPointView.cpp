/*
 * Answers the spawn points' questions from the game server, registering itself in a global pointer
 * on construction and withdrawing on destruction if it is still the registered one.
 */
#include "Game/GameServer/SpawnPointView.h"

#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

SpawnPointView::SpawnPointView(GameServer& server) : m_server(server) { orn2::world::spawnPointGame = this; }

SpawnPointView::~SpawnPointView() {
    if (orn2::world::spawnPointGame == this) orn2::world::spawnPointGame = nullptr;
}

bool SpawnPointView::getActiveCombatArea(float& x, float& z, float& width, float& depth) {
    if (!m_server.getUseActiveCombatArea()) return false;
    m_server.getActiveCombatArea(x, z, width, depth);
    return true;
}

int32_t SpawnPointView::getMaterialToGiveDamage() { return m_server.getRules().materialToGiveDamage; }

// Despite the name this is the round's time; SimpleObjectView's getGameTime returns the server's
// game time instead.
double SpawnPointView::getGameTime() { return m_server.getRoundTime(); }

}  // namespace kesk::vd
