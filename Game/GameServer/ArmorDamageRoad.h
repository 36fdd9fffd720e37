#pragma once
#include <cstdint>

#include "Engine/World/ArmorGame.h"

namespace kesk::orn2::world {
class IArmor;
}

namespace kesk::vd {

// The game server's side of the armour's damage road while the game server's own damage and explosion rules are
// not there: damage reaches the nearest armour directly and explosions do nothing. It answers the armours while
// it lives.
class ArmorDamageRoad final : public orn2::world::IArmorGameServer {
public:
    ArmorDamageRoad();
    ~ArmorDamageRoad() override;
    ArmorDamageRoad(const ArmorDamageRoad&) = delete;
    ArmorDamageRoad& operator=(const ArmorDamageRoad&) = delete;

    // The armour of the object or of its nearest parent that has one; null when none has.
    static orn2::world::IArmor* nearestArmor(orn2::world::IObject* object);
    // False when neither the object nor a parent has an armour, or the armour is destroyed.
    bool damageObject(orn2::world::IObject* object, float amount, int32_t attacker, int32_t team, int32_t weapon,
                      const orn2::Vec3& position, int32_t scoreDetail, bool kickBack, bool countTeamKill) override;
    void handleExplosion(const orn2::Vec3& position, float radius, int32_t material, float damage, int32_t attacker,
                         int32_t team, int32_t weapon, int32_t detail, float force, orn2::world::IObject* source,
                         float scale, bool countTeamKill, int32_t flags) override;
};

}  // namespace kesk::vd
