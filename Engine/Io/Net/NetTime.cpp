/*
 * Reads the wall clock through one atomic function pointer, so a thread can swap the source while
 * another reads it.
 */
#include "Engine/Io/Net/NetTime.h"

#include <sys/time.h>

#include <atomic>

namespace kesk::orn2::io {

namespace {

TimeOfDay systemTimeOfDay() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return {int64_t(now.tv_sec), int64_t(now.tv_usec)};
}

std::atomic<TimeOfDaySource> g_source{systemTimeOfDay};

}  // namespace

void setTimeOfDaySource(TimeOfDaySource source) { g_source.store(source ? source : systemTimeOfDay); }

TimeOfDay getTimeOfDay() { return g_source.load()(); }

uint32_t millisecondsSince(const TimeOfDay& start) {
    const TimeOfDay now = getTimeOfDay();
    // The microsecond part may be negative: 1 s 900000 us to 2 s 100000 us gives 1000 - 800 = 200.
    const int64_t ms = (now.seconds - start.seconds) * 1000 + (now.microseconds - start.microseconds) / 1000;
    // A clock set back wraps: -1 becomes 4294967295.
    return uint32_t(ms);
}

}  // namespace kesk::orn2::io
