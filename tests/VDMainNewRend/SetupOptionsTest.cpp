/*
 * Checks how a command line changes a newly made Setup, and which options stop the start. Each
 * case builds its own Setup through fresh(), passes it one line and reads the getters. The result
 * of applyCommandLineOptions is part of the contract: true means the start goes on, false that the
 * run ends there. A table of cases covers single options, and two loops over the option ids check
 * that every id has a name and that only the expected ones end the run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "Engine/Core/WorkingFolder.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {
namespace setupoptionstest {
namespace {

// gtest fixtures have a member function named Setup, which hides the class inside them.
using SetupObject = ::kesk::vd::Setup;

// A fresh Setup per case; the global pointer it publishes is cleared again so later tests do not reach it.
class SetupOptionsTest : public ::testing::Test {
protected:
    // The order matters: the Setup is destroyed first, and only then is the global pointer to it
    // cleared. The working folder is a global too, and one of the options writes it, so it is
    // emptied here for the next test.
    void TearDown() override {
        m_setup.reset();
        setup = nullptr;
        orn2::workingFolder.clear();
    }
    // The new Setup is constructed before the previous one is destroyed. References from an
    // earlier call are invalid as soon as this returns.
    SetupObject& fresh() {
        m_setup = std::make_unique<SetupObject>();
        return *m_setup;
    }
    std::unique_ptr<SetupObject> m_setup;
};

TEST_F(SetupOptionsTest, DefaultsBeforeAnyOption) {
    SetupObject& s = fresh();
    // The constructor publishes the object through the global pointer. No other call is needed for
    // that.
    EXPECT_EQ(setup, &s);
    EXPECT_EQ(s.getCurrentModName(), "VD2740");
    EXPECT_EQ(s.getModFolderPath(), "mods/VD2740/");
    EXPECT_EQ(s.getSettingsModPath(), "mods/VD2740/");
    EXPECT_EQ(s.getConfigFileName(), "ServerSettings.con");
    EXPECT_EQ(s.getGamePlayMode(), GPM_CTF);
    EXPECT_TRUE(s.isDedicated());
    EXPECT_TRUE(s.isModInitDone());
    // The map list path is in small letters, although the mod folder above keeps the capitals of
    // "VD2740".
    EXPECT_EQ(s.getMapListPath(), "mods/vd2740/settings/maplist.con");
}

// The name becomes part of the gtest test name, so it has to be unique and made of letters, digits
// or underscores.
struct OptionCase {
    const char* name;
    std::string line;
    // Gets the Setup as const, so a check can read the result but not alter it.
    std::function<void(const SetupObject&)> check;
};

// Test names show the case name instead of the bytes of the record.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class SetupOptionCaseTest : public SetupOptionsTest, public ::testing::WithParamInterface<OptionCase> {};

// For each of these lines the start must go on, including those whose options have no effect. The
// check runs only if that holds.
TEST_P(SetupOptionCaseTest, AppliesTheOption) {
    SetupObject& s = fresh();
    ASSERT_TRUE(s.applyCommandLineOptions(GetParam().line));
    GetParam().check(s);
}

// When an option is repeated, the last one wins. Numbers are held in range: "99999999999" becomes
// INT32_MAX and "abc" becomes 0. A value keeps at most 255 characters, so 300 times "m" is cut to
// 255.
INSTANTIATE_TEST_SUITE_P(
    Options, SetupOptionCaseTest,
    ::testing::Values(
        OptionCase{"GameKeepsCaseAndSetsFolder", "+game Foo +config my.con",
                   [](const SetupObject& s) {
                       EXPECT_EQ(s.getCurrentModName(), "Foo");
                       // The folder follows the mod name and keeps its case: "+game Foo" gives
                       // "mods/Foo/".
                       EXPECT_EQ(s.getModFolderPath(), "mods/Foo/");
                       EXPECT_EQ(s.getConfigFileName(), "my.con");
                   }},
        OptionCase{"LastGameWins", "+game Foo +game Bar",
                   [](const SetupObject& s) { EXPECT_EQ(s.getCurrentModName(), "Bar"); }},
        OptionCase{"QuotedConfigKeepsBlank", "+config \"my server.con\"",
                   [](const SetupObject& s) { EXPECT_EQ(s.getConfigFileName(), "my server.con"); }},
        OptionCase{"DedicatedZeroStillDedicated", "+dedicated 0",
                   [](const SetupObject& s) { EXPECT_TRUE(s.isDedicated()); }},
        OptionCase{"OverlayGetsSlash", "+overlayPath /srv/cfg",
                   [](const SetupObject& s) {
                       EXPECT_EQ(s.getOverlayPath(), "/srv/cfg/");
                       // With an overlay path the map list is looked for below it, and no longer
                       // below the mod's folder.
                       EXPECT_EQ(s.getMapListPath(), "/srv/cfg/settings/maplist.con");
                   }},
        OptionCase{"OverlayWithSlashKept", "+overlayPath /srv/cfg/",
                   [](const SetupObject& s) { EXPECT_EQ(s.getOverlayPath(), "/srv/cfg/"); }},
        OptionCase{"OverlayDashesMeanNone", "+overlayPath ---",
                   [](const SetupObject& s) { EXPECT_EQ(s.getOverlayPath(), ""); }},
        OptionCase{"ReconnectSlotsNotANumber", "+reconnectSlots abc",
                   [](const SetupObject& s) { EXPECT_EQ(s.getReconnectSlots(), 0); }},
        OptionCase{"ReconnectSlotsAndPassword", "+reconnectSlots 4 +reconnectPassword abc1",
                   [](const SetupObject& s) {
                       EXPECT_EQ(s.getReconnectSlots(), 4);
                       EXPECT_EQ(s.getReconnectPassword(), "abc1");
                   }},
        OptionCase{"ReconnectSlotsBeyond32BitsHeld", "+reconnectSlots 99999999999",
                   [](const SetupObject& s) { EXPECT_EQ(s.getReconnectSlots(), INT32_MAX); }},
        OptionCase{"FlagsOnlyForExactlyOne", "+statusMonitor yes +priorityDaemon 2 +restart true +NoDll 01",
                   [](const SetupObject& s) {
                       // Only the exact text "1" turns a flag on. "yes", "2", "true" and even
                       // "01", which has the numeric value one, leave it off.
                       EXPECT_FALSE(s.isStatusMonitorRequested());
                       EXPECT_FALSE(s.isPriorityDaemonEnabled());
                       EXPECT_FALSE(s.isRestart());
                       EXPECT_FALSE(s.isNoDll());
                   }},
        OptionCase{"FlagsSetByOne",
                   "+statusMonitor 1 +priorityDaemon 1 +restart 1 +NoDll 1 +hostServer 1 +getContentCRC 1 "
                   "+generateMapListForCrcContent 1",
                   [](const SetupObject& s) {
                       EXPECT_TRUE(s.isStatusMonitorRequested());
                       EXPECT_TRUE(s.isPriorityDaemonEnabled());
                       EXPECT_TRUE(s.isRestart());
                       EXPECT_TRUE(s.isNoDll());
                       EXPECT_TRUE(s.isHostServer());
                       EXPECT_TRUE(s.isGetContentCRC());
                       EXPECT_TRUE(s.isGenerateMapListForCrcContent());
                   }},
        OptionCase{"GamePlayModeBothStored", "+gamePlayMode tdm +level someLevel",
                   [](const SetupObject& s) {
                       // The word is accepted in small letters. The mode is stored both as the one
                       // in use and as the one given on the command line, and the two getters must
                       // agree here.
                       EXPECT_EQ(s.getGamePlayMode(), GPM_TDM);
                       EXPECT_EQ(s.getCommandLineGamePlayMode(), GPM_TDM);
                       EXPECT_EQ(s.getLevel(), "someLevel");
                   }},
        OptionCase{"WorkingFolder", "+workingFolder lights/",
                   [](const SetupObject&) { EXPECT_EQ(orn2::workingFolder, "lights/"); }},
        OptionCase{"ClientOnlyOptionsChangeNothing", "+joinServer 1.2.3.4 +playerName bob +goToInterface 3",
                   [](const SetupObject& s) {
                       // The options are known and their values are consumed, but the state must
                       // still be that of a Setup without any option.
                       EXPECT_EQ(s.getCurrentModName(), "VD2740");
                       EXPECT_TRUE(s.isDedicated());
                   }},
        OptionCase{"PatchCheckNotOneDoesNothing", "+checkForPatch 0 +checkForAvailablePatch no +game x",
                   [](const SetupObject& s) { EXPECT_EQ(s.getCurrentModName(), "x"); }},
        OptionCase{"LongValueCut", "+game " + std::string(300, 'm'),
                   [](const SetupObject& s) { EXPECT_EQ(s.getCurrentModName(), std::string(255, 'm')); }}),
    [](const ::testing::TestParamInfo<OptionCase>& item) { return std::string(item.param.name); });

class SetupOtherBuildOptionTest : public SetupOptionsTest, public ::testing::WithParamInterface<const char*> {};

// These options end the run before initialisation, whatever their value, and the options after them are not
// applied.
TEST_P(SetupOtherBuildOptionTest, EndsTheRunAtOnce) {
    SetupObject& s = fresh();
    // The tested option stands between two others, for example "+restart 1 +exeInfo x +game Late".
    // The restart before it is applied, while the mod name stays VD2740 because reading stops at
    // the option in the middle.
    EXPECT_FALSE(s.applyCommandLineOptions(std::string("+restart 1 +") + GetParam() + " x +game Late"));
    EXPECT_TRUE(s.isRestart());
    EXPECT_EQ(s.getCurrentModName(), "VD2740");
}

// The same options are listed by id in the loop test further down. An option that ends the run has
// to be added in both places.
INSTANTIATE_TEST_SUITE_P(Options, SetupOtherBuildOptionTest,
                         ::testing::Values("makeArchive", "writeExeCrc", "restoreFolder", "exeInfo", "getExeCRC",
                                           "traceTerrainShadows", "mergeTerrainShadows", "traceObjectShadows"));

TEST_F(SetupOptionsTest, AllOptionNamesAreKnown) {
    for (uint32_t id = 0; id < c_commandLineOptionCount; ++id) ASSERT_NE(getCommandLineOptionName(id), nullptr);
    EXPECT_STREQ(getCommandLineOptionName(CLONoDll), "NoDll");
    EXPECT_STREQ(getCommandLineOptionName(CLOPriorityDaemon), "priorityDaemon");
    // The count itself is the first id without a name. It must answer null and not read past the
    // table.
    EXPECT_EQ(getCommandLineOptionName(c_commandLineOptionCount), nullptr);
}

TEST_F(SetupOptionsTest, OnlyTheOtherBuildOptionsEndTheRun) {
    for (uint32_t id = 0; id < c_commandLineOptionCount; ++id) {
        // A new Setup for each id keeps the effect of one option from reaching the next round.
        SetupObject& s = fresh();
        const std::string name = getCommandLineOptionName(id);
        // The last part is a range of ids, so it holds only while the options from CLOGetExeCRC to
        // CLOTraceObjectShadows stay next to each other and nothing else is put between them.
        const bool other = id == CLOMakeArchive || id == CLOWriteExeCrc || id == CLORestoreFolder ||
                           id == CLOExeInfo || (id >= CLOGetExeCRC && id <= CLOTraceObjectShadows);
        // The value is 0 for every option, which shows that the ones that end the run do so even
        // when their value would turn a flag off.
        EXPECT_EQ(s.applyCommandLineOptions("+" + name + " 0"), !other) << name;
    }
}

// The path is brought into one form: backslashes become slashes, letters become small and the
// missing slash is added, so "Srv\X" ends up as "srv/x/".
TEST_F(SetupOptionsTest, MapListPathFollowsTheOverlay) {
    SetupObject& s = fresh();
    ASSERT_TRUE(s.applyCommandLineOptions("+overlayPath Srv\\X"));
    EXPECT_EQ(s.getMapListPath(), "srv/x/settings/maplist.con");
}

}  // namespace
}  // namespace setupoptionstest
}  // namespace kesk::vd
