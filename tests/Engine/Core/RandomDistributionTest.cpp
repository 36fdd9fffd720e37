/*
 * Checks a distribution record in its two roles: drawing values from a generator the caller passes
 * in, and travelling as text through the stream operators. The drawing tests compare the
 * generator's final state as well as the value, since the number of steps a draw takes decides
 * what later draws return. The text tests read a record, compare its fields and write it out
 * again. Reading is all or nothing: a text that does not fit fails the stream and leaves the
 * record as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "Engine/Core/RandomDistribution.h"

namespace randomdistributiontest {
namespace {

using namespace kesk::orn2;

struct DrawCase {
    const char* name;
    RandomDistribution distribution;
    uint32_t seed;
    float expected;
    // Steps the draw must use up: one for a uniform sample, none for CRD_NONE, and one more when
    // the sign is drawn.
    int steps;
};

// From the default seed the uniforms run 0.40052795, 0.61358547, 0.43359709; seed 440194429 gives exactly 0.5.
TEST(RandomDistributionTest, DrawTakesTheSampleThenTheSign) {
    // The sign costs its own uniform, taken after the sample. In signAboveHalfKeeps the sample is
    // 0.40052795 and the next uniform, 0.61358547, is above 0.5, so the value stays positive.
    // CRD_NONE samples nothing, so there the first uniform, 0.40052795, already decides the sign
    // and 5 becomes -5.
    const DrawCase cases[] = {
        {"constantStaysPut", {CRD_NONE, 5.0f, 0.0f, false}, RandomGenerator::c_defaultSeed, 5.0f, 0},
        {"onePointUniformStillSteps", {CRD_UNIFORM, 2.0f, 2.0f, false}, RandomGenerator::c_defaultSeed, 2.0f, 1},
        {"signAboveHalfKeeps", {CRD_UNIFORM, 0.0f, 1.0f, true}, RandomGenerator::c_defaultSeed, 0.40052795f, 2},
        {"signAtOrBelowHalfNegates", {CRD_NONE, 5.0f, 0.0f, true}, RandomGenerator::c_defaultSeed, -5.0f, 1},
        {"signOfExactlyHalfNegates", {CRD_NONE, 5.0f, 0.0f, true}, 440194429u, -5.0f, 1},
    };
    for (const DrawCase& c : cases) {
        RandomGenerator g(c.seed);
        // Stepped by hand from the same seed, so equal states prove the draw took exactly c.steps
        // steps.
        RandomGenerator steps(c.seed);
        for (int i = 0; i < c.steps; ++i) steps.next();
        EXPECT_FLOAT_EQ(c.distribution.draw(g), c.expected) << c.name;
        EXPECT_EQ(g.state(), steps.state()) << c.name;
    }
}

// A uniform is at least 2^-23 and at most 1, so flipping its sign can reach -1 but never 0.
TEST(RandomDistributionTest, SignedUniformIsNeverZero) {
    const RandomDistribution d{CRD_UNIFORM, 0.0f, 1.0f, true};
    RandomGenerator g(31337u);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 5000; ++i) {
        const float v = d.draw(g);
        ASSERT_NE(v, 0.0f) << i;
        ASSERT_LE(v, 1.0f) << i;
        ASSERT_GE(v, -1.0f) << i;
        (v < 0.0f ? negative : positive) = true;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomDistributionTest, DrawsUseTheGivenGeneratorNotTheRecordsOwn) {
    RandomDistribution d{CRD_UNIFORM, 0.0f, 1.0f, false};
    // Differs from the default seed, so a draw from the record's own generator would show up in
    // the value and in this state.
    d.generator.setSeed(5u);
    RandomGenerator g;
    EXPECT_FLOAT_EQ(d.draw(g), 0.40052795f);
    EXPECT_EQ(d.generator.state(), 5u);
}

std::string written(const RandomDistribution& d) {
    std::ostringstream out;
    out << d;
    return out.str();
}

struct TextCase {
    const char* text;
    ContRandDist type;
    float a;
    float b;
    bool sign;
    const char* writtenBack;
};

// Blanks around the name are dropped, and an empty or unknown name reads as CRD_NONE. The
// separators need not be slashes: 1:2;0 reads like 1/2/0. Writing puts slashes back and keeps the
// stream's six significant digits, hence 1e+06.
TEST(RandomDistributionTest, TextReadsAndWritesBack) {
    const std::string longName(63, 'X');
    const TextCase cases[] = {
        {"CRD_NORMAL/0.5/1.5/0", CRD_NORMAL, 0.5f, 1.5f, false, "CRD_NORMAL/0.5/1.5/0"},
        {"CRD_UNIFORM/0.5/1.5/1", CRD_UNIFORM, 0.5f, 1.5f, true, "CRD_UNIFORM/0.5/1.5/1"},
        {"CRD_EXPONENTIAL/2/0/0", CRD_EXPONENTIAL, 2.0f, 0.0f, false, "CRD_EXPONENTIAL/2/0/0"},
        {"CRD_NONE/5/0/0", CRD_NONE, 5.0f, 0.0f, false, "CRD_NONE/5/0/0"},
        // Names compare exactly: another letter case is no name, and the record yields its a.
        {"crd_normal/0/1/0", CRD_NONE, 0.0f, 1.0f, false, "CRD_NONE/0/1/0"},
        {"  CRD_UNIFORM  /2/3/1", CRD_UNIFORM, 2.0f, 3.0f, true, "CRD_UNIFORM/2/3/1"},
        {"CRD_UNIFORM/1e+06/0.25/0", CRD_UNIFORM, 1e6f, 0.25f, false, "CRD_UNIFORM/1e+06/0.25/0"},
        {"CRD_UNIFORM/1:2;0", CRD_UNIFORM, 1.0f, 2.0f, false, "CRD_UNIFORM/1/2/0"},
        {"/7/8/1", CRD_NONE, 7.0f, 8.0f, true, "CRD_NONE/7/8/1"},
    };
    for (const TextCase& c : cases) {
        RandomDistribution d;
        d.generator.setSeed(42u);
        std::istringstream in(c.text);
        in >> d;
        ASSERT_FALSE(in.fail()) << c.text;
        EXPECT_EQ(d.type, c.type) << c.text;
        EXPECT_EQ(d.a, c.a) << c.text;
        EXPECT_EQ(d.b, c.b) << c.text;
        EXPECT_EQ(d.randomSign, c.sign) << c.text;
        EXPECT_EQ(d.generator.state(), 42u) << c.text << ": the generator is not in the text";
        EXPECT_EQ(written(d), c.writtenBack) << c.text;
    }
    RandomDistribution d;
    std::istringstream in(longName + "/3/4/0");
    in >> d;
    EXPECT_FALSE(in.fail()) << "a type field of 63 characters still reads";
    EXPECT_EQ(d.a, 3.0f);
}

TEST(RandomDistributionTest, TextThatDoesNotReadWholeFailsAndChangesNothing) {
    const std::string tooLong = std::string(64, 'X') + "/3/4/0";
    // In order: no sign, a sign that is neither 0 nor 1, an a that is no number, no separators,
    // nothing at all, and a type field one character over the limit of 63.
    const std::string texts[] = {"CRD_UNIFORM/1/2", "CRD_UNIFORM/1/2/2", "CRD_UNIFORM/x/2/0", "5", "", tooLong};
    for (const std::string& text : texts) {
        // None of these numbers occur in the texts, so a field stored before the failure would be
        // noticed.
        const RandomDistribution before{CRD_NORMAL, 9.0f, 8.0f, true};
        RandomDistribution d = before;
        std::istringstream in(text);
        in >> d;
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_EQ(written(d), "CRD_NORMAL/9/8/1") << text;
    }
}

TEST(RandomDistributionTest, KindNamesAreExactAndUnknownValuesWriteNone) {
    // Listed in the order of the enumerators' values, 0 to 3, which the loop casts from and
    // compares with.
    const char* names[] = {"CRD_NONE", "CRD_UNIFORM", "CRD_EXPONENTIAL", "CRD_NORMAL"};
    for (int32_t i = 0; i < 4; ++i) {
        std::ostringstream out;
        out << static_cast<ContRandDist>(i);
        EXPECT_EQ(out.str(), names[i]);
        ContRandDist read = CRD_NORMAL;
        std::istringstream in(names[i]);
        in >> read;
        EXPECT_EQ(read, i);
    }
    for (int32_t value : {-1, 4, 1000}) {
        std::ostringstream out;
        out << static_cast<ContRandDist>(value);
        EXPECT_EQ(out.str(), "CRD_NONE") << value;
    }
    for (const char* word : {"Crd_Uniform", "CRD_UNIFORMX", "uniform"}) {
        // Starts as another kind, to show that an unknown word stores CRD_NONE and does not leave
        // the variable alone.
        ContRandDist read = CRD_NORMAL;
        std::istringstream in(word);
        in >> read;
        EXPECT_EQ(read, CRD_NONE) << word;
    }
}

}  // namespace
}  // namespace randomdistributiontest
