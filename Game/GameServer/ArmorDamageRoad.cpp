#include "Game/GameServer/ArmorDamageRoad.h"

#include "Engine/World/IArmor.h"
#include "Engine/World/IObject.h"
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

void ArmorDamageRoad::handleExplosion(const orn2::Vec3&, float, int32_t, float, int32_t, int32_t, int32_t, int32_t,
                                      float, IObject*, float, bool, int32_t) {}

}  // namespace kesk::vd
