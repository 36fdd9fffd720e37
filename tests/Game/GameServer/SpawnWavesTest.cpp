// The spawn waves' window on the round's own times, and the pace of the spawn passes.
#include "Game/GameServer/SpawnWaves.h"

#include <gtest/gtest.h>

#include <vector>

#include "Game/GameServer/GameRules.h"

namespace kesk::vd {
namespace spawnwavestest {
namespace {

// The window of the wave time is open from the reset; it closes on the first step past it and opens again after the
// time to the next wave, for the wave time again.
TEST(SpawnWavesTest, TheWindowOpensForTheWaveTimeAndClosesForTheTimeToTheNextWave) {
    GameRules rules;
    SpawnWaves waves;
    waves.reset(rules.spawnWaveTime);
    const float step = 1.0f;
    std::vector<int32_t> changes;
    bool open = true;
    for (int32_t i = 1; i <= 60; ++i) {
        waves.update(step, rules);
        const bool nowOpen = waves.getCountdown() == 0.0f;
        if (nowOpen != open) changes.push_back(i);
        open = nowOpen;
    }
    // 5 s of window, then 20 s closed, and again.
    EXPECT_EQ(changes, (std::vector<int32_t>{6, 26, 32, 52, 58})) << "wave time " << rules.spawnWaveTime << ", next "
                                                              << rules.timeToNextWave;
}

TEST(SpawnWavesTest, ARestartedPeriodRunsFromNowAndAResetOpensTheWindow) {
    GameRules rules;
    SpawnWaves waves;
    waves.reset(rules.spawnWaveTime);
    waves.update(4.0f, rules);
    EXPECT_FLOAT_EQ(waves.getPeriod(), 1.0f);
    waves.restartPeriod(rules.spawnWaveTime);
    waves.update(4.0f, rules);
    EXPECT_EQ(waves.getCountdown(), 0.0f) << "the restarted window is still open";
    waves.update(2.0f, rules);
    EXPECT_FLOAT_EQ(waves.getCountdown(), rules.timeToNextWave);
    waves.reset(rules.spawnWaveTime);
    EXPECT_EQ(waves.getCountdown(), 0.0f);
    EXPECT_FLOAT_EQ(waves.getPeriod(), rules.spawnWaveTime);
}

TEST(SpawnWavesTest, ASpawnPassIsDueEveryThirdTickAcrossResets) {
    SpawnWaves waves;
    std::vector<bool> due;
    for (int32_t i = 0; i < 4; ++i) due.push_back(waves.spawnPassDue());
    waves.reset(SpawnWaves::c_startPeriod);
    for (int32_t i = 0; i < 3; ++i) due.push_back(waves.spawnPassDue());
    EXPECT_EQ(due, (std::vector<bool>{true, false, false, true, false, false, true}));
}

}  // namespace
}  // namespace spawnwavestest
}  // namespace kesk::vd
