#pragma once
#include <cstdint>
#include <string>

namespace kesk::orn2::io {

// The clock: seconds since the timer was last started, read from the processor's time-stamp counter whose rate
// is calibrated against the wall clock. Beside it, what the processor says about itself.

struct TimerSample {
    uint64_t ticks = 0;    // counter difference over the interval
    double seconds = 0.0;  // wall-clock difference over the interval
};

// Where the clock's readings come from; replaced by tests so that calibration runs without real hardware.
struct ClockSources {
    uint64_t (*readCounter)() = nullptr;
    // Seconds and microseconds since the epoch.
    void (*readWallClock)(int64_t& seconds, int64_t& microseconds) = nullptr;
    void (*sleep)(uint32_t seconds, uint32_t nanoseconds) = nullptr;
};

ClockSources defaultClockSources();
// Members left null take the defaults. Takes effect at once, also for `getSystemTime`.
void setClockSources(const ClockSources& sources);

uint64_t readTimeStampCounter();
// One 0.2 s interval measured by counter and wall clock.
TimerSample takeTimerSample();
// Seconds per tick: the median by ticks of nine samples.
double calibrateTimer();
// Calibrates (about 1.8 s) and restarts the count at zero.
void initSystemTimer();
// Seconds since the last `initSystemTimer`. Safe to read from any thread.
double getSystemTime();

struct CpuIdRegisters {
    uint32_t a = 0, b = 0, c = 0, d = 0;
};

// Where processor detection looks; replaced by tests.
struct CpuSources {
    void (*cpuid)(uint32_t leaf, CpuIdRegisters& out) = nullptr;
    std::string cpuInfoPath;  // the text with the "cpu MHz" field
};

CpuSources defaultCpuSources();
// Empty members take the defaults. The next `detectCpu` detects anew with them.
void setCpuSources(const CpuSources& sources);

struct CpuInfo {
    char vendor[13] = {};
    char name[49] = {};
    uint32_t maxStandardLevel = 0;
    uint32_t featureFlags = 0;
    uint32_t type = 0;
    uint32_t family = 0;
    uint32_t model = 0;
    uint32_t stepping = 0;
    uint32_t extendedModel = 0;   // Intel only
    uint32_t extendedFamily = 0;  // Intel only
    uint32_t mhz = 0;             // 0 when unknown
    bool detected = false;
};

// Fills `info` from the given sources.
void fillCpuInfo(const CpuSources& sources, CpuInfo& info);
// The integer part of the first "cpu MHz" field of the file; 0 when there is none or the file cannot be read.
uint32_t readCpuMhz(const std::string& path);
// The name of an Intel processor by its signature; "Unknown processor" for any other.
const char* intelProcessorName(uint32_t family, uint32_t model, uint32_t type, uint32_t extendedFamily);

// Detects once; later calls answer true at once.
bool detectCpu();
const CpuInfo& cpuInfo();
const char* getCpuVendor();
const char* getProcessorName();
uint32_t getCpuFeatureFlags();
uint32_t getCpuFamily();
uint32_t getCpuModel();
uint32_t getCpuStepping();
uint32_t getCpuMhz();
bool hasMMX();
bool hasSSE();
bool hasSSE2();
bool has3DNowExt();
bool has3DNow();
// Three log lines describing the processor.
void logCpuInfo();

}  // namespace kesk::orn2::io
