#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Engine/Core/RandomGenerator.h"

namespace randomgeneratortest {
namespace {

using namespace kesk::orn2;

// Taken while this file's static initialisers run, before any test can draw from the global generator.
const uint32_t g_globalStateAtStartUp = globalRandom.state();

constexpr uint64_t c_m = 2147483647u;

// The same recurrence with a 64-bit product, independent of the generator's 32-bit reduction.
uint32_t referenceNext(uint32_t x) {
    uint64_t s = (uint64_t(x) * 24112u) % c_m;
    s = (s * 26143u) % c_m;
    return static_cast<uint32_t>(s);
}

TEST(RandomGeneratorTest, GlobalGeneratorStartsFromTheFixedSeed) {
    EXPECT_EQ(g_globalStateAtStartUp, 1973272912u);
    EXPECT_EQ(RandomGenerator().state(), 1973272912u);
}

TEST(RandomGeneratorTest, FirstDrawsFromTheSeed) {
    // Worked out separately with exact integer arithmetic.
    const uint32_t expected[] = {860127133u, 1317664762u, 931142530u, 822507670u, 1086919201u, 1522821923u};
    RandomGenerator g;
    for (uint32_t value : expected) {
        EXPECT_EQ(g.next(), value);
        EXPECT_EQ(g.state(), value);
    }
}

TEST(RandomGeneratorTest, LongSequenceMatchesTheRecurrence) {
    RandomGenerator g;
    uint32_t x = RandomGenerator::c_defaultSeed;
    for (int i = 0; i < 100000; ++i) {
        x = referenceNext(x);
        ASSERT_EQ(g.next(), x) << "draw " << i;
        ASSERT_NE(x, 0u) << "draw " << i;
    }
}

TEST(RandomGeneratorTest, StepIsExactAtTheEdgesOfTheRange) {
    // States whose partial products carry across the 16-bit halves and the 31-bit cut.
    const uint32_t states[] = {1u,          2u,          0xFFFFu,     0x10000u,    0x7FFF0000u, 0x7FFFFFFDu,
                               0x7FFFFFFEu, 0x40000000u, 0x12345678u, 1973272912u, 0x7FFF8000u, 89083u};
    for (uint32_t s : states) {
        RandomGenerator g(s);
        const uint32_t got = g.next();
        EXPECT_EQ(got, referenceNext(s)) << s;
        EXPECT_GE(got, 1u) << s;
        EXPECT_LE(got, c_m - 1) << s;
    }
}

TEST(RandomGeneratorTest, ZeroIsAFixedPoint) {
    // 2^31 - 1 is 0 modulo itself, so its first step lands on 0 as well.
    for (uint32_t s : {0u, 2147483647u}) {
        RandomGenerator g(s);
        EXPECT_EQ(g.next(), 0u) << s;
        EXPECT_EQ(g.next(), 0u) << s;
    }
}

TEST(RandomGeneratorTest, GeneratorsSeededAlikeGiveTheSameSequence) {
    RandomGenerator a(424242u), b(424242u), other(424243u);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        const uint32_t v = a.next();
        EXPECT_EQ(v, b.next());
        differs = differs || v != other.next();
    }
    EXPECT_TRUE(differs);
}

TEST(RandomGeneratorTest, SetSeedKeepsTheLow31Bits) {
    RandomGenerator g;
    g.setSeed(0x80000005u);
    EXPECT_EQ(g.state(), 5u);
    g.setSeed(0xFFFFFFFFu);
    EXPECT_EQ(g.state(), 2147483647u);
    EXPECT_EQ(g.next(), 0u);
}

struct UniformCase {
    uint32_t seed;
    float expected;  // ((state after one step >> 7) | 1) + 1, times 2^-24
    uint32_t stateAfter;
};

TEST(RandomGeneratorTest, UniformIsOneStepScaledIntoZeroToOne) {
    const UniformCase cases[] = {
        {1973272912u, 0.4005279541015625f, 860127133u},   // the default seed's first draw
        {0u, 1.1920928955078125e-7f, 0u},                  // stuck at 0: every draw is 2^-23
        {2147483647u, 1.1920928955078125e-7f, 0u},         // 2^31 - 1 turns into 0 at the first step
        {880388858u, 1.0f, 2147483392u},                   // the lowest state that gives 1.0
        {134327463u, 0.9999998807907104f, 2147483391u},   // one below it: 1 - 2^-23
        {1401422252u, 1.0f, 2147483646u},                  // the top state
    };
    for (const UniformCase& c : cases) {
        RandomGenerator g(c.seed);
        EXPECT_EQ(g.uniform(), c.expected) << c.seed;
        EXPECT_EQ(g.state(), c.stateAfter) << c.seed;
    }
    RandomGenerator zero(0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zero.uniform(), 1.1920928955078125e-7f);
}

TEST(RandomGeneratorTest, UniformOfTheDefaultGeneratorMatchesTheGlobalOneBeforeItsFirstDraw) {
    RandomGenerator a;
    RandomGenerator b(g_globalStateAtStartUp);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.uniform(), b.uniform());
}

