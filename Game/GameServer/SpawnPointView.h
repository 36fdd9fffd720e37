#pragma once
#include <cstdint>

#include "Engine/World/SpawnPointGame.h"

namespace kesk::vd {

class GameServer;

// What the game's spawn points and spawn groups ask of the game server: the combat area, the damaging ground and
// the round's time. It answers them while it lives, so the groups decide by their points' rules.
class SpawnPointView final : public orn2::world::ISpawnPointGame {
public:
    explicit SpawnPointView(GameServer& server);
    ~SpawnPointView() override;
    SpawnPointView(const SpawnPointView&) = delete;
    SpawnPointView& operator=(const SpawnPointView&) = delete;

    bool getActiveCombatArea(float& x, float& z, float& width, float& depth) override;
    int32_t getMaterialToGiveDamage() override;
    double getGameTime() override;

private:
    GameServer& m_server;
};

}  // namespace kesk::vd
