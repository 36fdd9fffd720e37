// The strategic AI's units with real bots in a playing round and real areas: registration of living and dead
// bots, placement, the order operations and their sets, death and teleport bookkeeping, removal, and the bot
// positions phase that follows units from area to area and orders idle ones again.
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/SAI.h"
#include "AI/VDEnvironment.h"
#include "AI/Strategy.h"
#include "AI/WaypointList.h"
#include "BotFixture.h"
#include "support/FakeBot.h"

namespace saiunitstest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

// The steps that send units to spawn, steered and followed by the test.
class SpawningSAI final : public SAI {
public:
    SpawningSAI() : SAI(1, 32, 32, 0, 0, 4096, 4096) {}

    void strategicStep() { updateUnitStates(); }
    void followPositions() { updateBotPos(); }

    std::vector<std::pair<int32_t, uint32_t>> kitChoices;  // (last target, bot index)
    int32_t group = 0;

protected:
    void chooseKitAndSpawnGroup(int32_t lastTarget, Bot& bot) override {
        kitChoices.emplace_back(lastTarget, bot.getBotIndex());
    }
    int32_t chooseSpawnGroup() override { return group; }
};

class SAIUnitsTest : public vdtest::BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        m_settings->setMaxNBots(8);
        freshAreas();
    }
    // A new strategic AI over two new areas: West 0..20 and East 20..40 along x, both 0..20 along z.
    void freshAreas() {
        m_sai = std::make_unique<SpawningSAI>();
        m_areas.reset();
        ASSERT_TRUE(m_areas.createArea("West", Vec2(0, 0), Vec2(10, 10), 1.0f, ""));
        ASSERT_TRUE(m_areas.createArea("East", Vec2(20, 0), Vec2(30, 10), 1.0f, ""));
        m_west = m_areas.findArea("West");
        m_east = m_areas.findArea("East");
    }
    void TearDown() override {
        m_sai.reset();
        BotFixture::TearDown();
    }

    // East names West as its neighbour: a unit in West may move on to East.
    void linkEastToWest() {
        ASSERT_TRUE(m_areas.setActiveArea("East"));
        ASSERT_TRUE(m_areas.addNeighbour("West"));
    }

    BotMain& registered(const Vec3& at) {
        BotMain& bot = readyBot("soldierAI", at);
        m_sai->addBot(&bot);
        m_sai->strategicStep();
        return bot;
    }
    // A bot driving a car, its own soldier elsewhere.
    BotMain& driver(const Vec3& at) {
        kesk::orn2::world::IObject* soldier = nullptr;
        seatedBot("soldierAI", Vec3(100, 0, 100), &soldier);
        kesk::vd::VDPlayer* player = seatedBot("carAI", at);
        player->setDefaultVehicle(soldier);
        BotMain& made = makeBot(player);
        made.updateVehicle(nullptr);
        made.setupBehaviours();
        return made;
    }
    int32_t idx(const BotMain& bot) const { return int32_t(bot.getBotIndex()); }
    void moveBot(BotMain& bot, const Vec3& to) {
        bot.getPlayerRef()->getPlayer()->getVehicle()->setPosition(to);
    }
    const std::set<uint32_t>& present(AIStrategicArea* area) const { return area->getPresentUnits(1); }
    // A fake bot that the AI main object's manager drives in the player's soldier, announced to the strategic AIs.
    testsupport::FakeBot& announcedBot(kesk::vd::VDPlayer* player) {
        auto made = std::make_unique<testsupport::FakeBot>(m_clock, m_main->getBotManager()->getBotCount(), player);
        made->handle = aiObjectOf(player->getVehicle())->getInformationHandle(1);
        testsupport::FakeBot& bot = *made;
        m_main->getBotManager()->enterBot(std::move(made), true);
        m_main->announceBot(&bot);
        return bot;
    }

    testsupport::FakeAIClock m_clock;

    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager m_areas;
    std::unique_ptr<SpawningSAI> m_sai;
    AIStrategicArea* m_west = nullptr;
    AIStrategicArea* m_east = nullptr;
};

