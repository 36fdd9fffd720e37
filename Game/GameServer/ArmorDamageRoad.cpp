#include "Game/GameServer/ArmorDamageRoad.h"

#include "Engine/World/IArmor.h"
#include "Engine/Object/IObject.h"
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

using orn2::world::IArmor;
using orn2::world::IObject;

ArmorDamageRoad::ArmorDamageRoad(GameServer& server) : m_server(server) { orn2::world::armorGameServer = this; }

ArmorDamageRoad::~ArmorDamageRoad() {
    if (orn2::world::armorGameServer == this) orn2::world::armorGameServer = nullptr;
}

IArmor* ArmorDamageRoad::nearestArmor(IObject* object) { return orn2::world::nearestArmor(object); }

bool ArmorDamageRoad::damageObject(IObject* object, float amount, int32_t attacker, int32_t team, int32_t weapon,
                                   const orn2::Vec3& position, int32_t scoreDetail, bool kickBack,
                                   bool countTeamKill) {
    return m_server.damageObject(object, amount, attacker, team, weapon, position, scoreDetail, kickBack,
                                 countTeamKill);
}

// An armour's blast: the slot after the attacker holds the excluded armour, which an armour never names (0), then
// come the team and the weapon; the owner is the object the blast ignores, and the flags ask for no statistics.
void ArmorDamageRoad::handleExplosion(const orn2::Vec3& position, float radius, int32_t material, float damage,
                                      int32_t attacker, int32_t, int32_t team, int32_t weapon, float force,
                                      IObject* source, float yMod, bool countTeamKill, int32_t flags) {
    m_server.handleExplosion(position, radius, material, damage, attacker, nullptr, team, weapon, force, source, yMod,
                             countTeamKill, flags != 0);
}

}  // namespace kesk::vd
