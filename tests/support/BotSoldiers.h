#pragma once
// What a joined client learns of a bot's soldier from the events it was sent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/ObjectEvents.h"

namespace vdtest {

// The network id of the soldier the named bot's player was last given; 0 before.
inline uint16_t soldierOfBot(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard, const std::string& name) {
    int32_t player = -1;
    uint16_t soldier = 0;
    for (const auto& e : heard) {
        if (e->getType() == kesk::vd::GECreatePlayer) {
            const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
            if (!created.m_isAI || created.getName() != name) continue;
            player = created.m_playerId;
            soldier = created.m_soldierNetworkId;
        } else if (e->getType() == kesk::vd::GESetDefaultVehicle) {
            const auto& set = static_cast<const kesk::vd::SetDefaultVehicleEvent&>(*e);
            if (set.m_playerId == player) soldier = set.m_networkId;
        }
    }
    return soldier;
}

}  // namespace vdtest