TEST_F(SAIUnitsTest, ALivingBotIsPlacedInTheAreaOfItsPositionOrNowhere) {
    struct Case {
        const char* name;
        Vec3 at;
        int32_t location;
    };
    const Case cases[] = {
        {"in West", Vec3(8, 0, 10), 0},
        {"in East", Vec3(31, 0, 9), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BotMain& bot = registered(c.at);
        EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), c.location);
        EXPECT_EQ(m_sai->getUnitTarget(idx(bot)), -1);
        EXPECT_EQ(m_sai->getAssignedArea(idx(bot)), -1);
        EXPECT_TRUE(m_areas.getObject(c.location)->isPresentUnit(bot.getBotIndex(), 1));
        EXPECT_TRUE(m_sai->unitsToDistribute().count(bot.getBotIndex()));
        EXPECT_TRUE(m_sai->getNewBots().empty());
    }
}

TEST_F(SAIUnitsTest, ABotThatNoAreaRatesGetsARecordWithoutALocation) {
    m_areas.reset();
    BotMain& bot = registered(Vec3(8, 0, 10));
    ASSERT_NE(m_sai->getUnit(idx(bot)), nullptr);
    EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), -1);
    EXPECT_TRUE(m_sai->unitsToDistribute().empty());
}

TEST_F(SAIUnitsTest, ADeadBotWaitsWithNoTargetAndAsksToSpawnWhenRespawnIsAllowed) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        freshAreas();
        m_settings->setRespawnAllowed(allowed);
        BotMain& bot = readyBot("soldierAI", Vec3(8, 0, 10));
        static_cast<kesk::vd::VDPlayer*>(bot.getPlayerRef()->getPlayer())->setAlive(false);
        ASSERT_TRUE(bot.isDead());
        m_sai->addBot(&bot);
        m_sai->strategicStep();
        EXPECT_EQ(m_sai->getWaitingUnits(), (std::list<SAI::WaitingUnit>{{idx(bot), -1}}));
        EXPECT_TRUE(bot.isSpawnPending());
        EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), -1);
        EXPECT_TRUE(present(m_west).empty());
        EXPECT_EQ(m_sai->kitChoices.size(), allowed ? 1u : 0u);
        // Alive again, it is placed and stops waiting.
        static_cast<kesk::vd::VDPlayer*>(bot.getPlayerRef()->getPlayer())->setAlive(true);
        m_sai->placeUnit(idx(bot));
        EXPECT_TRUE(m_sai->getWaitingUnits().empty());
        EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), 0);
    }
}

TEST_F(SAIUnitsTest, AnOrderMovesTheUnitFromItsRoleToTheTargetAndARequeueTakesItBack) {
    BotMain& bot = registered(Vec3(8, 0, 10));
    const uint32_t b = bot.getBotIndex();
    auto waiting = m_sai->unitsToDistribute().find(b);
    m_sai->getUnit(idx(bot))->giveRole(waiting, true, *m_sai);
    EXPECT_TRUE(m_west->getAvailableAttackers(1).count(b));
    EXPECT_TRUE(m_sai->committedUnits().count(b));
    EXPECT_TRUE(m_sai->unitsToDistribute().empty());

    m_main->advanceTime(12.0f);
    auto attacker = m_west->getAvailableAttackers(1).find(b);
    EXPECT_EQ(m_sai->assignUnit(attacker, 1, idx(bot), true), 0);
    EXPECT_EQ(attacker, m_west->getAvailableAttackers(1).end());
    EXPECT_EQ(m_sai->getUnitTarget(idx(bot)), 1);
    EXPECT_EQ(m_sai->getAssignedArea(idx(bot)), 1);
    EXPECT_EQ(m_sai->getUnit(idx(bot))->orderTime, 12.0f);
    EXPECT_TRUE(m_east->getAssignedUnits(1).count(b));
    EXPECT_TRUE(m_west->getAvailableAttackers(1).empty());
    EXPECT_TRUE(m_west->isPresentUnit(b, 1));

    m_sai->requeueUnit(idx(bot));
    EXPECT_EQ(m_sai->getWaitingUnits(), (std::list<SAI::WaitingUnit>{{idx(bot), 1}}));
    EXPECT_TRUE(m_east->getAssignedUnits(1).empty());
    EXPECT_TRUE(present(m_west).empty());
    EXPECT_FALSE(m_sai->committedUnits().count(b));
    EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), -1);
    EXPECT_EQ(m_sai->getAssignedArea(idx(bot)), -1);
}

