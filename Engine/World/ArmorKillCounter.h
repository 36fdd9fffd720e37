#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// The players' tally of destroyed objects, set by the player manager while it exists.
class IArmorKillCounter {
public:
    virtual ~IArmorKillCounter() = default;
    // Counts one destroyed object of the template for the player; nothing for an id that is no player.
    virtual void countDestroyedTemplate(int32_t playerId, uint32_t templateId) = 0;
};

inline IArmorKillCounter* armorKillCounter = nullptr;

}  // namespace kesk::orn2::world
