/*
 * Feeds console texts to three property bindings and checks both the bound record and the text
 * that reads back. The bindings and the record are globals built in the order they stand here, and
 * the tests share that record, so each test sets its own field before judging it. A call with an
 * argument is a set and one without is a get. After a refused set, a get must still give the
 * earlier value.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleDistributions.h"

// The console conversions of distributions and curves, through property bindings as the template commands use them.
namespace consoledistributionstest {
namespace {

using namespace kesk::orn2;

struct Settings {
    RandomDistribution lifetime;
    OverTimeDistribution size{5.0f};
    OverTimeVec4Distribution colour{255.0f, 255.0f, 255.0f, 255.0f};
};
Settings g_settings;

// The list is a local static, so it is built when the first binding asks for it and is destroyed
// after the bindings that registered in it.
ConsoleObjectList& commands() {
    static ConsoleObjectList list;
    return list;
}

ConsoleCategory s_category("Distributions", c_fullAccess);
ConsoleField<&Settings::lifetime> s_lifetime(commands(), "lifetime", &g_settings);
ConsoleField<&Settings::size> s_size(commands(), "size", &g_settings);
ConsoleField<&Settings::colour> s_colour(commands(), "colour", &g_settings);

// The answer of a set or get, or "refused N" for the argument the console would refuse.
std::string run(ConsoleObject& command, const char* argument = nullptr) {
    const std::string arguments[] = {argument ? argument : ""};
    std::string result;
    // Zero from tryInvoke means success; another value is the number of the refused argument
    // counted from 1, so a set can be "refused 1".
    if (const int32_t failed = command.tryInvoke(arguments, argument ? 1 : 0, result))
        return "refused " + std::to_string(failed);
    return result;
}

TEST(ConsoleDistributionsTest, TypeTextsAreTheConsoleNames) {
    EXPECT_STREQ(s_lifetime.getArgumentType(0), "RandomDistribution");
    EXPECT_STREQ(s_size.getReturnType(), "OverTimeDistribution");
    EXPECT_STREQ(s_colour.getArgumentType(0), "OverTimeVec4Distribution");
}

TEST(ConsoleDistributionsTest, ADistributionSetCopiesTheWholeRecordAndARefusedOneChangesNothing) {
    g_settings.lifetime = RandomDistribution{CRD_NORMAL, 3.0f, 4.0f, true};
    // A seed other than the default makes the later generator check tell a copy of the whole
    // record from a copy of the visible fields.
    g_settings.lifetime.generator.setSeed(77u);
    EXPECT_EQ(run(s_lifetime, "CRD_UNIFORM/1/2/0"), "");
    EXPECT_EQ(g_settings.lifetime.type, CRD_UNIFORM);
    EXPECT_EQ(g_settings.lifetime.a, 1.0f);
    EXPECT_EQ(g_settings.lifetime.b, 2.0f);
    EXPECT_FALSE(g_settings.lifetime.randomSign);
    EXPECT_EQ(g_settings.lifetime.generator.state(), RandomGenerator::c_defaultSeed)
        << "the command's own record, generator included, is what a set copies";
    EXPECT_EQ(run(s_lifetime), "CRD_UNIFORM/1/2/0");
    // One text lacks the fourth part, one has a word where the sign flag needs a digit, and one
    // has no parts.
    for (const char* bad : {"CRD_UNIFORM/1/2", "CRD_UNIFORM/1/2/true", "fast"}) {
        EXPECT_EQ(run(s_lifetime, bad), "refused 1") << bad;
        EXPECT_EQ(run(s_lifetime), "CRD_UNIFORM/1/2/0") << bad;
    }
    EXPECT_EQ(run(s_lifetime, "CRD_EXPONENTIAL/0.5/0/1"), "");
    EXPECT_EQ(run(s_lifetime), "CRD_EXPONENTIAL/0.5/0/1");
}

TEST(ConsoleDistributionsTest, ACurveIsMadeFromItsTextAloneEachTime) {
    g_settings.size = OverTimeDistribution(5.0f);
    // If this key survived the next set, the sample at 80 would be 7 instead of 2.
    g_settings.size.setKey(80, 7.0f);
    EXPECT_EQ(run(s_size, "50/2"), "");
    EXPECT_EQ(g_settings.size.baseValue(), 1.0f);
    // The curve runs from the base value 1 at time 0 to 2 at time 50, so 25 gives 1.5; after the
    // last key the value stays 2.
    EXPECT_FLOAT_EQ(g_settings.size.sample(25), 1.5f);
    EXPECT_FLOAT_EQ(g_settings.size.sample(80), 2.0f);
    EXPECT_EQ(run(s_size), "50/2");
    EXPECT_EQ(run(s_size, "10/3"), "");
    EXPECT_EQ(run(s_size), "10/3") << "nothing of the earlier text survives";
    // A good first key does not save the text: one bad key refuses all of it.
    EXPECT_EQ(run(s_size, "20/1|oops"), "refused 1");
    EXPECT_EQ(run(s_size, "oops"), "refused 1");
    EXPECT_EQ(run(s_size), "10/3");
}

TEST(ConsoleDistributionsTest, AColourCurveIsMadeFromItsTextAloneEachTime) {
    EXPECT_EQ(run(s_colour, "0/255/255/255/255|100/255/0/0/0"), "");
    EXPECT_EQ(run(s_colour), "0/255/255/255/255|100/255/0/0/0");
    // The third component falls from 255 at time 0 to 0 at time 100, which makes 127.5 halfway.
    EXPECT_FLOAT_EQ(g_settings.colour.z.sample(50), 127.5f);
    EXPECT_EQ(run(s_colour, "40/1/2/3/4"), "");
    EXPECT_EQ(run(s_colour), "40/1/2/3/4");
    EXPECT_EQ(run(s_colour, "40/1/2/3"), "refused 1");
    EXPECT_EQ(run(s_colour), "40/1/2/3/4");
}

}  // namespace
}  // namespace consoledistributionstest