TEST_F(SAIUnitsTest, ReleasingAnAreasOrdersAnswersHowManyAndLeavesThemToDistribute) {
    std::vector<BotMain*> bots;
    for (float z : {8.0f, 10.0f, 12.0f}) bots.push_back(&registered(Vec3(8, 0, z)));
    for (BotMain* bot : {bots[0], bots[2]}) {
        auto waiting = m_sai->unitsToDistribute().find(bot->getBotIndex());
        m_sai->getUnit(idx(*bot))->giveRole(waiting, false, *m_sai);
        auto defender = m_west->getAvailableDefenders(1).find(bot->getBotIndex());
        m_sai->assignUnit(defender, 1, idx(*bot), false);
    }
    EXPECT_EQ(m_sai->releaseAssignedUnits(1), 2);
    EXPECT_TRUE(m_east->getAssignedUnits(1).empty());
    EXPECT_EQ(m_sai->unitsToDistribute().size(), 3u);
    EXPECT_TRUE(m_sai->committedUnits().empty());
    for (BotMain* bot : bots) EXPECT_EQ(m_sai->getUnitTarget(idx(*bot)), -1);
    EXPECT_EQ(m_sai->releaseAssignedUnits(1), 0);
    EXPECT_EQ(m_sai->releaseAssignedUnits(7), 0);
}

// Another strategy in force withdraws every order and role of the side, and the units wait to be distributed
// anew; choosing the strategy already in force withdraws nothing.
TEST_F(SAIUnitsTest, ANewStrategyWithdrawsEveryOrderAndRoleAndTheSameOneNothing) {
    kesk::vd::ai::Strategy defend("Defend"), attack("Attack");
    m_sai->addStrategy(&defend);
    m_sai->addStrategy(&attack);
    std::vector<BotMain*> bots;
    for (float z : {8.0f, 10.0f, 12.0f}) bots.push_back(&registered(Vec3(8, 0, z)));
    // An attacker and a defender of West, and a defender ordered to East.
    const auto role = [&](BotMain& bot, bool attacker) {
        auto waiting = m_sai->unitsToDistribute().find(bot.getBotIndex());
        m_sai->getUnit(idx(bot))->giveRole(waiting, attacker, *m_sai);
    };
    const auto give = [&] {
        role(*bots[0], true);
        role(*bots[1], false);
        role(*bots[2], false);
        auto defender = m_west->getAvailableDefenders(1).find(bots[2]->getBotIndex());
        m_sai->assignUnit(defender, 1, idx(*bots[2]), false);
        ASSERT_TRUE(m_sai->unitsToDistribute().empty());
    };
    give();
    m_sai->selectStrategy(0);
    EXPECT_TRUE(m_sai->unitsToDistribute().empty()) << "already in force";
    EXPECT_EQ(m_west->getNumberOfAvailableAttackers(1), 1u);
    EXPECT_EQ(m_east->getNumberOfAssignedUnits(1), 1u);

    m_main->advanceTime(7.0f);
    m_sai->selectStrategy(1);
    EXPECT_EQ(m_sai->getCurrentStrategy(), &attack);
    EXPECT_EQ(m_sai->getStrategies()[1].chosenTime, 7.0f);
    EXPECT_EQ(m_sai->unitsToDistribute().size(), 3u);
    EXPECT_TRUE(m_sai->committedUnits().empty());
    EXPECT_TRUE(m_west->getAvailableAttackers(1).empty());
    EXPECT_TRUE(m_west->getAvailableDefenders(1).empty());
    EXPECT_TRUE(m_east->getAssignedUnits(1).empty());
    for (BotMain* bot : bots) {
        EXPECT_EQ(m_sai->getUnitTarget(idx(*bot)), -1);
        EXPECT_EQ(m_sai->getUnitLocation(idx(*bot)), 0) << "still where it stands";
    }
}

