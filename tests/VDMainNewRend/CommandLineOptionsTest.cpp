/*
 * Checks how one command line string becomes the start options: the values that hold before any
 * option is read, what an accepted line sets, and what is left when an option ends the run. In the
 * table-driven part each case gets a fresh options object, applies its line, and then hands the
 * object to its own check. Some getters answer from two options together, so for the campaign and
 * the join address a line that lacks the deciding option stands beside one that has it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "VDMainNewRend/CommandLineOptions.h"

namespace kesk::vd {
namespace commandlineoptionstest {
namespace {

TEST(CommandLineOptionsTest, DefaultsBeforeAnyOption) {
    const CommandLineOptions options;
    EXPECT_EQ(options.getConfigFileName(), "ServerSettings.con");
    EXPECT_EQ(options.getGamePlayMode(), GPM_UNDEFINED);
    EXPECT_FALSE(options.isGamePlayModeGiven());
    EXPECT_FALSE(options.isGameGiven());
    EXPECT_FALSE(options.isDedicatedRequested());
    EXPECT_FALSE(options.isHostServerRequested());
    // The unset interface number is -1, so a caller can tell it from a number that was given, 0
    // included.
    EXPECT_EQ(options.getGoToInterface(), -1);
}

struct PartCase {
    const char* name;
    std::string line;
    std::function<void(const CommandLineOptions&)> check;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PartCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const PartCase& c, std::ostream* out) { *out << c.name; }

class CommandLineOptionsCaseTest : public ::testing::TestWithParam<PartCase> {};

TEST_P(CommandLineOptionsCaseTest, KeepsWhatTheLineAsks) {
    CommandLineOptions options;
    // The check judges a line that was read to its end, so a false result stops the test before it
    // runs.
    ASSERT_TRUE(options.apply(GetParam().line));
    GetParam().check(options);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineOptionsCaseTest,
    ::testing::Values(
        PartCase{"GameGivenEvenEmpty", "+game \"\"",
                 [](const CommandLineOptions& o) {
                     // An empty quoted value still counts as given, so whether the option was
                     // present cannot be told from the name being empty.
                     EXPECT_TRUE(o.isGameGiven());
                     EXPECT_EQ(o.getGameName(), "");
                 }},
        PartCase{"ModeGiven", "+gamePlayMode tdm",
                 [](const CommandLineOptions& o) {
                     EXPECT_TRUE(o.isGamePlayModeGiven());
                     EXPECT_EQ(o.getGamePlayMode(), GPM_TDM);
                 }},
        PartCase{"DedicatedAndHostOnlyByOne", "+dedicated 0 +hostServer 2",
                 [](const CommandLineOptions& o) {
                     // Only 1 turns these requests on. The line gives 0 to one and 2 to the other
                     // and both stay off, so reading the value as "not zero" would break the
                     // second.
                     EXPECT_FALSE(o.isDedicatedRequested());
                     EXPECT_FALSE(o.isHostServerRequested());
                 }},
        PartCase{"JoinNeedsAnAddress", "+isInternet 1",
                 [](const CommandLineOptions& o) {
                     // The internet flag alone joins nothing. Both answers stay false until an
                     // address is given, as the next case shows with the same flag.
                     EXPECT_FALSE(o.isJoinServer());
                     EXPECT_FALSE(o.isJoinInternet());
                 }},
        PartCase{"JoinWithAddress", "+joinServer 1.2.3.4 +isInternet 1 +playerName bob +password pw",
                 [](const CommandLineOptions& o) {
                     EXPECT_TRUE(o.isJoinServer());
                     EXPECT_TRUE(o.isJoinInternet());
                     EXPECT_EQ(o.getJoinServerAddress(), "1.2.3.4");
                     EXPECT_EQ(o.getPlayerName(), "bob");
                     EXPECT_EQ(o.getPassword(), "pw");
                 }},
        PartCase{"CampaignFieldsOnlyWhenContinued", "+campaignProfile p +campaignId 7 +newCampaign 1",
                 [](const CommandLineOptions& o) {
                     // The line does name a profile, an id and a new campaign, yet the getters
                     // answer with "", 0 and false because continueCampaign is missing. With it,
                     // the next case reads p, 7 and true.
                     EXPECT_FALSE(o.isContinueCampaign());
                     EXPECT_EQ(o.getCampaignProfile(), "");
                     EXPECT_EQ(o.getCampaignId(), 0);
                     EXPECT_FALSE(o.isNewCampaign());
                 }},
        PartCase{"CampaignContinued", "+continueCampaign 1 +campaignProfile p +campaignId 7 +newCampaign 1",
                 [](const CommandLineOptions& o) {
                     EXPECT_TRUE(o.isContinueCampaign());
                     EXPECT_EQ(o.getCampaignProfile(), "p");
                     EXPECT_EQ(o.getCampaignId(), 7);
                     EXPECT_TRUE(o.isNewCampaign());
                 }},
        PartCase{"InterfaceAndSkirmish", "+goToInterface 3 +continueSkirmish 1",
                 [](const CommandLineOptions& o) {
                     EXPECT_EQ(o.getGoToInterface(), 3);
                     EXPECT_TRUE(o.isContinueSkirmish());
                 }}),
    [](const ::testing::TestParamInfo<PartCase>& item) { return std::string(item.param.name); });

// Options before one that ends the run are kept; the ones gathered for the end of the line are not.
TEST(CommandLineOptionsTest, EndingOptionKeepsEarlierOnes) {
    CommandLineOptions options;
    // Three options stand before exeInfo, but only game has taken effect when apply returns false:
    // hostServer and continueSkirmish wait for the end of the line, which is never reached. The
    // level comes after exeInfo and is not read.
    EXPECT_FALSE(options.apply("+game A +hostServer 1 +continueSkirmish 1 +exeInfo 1 +level late"));
    EXPECT_TRUE(options.isGameGiven());
    EXPECT_EQ(options.getGameName(), "A");
    EXPECT_FALSE(options.isHostServerRequested());
    EXPECT_FALSE(options.isContinueSkirmish());
    EXPECT_EQ(options.getLevel(), "");
}

}  // namespace
}  // namespace commandlineoptionstest
}  // namespace kesk::vd
