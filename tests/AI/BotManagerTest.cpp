// The bot manager's frame with fake bots on the AI's view of a small world: which bot gets which step with how
// much time, in what order, and how the settings change that. The fake bots move the AI clock by their step
// costs, so every budget and end time below is exact.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AISettings.h"
#include "AI/BotManager.h"
#include "AI/Information.h"
#include "AI/Weapon.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "Engine/World/PlayerManager.h"
#include "support/NeutralWeapon.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace botmanagertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;
using testsupport::FakeBot;

// A player the test seats in any object.
class SeatedPlayer final : public kesk::orn2::world::Player {
public:
    IObject* getVehicle() override { return vehicle; }
    IObject* vehicle = nullptr;
};

// A weapon heard for 50.0 after its last shot, which regains rounds at its rate and writes down what it is given.
class LoudWeapon final : public testsupport::NeutralWeapon {
public:
    float getLastFireTime() const override { return lastFired; }
    float getNoiseRadius() const override { return 50.0f; }
    void setAimDeviation(float, float, float) override {}
    float getAmmoRefillRate() const override { return refillRate; }
    int32_t addAmmo(int32_t rounds) override {
        given.push_back(rounds);
        return 0;
    }
    float lastFired = 0.0f;
    float refillRate = 0.0f;
    std::vector<int32_t> given;
};

// The shares of a budget of 1 s with the default quotients.
constexpr double c_actionBudget = 0.4;
constexpr double c_decisionBudget = 0.6 * 0.2;
constexpr double c_pathBudget = 0.6 * 0.4;
constexpr double c_sensingBudget = 0.9 * 0.6 * (1.0 - 0.4 - 0.2);

class BotManagerTest : public ::testing::Test {
protected:
    BotManagerTest() {
        w.kind("body", {AIObjectPlugInType::Physical});
        w.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
        w.kind("gunner", {AIObjectPlugInType::Armament});
    }

    // A bot of the side controlling a fresh object of the kind (its handle resolves), at x = 10 × its index.
    FakeBot& add(bool spawned = true, uint32_t side = 1, kesk::orn2::world::IPlayer* player = nullptr,
                 const std::string& kind = "body") {
        const uint32_t index = manager.getBotCount();
        auto bot = std::make_unique<FakeBot>(clock, index, player, &journal);
        bot->side = side;
        bodies.push_back(w.place(kind, Vec3(10.0f * float(index), 0.0f, 0.0f), int32_t(side)));
        bot->handle = AIWorld::ai(bodies.back())->getInformationHandle(int32_t(side));
        FakeBot& made = *bot;
        EXPECT_EQ(manager.enterBot(std::move(bot), spawned), index);
        return made;
    }
    // A player of that id seated in a fresh object of the kind; the test keeps it.
    SeatedPlayer& seated(int32_t id, const std::string& kind = "walker", const Vec3& at = Vec3()) {
        players.push_back(RefPtr<SeatedPlayer>::adopt(new SeatedPlayer()));
        SeatedPlayer& player = *players.back();
        player.setId(id);
        player.vehicle = w.place(kind, at, 1);
        return player;
    }
    std::vector<uint32_t> active() const { return {manager.getActiveBots().begin(), manager.getActiveBots().end()}; }
    std::vector<std::string> steps(const std::string& kind) const {
        std::vector<std::string> found;
        for (const std::string& entry : journal)
            if (entry.rfind(kind + " ", 0) == 0) found.push_back(entry);
        return found;
    }

    AIWorld w;
    testsupport::FakeAIClock clock;
    std::vector<RefPtr<SeatedPlayer>> players;
    std::vector<IObject*> bodies;
    std::vector<std::string> journal;
    // Declared last: the bots go before the world they control.
    BotManager manager{clock};
};

TEST_F(BotManagerTest, ThePointersAreSetExactlyWhileAManagerExists) {
    EXPECT_EQ(botManager, &manager);
    EXPECT_EQ(botManagerModifier, &manager);
    {
        testsupport::FakeAIClock other;
        BotManager second(other);
        EXPECT_EQ(botManager, &second);
    }
    EXPECT_EQ(botManager, nullptr) << "the last one made has gone";
    EXPECT_EQ(botManagerModifier, nullptr);
}

