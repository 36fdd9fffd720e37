// Side 1's strategic AI on the AI sample level hosted in this process (HostedAISampleLevel.h), with the level's
// areas and its two strategies, over units of its own set down in its base: its entries score by the level's
// tickets and it chooses by those scores, and the distribution sends the units into areas: while it attacks at
// even tickets, most to the neutral middle and one to hold the base; while it defends, most to hold the base and
// at least one to the middle.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/BotManager.h"
#include "AI/SAI.h"
#include "AI/Strategy.h"
#include "AI/StrategyManager.h"
#include "AI/WaypointList.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "HostedAISampleLevel.h"
#include "support/FakeBot.h"

namespace strategicchoiceleveltest {
namespace {

using namespace kesk::vd::ai;
using testsupport::FakeBot;

constexpr int32_t c_side = 1;

// The areas the units' move-to orders lead into, the last point's area of each ordered unit's list.
std::vector<int32_t> orderedAreas(const SAI& sai, const std::vector<FakeBot*>& bots) {
    std::vector<int32_t> areas;
    for (const FakeBot* bot : bots) {
        const int32_t target = sai.getUnitTarget(int32_t(bot->getBotIndex()));
        const auto* list = dynamic_cast<const WPMoveTo*>(bot->getWaypointList());
        if (target < 0 || !list || list->getPoints().empty()) continue;
        areas.push_back(list->getPoints().back().area);
    }
    return areas;
}

bool checkChoice(kesk::vd::Setup& setup) {
    std::ostringstream failures;
    const auto expect = [&failures](bool holds, const std::string& what) {
        if (!holds) failures << what << "\n";
    };
    AIMain* main = AIMain::getInstance();
    SAI* sai = main ? main->getSAI(c_side) : nullptr;
    BotManager* manager = main ? main->getBotManager() : nullptr;
    AIStrategicArea* base = aiStrategicObjectManager ? aiStrategicObjectManager->findArea("Base1") : nullptr;
    AIStrategicArea* middle = aiStrategicObjectManager ? aiStrategicObjectManager->findArea("Middle") : nullptr;
    AIStrategicArea* enemyBase = aiStrategicObjectManager ? aiStrategicObjectManager->findArea("Base2") : nullptr;
    if (!sai || !manager || !base || !middle || !enemyBase || !strategyManager || !main->isSaiEnabled()) {
        std::cerr << "the level's strategic AI, its bot manager or its areas are missing\n";
        return false;
    }
    // Four jeeps of side 1 inside its base, each the unit of a bot that only answers.
    kesk::vd::GameServer& game = *setup.getGameServer();
    testsupport::FakeAIClock clock;
    std::vector<FakeBot*> bots;
    for (int i = 0; i < 4; ++i) {
        AIObject* jeep = hostedaisamplelevel::placeFor(game, "jeep", 180.0f + 5.0f * float(i), 185.0f, c_side);
        if (!jeep) {
            std::cerr << "no jeep\n";
            return false;
        }
        auto bot = std::make_unique<FakeBot>(clock, manager->getBotCount());
        bot->side = uint32_t(c_side);
        bot->handle = jeep->getInformationHandle(c_side);
        bots.push_back(bot.get());
        manager->enterBot(std::move(bot), true);
        sai->addBot(bots.back());
    }
    kesk::orn2::world::objectManager->updateCullers();

    const auto playUntil = [&setup](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) setup.frame();
        return done();
    };
    const auto entryOf = [sai](const std::string& name) -> const SAIStrategyEntry* {
        for (const SAIStrategyEntry& entry : sai->getStrategies())
            if (entry.strategy && entry.strategy->getName() == name) return &entry;
        return nullptr;
    };

