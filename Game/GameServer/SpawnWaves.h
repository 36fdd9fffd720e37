#pragma once
#include <cstdint>

namespace kesk::vd {

struct GameRules;

// The spawn waves of a round and the pace of the spawn passes. A wave's window stays open for the wave time; when
// it closes, the dead that were ready wait the time to the next wave, after which the next window opens. The dead
// players' respawn countdowns run down every playing tick, and a spawn pass runs every third one, on across rounds.
class SpawnWaves {
public:
    // The window a new game server opens with.
    static constexpr float c_startPeriod = 5.0f;

    // An open window of the period; the pass pace goes on.
    void reset(float period) {
        m_period = period;
        m_countdown = 0.0f;
    }
    // The window under way runs for the period from now on.
    void restartPeriod(float period) { m_period = period; }
    // Every dead player's respawn countdown down by the time, to no less than 0.
    static void countDownRespawns(float dt);
    // Whether this tick's spawn pass runs: one tick in three.
    bool spawnPassDue();
    // The window's time runs; the overshoot past the countdown comes off the open window, and a closed window
    // sends the ready dead to the next wave.
    void update(float dt, const GameRules& rules);

    // Seconds to the next window; 0 while one is open.
    float getCountdown() const { return m_countdown; }
    // What is left of the open window.
    float getPeriod() const { return m_period; }

private:
    float m_period = c_startPeriod;
    float m_countdown = 0.0f;
    uint32_t m_passCounter = 0;
};

}  // namespace kesk::vd