TEST_F(SAIUnitsTest, ReleasingOneOrderMovesTheIteratorOn) {
    BotMain& first = registered(Vec3(8, 0, 10));
    BotMain& second = registered(Vec3(8, 0, 11));
    for (BotMain* bot : {&first, &second}) {
        auto waiting = m_sai->unitsToDistribute().find(bot->getBotIndex());
        m_sai->getUnit(idx(*bot))->giveRole(waiting, true, *m_sai);
        auto attacker = m_west->getAvailableAttackers(1).find(bot->getBotIndex());
        m_sai->assignUnit(attacker, 1, idx(*bot), true);
    }
    auto at = m_east->getAssignedUnits(1).begin();
    EXPECT_TRUE(m_sai->releaseUnit(1, at));
    ASSERT_NE(at, m_east->getAssignedUnits(1).end());
    EXPECT_EQ(*at, second.getBotIndex());
    EXPECT_EQ(m_sai->getUnitTarget(idx(first)), -1);
    EXPECT_EQ(m_sai->getUnitTarget(idx(second)), 1);
}

TEST_F(SAIUnitsTest, RemovingABotForgetsItWhereverItIs) {
    // Waiting: only its first entry goes, and no area is touched.
    BotMain& waiting = registered(Vec3(8, 0, 10));
    BotMain& standing = registered(Vec3(8, 0, 11));
    m_sai->requeueUnit(idx(waiting));
    m_sai->requeueUnit(idx(waiting));
    m_sai->removeBot(&waiting);
    EXPECT_EQ(m_sai->getWaitingUnits(), (std::list<SAI::WaitingUnit>{{idx(waiting), -1}}));
    EXPECT_EQ(m_sai->getUnit(idx(waiting)), nullptr);
    EXPECT_EQ(m_sai->getUnitTarget(idx(waiting)), -44);
    EXPECT_TRUE(m_west->isPresentUnit(standing.getBotIndex(), 1));
    // The next strategic step drops the entry of a bot without a record.
    m_sai->strategicStep();
    EXPECT_TRUE(m_sai->getWaitingUnits().empty());

    // Placed: it leaves its area and the units to distribute.
    m_sai->removeBot(&standing);
    EXPECT_TRUE(present(m_west).empty());
    EXPECT_TRUE(m_sai->unitsToDistribute().empty());
    EXPECT_EQ(m_sai->getUnitLocation(idx(standing)), -22);

    // Added and removed before a strategic step: it never becomes a unit.
    BotMain& passing = readyBot("soldierAI", Vec3(8, 0, 12));
    m_sai->addBot(&passing);
    m_sai->addBot(nullptr);
    m_sai->removeBot(&passing);
    m_sai->strategicStep();
    EXPECT_EQ(m_sai->getUnit(idx(passing)), nullptr);
    EXPECT_TRUE(present(m_west).empty());
}

TEST_F(SAIUnitsTest, ABotPastTheTableIsNeverRegistered) {
    m_settings->setMaxNBots(1);
    m_sai = std::make_unique<SpawningSAI>();
    BotMain& first = registered(Vec3(8, 0, 10));
    BotMain& second = registered(Vec3(8, 0, 11));
    EXPECT_NE(m_sai->getUnit(idx(first)), nullptr);
    EXPECT_EQ(m_sai->getUnit(idx(second)), nullptr);
    EXPECT_EQ(present(m_west).size(), 1u);
    m_sai->requeueUnit(idx(second));
    m_sai->placeUnit(idx(second));
    EXPECT_TRUE(m_sai->getWaitingUnits().empty());
}

TEST_F(SAIUnitsTest, ATeleportedBotIsSentToItsSpawnGroupOnlyWhenOneIsChosen) {
    for (int32_t group : {0, 3}) {
        SCOPED_TRACE(group);
        freshAreas();
        m_sai->group = group;
        BotMain& bot = registered(Vec3(8, 0, 10));
        m_sai->addTeleportedBot(idx(bot));
        m_sai->strategicStep();
        EXPECT_TRUE(m_sai->getTeleportedBots().empty());
        EXPECT_EQ(bot.isSpawnPending(), group != 0);
        EXPECT_EQ(m_sai->getWaitingUnits().size(), group != 0 ? 1u : 0u);
        EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), group != 0 ? -1 : 0);
        if (group != 0) {
            EXPECT_EQ(bot.getPlayerRef()->getSpawnGroup(), group);
        }
    }
}

