#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// What the game's spawn points and spawn groups ask of the server part of the running game. The game server sets
// the holder below while it exists; the world sits below the game and cannot reach it otherwise. A null holder
// means the game has no server part: groups then answer the replicated spawn answer, and no ground damages.
class ISpawnPointGame {
public:
    virtual ~ISpawnPointGame() = default;
    // The active combat area as its corner and extent; false while the game uses none and the world's extent holds.
    virtual bool getActiveCombatArea(float& x, float& z, float& width, float& depth) = 0;
    // The terrain material that damages whatever stands on it.
    virtual int32_t getMaterialToGiveDamage() = 0;
    // Seconds of the round played.
    virtual double getGameTime() = 0;
};

inline ISpawnPointGame* spawnPointGame = nullptr;

}  // namespace kesk::orn2::world
