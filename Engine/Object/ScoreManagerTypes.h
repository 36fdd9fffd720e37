#pragma once
#include <array>
#include <cstdint>

namespace kesk::orn2::world {

// What happened in play, as the game server and the objective awards report it to the score manager.
enum ScoreEventType : uint32_t {
    SEFlagCapture = 0,
    SEAttack = 1,
    SEDefence = 2,
    SEKill = 3,
    SEDeath = 4,
    SEDeathNoMsg = 5,
    SETK = 6,
    SESpawned = 7,
    SEObjective = 8,
    SEObjectiveTK = 9,
};

// The counters of a team's or a player's score, in the order every table, script and wire format keeps them.
enum ScoreCounter : uint32_t {
    SCDeaths = 0,
    SCKills,
    SCCaptures,
    SCDefences,
    SCObjectives,
    SCObjectiveTKs,
    SCAttacks,
    SCTKs,
    SCScore,
    SCCount,
};

struct ScoreCounters {
    std::array<int32_t, SCCount> values{};

    int32_t& operator[](ScoreCounter c) { return values[c]; }
    int32_t operator[](ScoreCounter c) const { return values[c]; }
    bool operator==(const ScoreCounters&) const = default;
};

}  // namespace kesk::orn2::world