TEST_F(SAIUnitsTest, AUnitMovesToANeighbourOnlyOnStrictlyGreaterInfluenceAndKeepsItsRole) {
    struct Case {
        const char* name;
        bool linked;
        Vec3 to;
        bool toEast;
    };
    const Case cases[] = {
        {"linked, nearer East", true, Vec3(27, 0, 10), true},
        {"linked, halfway", true, Vec3(20, 0, 10), false},
        {"not linked", false, Vec3(27, 0, 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshAreas();
        if (c.linked) linkEastToWest();
        BotMain& bot = registered(Vec3(8, 0, 10));
        const uint32_t b = bot.getBotIndex();
        auto waiting = m_sai->unitsToDistribute().find(b);
        m_sai->getUnit(idx(bot))->giveRole(waiting, false, *m_sai);
        moveBot(bot, c.to);
        m_sai->followPositions();
        AIStrategicArea* area = c.toEast ? m_east : m_west;
        EXPECT_TRUE(area->isPresentUnit(b, 1));
        EXPECT_TRUE(area->getAvailableDefenders(1).count(b));
        EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), area->getId());
        EXPECT_EQ(present(m_west).size() + present(m_east).size(), 1u);
    }
}

TEST_F(SAIUnitsTest, AnIdleUnitInTheAreaOfItsOrderIsOrderedAgainAfterItsWait) {
    struct Case {
        bool inVehicle;
        float after;
        bool finished;
        bool reordered;
    };
    // On foot the wait is 20 s, in a vehicle 35 s.
    const Case cases[] = {{false, 20.0f, true, false}, {false, 20.5f, true, true}, {false, 30.0f, false, false},
                          {true, 30.0f, true, false},   {true, 35.5f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inVehicle) + " " + std::to_string(c.after));
        freshAreas();
        BotMain& bot = c.inVehicle ? driver(Vec3(8, 0, 10)) : readyBot("soldierAI", Vec3(8, 0, 10));
        m_sai->addBot(&bot);
        m_sai->strategicStep();
        const uint32_t b = bot.getBotIndex();
        auto waiting = m_sai->unitsToDistribute().find(b);
        m_sai->getUnit(idx(bot))->giveRole(waiting, true, *m_sai);
        auto attacker = m_west->getAvailableAttackers(1).find(b);
        m_main->advanceTime(1.0f);
        const float ordered = m_main->getTime();
        m_sai->assignUnit(attacker, 0, idx(bot), true);
        auto* list = new WPMoveTo(1.0f, 0, std::list<Vec3>{Vec3(8, 0, 10)}, 0);
        list->m_finished = c.finished;
        bot.setWaypointList(list);
        m_main->advanceTime(c.after);
        m_sai->followPositions();
        EXPECT_EQ(m_sai->getUnit(idx(bot))->orderTime, c.reordered ? m_main->getTime() : ordered);
    }
}

TEST_F(SAIUnitsTest, TheStrategicUpdateAddsTheFrameTimeToEveryUnitsTimer) {
    BotMain& bot = registered(Vec3(8, 0, 10));
    m_main->advanceTime(0.25f);
    m_sai->update(0.0f);
    m_sai->update(0.0f);
    EXPECT_FLOAT_EQ(m_sai->getUnit(idx(bot))->timer, 0.5f);
    m_sai->requeueUnit(idx(bot));
    EXPECT_EQ(m_sai->getUnit(idx(bot))->timer, 0.0f);
}

TEST_F(SAIUnitsTest, ReFilingAUnitWithoutARoleLeavesItWhereItIs) {
    linkEastToWest();
    BotMain& bot = registered(Vec3(8, 0, 10));
    moveBot(bot, Vec3(30, 0, 10));
    // Still to be distributed: nothing changes.
    m_sai->updateUnitLocation(idx(bot));
    EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), 0);
    // With a role it loses the role and moves to the area under it.
    auto waiting = m_sai->unitsToDistribute().find(bot.getBotIndex());
    m_sai->getUnit(idx(bot))->giveRole(waiting, true, *m_sai);
    m_sai->updateUnitLocation(idx(bot));
    EXPECT_EQ(m_sai->getUnitLocation(idx(bot)), 1);
    EXPECT_TRUE(m_east->isPresentUnit(bot.getBotIndex(), 1));
    EXPECT_TRUE(m_east->getAvailableAttackers(1).empty());
    EXPECT_TRUE(m_west->getAvailableAttackers(1).empty());
    EXPECT_TRUE(m_sai->unitsToDistribute().count(bot.getBotIndex()));
}