// Leaves the shared normal cache empty, whatever an earlier test left in it.
void emptyNormalCache() {
    RandomGenerator g;
    const uint32_t before = g.state();
    g.normal();
    if (g.state() != before) g.normal();
}

TEST(RandomGeneratorTest, NormalDrawsAPairAndTheCacheServesTheSecondOnAnyGenerator) {
    emptyNormalCache();
    RandomGenerator g;
    // u1 = 0.40052795, u2 = 0.61358547: s = 0.0635..., accepted at once.
    EXPECT_FLOAT_EQ(g.normal(), -1.4418614f);
    EXPECT_EQ(g.state(), 1317664762u) << "two steps, one per uniform";
    RandomGenerator other(12345u);
    EXPECT_FLOAT_EQ(other.normal(), 1.6464375f) << "the cached second value of the pair";
    EXPECT_EQ(other.state(), 12345u);
    const uint32_t before = g.state();
    g.normal();
    EXPECT_NE(g.state(), before) << "the cache is empty again";
    g.normal();
}

TEST(RandomGeneratorTest, NormalValuesHaveMeanZeroAndDeviationOne) {
    emptyNormalCache();
    RandomGenerator g(777u);
    double sum = 0.0;
    double squares = 0.0;
    constexpr int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float v = g.normal();
        ASSERT_TRUE(std::isfinite(v)) << i;
        sum += v;
        squares += double(v) * v;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(squares / n, 1.0, 0.05);
}

struct SampleCase {
    const char* name;
    ContRandDist type;
    float a;
    float b;
    float expected;
    int steps;
};

TEST(RandomGeneratorTest, SampleOfEachKindFromTheDefaultSeed) {
    // The default seed's first uniform is 0.40052795; its first normal pair starts -1.4418614.
    const SampleCase cases[] = {
        {"none", CRD_NONE, 5.0f, 0.0f, 5.0f, 0},
        {"uniform", CRD_UNIFORM, 1.0f, 3.0f, 1.8010559f, 1},
        {"uniformReversed", CRD_UNIFORM, 3.0f, 1.0f, 2.1989441f, 1},
        {"uniformOnePoint", CRD_UNIFORM, 2.0f, 2.0f, 2.0f, 1},
        {"exponential", CRD_EXPONENTIAL, 2.0f, 0.0f, 1.8299434f, 1},
        {"normal", CRD_NORMAL, 10.0f, 2.0f, 7.1162772f, 2},
        {"unknownKind", static_cast<ContRandDist>(7), 5.0f, 1.0f, 0.0f, 0},
    };
    for (const SampleCase& c : cases) {
        emptyNormalCache();
        RandomGenerator g;
        RandomGenerator steps;
        for (int i = 0; i < c.steps; ++i) steps.next();
        EXPECT_FLOAT_EQ(g.sample(c.type, c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(g.state(), steps.state()) << c.name;
    }
    emptyNormalCache();
}

TEST(RandomGeneratorTest, ExponentialIsNeverNegativeAndZeroAtTheTopState) {
    RandomGenerator g(99u);
    for (int i = 0; i < 10000; ++i) ASSERT_GE(g.sample(CRD_EXPONENTIAL, 2.0f, 0.0f), 0.0f) << i;
    RandomGenerator top(880388858u);  // its next uniform is 1.0
    EXPECT_EQ(top.sample(CRD_EXPONENTIAL, 2.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace randomgeneratortest
