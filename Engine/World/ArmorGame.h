#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;

// What an armour asks of the server part of the running game. The game server sets the holder below while it
// exists; the world sits below the game and cannot reach it otherwise. A null holder means the running game has
// no server part, and armours then neither take nor deal damage.
class IArmorGameServer {
public:
    virtual ~IArmorGameServer() = default;
    // The game's damage road; the damage comes back to the armour through its object.
    virtual bool damageObject(IObject* object, float amount, int32_t attacker, int32_t team, int32_t weapon,
                              const Vec3& position, int32_t scoreDetail, bool kickBack, bool countTeamKill) = 0;
    virtual void handleExplosion(const Vec3& position, float radius, int32_t material, float damage,
                                 int32_t attacker, int32_t team, int32_t weapon, int32_t detail, float force,
                                 IObject* source, float scale, bool countTeamKill, int32_t flags) = 0;
};

inline IArmorGameServer* armorGameServer = nullptr;

// The players' tally of destroyed objects, set by the player manager while it exists.
class IArmorKillCounter {
public:
    virtual ~IArmorKillCounter() = default;
    // Counts one destroyed object of the template for the player; nothing for an id that is no player.
    virtual void countDestroyedTemplate(int32_t playerId, uint32_t templateId) = 0;
};

inline IArmorKillCounter* armorKillCounter = nullptr;

}  // namespace kesk::orn2::world