// What a bot's vehicle-change scoring reads of the enemy is its own side's estimate; a bot of a side without a
// strategic AI reads zeros.
TEST_F(SAIUnitsTest, ABotReadsTheEnemyStrengthsAndPresenceItsSidesStrategicAIEstimates) {
    m_settings->setNSides(2);
    m_main->createSAI();
    for (int32_t side = 1; side <= 2; ++side)
        for (int32_t i = 0; i < 6; ++i) {
            m_main->getSAI(side)->getEnemyStrength()[i] = float(10 * side + i);
            m_main->getSAI(side)->getEnemyClassCount()[i] = float(100 * side + i);
        }
    testsupport::FakeAIClock clock;
    testsupport::FakeBot bot(clock, 0);
    VDEnvironment environment;
    bot.side = 2;
    EXPECT_EQ(environment.getEnemyStrengths(&bot), (CombatStrengths{20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(environment.getEnemyPresence(&bot), (CombatStrengths{200, 201, 202, 203, 204, 205}));
    bot.side = 3;
    EXPECT_EQ(environment.getEnemyStrengths(&bot), CombatStrengths{});
    EXPECT_EQ(environment.getEnemyPresence(nullptr), CombatStrengths{});
}

// The AI main object hands its side's bots to the side's strategic AI and passes on the game's notices.
TEST_F(SAIUnitsTest, TheSidesStrategicAIHearsOfItsBotsDeathsRespawnsRestartsAndRemoval) {
    m_settings->setNSides(2);
    m_main->createSAI();
    m_main->setSaiEnabled(true);
    SAI& sai = *m_main->getSAI(1);
    // A bot added for a player joins its side's strategic AI, and leaves it with the player. The manager sizes
    // its bots by the settings' behaviour count.
    m_settings->setNBehaviours(int32_t(c_behaviours));
    kesk::vd::VDPlayer* waiting = newPlayer();
    ASSERT_TRUE(m_main->addUnspawnedBot(waiting, 1, nullptr, nullptr));
    ASSERT_EQ(sai.getNewBots().size(), 1u);
    EXPECT_TRUE(m_main->getSAI(2)->getNewBots().empty());
    m_main->removePlayer(waiting);
    EXPECT_TRUE(sai.getNewBots().empty());

    // A bot the manager drives, in a soldier that West rates.
    kesk::vd::VDPlayer* player = seatedBot("soldierAI", Vec3(8, 0, 10));
    testsupport::FakeBot& bot = announcedBot(player);
    const int32_t index = int32_t(bot.getBotIndex());
    sai.update(1.0f);
    EXPECT_EQ(sai.getUnitLocation(index), 0);
    // The side owns no area (its map counts none yet): the no-area pass has West recruit the unit standing there.
    EXPECT_EQ(sai.getUnitTarget(index), 0);

    const int32_t id = player->getId();
    bot.dead = true;
    m_main->onBotDied(id);
    EXPECT_EQ(sai.getWaitingUnits(), (std::list<SAI::WaitingUnit>{{index, 0}})) << "with the object it was sent to";
    EXPECT_EQ(sai.getUnitLocation(index), -1);
    EXPECT_TRUE(present(m_west).empty());

    bot.dead = false;
    m_main->onBotSpawned(id);
    EXPECT_TRUE(sai.getWaitingUnits().empty());
    EXPECT_EQ(sai.getUnitLocation(index), 0);

    m_main->onRestartMap();
    EXPECT_EQ(sai.getPhase(), SAI::PStart);
    EXPECT_EQ(sai.getLastStrategicTime(), SAI::c_startTime);
    EXPECT_EQ(sai.getUnitLocation(index), 0);

    m_main->removePlayer(player);
    EXPECT_EQ(sai.getUnit(index), nullptr);
    EXPECT_TRUE(present(m_west).empty());
    m_main->getBotManager()->reset();
}

// A bot that gets into or out of a vehicle loses its order with its behaviours, so its side's strategic AI drops
// the order too and files the unit to be ordered again where it stands; with the strategic AI off the side's
// records stay as they were.
TEST_F(SAIUnitsTest, ABotsVehicleChangeLeavesItsUnitToBeOrderedAgainWhereItStands) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "strategic AI on" : "strategic AI off");
        m_settings->setNSides(2);
        m_settings->setNBehaviours(int32_t(c_behaviours));
        m_main->createSAI();
        m_main->setSaiEnabled(true);
        SAI& sai = *m_main->getSAI(1);
        kesk::vd::VDPlayer* player = seatedBot("soldierAI", Vec3(8, 0, 10));
        testsupport::FakeBot& bot = announcedBot(player);
        const int32_t index = int32_t(bot.getBotIndex());
        sai.update(1.0f);
        ASSERT_EQ(sai.getUnitTarget(index), 0) << "West recruits the unit standing there";
        ASSERT_EQ(sai.unitsToDistribute().count(uint32_t(index)), 0u);

        m_main->setSaiEnabled(enabled);
        m_main->onBotVehicleChanged(player->getId());
        EXPECT_EQ(bot.behaviourSetups, 1u);
        EXPECT_EQ(sai.getUnitTarget(index), enabled ? -1 : 0);
        EXPECT_EQ(sai.unitsToDistribute().count(uint32_t(index)), enabled ? 1u : 0u);
        EXPECT_EQ(sai.getUnitLocation(index), 0) << "still in West";
        EXPECT_EQ(present(m_west).count(uint32_t(index)), 1u);

        m_main->removePlayer(player);
        m_main->getBotManager()->reset();
    }
}

