/*
 * Ties the combat rules to the engine's global holder for as long as the object lives, and turns
 * the world's blasts into the server's own form.
 */
#include "Game/GameServer/Combat/Combat.h"

#include "Engine/World/IArmor.h"
#include "Engine/Object/IObject.h"
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

using orn2::world::IArmor;
using orn2::world::IObject;

Combat::Combat(GameServer& server) : m_server(server) { orn2::world::armorGameServer = this; }

Combat::~Combat() {
    // A holder that another instance has since taken over is left as it is.
    if (orn2::world::armorGameServer == this) orn2::world::armorGameServer = nullptr;
}

IArmor* Combat::nearestArmor(IObject* object) { return orn2::world::nearestArmor(object); }

void Combat::handleExplosion(const orn2::Vec3& position, float radius, int32_t material, float damage, int32_t attacker,
                             int32_t, int32_t team, int32_t weapon, float force, IObject* source, float yMod,
                             bool countTeamKill, int32_t flags) {
    // The nullptr picks the overload with an armour pointer, as it cannot convert to the int32_t
    // of this one.
    handleExplosion(position, radius, material, damage, attacker, nullptr, team, weapon, force, source, yMod,
                    countTeamKill, flags != 0);
}

}  // namespace kesk::vd