// With no time nobody acts and every bot's triggers are cleared, but the bots still wait and climb the queues;
// a bot the decision pass takes loses its priority though it gets no time to decide.
TEST_F(BotManagerTest, WithABudgetOfZeroNobodyActsButPrioritiesGrow) {
    FakeBot& full = add();
    FakeBot& light = add();
    light.lod = BLLLight;
    for (int frame = 0; frame < 5; ++frame) manager.action(0.0);
    for (FakeBot* bot : {&full, &light}) {
        EXPECT_EQ(bot->acts, 0u);
        EXPECT_EQ(bot->commits, std::vector<bool>(5, true));
        EXPECT_TRUE(bot->decisionBudgets.empty());
        EXPECT_TRUE(bot->senseBudgets.empty());
    }
    const BotRecord& fullRecord = *manager.getRecord(0);
    const BotRecord& lightRecord = *manager.getRecord(1);
    EXPECT_EQ(fullRecord.sensingPriority, 15u);
    EXPECT_EQ(lightRecord.sensingPriority, 5u);
    EXPECT_NEAR(lightRecord.waitTime, 0.5, 1e-6);
    // The full bot passed its unplanned threshold (0.3 s) in frame 3 and was taken each frame since; the light
    // one waits for 2.0 s.
    EXPECT_EQ(fullRecord.decisionPriority, 0u);
    EXPECT_EQ(lightRecord.decisionPriority, 5u);
    EXPECT_EQ(manager.getLodCount(BLLFull), 1u);
    EXPECT_EQ(manager.getLodCount(BLLLight), 1u);
}

