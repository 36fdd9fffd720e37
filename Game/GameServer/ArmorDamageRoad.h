#pragma once
#include <cstdint>

#include "Engine/World/ArmorGame.h"

namespace kesk::orn2::world {
class IArmor;
}

namespace kesk::vd {

class GameServer;

// Where the armours' damage and the blasts of destroyed armour reach the game server's rules. It answers the
// armours while it lives.
class ArmorDamageRoad final : public orn2::world::IArmorGameServer {
public:
    explicit ArmorDamageRoad(GameServer& server);
    ~ArmorDamageRoad() override;
    ArmorDamageRoad(const ArmorDamageRoad&) = delete;
    ArmorDamageRoad& operator=(const ArmorDamageRoad&) = delete;

    // The armour of the object or of its nearest parent that has one; null when none has.
    static orn2::world::IArmor* nearestArmor(orn2::world::IObject* object);
    bool damageObject(orn2::world::IObject* object, float amount, int32_t attacker, int32_t team, int32_t weapon,
                      const orn2::Vec3& position, int32_t scoreDetail, bool kickBack, bool countTeamKill) override;
    void handleExplosion(const orn2::Vec3& position, float radius, int32_t material, float damage, int32_t attacker,
                         int32_t team, int32_t weapon, int32_t detail, float force, orn2::world::IObject* source,
                         float scale, bool countTeamKill, int32_t flags) override;

private:
    GameServer& m_server;
};

}  // namespace kesk::vd
