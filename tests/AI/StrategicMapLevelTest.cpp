// Both sides' strategic maps on the AI sample level hosted in this process (HostedAISampleLevel.h), with its areas
// and strategies: each map runs whole cycles within the slices the AI's frames give it, and its tables carry the
// level's tickets, control points and areas, which a constant condition on the tickets reads.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/StrategyCondition.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "HostedAISampleLevel.h"

namespace strategicmapleveltest {
namespace {

using namespace kesk::vd::ai;
using SC = StrategyCondition;

bool checkMaps(kesk::vd::Setup& setup) {
    std::ostringstream failures;
    const auto expect = [&failures](bool holds, const std::string& what) {
        if (!holds) failures << what << "\n";
    };
    AIMain* main = AIMain::getInstance();
    SAI* sais[2] = {main ? main->getSAI(1) : nullptr, main ? main->getSAI(2) : nullptr};
    if (!sais[0] || !sais[1] || !main->isSaiEnabled()) {
        std::cerr << "the level's strategic AIs are not on\n";
        return false;
    }
    // What both sides know of: a jeep of side 1 and an aircraft of side 2, each a unit of its kind.
    kesk::vd::GameServer& game = *setup.getGameServer();
    expect(hostedaisamplelevel::placeFor(game, "jeep", 300, 300, 1), "no jeep");
    expect(hostedaisamplelevel::placeFor(game, "aircraft", 700, 700, 2), "no aircraft");
    kesk::orn2::world::objectManager->updateCullers();

    // The frames' slices, until each map has finished three cycles (a cycle ends with the buffers' swap).
    int32_t cycles[2] = {}, current[2] = {sais[0]->getMap()->getCurrent(), sais[1]->getMap()->getCurrent()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((cycles[0] < 3 || cycles[1] < 3) && std::chrono::steady_clock::now() < deadline) {
        setup.frame();
        for (int32_t s = 0; s < 2; ++s)
            if (sais[s]->getMap()->getCurrent() != current[s]) {
                current[s] = sais[s]->getMap()->getCurrent();
                ++cycles[s];
            }
    }
    expect(cycles[0] >= 3 && cycles[1] >= 3,
           "map cycles: " + std::to_string(cycles[0]) + " and " + std::to_string(cycles[1]));

    for (int32_t s = 0; s < 2; ++s) {
        const std::string side = "side " + std::to_string(s + 1) + ": ";
        const SAIMap& map = *sais[s]->getMap();
        const float* f = map.getFriendlyStatistics();
        const float* h = map.getHostileStatistics();
        expect(f[SC::CTTicket] == 100.0f && h[SC::CTTicket] == 100.0f,
               side + "tickets " + std::to_string(f[SC::CTTicket]) + " / " + std::to_string(h[SC::CTTicket]));
        const SCConstant hundred("HundredTickets", SC::Crisp, SC::EqualGreater, SC::Friendly, SC::CTTicket, 100.0f,
                                 0.0f);
        const SCConstant more("MoreTickets", SC::Crisp, SC::EqualGreater, SC::Friendly, SC::CTTicket, 101.0f, 0.0f);
        expect(hundred.evaluate(f, h, s + 1) == 1.0f && more.evaluate(f, h, s + 1) == -1.0f,
               side + "the condition on the tickets does not see 100");
        // Each base's control point is its team's, the middle one nobody's.
        expect(f[SC::CTControlPoint] == 1.0f && h[SC::CTControlPoint] == 1.0f, side + "control points");
        expect(f[SC::CTNumberOfFriendlyAreas] == 1.0f && f[SC::CTNumberOfHostileAreas] == 1.0f &&
                   f[SC::CTNumberOfNeutralAreas] == 1.0f && f[SC::CTBase] == 1.0f,
               side + "the areas by status");
        expect(f[SC::CTTime] > 0.0f, side + "no time");
        // One cell for the world: the own unit's weight less the enemy's, ground 2 and air 1.
        const float balance = s == 0 ? 1.0f : -1.0f;
        expect(map.getPresenceBalance().at(0, 0) == balance,
               side + "balance " + std::to_string(map.getPresenceBalance().at(0, 0)));
        expect(map.getStatus().at(0, 0) == StatusMap::Neutral, side + "a cell both sides stand in changed hands");
    }
    if (!failures.str().empty()) std::cerr << failures.str();
    return failures.str().empty();
}

TEST(StrategicMapLevelTest, EachSidesMapRunsWholeCyclesAndItsTablesCarryTheLevelsTickets) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A strategic step every second of the level's time, so that the cycles follow each other.
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck([](kesk::vd::Setup& setup) { return checkMaps(setup); },
                                                  {{}, "aiSettings.setSAIUpdateFrequency 1\n"}),
                ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

}  // namespace
}  // namespace strategicmapleveltest
