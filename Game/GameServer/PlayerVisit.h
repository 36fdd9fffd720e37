#pragma once
#include <cstddef>
#include <vector>

#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

// Visits the game's players by index, so a visit that adds or removes players never reads a moved list. The visit
// answers whether to go on.
template <typename Visit>
void forEachGamePlayer(Visit visit) {
    if (!orn2::world::playerManager) return;
    const std::vector<orn2::world::IPlayer*>& players = orn2::world::playerManager->getPlayers();
    for (size_t i = 0; i < players.size(); ++i)
        if (VDPlayer* player = toVDPlayer(players[i])) {
            if (!visit(*player)) return;
        }
}

}  // namespace kesk::vd
