#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/LogMessage.h"
#include "Game/GamePlayMode.h"

namespace kesk::vd {
namespace {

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
    EXPECT_EQ(getGamePlayModeName(GPM_CQ), "GPM_CQ");
}

std::string g_lastError;
void recordError(uint32_t, const std::string&, const std::string&, uint32_t, const std::string&,
                 const std::string& text, const std::string&) {
    g_lastError = text;
}

TEST(GamePlayModeTest, UndefinedModeIsReportedAndNamedConquest) {
    const orn2::LogSink saved = orn2::getLogSink(orn2::c_DTError);
    orn2::setLogSink(orn2::c_DTError, recordError);
    g_lastError.clear();
    EXPECT_EQ(getGamePlayModeName(GPM_UNDEFINED), "GPM_CQ");
    EXPECT_EQ(getGamePlayModeName(static_cast<GamePlayMode>(6)), "GPM_CQ");
    orn2::setLogSink(orn2::c_DTError, saved);
    EXPECT_EQ(g_lastError, "The game type is not defined and is not default (GPM_CQ).");
}

}  // namespace
}  // namespace kesk::vd
