#pragma once
#include <cstdint>
#include <utility>

#include "Engine/Core/Mutex.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Module.h"

namespace iotest {

// A clock whose counter moves only when calibration sleeps, by 0.2 s worth of a 1 GHz counter, so the io
// module's init takes no real time.
inline uint64_t g_counter = 0;
inline int64_t g_wallMicroseconds = 0;
inline uint64_t fakeCounter() { return g_counter; }
inline void fakeWallClock(int64_t& seconds, int64_t& microseconds) {
    seconds = g_wallMicroseconds / 1000000;
    microseconds = g_wallMicroseconds % 1000000;
}
inline void fakeSleep(uint32_t, uint32_t) {
    g_counter += 200000000;
    g_wallMicroseconds += 200000;
}

// Runs the io module's init once for the whole test executable: the io commands in the registry, the io
// constants in both consoles. The clock and the lock clock are given back afterwards.
inline void initIoModuleOnce() {
    static const bool done = [] {
        kesk::orn2::io::setClockSources({fakeCounter, fakeWallClock, fakeSleep});
        auto* module = new kesk::orn2::io::Module();
        const bool ok = module->init();
        module->release();
        kesk::orn2::io::setClockSources({});
        kesk::orn2::setMutexClock(nullptr);
        return ok;
    }();
    (void)done;
}

}  // namespace iotest
