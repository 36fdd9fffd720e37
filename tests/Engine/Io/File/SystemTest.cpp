/*
 * Runs timer calibration and processor identification against replaced sources, so results do not
 * depend on the machine. Clock tests plan how far the counter and the wall clock move in each
 * sleep and then check the rates derived from them. Processor tests fill a table of cpuid answers
 * and a small text file, then either pass the sources straight to fillCpuInfo or install them for
 * detectCpu and its accessors. The fakes keep their state in globals that the fixtures reset in
 * SetUp, and TearDown puts the default sources back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/System.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace systemtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// A machine whose counter and wall clock move only when the clock sleeps: each sleep advances them by the next
// planned interval.
struct FakeMachine {
    uint64_t counter = 1000000;
    int64_t wallMicroseconds = 1700000000LL * 1000000;
    std::vector<std::pair<uint64_t, double>> plan;  // ticks and seconds of each sleep
    size_t next = 0;
    std::vector<std::pair<uint32_t, uint32_t>> sleeps;
};
// The clock sources are plain functions with no argument for state, so the fake machine they work
// on has to be global.
FakeMachine g_machine;

uint64_t fakeCounter() { return g_machine.counter; }
void fakeWallClock(int64_t& seconds, int64_t& microseconds) {
    seconds = g_machine.wallMicroseconds / 1000000;
    microseconds = g_machine.wallMicroseconds % 1000000;
}
void fakeSleep(uint32_t seconds, uint32_t nanoseconds) {
    g_machine.sleeps.push_back({seconds, nanoseconds});
    // The plan wraps around, so a single entry serves all nine sleeps of a calibration. It must
    // hold at least one entry before anything sleeps.
    const auto [ticks, elapsed] = g_machine.plan.at(g_machine.next++ % g_machine.plan.size());
    g_machine.counter += ticks;
    // Adding 0.5 rounds to the nearest microsecond, so a product that falls just short of 200000
    // is not cut to 199999. This holds for intervals that are not negative.
    g_machine.wallMicroseconds += static_cast<int64_t>(elapsed * 1000000.0 + 0.5);
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_machine = FakeMachine();
        setClockSources({fakeCounter, fakeWallClock, fakeSleep});
    }
    void TearDown() override { setClockSources({}); }

    vdtest::LogCapture m_log{c_DTError};
};

// Ticks 1 to 9 come in mixed order with 0.20 to 0.28 seconds. Sorted by ticks, the middle sample
// is 5, taken last with 0.28 seconds, which gives 0.056 seconds per tick. Averaging the samples or
// taking the fifth in time order would give another number.
TEST_F(ClockTest, CalibrationTakesTheMedianSampleByTicks) {
    const uint64_t ticks[] = {1, 9, 2, 8, 3, 7, 4, 6, 5};
    for (int i = 0; i < 9; ++i) g_machine.plan.push_back({ticks[i], 0.2 + 0.01 * i});
    const double secondsPerTick = calibrateTimer();
    // Wall-clock seconds near 1.7e9 keep about 0.2 microseconds of precision in a double.
    EXPECT_NEAR(secondsPerTick, (0.2 + 0.01 * 8) / 5, 1e-6) << "the sample with 5 ticks, the last one taken";
    ASSERT_EQ(g_machine.sleeps.size(), 9u);
    for (const auto& sleep : g_machine.sleeps) EXPECT_EQ(sleep, (std::pair<uint32_t, uint32_t>{0, 200000000}));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ClockTest, SampleMeasuresCounterAndWallClockAcrossTheSleep) {
    g_machine.plan = {{123456789012ull, 0.2}};
    // From 999950 the clock moves 200000 microseconds, so the seconds rise by 1 and the
    // microseconds end at 199950. Both parts have to enter the difference: 1 - 0.8 is 0.2. The
    // tick count is above 2^32 to show that it is not cut.
    g_machine.wallMicroseconds = 1700000000LL * 1000000 + 999950;  // the interval crosses a whole second
    const TimerSample sample = takeTimerSample();
    EXPECT_EQ(sample.ticks, 123456789012ull);
    EXPECT_NEAR(sample.seconds, 0.2, 1e-6);
}

TEST_F(ClockTest, SystemTimeCountsSecondsFromTheLastStart) {
    // 600 ticks in 0.2 seconds make 3,000 a second, so 3000 ticks read as 1.0 and 4500 more as
    // 2.5. The fake counter stands still between sleeps, so the first reading is exactly 0.
    g_machine.plan = {{600, 0.2}};  // 3,000 ticks a second
    initSystemTimer();
    EXPECT_EQ(getSystemTime(), 0.0);
    g_machine.counter += 3000;
    EXPECT_NEAR(getSystemTime(), 1.0, 1e-5);
    g_machine.counter += 4500;
    EXPECT_NEAR(getSystemTime(), 2.5, 1e-5);

    initSystemTimer();
    EXPECT_EQ(getSystemTime(), 0.0) << "a second start restarts the count";
    // The unsigned difference wraps to 2^64 - 1 ticks, about 6e15 seconds at this rate.
    g_machine.counter -= 1;
    EXPECT_GT(getSystemTime(), 1e12) << "a counter that went back reads as a huge time, not a negative one";
}

TEST_F(ClockTest, ACounterThatStandsStillIsReported) {
    g_machine.plan = {{0, 0.2}};
    takeTimerSample();
    EXPECT_EQ(m_log.texts(), std::vector<std::string>{"Your CPU is reporting bogus TSC values."});
}

TEST(Clock, ThePlatformCounterAdvances) {
    setClockSources({});
    const uint64_t first = readTimeStampCounter();
    uint64_t later = first;
    // The limit on the reads makes a counter that stands still fail the test instead of hanging
    // it.
    for (int i = 0; i < 1000000 && later == first; ++i) later = readTimeStampCounter();
    EXPECT_NE(later, first);
}

// cpuid answers from a table; leaves not in it answer zeros.
std::map<uint32_t, CpuIdRegisters> g_leaves;

void fakeCpuid(uint32_t leaf, CpuIdRegisters& out) {
    const auto found = g_leaves.find(leaf);
    out = found == g_leaves.end() ? CpuIdRegisters() : found->second;
}

// Packs four characters into a register value in memory order, as cpuid hands out its text.
// Copying avoids any demand on the pointer's alignment.
uint32_t word(const char* four) {
    uint32_t value;
    std::memcpy(&value, four, 4);
    return value;
}

// cpuid spreads the vendor text over b, d and c in that order, while the struct lists a, b, c, d.
// Hence the swapped offsets: "Genu" goes to b, "ntel" to c and "ineI" to d. The text must have 12
// characters.
CpuIdRegisters vendorLeaf(const char* vendor, uint32_t maxLevel) {
    return {maxLevel, word(vendor), word(vendor + 8), word(vendor + 4)};
}

// Builds the leaf 1 value of register a. Arguments are not masked, so each must fit its field: 4
// bits for stepping, model, family and extended model, 2 for the type. Family 15, model 2,
// stepping 9, type 2, extended model 3 gives 0x32F29.
uint32_t signature(uint32_t family, uint32_t model, uint32_t stepping, uint32_t type, uint32_t extModel,
                   uint32_t extFamily) {
    return stepping | model << 4 | family << 8 | type << 12 | extModel << 16 | extFamily << 20;
}

class CpuTest : public ::testing::Test {
protected:
    // The sources are only prepared here. Tests of the accessors must install them with
    // setCpuSources before they call detectCpu.
    void SetUp() override {
        g_leaves.clear();
        m_sources.cpuid = fakeCpuid;
        m_sources.cpuInfoPath = m_dir.write("cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2793.436\n").string();
    }
    void TearDown() override { setCpuSources({}); }

    vdtest::TempDir m_dir;
    CpuSources m_sources;
};

// Family and model are not enough for a name: 5/3 becomes an OverDrive with type 1, and 15/2 is no
// longer known once the extended family is set.
TEST(CpuNames, IntelSignaturesNameTheProcessor) {
    struct Case {
        uint32_t family, model, type, extFamily;
        const char* name;
    } cases[] = {
        {4, 4, 0, 0, "486(TM) SL"},        {4, 7, 0, 0, "Write-Back Enhanced DX2(TM)"},
        {4, 8, 0, 0, "DX4(TM)"},           {4, 5, 0, 0, "Unknown processor"},
        {5, 1, 0, 0, "Pentium(R)"},        {5, 2, 0, 0, "Pentium(R)"},
        {5, 4, 0, 0, "Pentium(R)"},        {5, 3, 1, 0, "Pentium(R) OverDrive(R)"},
        {5, 3, 0, 0, "Pentium(R)"},        {6, 1, 0, 0, "Pentium(R) Pro"},
        {6, 3, 0, 0, "Pentium(R) II"},     {6, 5, 0, 0, "Pentium(R) II"},
        {6, 6, 0, 0, "Celeron(TM)"},       {6, 7, 0, 0, "Pentium(R) III"},
        {6, 8, 0, 0, "Pentium(R) III"},    {6, 10, 0, 0, "Pentium(R) III Xeon"},
        {6, 9, 0, 0, "Unknown processor"}, {15, 0, 0, 0, "Pentium(R) 4"},
        {15, 2, 0, 0, "Pentium(R) 4"},     {15, 2, 0, 1, "Unknown processor"},
        {15, 1, 0, 0, "Unknown processor"}, {3, 0, 0, 0, "Unknown processor"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(intelProcessorName(c.family, c.model, c.type, c.extFamily), c.name) << c.family << "/" << c.model;
}

TEST_F(CpuTest, IntelSignatureFieldsAndFlags) {
    g_leaves[0] = vendorLeaf("GenuineIntel", 2);
    g_leaves[1] = {signature(15, 2, 9, 2, 3, 0), 0, 0, 0x0780FBFF};
    CpuInfo info;
    fillCpuInfo(m_sources, info);
    EXPECT_STREQ(info.vendor, "GenuineIntel");
    EXPECT_EQ(info.maxStandardLevel, 2u);
    EXPECT_EQ(info.featureFlags, 0x0780FBFFu);
    EXPECT_EQ(info.family, 15u);
    EXPECT_EQ(info.model, 2u);
    EXPECT_EQ(info.stepping, 9u);
    EXPECT_EQ(info.type, 2u);
    EXPECT_EQ(info.extendedModel, 3u);
    EXPECT_EQ(info.extendedFamily, 0u);
    EXPECT_STREQ(info.name, "Pentium(R) 4");
    EXPECT_EQ(info.mhz, 2793u);
    EXPECT_TRUE(info.detected);

    // Only the signature changes, and the same info object is filled again, so the second call
    // must overwrite the name from the first.
    g_leaves[1].a = signature(15, 2, 9, 0, 0, 1);
    fillCpuInfo(m_sources, info);
    EXPECT_EQ(info.extendedFamily, 1u);
    EXPECT_STREQ(info.name, "Unknown processor");
}

TEST_F(CpuTest, AmdBrandTextAndExtendedFlags) {
    const char brand[49] = "AMD Athlon(tm) XP 2400+                         ";
    g_leaves[0] = vendorLeaf("AuthenticAMD", 1);
    // The extended model 5 and extended family 7 are set on purpose, to show below that they are
    // not reported for this vendor.
    g_leaves[1] = {signature(6, 8, 1, 0, 5, 7), 0, 0, 0x0383FBFF};
    g_leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
    g_leaves[0x80000001u] = {0, 0, 0, 0xC1C3FBFF};
    // The 48 characters of the brand come from three leaves of 16, each in the order a, b, c, d.
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
        const char* p = brand + 16 * leaf;
        g_leaves[0x80000002u + leaf] = {word(p), word(p + 4), word(p + 8), word(p + 12)};
    }
    CpuInfo info;
    fillCpuInfo(m_sources, info);
    EXPECT_STREQ(info.vendor, "AuthenticAMD");
    EXPECT_STREQ(info.name, brand);
    EXPECT_EQ(info.featureFlags, 0xC1C3FBFFu) << "from the extended leaf";
    EXPECT_EQ(info.family, 6u);
    EXPECT_EQ(info.model, 8u);
    EXPECT_EQ(info.stepping, 1u);
    EXPECT_EQ(info.extendedModel, 0u) << "extended fields are Intel's only";
    EXPECT_EQ(info.extendedFamily, 0u);

    // Leaf 0x80000000 reports the highest extended leaf. With 0 there, the flags and brand leaves
    // still in the table must not be used.
    g_leaves[0x80000000u] = {0, 0, 0, 0};
    fillCpuInfo(m_sources, info);
    EXPECT_EQ(info.featureFlags, 0x0383FBFFu) << "no extended leaves: the standard flags";
    EXPECT_STREQ(info.name, "");
}

TEST_F(CpuTest, OtherVendorsLeaveEverythingEmpty) {
    g_leaves[0] = vendorLeaf("CyrixInstead", 1);
    // The leaf holds a valid signature and a flag, so the zeros below come from the vendor check.
    // The clock rate is still filled in, because it is read from the text file and not from cpuid.
    g_leaves[1] = {signature(5, 4, 0, 0, 0, 0), 0, 0, 0x00800000};
    CpuInfo info;
    fillCpuInfo(m_sources, info);
    EXPECT_STREQ(info.vendor, "CyrixInstead");
    EXPECT_STREQ(info.name, "");
    EXPECT_EQ(info.featureFlags, 0u);
    EXPECT_EQ(info.family, 0u);
    EXPECT_EQ(info.mhz, 2793u);
}

TEST_F(CpuTest, ClockRateComesFromTheFirstMhzField) {
    struct Case {
        std::string text;
        uint32_t mhz;
    } cases[] = {
        {"cpu MHz\t\t: 2793.436\n", 2793},
        {"processor\t: 0\nmodel name\t: Some CPU @ 2.80GHz\ncpu MHz\t\t: 1200.000\ncpu MHz\t\t: 3400.0\n", 1200},
        {"cpu MHz: 800", 800},
        {"cpu MHzfoo\t: 42\n", 42},  // the field only has to begin with the name
        {"bogomips\t: 5586.87\n", 0},
        {"cpu MHz\t\t: unknown\n", 0},
        {"", 0},
        {std::string(300, 'x') + "\ncpu MHz\t: 99\n", 99},  // a long line without ':' is passed over
    };
    // The number is cut to whole megahertz, so 2793.436 gives 2793. A missing field, a field
    // without a number and a missing file give 0.
    for (const Case& c : cases) {
        const std::string path = m_dir.write("case", c.text).string();
        EXPECT_EQ(readCpuMhz(path), c.mhz) << c.text;
    }
    EXPECT_EQ(readCpuMhz((m_dir.path() / "missing").string()), 0u);

    g_leaves[0] = vendorLeaf("GenuineIntel", 1);
    m_sources.cpuInfoPath = (m_dir.path() / "missing").string();
    CpuInfo info;
    testing::internal::CaptureStderr();
    fillCpuInfo(m_sources, info);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: couldn't get CPU MHz from /proc/cpuinfo\n");
    EXPECT_EQ(info.mhz, 0u);
}

TEST_F(CpuTest, DetectionRunsOnceAndFeedsTheAccessors) {
    g_leaves[0] = vendorLeaf("GenuineIntel", 1);
    g_leaves[1] = {signature(6, 8, 3, 0, 0, 0), 0, 0, (1u << 23) | (1u << 25)};
    setCpuSources(m_sources);
    EXPECT_TRUE(detectCpu());
    // Changing the table after the first detection makes a second run visible: it would report no
    // flags.
    g_leaves[1].d = 0;
    EXPECT_TRUE(detectCpu());
    EXPECT_STREQ(getCpuVendor(), "GenuineIntel");
    EXPECT_STREQ(getProcessorName(), "Pentium(R) III");
    EXPECT_EQ(getCpuFeatureFlags(), (1u << 23) | (1u << 25)) << "the second call detected nothing new";
    EXPECT_EQ(getCpuFamily(), 6u);
    EXPECT_EQ(getCpuModel(), 8u);
    EXPECT_EQ(getCpuStepping(), 3u);
    EXPECT_EQ(getCpuMhz(), 2793u);
    EXPECT_TRUE(hasMMX());
    EXPECT_TRUE(hasSSE());
    EXPECT_FALSE(hasSSE2());
    EXPECT_FALSE(has3DNow());
    EXPECT_FALSE(has3DNowExt());
}

// The order of preference is 3DNow, SSE2, SSE, MMX. Bits 31, 30 and 26 together name 3DNow, while
// 31 and 26 without 30 fall back to SSE2.
TEST_F(CpuTest, TheDescriptionNamesTheBestFeature) {
    struct Case {
        uint32_t flags;
        const char* suffix;
    } cases[] = {
        {(1u << 26) | (1u << 25) | (1u << 23), "with SSE2"},
        {(1u << 25) | (1u << 23), "with SSE"},
        {1u << 23, "with MMX"},
        {0, ""},
        {(1u << 31) | (1u << 30) | (1u << 26), "with 3DNow"},
        {(1u << 31) | (1u << 26), "with SSE2"},  // both 3DNow bits are needed
    };
    vdtest::LogCapture log{c_DTLog};
    for (const Case& c : cases) {
        g_leaves[0] = vendorLeaf("GenuineIntel", 1);
        g_leaves[1] = {signature(6, 10, 0, 0, 0, 0), 0, 0, c.flags};
        // Installing sources also makes the next detectCpu run again, which lets the loop see new
        // flags each time although detection otherwise happens once.
        setCpuSources(m_sources);
        detectCpu();
        // Drops whatever was captured before, so that the exact comparison sees just the three
        // messages of logCpuInfo.
        log.clear();
        logCpuInfo();
        EXPECT_EQ(log.texts(), (std::vector<std::string>{
                                   "CPU Information:", "CPU Vendor: GenuineIntel",
                                   std::string("System Processor: Pentium(R) III Xeon 2793 Mhz ") + c.suffix + "\n"}));
    }
}

}  // namespace
}  // namespace systemtest
