#include "Game/GameServer/ArmorDamageRoad.h"

#include "Engine/World/IArmor.h"
#include "Engine/World/IObject.h"

namespace kesk::vd {

using orn2::world::IArmor;
using orn2::world::IObject;

ArmorDamageRoad::ArmorDamageRoad() { orn2::world::armorGameServer = this; }

ArmorDamageRoad::~ArmorDamageRoad() {
    if (orn2::world::armorGameServer == this) orn2::world::armorGameServer = nullptr;
}

IArmor* ArmorDamageRoad::nearestArmor(IObject* object) {
    for (IObject* at = object; at; at = at->m_parent)
        if (void* armor = at->getComponent(orn2::world::IID_IArmor, orn2::world::IID_IArmor))
            return static_cast<IArmor*>(static_cast<orn2::IBase*>(armor));
    return nullptr;
}

bool ArmorDamageRoad::damageObject(IObject* object, float amount, int32_t attacker, int32_t, int32_t weapon,
                                   const orn2::Vec3& position, int32_t, bool, bool countTeamKill) {
    IArmor* armor = nearestArmor(object);
    if (!armor || armor->isDestroyed()) return false;
    if (attacker == -1) {
        attacker = armor->getLastAttacker();
        weapon = armor->getLastAttackerWeapon();
    }
    if (attacker != -1) {
        armor->setLastAttacker(attacker);
        armor->setLastAttackerWeapon(weapon);
        armor->setCountTeamKill(countTeamKill);
    }
    armor->setLastHitPosition(position.x, position.y, position.z);
    if (amount > 0.0f) armor->addDamage(amount);
    else armor->repair(-amount);
    return true;
}

void ArmorDamageRoad::handleExplosion(const orn2::Vec3&, float, int32_t, float, int32_t, int32_t, int32_t, int32_t,
                                      float, IObject*, float, bool, int32_t) {}

}  // namespace kesk::vd
