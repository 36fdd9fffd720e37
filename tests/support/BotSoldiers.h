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

// The network id of the vehicle the named bot's player sits in, as the events tell: the object he was last given
// to control, until he gets out or is given a soldier again; 0 on foot. While he sits in it his soldier is a part
// of it and its replica is sent no motion, so where the bot is is where that vehicle is.
inline uint16_t vehicleOfBot(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard, const std::string& name) {
    int32_t player = -1;
    uint16_t vehicle = 0;
    for (const auto& e : heard) {
        if (e->getType() == kesk::vd::GECreatePlayer) {
            const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
            if (!created.m_isAI || created.getName() != name) continue;
            player = created.m_playerId;
            vehicle = 0;
        } else if (e->getType() == kesk::vd::GESetVehicle) {
            const auto& set = static_cast<const kesk::vd::SetVehicleEvent&>(*e);
            if (set.m_playerId == player) vehicle = set.m_networkId;
        } else if (e->getType() == kesk::vd::GEExitVehicle) {
            if (static_cast<const kesk::vd::ExitVehicleEvent&>(*e).m_playerId == player) vehicle = 0;
        } else if (e->getType() == kesk::vd::GESetDefaultVehicle) {
            if (static_cast<const kesk::vd::SetDefaultVehicleEvent&>(*e).m_playerId == player) vehicle = 0;
        }
    }
    return vehicle;
}

}  // namespace vdtest
