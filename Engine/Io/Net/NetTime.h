#pragma once
#include <cstdint>

namespace kesk::orn2::io {

// Wall-clock time of day, as the transport's clocks and ban expiry read it.
struct TimeOfDay {
    int64_t seconds = 0;
    int64_t microseconds = 0;
};

// The source every transport clock reads. Tests install their own to step time without waiting; a null source
// restores the system clock. The source may be read from the network thread, so it must be thread-safe.
using TimeOfDaySource = TimeOfDay (*)();
void setTimeOfDaySource(TimeOfDaySource source);
TimeOfDay getTimeOfDay();

// Milliseconds from `start` to now: whole seconds times 1000 plus the microsecond difference divided by 1000
// (toward zero), wrapped to 32 bits.
uint32_t millisecondsSince(const TimeOfDay& start);

}  // namespace kesk::orn2::io
