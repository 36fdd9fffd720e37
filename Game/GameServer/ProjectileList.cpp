/*
 * Keeps a list of projectile pointers free of nulls and duplicates; both operations walk it
 * comparing addresses, so neither one dereferences a projectile.
 */
#include "Game/GameServer/ProjectileList.h"

#include <algorithm>

namespace kesk::vd {

void ProjectileList::add(orn2::world::IObject* projectile) {
    if (!projectile) return;
    remove(projectile);
    m_projectiles.push_back(projectile);
}

bool ProjectileList::remove(orn2::world::IObject* projectile) {
    const auto at = std::find(m_projectiles.begin(), m_projectiles.end(), projectile);
    if (at == m_projectiles.end()) return false;
    m_projectiles.erase(at);
    return true;
}

}  // namespace kesk::vd
