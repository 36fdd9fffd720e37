/*
 * Measures time from a fast tick counter and describes the processor. initSystemTimer first
 * calibrates the counter against the wall clock, then stores scale and start tick, from which
 * getSystemTime computes seconds. detectCpu fills one shared CpuInfo, which the getters, feature
 * tests and logCpuInfo merely read, so it has to run before them. The clock and CPU sources can be
 * swapped, with the platform's own as fallback.
 */
#include "Engine/Io/File/System.h"

#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::io {

namespace {

// An odd count leaves one true middle sample. Nine sleeps of 0.2 seconds make a calibration block
// for about 1.8 seconds.
constexpr int c_calibrationSamples = 9;
constexpr uint32_t c_sampleNanoseconds = 200000000;
constexpr size_t c_cpuInfoFieldLength = 127;
constexpr size_t c_cpuInfoLineDiscard = 2048;

uint64_t platformCounter() {
#if defined(__i386__) || defined(__x86_64__)
    return __rdtsc();
#else
    // Without a time-stamp counter the monotonic clock in nanoseconds serves as one.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
#endif
}

void platformWallClock(int64_t& seconds, int64_t& microseconds) {
    timeval now;
    gettimeofday(&now, nullptr);
    seconds = now.tv_sec;
    microseconds = now.tv_usec;
}

void platformSleep(uint32_t seconds, uint32_t nanoseconds) {
    // A signal can cut nanosleep short; the loop then sleeps again for the time that was left.
    timespec wait{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
    timespec left;
    while (nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

void platformCpuid(uint32_t leaf, CpuIdRegisters& out) {
#if defined(__i386__) || defined(__x86_64__)
    __cpuid_count(leaf, 0, out.a, out.b, out.c, out.d);
#else
    (void)leaf;
    // With no cpuid instruction the registers are blank, so fillCpuInfo matches no vendor and
    // skips the signature.
    out = CpuIdRegisters();
#endif
}

ClockSources g_clockSources{platformCounter, platformWallClock, platformSleep};
// Read by `getSystemTime` on any thread.
std::atomic<uint64_t (*)()> g_counter{platformCounter};
std::atomic<uint64_t> g_startTick{0};
// Zero until initSystemTimer has run, so getSystemTime answers 0 before that.
std::atomic<double> g_secondsPerTick{0.0};

CpuSources g_cpuSources = defaultCpuSources();
CpuInfo g_cpuInfo;

// Stores the register's 4 characters, lowest byte first, without a terminator.
void copyRegister(char* out, uint32_t value) {
    storeLE32(out, value);
}

}  // namespace

ClockSources defaultClockSources() {
    ClockSources sources;
    sources.readCounter = platformCounter;
    sources.readWallClock = platformWallClock;
    sources.sleep = platformSleep;
    return sources;
}

// A null callback selects the platform's own. Scale and start tick are not touched, so
// initSystemTimer has to run again before getSystemTime fits a new counter.
void setClockSources(const ClockSources& sources) {
    const ClockSources defaults = defaultClockSources();
    g_clockSources.readCounter = sources.readCounter ? sources.readCounter : defaults.readCounter;
    g_clockSources.readWallClock = sources.readWallClock ? sources.readWallClock : defaults.readWallClock;
    g_clockSources.sleep = sources.sleep ? sources.sleep : defaults.sleep;
    // g_counter duplicates readCounter so that other threads can load it atomically; the two must
    // be changed together.
    g_counter.store(g_clockSources.readCounter, std::memory_order_relaxed);
}

uint64_t readTimeStampCounter() { return g_counter.load(std::memory_order_relaxed)(); }

TimerSample takeTimerSample() {
    int64_t s0, us0, s1, us1;
    // Wall clock first, then counter, here and after the sleep: with the same order at both ends,
    // the delay between the two reads largely cancels out.
    g_clockSources.readWallClock(s0, us0);
    const uint64_t t0 = g_clockSources.readCounter();
    g_clockSources.sleep(0, c_sampleNanoseconds);
    g_clockSources.readWallClock(s1, us1);
    const uint64_t t1 = g_clockSources.readCounter();

    TimerSample sample;
    sample.ticks = t1 - t0;
    // Seconds and microseconds are joined before subtracting, so a carry works out: 10 s 900000 us
    // to 11 s 100000 us gives 0.2.
    sample.seconds = (static_cast<double>(s1) + static_cast<double>(us1) / 1000000.0) -
                     (static_cast<double>(s0) + static_cast<double>(us0) / 1000000.0);
    // Zero ticks would make the rate 0 and the seconds per tick infinite.
    if (sample.ticks == 0) VD_LOG_FATAL << "Your CPU is reporting bogus TSC values.";
    return sample;
}

double calibrateTimer() {
    std::vector<TimerSample> samples;
    for (int i = 0; i < c_calibrationSamples; ++i) samples.push_back(takeTimerSample());
    // Sorting by ticks and taking the middle one ignores outliers, such as a sleep that overran.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const TimerSample& a, const TimerSample& b) { return a.ticks < b.ticks; });
    const TimerSample& median = samples[c_calibrationSamples / 2];
    // For example, 600000000 ticks in 0.2 seconds are 3e9 ticks per second, so one tick is 1/3e9
    // seconds.
    return 1.0 / (static_cast<double>(median.ticks) / median.seconds);
}

void initSystemTimer() {
    g_secondsPerTick.store(calibrateTimer(), std::memory_order_relaxed);
    // Taken after the calibration, so system time starts near 0 and leaves out the time spent
    // measuring.
    g_startTick.store(readTimeStampCounter(), std::memory_order_relaxed);
}

double getSystemTime() {
    // Unsigned: a counter that went back reads as a huge time rather than a negative one.
    const uint64_t elapsed = readTimeStampCounter() - g_startTick.load(std::memory_order_relaxed);
    return static_cast<double>(elapsed) * g_secondsPerTick.load(std::memory_order_relaxed);
}

CpuSources defaultCpuSources() {
    CpuSources sources;
    sources.cpuid = platformCpuid;
    sources.cpuInfoPath = "/proc/cpuinfo";
    return sources;
}

void setCpuSources(const CpuSources& sources) {
    const CpuSources defaults = defaultCpuSources();
    g_cpuSources.cpuid = sources.cpuid ? sources.cpuid : defaults.cpuid;
    g_cpuSources.cpuInfoPath = sources.cpuInfoPath.empty() ? defaults.cpuInfoPath : sources.cpuInfoPath;
    // Dropping the cached result makes the next detectCpu query the new sources.
    g_cpuInfo = CpuInfo();
}

// A model not listed under its family leaves the switch and gets the unknown name. `type` matters
// only for family 5 model 3, `extendedFamily` only for family 15.
const char* intelProcessorName(uint32_t family, uint32_t model, uint32_t type, uint32_t extendedFamily) {
    switch (family) {
        case 4:
            if (model == 4) return "486(TM) SL";
            if (model == 7) return "Write-Back Enhanced DX2(TM)";
            if (model == 8) return "DX4(TM)";
            break;
        case 5:
            if (model == 1 || model == 2 || model == 4) return "Pentium(R)";
            if (model == 3) return type == 1 ? "Pentium(R) OverDrive(R)" : "Pentium(R)";
            break;
        case 6:
            if (model == 1) return "Pentium(R) Pro";
            if (model == 3 || model == 5) return "Pentium(R) II";
            if (model == 6) return "Celeron(TM)";
            if (model == 7 || model == 8) return "Pentium(R) III";
            if (model == 10) return "Pentium(R) III Xeon";
            break;
        case 15:
            if ((model == 0 || model == 2) && extendedFamily == 0) return "Pentium(R) 4";
            break;
        default: break;
    }
    return "Unknown processor";
}

// Scans "name : value" lines for the first "cpu MHz" entry and returns its whole megahertz; 0 when
// the file cannot be opened or has no such entry.
uint32_t readCpuMhz(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    uint32_t mhz = 0;
    for (;;) {
        std::string field;
        int ch = EOF;
        // A field name ends at the colon, at the length limit or at the end of the file.
        while (field.size() < c_cpuInfoFieldLength && (ch = std::fgetc(file)) != EOF && ch != ':')
            field.push_back(static_cast<char>(ch));
        // Only the first 7 characters are compared, because the name is padded with blanks before
        // the colon.
        if (ch == ':' && field.compare(0, 7, "cpu MHz") == 0) {
            while ((ch = std::fgetc(file)) != EOF && std::isspace(ch)) {}
            uint64_t value = 0;
            // Stops at the decimal point, so "2893.202" gives 2893. Too large a number sticks at
            // UINT32_MAX instead of wrapping.
            for (; ch != EOF && std::isdigit(ch); ch = std::fgetc(file))
                value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(ch - '0'), UINT32_MAX);
            mhz = static_cast<uint32_t>(value);
            break;
        }
        if (ch == EOF) break;
        // Drops the value of a field that did not match, so that the next name starts on a new
        // line.
        size_t discarded = 0;
        while (discarded < c_cpuInfoLineDiscard && (ch = std::fgetc(file)) != EOF && ch != '\n') ++discarded;
        if (ch == EOF) break;
    }
    std::fclose(file);
    return mhz;
}

void fillCpuInfo(const CpuSources& sources, CpuInfo& info) {
    info = CpuInfo();
    CpuIdRegisters r;
    sources.cpuid(0, r);
    info.maxStandardLevel = r.a;
    // Leaf 0 spells the vendor across b, d, c in that order, not alphabetically.
    copyRegister(info.vendor, r.b);
    copyRegister(info.vendor + 4, r.d);
    copyRegister(info.vendor + 8, r.c);

    const bool intel = std::strcmp(info.vendor, "GenuineIntel") == 0;
    const bool amd = std::strcmp(info.vendor, "AuthenticAMD") == 0;
    if (intel || amd) {
        CpuIdRegisters signature;
        sources.cpuid(1, signature);
        info.featureFlags = signature.d;
        // The signature packs its fields into bit groups: 0xF29 gives stepping 9, model 2, family
        // 15 and type 0, which intelProcessorName turns into "Pentium(R) 4".
        info.stepping = signature.a & 0xF;
        info.model = (signature.a >> 4) & 0xF;
        info.family = (signature.a >> 8) & 0xF;
        info.type = (signature.a >> 12) & 0x3;
        if (intel) {
            info.extendedModel = (signature.a >> 16) & 0xF;
            info.extendedFamily = (signature.a >> 20) & 0xFF;
            std::snprintf(info.name, sizeof(info.name), "%s",
                          intelProcessorName(info.family, info.model, info.type, info.extendedFamily));
        } else {
            CpuIdRegisters extended;
            sources.cpuid(0x80000000u, extended);
            // Zero here means there are no extended leaves; name and leaf 1 flags then stay as
            // they are.
            if (extended.a != 0) {
                CpuIdRegisters features;
                sources.cpuid(0x80000001u, features);
                // The extended leaf replaces the flags from leaf 1, as the 3DNow bits 30 and 31
                // are reported here.
                info.featureFlags = features.d;
                // Three leaves of 16 characters each fill 48 bytes of the name.
                for (uint32_t leaf = 0; leaf < 3; ++leaf) {
                    CpuIdRegisters brand;
                    sources.cpuid(0x80000002u + leaf, brand);
                    char* out = info.name + 16 * leaf;
                    copyRegister(out, brand.a);
                    copyRegister(out + 4, brand.b);
                    copyRegister(out + 8, brand.c);
                    copyRegister(out + 12, brand.d);
                }
            }
        }
    }

    info.mhz = readCpuMhz(sources.cpuInfoPath);
    if (info.mhz == 0) std::fputs("warning: couldn't get CPU MHz from /proc/cpuinfo\n", stderr);
    // Set even when vendor or speed is unknown, so detection is not repeated on every call.
    info.detected = true;
}

bool detectCpu() {
    // Queries the hardware once; later calls keep the cached result until setCpuSources resets it.
    if (!g_cpuInfo.detected) fillCpuInfo(g_cpuSources, g_cpuInfo);
    return true;
}

const CpuInfo& cpuInfo() { return g_cpuInfo; }
const char* getCpuVendor() { return g_cpuInfo.vendor; }
const char* getProcessorName() { return g_cpuInfo.name; }
uint32_t getCpuFeatureFlags() { return g_cpuInfo.featureFlags; }
uint32_t getCpuFamily() { return g_cpuInfo.family; }
uint32_t getCpuModel() { return g_cpuInfo.model; }
uint32_t getCpuStepping() { return g_cpuInfo.stepping; }
uint32_t getCpuMhz() { return g_cpuInfo.mhz; }
bool hasMMX() { return (g_cpuInfo.featureFlags >> 23) & 1; }
bool hasSSE() { return (g_cpuInfo.featureFlags >> 25) & 1; }
bool hasSSE2() { return (g_cpuInfo.featureFlags >> 26) & 1; }
bool has3DNowExt() { return (g_cpuInfo.featureFlags >> 30) & 1; }
bool has3DNow() { return (g_cpuInfo.featureFlags >> 31) & 1; }

void logCpuInfo() {
    // The first match wins: 3DNow, which needs both of its bits, comes before SSE2, then SSE, then
    // MMX.
    const char* features = has3DNow() && has3DNowExt() ? "with 3DNow"
                           : hasSSE2()                  ? "with SSE2"
                           : hasSSE()                   ? "with SSE"
                           : hasMMX()                   ? "with MMX"
                                                        : "";
    VD_LOG(c_DTLog) << "CPU Information:";
    VD_LOG(c_DTLog) << formatString("CPU Vendor: %s", g_cpuInfo.vendor);
    VD_LOG(c_DTLog) << formatString("System Processor: %s %i Mhz %s\n", g_cpuInfo.name,
                                    static_cast<int>(g_cpuInfo.mhz), features);
}

}  // namespace kesk::orn2::io