    // Even tickets: attacking scores (its constant, and a quotient of 1 that is no more), defending (by the margin
    // of more tickets) does not, so attacking is drawn.
    const bool ordered = playUntil([&] { return sai->getCurrentStrategy() && !orderedAreas(*sai, bots).empty(); });
    expect(ordered, "no strategy chosen or no unit ordered");
    const SAIStrategyEntry* defend = entryOf("Defend");
    const SAIStrategyEntry* attack = entryOf("Attack");
    if (!defend || !attack) {
        std::cerr << failures.str() << "the side's entries are not the level's strategies\n";
        return false;
    }
    {
        std::ostringstream scores;
        scores << "scores Defend " << defend->score << ", Attack " << attack->score;
        expect(attack->score > 0.0f && defend->score == 0.0f, scores.str());
    }
    const Strategy* chosen = sai->getCurrentStrategy();
    expect(chosen && chosen->getName() == "Attack", "chosen: " + (chosen ? chosen->getName() : std::string("none")));
    const auto orders = [&](const std::string& how) {
        return "the base holds " + std::to_string(base->getAssignedUnits(c_side).size()) + " orders, the middle " +
               std::to_string(middle->getAssignedUnits(c_side).size()) + " while " + how;
    };
    // Every order of a side that holds only its base leads into the base or the neutral middle: the enemy's base
    // borders no area the side owns.
    const auto sentOnlyToBaseOrMiddle = [&](const std::string& how) {
        for (int32_t area : orderedAreas(*sai, bots))
            expect(area == base->getId() || area == middle->getId(),
                   "a unit sent to area " + std::to_string(area) + " while " + how);
        expect(base->getAssignedUnits(c_side).size() + middle->getAssignedUnits(c_side).size() ==
                   orderedAreas(*sai, bots).size(),
               orders(how));
    };
    // Attacking sends most of the side to the middle and keeps one defence at home.
    const auto mostlyToTheMiddle = [&] {
        return middle->getAssignedUnits(c_side).size() > base->getAssignedUnits(c_side).size() &&
               !base->getAssignedUnits(c_side).empty();
    };
    const bool attacked = playUntil(mostlyToTheMiddle);
    expect(attacked, orders("attacking at even tickets"));
    sentOnlyToBaseOrMiddle("attacking");

    // Ahead on tickets: defending scores by the margin, attacking only by its constant.
    const float attackEven = attack->score;
    game.getCombat().setCurrentNumberOfTickets(2, 50);
    expect(playUntil([&] { return defend->score > 0.0f; }), "defending does not score ahead on tickets");
    expect(attack->score > 0.0f && attack->score < attackEven,
           "attacking scores " + std::to_string(attack->score) + " ahead, " + std::to_string(attackEven) + " even");

    // Defending forced while the middle is not the side's: the units hold the base, and the one attack still
    // contests the middle.
    strategyManager->forceStrategy("Defend", c_side);
    expect(strategyManager->getForcedStrategy(c_side) == defend->strategy, "defending not forced");
    const auto contested = [&] {
        const Strategy* now = sai->getCurrentStrategy();
        return now && now->getName() == "Defend" && !middle->getAssignedUnits(c_side).empty() &&
               base->getAssignedUnits(c_side).size() > middle->getAssignedUnits(c_side).size();
    };
    const bool contestedWhileDefending = playUntil(contested);
    expect(contestedWhileDefending, orders("defending, forced"));
    sentOnlyToBaseOrMiddle("defending");
    manager->reset();
    if (!failures.str().empty()) std::cerr << failures.str();
    return failures.str().empty();
}

TEST(StrategicChoiceLevelTest, SideOneChoosesByTheScoresAndSendsItsUnitsToAttackAndToDefend) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A strategic step every second of the level's time; no fill, whose bots the side would order beside the jeeps'.
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck([](kesk::vd::Setup& setup) { return checkChoice(setup); },
                                                  {{}, "aiSettings.setSAIUpdateFrequency 1\ngame.autoSpawnBots 0\n"}),
                ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

}  // namespace
}  // namespace strategicchoiceleveltest
