/*
 * Checks the mapping between game mode names and GamePlayMode values in both directions. Conquest
 * is the fallback either way, but only naming an undefined mode logs an error in these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Game/GamePlayMode.h"
#include "support/LogCapture.h"

namespace kesk::vd {
namespace gameplaymodetest {
namespace {

// The whole text must match apart from case: "GPM_CTF " with its trailing space counts as unknown
// and gives GPM_CQ, as "capture" does.
TEST(GamePlayModeTest, ParsesLongAndShortNamesInAnyCase) {
    const struct {
        const char* text;
        GamePlayMode mode;
    } cases[] = {
        {"GPM_CTF", GPM_CTF}, {"ctf", GPM_CTF},        {"GPM_CQ", GPM_CQ},
        {"cq", GPM_CQ},       {"conquest", GPM_CQ},    {"GPM_TDM", GPM_TDM},
        {"Tdm", GPM_TDM},     {"gpm_coop", GPM_COOP},  {"COOP", GPM_COOP},
        {"GPM_OBJECTIVEMODE", GPM_OBJECTIVEMODE},      {"objectivemode", GPM_OBJECTIVEMODE},
        {"OBJM", GPM_OBJECTIVEMODE},                   {"", GPM_CQ},
        {"capture", GPM_CQ},  {"GPM_CTF ", GPM_CQ},
    };
    for (const auto& c : cases) EXPECT_EQ(parseGamePlayMode(c.text), c.mode) << '"' << c.text << '"';
}

TEST(GamePlayModeTest, NamesRoundTrip) {
    for (GamePlayMode mode : {GPM_CTF, GPM_CQ, GPM_TDM, GPM_COOP, GPM_OBJECTIVEMODE})
        EXPECT_EQ(parseGamePlayMode(getGamePlayModeName(mode)), mode);
    // Checked directly because the parser turns unknown text into GPM_CQ, so a wrong name for this
    // mode would still pass the loop.
    EXPECT_EQ(getGamePlayModeName(GPM_CQ), "GPM_CQ");
}

TEST(GamePlayModeTest, UndefinedModeIsReportedAndNamedConquest) {
    vdtest::LogCapture log{orn2::c_DTError};
    EXPECT_EQ(getGamePlayModeName(GPM_UNDEFINED), "GPM_CQ");
    EXPECT_EQ(getGamePlayModeName(static_cast<GamePlayMode>(6)), "GPM_CQ");
    const std::vector<std::string> errors = log.texts();
    // Guards back(), which needs at least one entry.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "The game type is not defined and is not default (GPM_CQ).");
}

}  // namespace
}  // namespace gameplaymodetest
}  // namespace kesk::vd
