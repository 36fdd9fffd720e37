#pragma once
// A player whose vehicle the benchmark sets: what a bot's player reads of its seat. Put in play, it is alive on
// its team as a game's player is; otherwise it has no game state, as the engine's own player.
#include <cstdint>

#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Player.h"

namespace benchplayers {

class SeatedPlayer final : public kesk::orn2::world::Player, private kesk::orn2::world::IPlayerGameState {
public:
    kesk::orn2::world::IObject* getVehicle() override { return vehicle; }
    kesk::orn2::world::IPlayerGameState* getGameState() override { return inPlay ? this : nullptr; }

    kesk::orn2::world::IObject* vehicle = nullptr;
    bool inPlay = false;
    int32_t team = 1;

private:
    int32_t getTeam() const override { return team; }
    bool isAlive() const override { return true; }
    kesk::orn2::world::ScoreCounters& getRoundStats() override { return m_roundStats; }
    kesk::orn2::world::ScoreCounters& getTotalStats() override { return m_totalStats; }
    bool isConnected() const override { return true; }
    double getConnectionTime() const override { return -1.0; }

    kesk::orn2::world::ScoreCounters m_roundStats;
    kesk::orn2::world::ScoreCounters m_totalStats;
};

}  // namespace benchplayers
