#pragma once
#include <cstdint>

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd {

struct GameRules;

// The single-player campaign across the rounds of a conquest or co-operative level: the campaign score (a round
// rule) moves by each round's victory type, up for the local player's win and twice as far down for its loss, and
// is held to the mission's bounds; below the lower bound the campaign is failed. A map restart takes the score back
// to what it was before the round.
class Campaign {
public:
    // The missions the bounds are known for.
    static constexpr int32_t c_firstMission = 1;
    static constexpr int32_t c_lastMission = 16;

    // The end of a round won by the team: nothing outside a single-player game or the known missions; without a
    // local player the score stays but is held to the bounds all the same.
    void roundEnded(GameRules& rules, bool singlePlayer, orn2::world::IPlayer* local, int32_t winner,
                    uint8_t victoryType);

    int32_t getPreviousScore() const { return m_previousScore; }
    bool isFailed() const { return m_failed; }
    // Where the score stands between the mission's bounds, 0 to 1.
    float getProgress() const { return m_progress; }

private:
    int32_t m_previousScore = 0;
    bool m_failed = false;
    float m_progress = 0.0f;
};

}  // namespace kesk::vd
