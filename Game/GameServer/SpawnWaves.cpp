/*
 * Times the spawn waves by two values, the wait until a window and what is left of the window, and
 * makes dead players who were ready when it closes wait again.
 */
#include "Game/GameServer/SpawnWaves.h"

#include <algorithm>

#include "Game/GameServer/GameRules.h"
#include "Game/GameServer/PlayerVisit.h"

namespace kesk::vd {

void SpawnWaves::countDownRespawns(float dt) {
    forEachGamePlayer([dt](VDPlayer& player) {
        // Clamping gives exactly 0, which the equality test in update relies on.
        if (!player.isAlive()) player.setRespawnCountdown(std::max(player.getRespawnCountdown() - dt, 0.0f));
        return true;
    });
}

bool SpawnWaves::spawnPassDue() {
    if (m_passCounter > 0) {
        --m_passCounter;
        return false;
    }
    // Two refusals follow each pass: true, false, false, true.
    m_passCounter = 2;
    return true;
}

void SpawnWaves::update(float dt, const GameRules& rules) {
    m_countdown -= dt;
    if (m_countdown >= 0.0f) return;
    // The overshoot comes off the open window, which stays open while any of it is left.
    m_period += m_countdown;
    // With 0.02 left to wait, a step of 0.05 and a period of 5, the window opens with 4.97 left.
    if (m_period >= 0.0f) {
        m_countdown = 0.0f;
        return;
    }
    m_countdown = rules.timeToNextWave;
    m_period = rules.spawnWaveTime;
    const float nextWave = rules.timeToNextWave;
    forEachGamePlayer([nextWave](VDPlayer& player) {
        // A dead player with 4 seconds still to go keeps them; only those at 0 get the new wait.
        if (!player.isAlive() && player.getRespawnCountdown() == 0.0f) player.setRespawnCountdown(nextWave);
        return true;
    });
}

}  // namespace kesk::vd
