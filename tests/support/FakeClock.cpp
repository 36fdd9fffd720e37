/*
 * Backs the system timer's tick source, wall clock and sleep with one nanosecond counter, so that
 * calibration finds them in agreement; `set` counts from the start that `install` stores.
 */
#include "support/FakeClock.h"

#include <cstdint>

#include "Engine/Io/File/System.h"

namespace vdtest::fakeclock {

namespace {

uint64_t g_counter = 0;
// The counter's reading when the program clock started at 0.
uint64_t g_start = 0;

uint64_t readCounter() { return g_counter; }
void readWallClock(int64_t& seconds, int64_t& microseconds) {
    seconds = static_cast<int64_t>(g_counter / 1000000000u);
    microseconds = static_cast<int64_t>((g_counter / 1000u) % 1000000u);
}
// The requested length is ignored.
void sleep(uint32_t, uint32_t) { g_counter += 200000000; }

}  // namespace

void install() {
    kesk::orn2::io::setClockSources({readCounter, readWallClock, sleep});
    kesk::orn2::io::initSystemTimer();
    // Read after calibration, whose sleeps move the counter.
    g_start = g_counter;
}

void uninstall() { kesk::orn2::io::setClockSources({}); }

void set(double seconds) { g_counter = g_start + static_cast<uint64_t>(seconds * 1e9); }

}  // namespace vdtest::fakeclock
