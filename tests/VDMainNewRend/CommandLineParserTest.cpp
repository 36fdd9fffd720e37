/*
 * Checks the parser that cuts a command line into pairs of option id and value. A parser is given
 * a separator and its known names, then parse fills a list in line order and returns whether the
 * line held a separator at all, not whether an option was found. The later tests call matchOption
 * directly, which tries a text against the known names, and look at how over-long values are cut.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "VDMainNewRend/CommandLineParser.h"

namespace kesk::vd {
namespace commandlineparsertest {
namespace {

struct Expected {
    uint32_t id;
    std::string value;
};

struct ParseCase {
    const char* name;
    std::string line;
    bool hasSeparator;
    std::vector<Expected> options;
};

// Test names show the case name instead of the bytes of the record.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// Builds a new parser for each call, so no test sees names or state left by another. The separator
// and the four names registered here are what the case table relies on; foo is unknown because it
// is not among them.
CommandLineParser makeParser() {
    CommandLineParser parser;
    parser.setSeparator('+');
    parser.addOption(19, "config");
    parser.addOption(20, "game");
    parser.addOption(34, "overlayPath");
    parser.addOption(33, "statusMonitor");
    return parser;
}

class CommandLineParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParseTest, FindsTheOptionsInLineOrder) {
    const ParseCase& c = GetParam();
    // The list starts with an entry that no case expects, so parse must empty it first, even for a
    // line without options.
    std::list<ParsedOption> out{{99, "stale"}};
    EXPECT_EQ(makeParser().parse(c.line, out), c.hasSeparator);
    // The loop below steps through the result without looking for its end, so a wrong count has to
    // stop the test here.
    ASSERT_EQ(out.size(), c.options.size());
    auto it = out.begin();
    for (const Expected& e : c.options) {
        EXPECT_EQ(it->id, e.id);
        EXPECT_EQ(it->value, e.value);
        ++it;
    }
}

// A name is recognised only with a blank right after it, so "+gameFoo 1" and a final "+game" give
// nothing. A value opened by a single quote runs to a later double quote if there is one: in
// +config 'a b' +game "c" it ends before "c" and holds the text a b' +game with a blank behind it.
// The +game inside that value is still found on its own and gives c.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineParseTest,
    ::testing::Values(
        ParseCase{"Empty", "", false, {}},
        ParseCase{"NoSeparator", "game Foo", false, {}},
        ParseCase{"TwoOptions", "+game Foo +config my.con", true, {{20, "Foo"}, {19, "my.con"}}},
        ParseCase{"RepeatsKeptInOrder", "+game Foo +game Bar", true, {{20, "Foo"}, {20, "Bar"}}},
        ParseCase{"UnknownNameSkipped", "+foo 1 +game Foo", true, {{20, "Foo"}}},
        ParseCase{"OnlyUnknownStillHasSeparator", "+foo 1", true, {}},
        ParseCase{"NameCaseCounts", "+Game Foo", true, {}},
        ParseCase{"TabIsNoBlank", "+game\tFoo", true, {}},
        ParseCase{"NameAtEndNotRecognised", "+config x +game", true, {{19, "x"}}},
        ParseCase{"PrefixOfLongerWordNotRecognised", "+gameFoo 1", true, {}},
        ParseCase{"SecondBlankGivesEmptyValue", "+game  Foo", true, {{20, ""}}},
        ParseCase{"ValueEndsAtWhiteSpace", "+game Foo\tBar", true, {{20, "Foo"}}},
        ParseCase{"DoubleQuotedValueKeepsBlank", "+config \"my server.con\" +game x", true,
                  {{19, "my server.con"}, {20, "x"}}},
        ParseCase{"SingleQuoteEndsAtLaterDoubleQuote", "+config 'a b' +game \"c\"", true,
                  {{19, "a b' +game "}, {20, "c"}}},
        ParseCase{"SingleQuoteWithoutDoubleEndsAtSingle", "+config 'a b' +game x", true,
                  {{19, "a b"}, {20, "x"}}},
        ParseCase{"UnclosedQuoteDropsOption", "+config \"abc", true, {}},
        ParseCase{"SeparatorInsideQuotedValueStartsOption", "+config \"x +game Foo\"", true,
                  {{19, "x +game Foo"}, {20, "Foo\""}}},
        ParseCase{"EmptyValueAtEnd", "+game ", true, {{20, ""}}}),
    [](const ::testing::TestParamInfo<ParseCase>& item) { return std::string(item.param.name); });

TEST(CommandLineParserTest, MatchReportsNoIdWhenNothingMatches) {
    uint32_t id = 7;
    std::string value = "kept";
    // A failed match overwrites the id, here 7, with c_noOption but leaves the value as the caller
    // had it.
    EXPECT_FALSE(makeParser().matchOption("nothing here", id, value));
    EXPECT_EQ(id, c_noOption);
    EXPECT_EQ(value, "kept");
}

TEST(CommandLineParserTest, FirstNameOfAnIdStays) {
    CommandLineParser parser;
    parser.addOption(1, "first");
    // The second name for id 1 neither replaces the first nor becomes an alias, so "second x"
    // matches nothing.
    parser.addOption(1, "second");
    uint32_t id = 0;
    std::string value;
    EXPECT_TRUE(parser.matchOption("first x", id, value));
    EXPECT_FALSE(parser.matchOption("second x", id, value));
}

TEST(CommandLineParserTest, LongValuesAreCutToTheBuffer) {
    // The length must stay above c_maxOptionValueLength, or nothing would be cut. The value is
    // passed once bare and once in quotes, since both forms have to respect the limit.
    const std::string longValue(1000, 'v');
    std::list<ParsedOption> out;
    makeParser().parse("+game " + longValue + " +config \"" + longValue + "\"", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.front().value, std::string(c_maxOptionValueLength, 'v'));
    EXPECT_EQ(out.back().value, std::string(c_maxOptionValueLength, 'v'));
}

}  // namespace
}  // namespace commandlineparsertest
}  // namespace kesk::vd