// The action time goes round: the bots served this frame go to the back, and next frame the others start.
TEST_F(BotManagerTest, ServedBotsMoveToTheBackAndUnservedOnesKeepTheirPlace) {
    std::vector<FakeBot*> bots;
    for (int i = 0; i < 4; ++i) {
        bots.push_back(&add());
        bots.back()->actCost = 1.0;
    }
    // 0.4 × 3.75 = 1.5 s: the first acts at 0, the second at 1; at 2 the pass is over.
    manager.action(3.75);
    EXPECT_EQ(active(), (std::vector<uint32_t>{2, 3, 0, 1}));
    EXPECT_EQ(bots[0]->commits, std::vector<bool>{false});
    EXPECT_EQ(bots[2]->commits, std::vector<bool>{true});
    manager.action(3.75);
    EXPECT_EQ(active(), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(steps("act"), (std::vector<std::string>{"act 0", "act 1", "act 2", "act 3"}));
    EXPECT_EQ(manager.getBotActionSteps(2), 1u);
    EXPECT_DOUBLE_EQ(manager.getBotActionTime(2), 1.0);
}

// Waiting exactly the threshold is not waiting past it.
TEST_F(BotManagerTest, AWaitEqualToTheThresholdDoesNotQueue) {
    clock.frameTime = 0.5f;
    FakeBot& bot = add();
    bot.planned = true;
    manager.action(1.0);
    EXPECT_TRUE(bot.decisionBudgets.empty()) << "0.5 s waited, 0.5 s the planned full threshold";
    manager.action(1.0);
    EXPECT_EQ(bot.decisionBudgets.size(), 1u);
    EXPECT_EQ(manager.getRecord(0)->waitTime, 0.0) << "a decision starts the wait again";
}

// The planned interleave's places are taken first by the planned bots that wait; the unplanned take the rest.
TEST_F(BotManagerTest, TheDecisionPassSharesItsPlacesBetweenPlannedAndUnplannedBots) {
    struct Case {
        const char* name;
        int planned, unplanned;
        size_t plannedDecided, unplannedDecided;
    };
    const Case cases[] = {
        {"three planned wait", 3, 0, 2, 0},
        {"three planned and three unplanned wait", 3, 3, 2, 2},
        {"none planned", 0, 6, 0, 4},
        {"one planned", 1, 5, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.reset();
        std::vector<FakeBot*> planned, unplanned;
        for (int i = 0; i < c.planned; ++i) {
            planned.push_back(&add());
            planned.back()->planned = true;
        }
        for (int i = 0; i < c.unplanned; ++i) unplanned.push_back(&add());
        clock.frameTime = 5.0f;
        manager.action(1.0);
        const auto decided = [](const std::vector<FakeBot*>& bots) {
            size_t count = 0;
            for (const FakeBot* bot : bots) count += bot->decisionBudgets.size();
            return count;
        };
        EXPECT_EQ(decided(planned), c.plannedDecided);
        EXPECT_EQ(decided(unplanned), c.unplannedDecided);
    }
}

// The decision budget is split by the deciding bots' level ticks (3 : 1 here); a plan of the vehicle's default
// behaviour counts as no plan.
TEST_F(BotManagerTest, DecidingBotsShareTheBudgetByTheirLevelsTicks) {
    FakeBot& full = add();
    FakeBot& light = add();
    light.lod = BLLLight;
    light.planned = true;
    light.planFromVehicleDefault = true;
    clock.frameTime = 5.0f;
    manager.action(1.0);
    ASSERT_EQ(full.decisionBudgets.size(), 1u);
    ASSERT_EQ(light.decisionBudgets.size(), 1u);
    EXPECT_DOUBLE_EQ(full.decisionBudgets[0], c_decisionBudget * 0.75);
    EXPECT_DOUBLE_EQ(light.decisionBudgets[0], c_decisionBudget * 0.25);
}

// A bot with nothing to show acts while time remains and may take a sensing place, but climbs no queue and is
// given no time to sense.
TEST_F(BotManagerTest, ABotAtLevelNoneActsAndTakesASensingPlaceButGainsNothing) {
    FakeBot& none = add();
    none.lod = BLLNone;
    FakeBot& full = add();
    clock.frameTime = 5.0f;
    manager.action(1.0);
    manager.action(1.0);
    EXPECT_EQ(none.acts, 2u);
    EXPECT_TRUE(none.decisionBudgets.empty());
    EXPECT_TRUE(none.senseBudgets.empty());
    EXPECT_EQ(manager.getRecord(0)->decisionPriority, 0u);
    EXPECT_EQ(manager.getRecord(0)->sensingPriority, 0u);
    EXPECT_EQ(manager.getLodCount(BLLFull), 1u);
    // Both sensing places are taken; the other bot has the whole sensing budget, split half and half.
    ASSERT_EQ(full.senseBudgets.size(), 2u);
    EXPECT_DOUBLE_EQ(full.senseBudgets[0], c_sensingBudget * 0.5);
    EXPECT_DOUBLE_EQ(full.memoryBudgets[0], c_sensingBudget * 0.5);
}

// Two bots sense each frame, the longest passed over first, each on an equal part.
TEST_F(BotManagerTest, TwoBotsSenseEachFrameByTheirPriority) {
    FakeBot& first = add();
    FakeBot& second = add();
    FakeBot& third = add();
    third.lod = BLLMedium;
    manager.action(1.0);
    EXPECT_EQ(steps("sense").size(), 2u);
    EXPECT_TRUE(third.senseBudgets.empty()) << "a medium bot climbs more slowly";
    EXPECT_DOUBLE_EQ(first.senseBudgets[0], c_sensingBudget / 2 * 0.5);
    EXPECT_DOUBLE_EQ(second.senseBudgets[0], c_sensingBudget / 2 * 0.5);
    manager.action(1.0);
    EXPECT_EQ(third.senseBudgets.size(), 1u) << "4 against the served bots' 3";
    EXPECT_EQ(manager.getBotSensingSteps(2), 1u);
}

// A dead bot leaves the active list with its state of play reset, and comes back behind the others when its
// player lives again.
TEST_F(BotManagerTest, ADeadBotWaitsOnTheDeadListUntilItsPlayerLives) {
    FakeBot& bot = add();
    add();
    clock.frameTime = 5.0f;
    manager.action(1.0);
    bot.dead = true;
    manager.action(1.0);
    EXPECT_EQ(manager.getRecord(0)->state, 2u);
    EXPECT_EQ(bot.resetsAfterDeath, 1u);
    EXPECT_EQ(bot.handle, c_noHandle);
    EXPECT_EQ(active(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(manager.getNumberOfActiveBots(), 2u) << "the dead count as active";
    bot.dead = false;
    bot.handle = AIWorld::ai(bodies[0])->getInformationHandle(1);
    manager.action(1.0);
    EXPECT_EQ(manager.getRecord(0)->state, 0u);
    EXPECT_TRUE(manager.getDeadBots().empty());
    EXPECT_EQ(active(), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(bot.acts, 2u);
    // A bot entered before its player spawned starts on the dead list.
    add(false);
    EXPECT_EQ(manager.getDeadBots().size(), 1u);
}

// A bot whose handle does not resolve has nothing to control: no step, no input, no queue.
TEST_F(BotManagerTest, ABotWithoutAnObjectIsLeftOut) {
    FakeBot& bot = add();
    bot.handle = c_noHandle;
    clock.frameTime = 5.0f;
    manager.action(1.0);
    EXPECT_EQ(bot.acts, 0u);
    EXPECT_TRUE(bot.commits.empty());
    EXPECT_TRUE(bot.decisionBudgets.empty());
    EXPECT_TRUE(bot.senseBudgets.empty());
    EXPECT_EQ(manager.getRecord(0)->waitTime, 0.0);
}

// The map follows the active list's order as the frame starts: of two bots in one vehicle the first keeps it.
TEST_F(BotManagerTest, TwoBotsInOneVehicleMapItToTheFirstOnTheActiveList) {
    SeatedPlayer& driver = seated(3);
    SeatedPlayer& gunner = seated(4);
    gunner.vehicle = driver.vehicle;
    FakeBot& first = add(true, 1, &driver);
    FakeBot& second = add(true, 1, &gunner);
    first.actCost = 1.0;
    AIObject* vehicle = AIWorld::ai(driver.vehicle);
    EXPECT_EQ(manager.getBotByAIObject(vehicle), nullptr) << "not before the first frame";
    manager.action(1.0);
    EXPECT_EQ(manager.getBotByAIObject(vehicle), &first);
    // Only the first acted (0.4 s, and its step takes 1 s): the second now comes first.
    EXPECT_EQ(active(), (std::vector<uint32_t>{1, 0}));
    manager.action(1.0);
    EXPECT_EQ(manager.getBotByAIObject(vehicle), &second);
    EXPECT_EQ(manager.getBotByAIObject(AIWorld::ai(bodies[0])), nullptr) << "a body no player controls";
}

// The same rule with more bots than a sort takes in one small pass: eight bots in each of three vehicles.
TEST_F(BotManagerTest, ManyBotsSharingVehiclesMapEachToItsFirstOnTheActiveList) {
    constexpr int c_vehicles = 3;
    constexpr int c_bots = 24;
    std::vector<FakeBot*> bots;
    for (int i = 0; i < c_bots; ++i) {
        SeatedPlayer& player = seated(3 + i);
        if (i >= c_vehicles) player.vehicle = players[size_t(i % c_vehicles)]->vehicle;
        bots.push_back(&add(true, 1, &player));
    }
    // The first bot's step takes the whole action budget: it alone goes behind the others.
    bots[0]->actCost = 1.0;
    manager.action(1.0);
    for (int v = 0; v < c_vehicles; ++v)
        EXPECT_EQ(manager.getBotByAIObject(AIWorld::ai(players[size_t(v)]->vehicle)), bots[size_t(v)]) << v;
    manager.action(1.0);
    const FakeBot* expected[c_vehicles] = {bots[3], bots[1], bots[2]};
    for (int v = 0; v < c_vehicles; ++v)
        EXPECT_EQ(manager.getBotByAIObject(AIWorld::ai(players[size_t(v)]->vehicle)), expected[v]) << v;
}

// Path searches: every bot in a mobile object may start one, the longest postponed first; a running search keeps
// its place and its followers get the same remaining time until one ends.
TEST_F(BotManagerTest, RunningSearchesContinueFirstComeFirstServed) {
    SeatedPlayer& p0 = seated(0);
    SeatedPlayer& p1 = seated(1);
    SeatedPlayer& p2 = seated(2);
    FakeBot& a = add(true, 1, &p0, "walker");
    FakeBot& b = add(true, 1, &p1, "walker");
    FakeBot& c = add(true, 1, &p2, "walker");
    a.pathReplies = {{true, true, false}, {true, true, false}, {true, true, false}};
    b.pathReplies = {{true, true, false}, {true, true, false}, {false, false, false}};
    c.pathReplies = {{true, false, true}};
    for (FakeBot* bot : {&a, &b, &c}) bot->pathCost = 0.01;
    manager.action(1.0);
    // The start phase asks all three with no time; a and b start, c asks to try later.
    EXPECT_EQ(a.pathBudgets.front(), 0.0);
    EXPECT_TRUE(manager.isBotPathSearchRunning(0));
    EXPECT_TRUE(manager.isBotPathSearchPostponed(2));
    EXPECT_FALSE(manager.isBotPathSearchRunning(2));
    EXPECT_EQ(manager.getRecord(2)->pathPriority, 3u);
    // Continued: a runs on and b after it gets the same time; then b runs on too.
    ASSERT_EQ(a.pathBudgets.size(), 2u);
    ASSERT_EQ(b.pathBudgets.size(), 2u);
    EXPECT_DOUBLE_EQ(a.pathBudgets[1], b.pathBudgets[1]);
    EXPECT_NEAR(a.pathBudgets[1], c_pathBudget - 0.03, 1e-9);
    // Next frame b's search fails: it leaves the list and remembers it; a keeps its place.
    manager.action(1.0);
    EXPECT_TRUE(manager.isBotPathSearchRunning(0));
    EXPECT_FALSE(manager.isBotPathSearchRunning(1));
    EXPECT_FALSE(manager.hasBotPathSearchSucceeded(1));
    EXPECT_TRUE(manager.hasBotPathSearchSucceeded(0));
    EXPECT_EQ(a.pathBudgets.size(), 3u) << "a running search is not started again";
    EXPECT_GT(manager.getBotPathTime(0), 0.0);
}

// Each frame the action pass refills the weapons of each bot's armed object by the bot skill, (skill × 0.1 + 0.1) ×
// frame time times the weapon's rate, whole rounds only with the fraction kept, also for a bot with no time to act;
// an object of another side than its bot is left alone.
TEST_F(BotManagerTest, TheActionPassRefillsTheBotsWeaponsByTheBotSkill) {
    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    settings.setBotSkill(0.5f);
    clock.frameTime = 0.1f;
    // 0.015 of refill time a frame: the rifle is owed 1.5 rounds a frame, the cannon 0.3.
    LoudWeapon rifle, cannon, captured;
    rifle.refillRate = 100.0f;
    cannon.refillRate = 20.0f;
    captured.refillRate = 100.0f;
    add(true, 1, nullptr, "gunner");
    AIWorld::ai(bodies.back())->getArmament()->setWeapons({&rifle, nullptr, &cannon});
    add(true, 1, nullptr, "gunner");
    AIWorld::ai(bodies.back())->getArmament()->setWeapons({&captured});
    AIWorld::ai(bodies.back())->setSide(2);
    for (int frame = 0; frame < 4; ++frame) manager.action(0.0);
    EXPECT_EQ(rifle.given, (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(cannon.given, (std::vector<int32_t>{1})) << "at the fourth frame";
    EXPECT_TRUE(captured.given.empty()) << "an object of the other side";
}

// The noise pass walks the game's players once a frame from where it stopped; a loud enemy within its noise
// radius is reported to each bot of another side by that side's handle.
TEST_F(BotManagerTest, TheNoisePassWalksThePlayersOnceAndResumesAtItsCursor) {
    auto playerList = RefPtr<kesk::orn2::world::PlayerManager>::adopt(new kesk::orn2::world::PlayerManager());
    vdtest::RestoreGlobal<kesk::orn2::world::IPlayerManager*> keep(kesk::orn2::world::playerManager,
                                                                    playerList.get());
    clock.time = 10.0f;
    LoudWeapon fired, silent;
    fired.lastFired = 8.0f;
    silent.lastFired = 5.0f;
    std::vector<AIObject*> loud;
    for (int i = 0; i < 3; ++i) {
        SeatedPlayer& p = seated(10 + i, "gunner", Vec3(5.0f, 0.0f, 0.0f));
        playerList->addPlayer(&p);
        loud.push_back(AIWorld::ai(p.vehicle));
        loud.back()->getArmament()->setWeapons({&fired});
    }
    SeatedPlayer& quiet = seated(20, "gunner");
    AIWorld::ai(quiet.vehicle)->getArmament()->setWeapons({&silent});
    playerList->addPlayer(&quiet);
    SeatedPlayer& nowhere = seated(21);
    nowhere.vehicle = nullptr;
    playerList->addPlayer(&nowhere);

    FakeBot& enemy = add(true, 2);
    FakeBot& friendly = add(true, 1);
    FakeBot& far = add(true, 2);
    bodies.back()->setPosition(Vec3(500.0f, 0.0f, 0.0f));
    manager.action(1.0);
    std::vector<uint32_t> expected;
    for (AIObject* object : loud) expected.push_back(object->getInformationHandle(2));
    EXPECT_EQ(enemy.noises, expected);
    EXPECT_TRUE(friendly.noises.empty()) << "its own side";
    EXPECT_TRUE(far.noises.empty()) << "beyond 50";
    EXPECT_EQ(manager.getNoiseCursor(), 0u) << "once round";

    // A report that outlasts the noise budget ends the pass after that object; the next frame goes on there.
    enemy.noises.clear();
    enemy.noiseCost = 1.0;
    manager.action(1.0);
    EXPECT_EQ(enemy.noises, std::vector<uint32_t>{expected[0]});
    EXPECT_EQ(manager.getNoiseCursor(), 1u);
    manager.action(1.0);
    EXPECT_EQ(enemy.noises, (std::vector<uint32_t>{expected[0], expected[1]}));
}

// Every loud player against every listening bot, as a plain walk over both finds them: each bot of another side
// within the noise radius (its edge included) hears it, and where the bots stand is read again each frame.
TEST_F(BotManagerTest, TheNoisePassReportsEveryLoudPlayerToEachListenerInReach) {
    auto playerList = RefPtr<kesk::orn2::world::PlayerManager>::adopt(new kesk::orn2::world::PlayerManager());
    vdtest::RestoreGlobal<kesk::orn2::world::IPlayerManager*> keep(kesk::orn2::world::playerManager,
                                                                    playerList.get());
    clock.time = 10.0f;
    LoudWeapon fired;
    fired.lastFired = 9.0f;
    // Loud players of side 1 along x; bots of both sides at x = 10 × index.
    const float loudAt[] = {0.0f, 35.0f, 120.0f, 300.0f};
    std::vector<AIObject*> loud;
    for (size_t i = 0; i < std::size(loudAt); ++i) {
        SeatedPlayer& p = seated(int32_t(10 + i), "gunner", Vec3(loudAt[i], 0.0f, 0.0f));
        playerList->addPlayer(&p);
        loud.push_back(AIWorld::ai(p.vehicle));
        loud.back()->getArmament()->setWeapons({&fired});
    }
    std::vector<FakeBot*> bots;
    for (uint32_t i = 0; i < 16; ++i) bots.push_back(&add(true, i % 3 == 0 ? 1 : 2));
    // Answers how many reports each bot was to have.
    const auto expectHeard = [&](const char* frame) {
        std::vector<size_t> counts;
        for (size_t b = 0; b < bots.size(); ++b) {
            std::vector<uint32_t> expected;
            const Vec3 at = bodies[b]->getPosition();
            for (AIObject* object : loud)
                if (bots[b]->side != 1 && kesk::orn2::distanceSquared(at, object->getPosition()) <= 50.0f * 50.0f)
                    expected.push_back(object->getInformationHandle(int32_t(bots[b]->side)));
            EXPECT_EQ(bots[b]->noises, expected) << frame << ", bot " << b;
            bots[b]->noises.clear();
            counts.push_back(expected.size());
        }
        return counts;
    };
    manager.action(1.0);
    const std::vector<size_t> first = expectHeard("first frame");
    EXPECT_EQ(first[2], 2u) << "at 20: the players at 0 and 35";
    EXPECT_EQ(first[5], 2u) << "at 50: the player at 0 on the edge, and the one at 35";
    EXPECT_EQ(first[3], 0u) << "its own side";
    // Bot 5 steps to the noise radius's edge of the player at 120; bot 2 walks beyond every player's reach.
    bodies[5]->setPosition(Vec3(170.0f, 0.0f, 0.0f));
    bodies[2]->setPosition(Vec3(0.0f, 0.0f, 400.0f));
    manager.action(1.0);
    const std::vector<size_t> second = expectHeard("after they moved");
    EXPECT_EQ(second[2], 0u);
    EXPECT_EQ(second[5], 1u) << "the player at 120, on the edge";
}

// The settings as the setters store them; quotients from weights, thresholds by their size.
TEST_F(BotManagerTest, SettersStoreWhatTheirArgumentsMean) {
    struct Case {
        const char* name;
        std::function<void(BotManager&)> set;
        std::function<double(const BotManager&)> get;
        double expected;
    };
    const Case cases[] = {
        {"sensing 3 1", [](BotManager& m) { m.setSensingQuotient(3, 1); }, &BotManager::getSensingQuotient, 0.75},
        {"memory 3 1", [](BotManager& m) { m.setSensingQuotient(3, 1); }, &BotManager::getMemoryUpdateQuotient,
         0.25},
        {"sensing 0 0 keeps", [](BotManager& m) { m.setSensingQuotient(0, 0); }, &BotManager::getSensingQuotient,
         0.5},
        {"system 1 1 2", [](BotManager& m) { m.setSystemQuotient(1, 1, 2); },
         &BotManager::getSystemSensingQuotient, 0.5},
        {"system 0 0 5", [](BotManager& m) { m.setSystemQuotient(0, 0, 5); },
         &BotManager::getSystemDecisionMakingQuotient, 0.0},
        {"system 0 0 0 keeps", [](BotManager& m) { m.setSystemQuotient(0, 0, 0); },
         &BotManager::getSystemPathfindingQuotient, 0.4},
        {"planned -1 2 3", [](BotManager& m) { m.setPlannedDecisionMakingThreshold(-1.0, 2.0, 3.0); },
         &BotManager::getPlannedDecisionMakingThresholdFull, 1.0},
        {"unplanned 0 -0.5 -2", [](BotManager& m) { m.setUnplannedDecisionMakingThreshold(0.0, -0.5, -2.0); },
         &BotManager::getUnplannedDecisionMakingThresholdMedium, 0.5},
        {"ticks 5 4 0", [](BotManager& m) { m.setLodLevelTicks(5, 4, 0); },
         [](const BotManager& m) { return double(m.getLodLevelLightTicks()); }, 0.0},
        {"priority kept unbounded", [](BotManager& m) { m.setLodLevelPriority(0, 7, 4000000000u); },
         [](const BotManager& m) { return double(m.getLodLevelLightPriority()); }, 4000000000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.reset();
        c.set(manager);
        EXPECT_DOUBLE_EQ(c.get(manager), c.expected);
    }
}

// What the settings do to the frame: who decides, who searches and who senses.
TEST_F(BotManagerTest, SettingsChangeWhoGetsTime) {
    struct Case {
        const char* name;
        std::function<void(BotManager&)> set;
        size_t decisions;     // of the medium and the full bot together
        size_t senses;        // of both
        bool searchHasTime;
    };
    const Case cases[] = {
        {"defaults", [](BotManager&) {}, 2, 2, true},
        {"system 0 0 1 starves decisions and paths", [](BotManager& m) { m.setSystemQuotient(0, 0, 1); }, 0, 2,
         false},
        {"full ticks 0 stop sensing", [](BotManager& m) { m.setLodLevelTicks(0, 2, 1); }, 1, 0, true},
        {"interleaves 0 0", [](BotManager& m) { m.setDecisionMakingInterleave(0, 0); }, 0, 2, true},
        {"planned interleave 0 leaves the unplanned", [](BotManager& m) { m.setDecisionMakingInterleave(0, 1); },
         1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.reset();
        journal.clear();
        c.set(manager);
        SeatedPlayer& walker = seated(int32_t(manager.getBotCount()));
        FakeBot& full = add(true, 1, &walker, "walker");
        full.pathReplies = {{true, true, false}, {true, true, false}};
        FakeBot& medium = add();
        medium.lod = BLLMedium;
        clock.frameTime = 5.0f;
        manager.action(1.0);
        EXPECT_EQ(full.decisionBudgets.size() + medium.decisionBudgets.size(), c.decisions);
        EXPECT_EQ(full.senseBudgets.size() + medium.senseBudgets.size(), c.senses);
        ASSERT_EQ(full.pathBudgets.size(), 2u);
        EXPECT_EQ(full.pathBudgets[1] > 0.0, c.searchHasTime);
    }
}

// When the sensing weights give everything to sight, the memory step still runs, on nothing.
TEST_F(BotManagerTest, TheMemoryStepRunsOnNothingWhenSightTakesAll) {
    manager.setSensingQuotient(1, 0);
    FakeBot& bot = add();
    manager.action(1.0);
    ASSERT_EQ(bot.memoryBudgets.size(), 1u);
    EXPECT_EQ(bot.memoryBudgets[0], 0.0);
    EXPECT_DOUBLE_EQ(bot.senseBudgets[0], c_sensingBudget);
}

// The reset ends every bot and brings the settings back.
TEST_F(BotManagerTest, ResetEndsTheBotsAndRestoresTheDefaults) {
    SeatedPlayer& p = seated(7);
    add(true, 1, &p);
    add();
    manager.setLodLevelTicks(9, 9, 9);
    manager.setLodLevelPriority(0, 0, 0);
    manager.setPlannedDecisionMakingThreshold(7, 7, 7);
    manager.setUnplannedDecisionMakingThreshold(7, 7, 7);
    manager.setDecisionMakingInterleave(9, 9);
    manager.setSensingQuotient(1, 9);
    manager.setSystemQuotient(1, 1, 1);
    EXPECT_TRUE(manager.reset());
    EXPECT_EQ(manager.getBotCount(), 0u);
    EXPECT_EQ(manager.getBotByPlayerId(7), nullptr);
    EXPECT_EQ(manager.getLastAddedBot(), nullptr);
    EXPECT_TRUE(manager.getActiveBots().empty());
    const std::vector<double> values = {double(manager.getLodLevelFullTicks()),
                                        double(manager.getLodLevelMediumTicks()),
                                        double(manager.getLodLevelLightTicks()),
                                        double(manager.getLodLevelFullPriority()),
                                        double(manager.getLodLevelMediumPriority()),
                                        double(manager.getLodLevelLightPriority()),
                                        manager.getPlannedDecisionMakingThresholdFull(),
                                        manager.getPlannedDecisionMakingThresholdMedium(),
                                        manager.getPlannedDecisionMakingThresholdLight(),
                                        manager.getUnplannedDecisionMakingThresholdFull(),
                                        manager.getUnplannedDecisionMakingThresholdMedium(),
                                        manager.getUnplannedDecisionMakingThresholdLight(),
                                        double(manager.getPlannedDecisionMakingInterleave()),
                                        double(manager.getUnplannedDecisionMakingInterleave()),
                                        manager.getSensingQuotient(),
                                        manager.getMemoryUpdateQuotient(),
                                        manager.getSystemDecisionMakingQuotient(),
                                        manager.getSystemPathfindingQuotient(),
                                        manager.getSystemSensingQuotient()};
    const std::vector<double> defaults = {3, 2, 1, 3, 2, 1, 0.5, 1.0, 3.0, 0.3, 0.8, 2.0, 2, 2,
                                          0.5, 0.5, 0.2, 0.4, 0.4};
    ASSERT_EQ(values.size(), defaults.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], defaults[i], 1e-12) << "setting " << i;
    // A new bot takes index 0 again.
    add();
    EXPECT_EQ(manager.getBotChecked(0)->getBotIndex(), 0u);
}

// Indexes and ids from the rest of the AI are checked: out of range answers nothing and changes nothing.
TEST_F(BotManagerTest, LookUpsOutOfRangeAnswerNothing) {
    SeatedPlayer& named = seated(300);
    named.setName("Bob");
    FakeBot& bot = add(true, 1, &named);
    FakeBot& anonymous = add();
    EXPECT_EQ(manager.getBotByPlayerId(300), &bot) << "the table grows to the id";
    EXPECT_EQ(manager.getBotByPlayerId(299), nullptr);
    EXPECT_EQ(manager.getBotByPlayerId(-1), nullptr) << "a bot without a player is not entered";
    EXPECT_EQ(manager.getBotByPlayerId(100000), nullptr);
    EXPECT_EQ(manager.getBotByName("Bob"), &bot);
    EXPECT_EQ(manager.getBotByName("bob"), nullptr);
    EXPECT_EQ(manager.getBotChecked(1), &anonymous);
    EXPECT_EQ(manager.getBotChecked(2), nullptr);
    EXPECT_EQ(manager.getLastAddedBot(), &anonymous);
    EXPECT_EQ(manager.getBotActionSteps(2), 0u);
    EXPECT_EQ(manager.getBotPathTime(2), 0.0);
    EXPECT_FALSE(manager.hasBotPathSearchSucceeded(2));
    manager.resetBotStatistics(2);
    manager.addDamage(5.0f, 2, 0);
    manager.addDamage(5.0f, 1, 99);
    EXPECT_EQ(manager.getRecord(1)->pendingDamage, 5.0f);
    manager.action(1.0);
    EXPECT_EQ(manager.getRecord(1)->pendingDamage, 0.0f) << "applied or not, the sum is cleared each frame";
}

TEST_F(BotManagerTest, StatisticsResetKeepsThePathFieldsAndTheDebuggerReachesEveryBot) {
    SeatedPlayer& p = seated(0);
    FakeBot& bot = add(true, 1, &p, "walker");
    bot.actCost = 0.1;
    bot.pathCost = 0.01;
    bot.pathReplies = {{true, true, false}, {true, true, false}};
    FakeBot& other = add();
    clock.frameTime = 5.0f;
    manager.action(1.0);
    EXPECT_EQ(manager.getBotActionSteps(0), 1u);
    EXPECT_EQ(manager.getBotDecisionSteps(0), 1u);
    manager.resetAllBotStatistics();
    EXPECT_EQ(manager.getBotActionSteps(0), 0u);
    EXPECT_EQ(manager.getBotDecisionSteps(0), 0u);
    EXPECT_EQ(manager.getBotSensingSteps(1), 0u);
    EXPECT_EQ(manager.getBotActionTime(0), 0.0);
    EXPECT_TRUE(manager.isBotPathSearchRunning(0));
    EXPECT_GT(manager.getBotPathTime(0), 0.0);
    manager.enableBotScriptDebugger(true);
    manager.enableBotScriptDebugger(true);
    EXPECT_TRUE(bot.debugger && other.debugger);
    manager.enableBotScriptDebugger(false);
    EXPECT_FALSE(bot.debugger || other.debugger);
    EXPECT_EQ(other.debuggerSwitches, 3u);
}

}  // namespace
}  // namespace botmanagertest
