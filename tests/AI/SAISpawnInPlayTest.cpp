// The spawn choice in a playing round: the AI's environment answers over the game's own spawn groups, and a bot
// of the game's fill, which has no group, gets its group and kit from its side's waiting list so that the round's
// spawn pass brings it in; killed, it waits, is given them again and comes back.
#include <gtest/gtest.h>

#include <vector>

#include "AI/AIStrategicObjectManager.h"
#include "AI/KitTemplateManager.h"
#include "AI/SAI.h"
#include "AI/VDEnvironment.h"
#include "BotFixture.h"

namespace saispawninplaytest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

class SAISpawnInPlayTest : public vdtest::BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        m_settings->setMaxNBots(8);
        m_settings->setNSides(2);
        m_settings->setNBehaviours(int32_t(c_behaviours));
        // Group 1's point at 10/0/10 lies in West, group 2's at 20/0/20 in East.
        ASSERT_TRUE(m_areas.createArea("West", Vec2(0, 0), Vec2(10, 10), 1.0f, ""));
        ASSERT_TRUE(m_areas.createArea("East", Vec2(15, 15), Vec2(25, 25), 1.0f, ""));
        enableSpawns();
    }
    VDEnvironment& environment() { return *m_main->getEnvironment(); }

    // A round on an AI level whose strategic AI steps every second and whose soldiers the AI knows.
    void startRound() {
        m_kits.create("scout", kesk::vd::KTScout);
        m_settings->setMaxNBots(4);
        m_settings->setSAIUpdateFrequency(1.0f);
        m_main->createSAI();
        m_main->setSaiEnabled(true);
        game->setAiLevel(true);
        spawnWorld->soldiers->onMade = [this](kesk::orn2::world::IObject& soldier) {
            m_main->attachAIData(&soldier, "soldierAI");
        };
    }
    // Whether the game's four bot players all live; lists them in m_bots.
    bool allAlive() {
        m_bots.clear();
        for (kesk::orn2::world::IPlayer* listed : kesk::orn2::world::playerManager->getPlayers())
            if (kesk::vd::VDPlayer* player = kesk::vd::toVDPlayer(listed); player && player->isAi())
                m_bots.push_back(player);
        for (kesk::vd::VDPlayer* player : m_bots)
            if (!player->isAlive()) return false;
        return m_bots.size() == 4;
    }
    bool playUntilAllAlive(float seconds) {
        for (int frame = 0; frame < int(seconds * 30.0f) && !allAlive(); ++frame) game->simulateFrame(1.0f / 30.0f);
        return allAlive();
    }

    std::vector<kesk::vd::VDPlayer*> m_bots;

    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager m_areas;
    vdtest::RestoreGlobal<KitTemplateManager*> m_keepKits{kitTemplateManager};
    KitTemplateManager m_kits;
};

TEST_F(SAISpawnInPlayTest, TheEnvironmentAnswersWhichOfTheGamesGroupsASideOwnsAndMayUseNow) {
    // Group 3 of team 1 holds only a point that needs a vehicle to enter, and none stands there; group 4 of team 1
    // is kept for humans; group 5 of team 1 is switched off; group 6 stays empty.
    spawnWorld->addPoint(3, Vec3(30, 0, 30), false, true);
    spawnWorld->group(3)->team = 1;
    spawnWorld->addPoint(4, Vec3(40, 0, 40));
    spawnWorld->group(4)->team = 1;
    spawnWorld->group(4)->onlyForHuman = true;
    spawnWorld->addPoint(5, Vec3(50, 0, 50));
    spawnWorld->group(5)->team = 1;
    spawnWorld->group(5)->setActive(false);
    spawnWorld->spawns->setCurrentGroup(6);
    spawnWorld->group(6)->team = 1;

    std::vector<int32_t> groups = {99};
    environment().getSpawnGroupsOfSide(1, groups);
    EXPECT_EQ(groups, (std::vector<int32_t>{1, 3, 4, 5}));
    environment().getSpawnGroupsOfSide(2, groups);
    EXPECT_EQ(groups, (std::vector<int32_t>{2}));

    struct Case {
        const char* name;
        int32_t side;
        int32_t group;
        bool usable;
    };
    const Case cases[] = {
        {"its own group", 1, 1, true},
        {"the other team's", 1, 2, false},
        {"the other side's own", 2, 2, true},
        {"no free point", 1, 3, false},
        {"for humans only", 1, 4, false},
        {"switched off", 1, 5, false},
        {"no points", 1, 6, false},
        {"group 0", 1, 0, false},
        {"no such group", 1, 77, false},
        {"a negative number", 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(environment().canSideSpawnAt(c.side, c.group), c.usable);
    }
    const Vec3 at = environment().getSpawnGroupPosition(1);
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.z, 10.0f);
    const Vec3 none = environment().getSpawnGroupPosition(77);
    EXPECT_FLOAT_EQ(none.x, 0.0f);
}

