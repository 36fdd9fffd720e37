#pragma once

namespace vdtest {

// The program clock on a fake 1 GHz counter that moves only when calibration sleeps (0.2 s at a time) or when a
// test sets it, so the clock starts without taking real time and reads what the test wants.
namespace fakeclock {

// Installs the fake sources and calibrates the program clock on them.
void install();
// Gives the real sources back. The calibration stays the fake one's: a later test of the same process that needs
// the real clock calibrates again (that takes about 1.8 s).
void uninstall();
// From now on the program clock reads `seconds`.
void set(double seconds);

}  // namespace fakeclock

}  // namespace vdtest
