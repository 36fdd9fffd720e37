#pragma once
// What a joined client learns of a bot's soldier from the events it was sent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameTestClient.h"

namespace vdtest {

// What the events tell of the named bot's player: the network id of the soldier he was last given, and that of
// the vehicle he sits in, the object he was last given to control until he gets out or is given a soldier again.
// While he sits in it his soldier is a part of it and its replica is sent no motion, so where the bot is is
// where that vehicle is. Each 0 before or without.
struct BotBody {
    uint16_t soldier = 0;
    uint16_t vehicle = 0;
};
inline BotBody bodyOfBot(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard, const std::string& name) {
    int32_t player = -1;
    BotBody body;
    for (const auto& e : heard) {
        switch (e->getType()) {
            case kesk::vd::GECreatePlayer: {
                const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
                if (!created.m_isAI || created.getName() != name) break;
                player = created.m_playerId;
                body = {created.m_soldierNetworkId, 0};
                break;
            }
            case kesk::vd::GESetDefaultVehicle: {
                const auto& set = static_cast<const kesk::vd::SetDefaultVehicleEvent&>(*e);
                if (set.m_playerId == player) body = {set.m_networkId, 0};
                break;
            }
            case kesk::vd::GESetVehicle: {
                const auto& set = static_cast<const kesk::vd::SetVehicleEvent&>(*e);
                if (set.m_playerId == player) body.vehicle = set.m_networkId;
                break;
            }
            case kesk::vd::GEExitVehicle:
                if (static_cast<const kesk::vd::ExitVehicleEvent&>(*e).m_playerId == player) body.vehicle = 0;
                break;
            default: break;
        }
    }
    return body;
}

// The network id of the soldier the named bot's player was last given; 0 before.
inline uint16_t soldierOfBot(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard, const std::string& name) {
    return bodyOfBot(heard, name).soldier;
}

// The newest state of the client's replica of the soldier of that network id; null before its first.
inline const kesk::orn2::world::VDSoldierRecord* newestSoldierState(GameTestClient& client, uint16_t id) {
    auto* soldier = dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(id));
    if (!soldier || soldier->getRingCount() == 0) return nullptr;
    return soldier->getRingEntry(soldier->getNewestIndex());
}

}  // namespace vdtest
