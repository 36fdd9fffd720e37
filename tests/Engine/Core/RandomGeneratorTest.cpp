#include <gtest/gtest.h>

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

}  // namespace
}  // namespace randomgeneratortest