// In play: the game's kill of a bot's player takes the unit out of its side's area and sets it waiting; the
// round's spawn pass brings the bot back at its group's point, inside the same area, where it is the side's unit
// again. The other side never holds it.
TEST_F(SAIUnitsTest, ABotKilledInPlayLeavesItsSidesUnitsAndIsAUnitAgainOnceRespawned) {
    m_settings->setNSides(2);
    m_settings->setNBehaviours(int32_t(c_behaviours));
    m_main->createSAI();
    m_main->setSaiEnabled(true);
    game->setAiLevel(true);
    enableSpawns();
    spawnWorld->soldiers->onMade = [this](kesk::orn2::world::IObject& soldier) {
        m_main->attachAIData(&soldier, "soldierAI");
        if (AIObject* object = aiObjectOf(&soldier)) object->setSide(int32_t(c_side));
    };
    SAI& sai = *m_main->getSAI(1);
    kesk::vd::VDPlayer* player = seatedBot("soldierAI", Vec3(3, 0, 4));
    BotMain& bot = managedBot(player);
    m_main->announceBot(&bot);
    const int32_t index = idx(bot);
    sai.update(1.0f);
    ASSERT_EQ(sai.getUnitLocation(index), 0);
    ASSERT_TRUE(m_west->isPresentUnit(uint32_t(index), 1));

    const int32_t ordered = sai.getUnitTarget(index);
    game->getCombat().killPlayer(*player, true);
    EXPECT_FALSE(player->isAlive());
    EXPECT_EQ(sai.getWaitingUnits(), (std::list<SAI::WaitingUnit>{{index, ordered}}));
    EXPECT_EQ(sai.getUnitLocation(index), -1);
    EXPECT_EQ(sai.getUnitTarget(index), -1) << "still a record: the unit waits";
    EXPECT_TRUE(present(m_west).empty());
    EXPECT_FALSE(sai.unitsToDistribute().count(uint32_t(index)));

    // Group 1's point stands at 10/0/10, inside West.
    player->setSpawnGroup(1);
    player->setRespawnCountdown(0.0f);
    ASSERT_TRUE(game->performSpawn(player));
    ASSERT_TRUE(player->isAlive());
    ASSERT_EQ(spawnWorld->soldiers->made.size(), 1u);
    EXPECT_EQ(player->getVehicle(), spawnWorld->soldiers->made.front());
    EXPECT_TRUE(sai.getWaitingUnits().empty());
    EXPECT_EQ(sai.getUnitLocation(index), 0);
    EXPECT_TRUE(m_west->isPresentUnit(uint32_t(index), 1));
    EXPECT_TRUE(sai.unitsToDistribute().count(uint32_t(index)));
    EXPECT_EQ(m_main->getSAI(2)->getUnit(index), nullptr);
    EXPECT_TRUE(m_west->getPresentUnits(2).empty());
    m_main->getBotManager()->reset();
}

}  // namespace
}  // namespace saiunitstest