TEST_F(SAISpawnInPlayTest, TheFillsBotsGetTheirGroupAndKitFromTheWaitingListAndSpawnAndAfterDeathAgain) {
    startRound();
    // Which group the game asks for a new bot player: the side's draw, counted as pending there.
    EXPECT_EQ(m_main->chooseSpawnGroup(1), 1);
    EXPECT_EQ(m_main->getSAI(1)->getPendingSpawns(1), 1);
    EXPECT_EQ(m_main->chooseSpawnGroup(2), 2);
    EXPECT_EQ(m_main->chooseSpawnGroup(0), 0);
    EXPECT_EQ(m_main->chooseSpawnGroup(3), 0);

    // The game's fill makes the bot players without a group or a soldier; the round's spawn waves come every
    // 15 s.
    ASSERT_TRUE(playUntilAllAlive(40.0f)) << m_bots.size() << " bots";
    EXPECT_EQ(logged("spawnEvent").size(), 4u);
    EXPECT_EQ(logged("pickupKit").size(), 4u);
    for (kesk::vd::VDPlayer* player : m_bots) {
        SCOPED_TRACE(player->getId());
        // Each at the point of its team's group, with the kit the side's choice gave it.
        const Vec3 at = player->getVehicle()->getPosition();
        EXPECT_NEAR(at.x, player->getTeam() == 1 ? 10.0f : 20.0f, 0.01f);
        EXPECT_EQ(player->getKit(), kesk::vd::KTScout);
        EXPECT_EQ(player->getSpawnGroup(), 0);
    }
    for (int32_t side : {1, 2}) EXPECT_TRUE(m_main->getSAI(side)->getWaitingUnits().empty());

    kesk::vd::VDPlayer* killed = m_bots.front();
    game->getCombat().killPlayer(*killed, true);
    ASSERT_FALSE(killed->isAlive());
    ASSERT_TRUE(playUntilAllAlive(40.0f));
    EXPECT_EQ(logged("spawnEvent").size(), 5u);
    EXPECT_EQ(spawnWorld->soldiers->made.size(), 5u);
    for (int32_t side : {1, 2}) EXPECT_TRUE(m_main->getSAI(side)->getWaitingUnits().empty());
    m_main->getBotManager()->reset();
}

// The strategic step may hand a killed bot its next group in the very AI frame whose action pass first finds the
// bot dead; the group must outlive that pass, or the bot waits a whole strategic interval more.
TEST_F(SAISpawnInPlayTest, AGroupChosenInTheFrameThatFindsTheBotDeadIsKept) {
    startRound();
    ASSERT_TRUE(playUntilAllAlive(40.0f)) << m_bots.size() << " bots";
    m_settings->setSAIUpdateFrequency(AISettings::c_defaultSAIUpdateFrequency);

    kesk::vd::VDPlayer* killed = m_bots.front();
    game->getCombat().killPlayer(*killed, true);
    ASSERT_FALSE(killed->isAlive());
    EXPECT_EQ(killed->getSpawnGroup(), 0);
    // The frame after the death: the killed bot's side steps first, then the bots act.
    m_main->advanceTime(AISettings::c_defaultSAIUpdateFrequency + 1.0f);
    m_main->getSAI(killed->getTeam())->update(1.0e6f);
    const int32_t chosen = killed->getSpawnGroup();
    ASSERT_EQ(chosen, killed->getTeam() == 1 ? 1 : 2);
    m_main->getBotManager()->action(1.0);
    EXPECT_EQ(killed->getSpawnGroup(), chosen);

    // So the bot is back well inside the next interval, where no step chooses for it again.
    ASSERT_TRUE(playUntilAllAlive(AISettings::c_defaultSAIUpdateFrequency - 5.0f));
    EXPECT_EQ(logged("spawnEvent").size(), 5u);
    for (int32_t side : {1, 2}) EXPECT_TRUE(m_main->getSAI(side)->getWaitingUnits().empty());
    m_main->getBotManager()->reset();
}

}  // namespace
}  // namespace saispawninplaytest
