// Side 1's strategic AI on the AI sample level hosted in this process (HostedAISampleLevel.h), with the level's
// areas and its two strategies, over units of its own set down in its base: its entries score by the level's
// tickets and it chooses by those scores, and the distribution sends the units into areas: while it defends, some
// as defenders of the base and at least one as an attacker of the neutral middle; once it attacks, as attackers of
// the other areas.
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

    // Even tickets: defending scores, attacking (by the margin of more tickets) does not, so defending is drawn.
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
        expect(defend->score > 0.0f && attack->score == 0.0f, scores.str());
    }
    const Strategy* chosen = sai->getCurrentStrategy();
    expect(chosen && chosen->getName() == "Defend", "chosen: " + (chosen ? chosen->getName() : std::string("none")));
    // Defending still contests the neutral middle: some units hold the base, at least one is sent to the middle,
    // none to the enemy's base, which borders no area the side owns.
    const auto contested = [&] {
        bool toMiddle = false;
        for (int32_t area : orderedAreas(*sai, bots)) toMiddle = toMiddle || area == middle->getId();
        return toMiddle;
    };
    expect(playUntil(contested), "no unit sent to the middle while defending");
    for (int32_t area : orderedAreas(*sai, bots))
        expect(area == base->getId() || area == middle->getId(), "a unit sent to area " + std::to_string(area));
    expect(base->getAssignedUnits(c_side).size() + middle->getAssignedUnits(c_side).size() ==
               orderedAreas(*sai, bots).size(),
           "the base holds " + std::to_string(base->getAssignedUnits(c_side).size()) + " orders, the middle " +
               std::to_string(middle->getAssignedUnits(c_side).size()));
    expect(!base->getAssignedUnits(c_side).empty(), "nobody left to hold the base while defending");

    // Ahead on tickets: attacking scores by the margin, defending only by its constant.
    const float defendEven = defend->score;
    game.getCombat().setCurrentNumberOfTickets(2, 50);
    expect(playUntil([&] { return attack->score > 0.0f; }), "attacking does not score ahead on tickets");
    expect(defend->score > 0.0f && defend->score < defendEven,
           "defending scores " + std::to_string(defend->score) + " ahead, " + std::to_string(defendEven) + " even");

    // Attacking forced: the units are sent out of the base, into the middle or the enemy's base.
    strategyManager->forceStrategy("Attack", c_side);
    expect(strategyManager->getForcedStrategy(c_side) == attack->strategy, "attacking not forced");
    const auto attacking = [&] {
        const Strategy* now = sai->getCurrentStrategy();
        if (!now || now->getName() != "Attack") return false;
        for (int32_t area : orderedAreas(*sai, bots))
            if (area != base->getId()) return true;
        return false;
    };
    expect(playUntil(attacking), "no unit sent to attack under the forced strategy");
    for (const FakeBot* bot : bots) {
        const int32_t target = sai->getUnitTarget(int32_t(bot->getBotIndex()));
        if (target < 0 || target == base->getId()) continue;
        const AIStrategicObject* object = aiStrategicObjectManager->getObject(target);
        expect(object && object->getAssignedUnits(c_side).count(bot->getBotIndex()),
               "an attacker not among its target's orders");
        expect(target == middle->getId() || target == enemyBase->getId(),
               "an attacker sent to area " + std::to_string(target));
    }
    manager->reset();
    if (!failures.str().empty()) std::cerr << failures.str();
    return failures.str().empty();
}

TEST(StrategicChoiceLevelTest, SideOneChoosesByTheScoresAndSendsItsUnitsToDefendAndToAttack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A strategic step every second of the level's time; no fill, whose bots the side would order beside the jeeps'.
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck([](kesk::vd::Setup& setup) { return checkChoice(setup); },
                                                  {{}, "aiSettings.setSAIUpdateFrequency 1\ngame.autoSpawnBots 0\n"}),
                ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

}  // namespace
}  // namespace strategicchoiceleveltest
