#pragma once
#include <cstdint>
#include <utility>

#include "Engine/Core/Mutex.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Module.h"
#include "support/FakeClock.h"

namespace iotest {

// Runs the io module's init once for the whole test executable: the io commands in the registry, the io
// constants in both consoles. The clock and the lock clock are given back afterwards.
inline void initIoModuleOnce() {
    static const bool done = [] {
        // On the fake clock the module's calibration takes no real time.
        vdtest::fakeclock::install();
        auto* module = new kesk::orn2::io::Module();
        const bool ok = module->init();
        module->release();
        vdtest::fakeclock::uninstall();
        kesk::orn2::setMutexClock(nullptr);
        return ok;
    }();
    (void)done;
}

}  // namespace iotest
