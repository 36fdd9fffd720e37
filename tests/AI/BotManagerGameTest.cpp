// The bot manager in a playing round of a real game server: the game's notices about bot players reach the
// manager's hooks through the AI main object, the damage the bots report lands once on the game's objects, and
// the AI main object's frame runs the manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AILODManager.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BotManager.h"
#include "Engine/World/IAIMain.h"
#include "Game/GameEvents/IGameServer.h"
#include "AI/AIPlayingRound.h"
#include "Game/Players/VDPlayer.h"
#include "support/FakeBot.h"
#include "support/PhysicsNodeFake.h"
#include "support/RestoreGlobal.h"

namespace botmanagergametest {
namespace {

using namespace kesk::vd::ai;
using kesk::vd::VDPlayer;
using testsupport::FakeBot;

class BotManagerGameTest : public vdtest::AIPlayingRound {
protected:
    void TearDown() override {
        // The bots go first, then the seats and their AI objects while the AI still exists.
        if (manager()) manager()->reset();
        AIPlayingRound::TearDown();
    }

    BotManager* manager() const { return m_main ? m_main->getBotManager() : nullptr; }

    // A living AI player of the team in a seat of its own that carries an AI object of its side, driven by a
    // fake bot whose handle is its side's knowledge of the seat.
    FakeBot& livingBot(int32_t team, vdtest::ArmouredSeat** seatOut = nullptr) {
        VDPlayer* player = bot(team);
        EXPECT_NE(player, nullptr);
        vdtest::ArmouredSeat& seat = addSeat("vehicle");
        player->setVehicle(&seat, 0);
        player->setAlive(true);
        seat.occupant = player;
        m_main->attachAIData(&seat, "seatAI");
        AIObject* ai = aiObjectOf(&seat);
        EXPECT_NE(ai, nullptr);
        ai->setSide(team);
        auto bot = std::make_unique<FakeBot>(m_clock, manager()->getBotCount(), player);
        bot->side = uint32_t(team);
        bot->handle = ai->getInformationHandle(team);
        FakeBot& made = *bot;
        manager()->enterBot(std::move(bot), true);
        if (seatOut) *seatOut = &seat;
        return made;
    }
    static VDPlayer* playerOf(const FakeBot& bot) {
        return kesk::vd::toVDPlayer(bot.getPlayerRef()->getPlayer());
    }

    testsupport::FakeAIClock m_clock;
};

TEST_F(BotManagerGameTest, TheAIMainObjectOwnsAManagerFromItsInitAndANewOneAfterItsShutdown) {
    BotManager* first = manager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(botManager, first);
    EXPECT_EQ(botManagerModifier, first);
    livingBot(1);
    first->setLodLevelTicks(7, 7, 7);
    m_main->shutdown();
    ASSERT_NE(manager(), nullptr);
    EXPECT_EQ(botManager, manager());
    EXPECT_EQ(manager()->getBotCount(), 0u) << "the bots went with the old manager";
    EXPECT_EQ(manager()->getLodLevelFullTicks(), 3u);
    m_main.reset();
    EXPECT_EQ(botManager, nullptr);
    EXPECT_EQ(botManagerModifier, nullptr);
}

// The frame's time reaches the bots: a long tick gives them plenty.
TEST_F(BotManagerGameTest, TheAIFrameRunsTheManager) {
    FakeBot& bot = livingBot(1);
    m_main->advanceTime(10.0f);
    m_main->update();
    EXPECT_EQ(bot.acts, 1u);
    EXPECT_EQ(bot.commits, std::vector<bool>{false});
}

// Two reports in one frame add up and keep the last attacker; the sum lands once, at the start of the next frame.
// A dead bot's damage is dropped.
TEST_F(BotManagerGameTest, PendingDamageIsSummedAndAppliedOnceCreditedToTheLastAttacker) {
    vdtest::ArmouredSeat* seat = nullptr;
    livingBot(1, &seat);
    FakeBot& first = livingBot(2);
    FakeBot& second = livingBot(2);
    vdtest::ArmouredSeat* deadSeat = nullptr;
    FakeBot& dead = livingBot(1, &deadSeat);
    dead.dead = true;
    manager()->addDamage(10.0f, 0, 1);
    manager()->addDamage(15.0f, 0, 2);
    manager()->addDamage(30.0f, 3, 1);
    EXPECT_FLOAT_EQ(seat->armor->getHitPoints(), 100.0f) << "not before the next frame";
    manager()->action(0.0);
    EXPECT_FLOAT_EQ(seat->armor->getHitPoints(), 75.0f);
    EXPECT_EQ(seat->armor->getLastAttacker(), playerOf(second)->getId());
    EXPECT_NE(playerOf(first)->getId(), playerOf(second)->getId());
    EXPECT_FLOAT_EQ(deadSeat->armor->getHitPoints(), 100.0f);
    manager()->action(0.0);
    EXPECT_FLOAT_EQ(seat->armor->getHitPoints(), 75.0f) << "applied once";
}

// The game's death and spawn notices: a death is remembered; a spawn after it brings the bot back to its vehicle
// and behaviours, and a spawn without one does nothing.
TEST_F(BotManagerGameTest, DeathAndSpawnNoticesReachTheBot) {
    FakeBot& bot = livingBot(1);
    const int32_t id = playerOf(bot)->getId();
    kesk::orn2::world::aiMain->onBotSpawned(id);
    EXPECT_EQ(bot.vehicleUpdates, 0u) << "not dead before";
    kesk::orn2::world::aiMain->onBotDied(id);
    EXPECT_TRUE(bot.died);
    kesk::orn2::world::aiMain->onBotVehicleChanged(id);
    EXPECT_EQ(bot.vehicleUpdates, 0u) << "a dead bot does not change vehicle";
    kesk::orn2::world::aiMain->onBotSpawned(id);
    EXPECT_FALSE(bot.died);
    EXPECT_EQ(bot.vehicleUpdates, 1u);
    EXPECT_EQ(bot.behaviourSetups, 1u);
    kesk::orn2::world::aiMain->onBotVehicleChanged(id);
    EXPECT_EQ(bot.vehicleUpdates, 2u);
    EXPECT_EQ(bot.behaviourSetups, 2u);
    EXPECT_EQ(bot.planRequests, 1u);
    // Players without bots change nothing.
    for (int32_t other : {id + 1, -1, 100000}) {
        kesk::orn2::world::aiMain->onBotDied(other);
        kesk::orn2::world::aiMain->onBotSpawned(other);
        kesk::orn2::world::aiMain->onBotVehicleChanged(other);
    }
    EXPECT_FALSE(bot.died);
    EXPECT_EQ(bot.vehicleUpdates, 2u);
}

// A dead bot's spawn group: the one it held in life is gone once the game reports the death, while a group set
// for its wait afterwards survives the action pass that finds it dead; a bot found dead with no report loses
// whatever group its player holds.
TEST_F(BotManagerGameTest, ADeadBotKeepsOnlyTheGroupChosenForItsWait) {
    struct Case {
        const char* name;
        bool reported;
        int32_t chosenAfter;
        int32_t expected;
    };
    const Case cases[] = {
        {"reported, nothing chosen", true, 0, 0},
        {"reported, a group chosen for the wait", true, 2, 2},
        {"found dead unreported", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBot& bot = livingBot(1);
        VDPlayer* player = playerOf(bot);
        player->setSpawnGroup(3);
        bot.dead = true;
        if (c.reported) {
            kesk::orn2::world::aiMain->onBotDied(player->getId());
            EXPECT_EQ(player->getSpawnGroup(), 0);
        }
        if (c.chosenAfter != 0) player->setSpawnGroup(c.chosenAfter);
        manager()->action(0.0);
        EXPECT_EQ(player->getSpawnGroup(), c.expected);
        EXPECT_EQ(bot.resetsAfterDeath, 1u) << "the action pass found it dead";
    }
}

// A bot entered to wait for its player's first spawn (as the game's bot fill enters one) takes up its soldier at
// that spawn as it would after a death, and so does a deactivated bot handed to another player.
TEST_F(BotManagerGameTest, ABotWaitingForItsFirstSpawnTakesUpItsSoldierThen) {
    VDPlayer* player = bot(1);
    auto made = std::make_unique<FakeBot>(m_clock, manager()->getBotCount(), player);
    FakeBot& waiting = *made;
    manager()->enterBot(std::move(made), false);
    EXPECT_TRUE(waiting.died);
    kesk::orn2::world::aiMain->onBotSpawned(player->getId());
    EXPECT_FALSE(waiting.died);
    EXPECT_EQ(waiting.vehicleUpdates, 1u);
    EXPECT_EQ(waiting.behaviourSetups, 1u);

    ASSERT_GE(manager()->deactivateBot(player->getId()), 0);
    VDPlayer* next = bot(1);
    ASSERT_TRUE(manager()->reuseDeactivatedBot(next, 1, "Next"));
    EXPECT_TRUE(waiting.died);
    kesk::orn2::world::aiMain->onBotSpawned(next->getId());
    EXPECT_EQ(waiting.vehicleUpdates, 2u);
    EXPECT_EQ(waiting.behaviourSetups, 2u);
}

// A change into an object whose AI template is physical wakes the object's physics for its side, also for a bot
// that has died, which is told nothing more.
TEST_F(BotManagerGameTest, AVehicleChangeWakesThePhysicsOfAPhysicalObject) {
    vdtest::ArmouredSeat* seat = nullptr;
    FakeBot& bot = livingBot(1, &seat);
    testsupport::PhysicsNodeFake node;
    node.sleep();
    seat->m_physicsNode = &node;
    const int32_t id = playerOf(bot)->getId();
    bot.died = true;
    kesk::orn2::world::aiMain->onBotVehicleChanged(id);
    EXPECT_FALSE(node.isSleeping());
    EXPECT_EQ(bot.vehicleUpdates, 0u);
    node.sleep();
    bot.died = false;
    kesk::orn2::world::aiMain->onBotVehicleChanged(id);
    EXPECT_FALSE(node.isSleeping());
    EXPECT_EQ(bot.vehicleUpdates, 1u);
    seat->m_physicsNode = nullptr;
}

// The game's spawn of an AI player on an AI level reports it, through the real spawn step.
TEST_F(BotManagerGameTest, TheGamesSpawnOfABotIsReported) {
    FakeBot& bot = livingBot(1);
    bot.died = true;
    VDPlayer* player = playerOf(bot);
    game->setAiLevel(true);
    enableSpawns();
    player->setAlive(false);
    player->setSpawnGroup(1);
    player->setRespawnCountdown(0.0f);
    EXPECT_TRUE(game->performSpawn(player));
    EXPECT_TRUE(player->isAlive());
    EXPECT_FALSE(bot.died);
    EXPECT_EQ(bot.behaviourSetups, 1u);
}

// The vehicle a bot wants, and a human of its team asking for its place.
TEST_F(BotManagerGameTest, TheChosenVehicleAndTheRequestForAPlaceReachOnlyTheirBots) {
    vdtest::ArmouredSeat* wanted = nullptr;
    FakeBot& other = livingBot(1, &wanted);
    FakeBot& bot = livingBot(1);
    bot.changeTarget = other.handle;
    VDPlayer* aiPlayer = playerOf(bot);
    kesk::orn2::world::IAIMain& ai = *kesk::orn2::world::aiMain;
    EXPECT_EQ(ai.getChosenVehicle(aiPlayer), wanted);
    EXPECT_EQ(ai.getChosenVehicle(playerOf(other)), nullptr) << "it wants none";
    VDPlayer* friendHuman = addPlayer(1);
    VDPlayer* enemyHuman = addPlayer(2);
    EXPECT_EQ(ai.getChosenVehicle(friendHuman), nullptr) << "not an AI player";
    ai.requestPositionForPlayer(friendHuman, aiPlayer);
    ai.requestPositionForPlayer(enemyHuman, aiPlayer);
    ai.requestPositionForPlayer(nullptr, aiPlayer);
    ai.requestPositionForPlayer(aiPlayer, friendHuman);
    EXPECT_EQ(bot.addressedBy, std::vector<kesk::orn2::world::IPlayer*>{friendHuman});
    // A dead bot wants nothing and hears nobody.
    bot.dead = true;
    EXPECT_EQ(ai.getChosenVehicle(aiPlayer), nullptr);
    ai.requestPositionForPlayer(friendHuman, aiPlayer);
    EXPECT_EQ(bot.addressedBy.size(), 1u);
}

// Each AI frame grades the bots after their turn by the nearest human player; a player the game removes no
// longer counts, and a disabled manager leaves every bot full.
TEST_F(BotManagerGameTest, TheAIFrameGradesTheBotsByTheNearestHumanPlayer) {
    AILODManager lod(100.0f, 2.0f);
    vdtest::ArmouredSeat* bodies[3] = {};
    FakeBot* bots[3] = {};
    const float at[3] = {50.0f, 150.0f, 250.0f};
    for (int i = 0; i < 3; ++i) {
        bots[i] = &livingBot(1, &bodies[i]);
        bodies[i]->setPosition(kesk::orn2::Vec3(at[i], 0.0f, 0.0f));
        bots[i]->lod = BLLNone;
    }
    vdtest::ArmouredSeat* soldier = nullptr;
    VDPlayer* human = seated(2, &soldier);
    soldier->setPosition(kesk::orn2::Vec3());
    const auto frame = [&] {
        m_main->advanceTime(0.05f);
        m_main->update();
        return std::vector<BotLodLevel>{bots[0]->lod, bots[1]->lod, bots[2]->lod};
    };
    EXPECT_EQ(frame(), (std::vector<BotLodLevel>{BLLFull, BLLMedium, BLLLight}));
    // Walking up to the far bot makes it full by the next frame.
    soldier->setPosition(kesk::orn2::Vec3(240.0f, 0.0f, 0.0f));
    EXPECT_EQ(frame(), (std::vector<BotLodLevel>{BLLMedium, BLLFull, BLLFull}));
    lod.lodEnable(false);
    EXPECT_EQ(frame(), (std::vector<BotLodLevel>{BLLFull, BLLFull, BLLFull}));
    lod.lodEnable(true);
    ASSERT_EQ(lod.getPlayerCount(), 1u);
    // The game's removal of the player reaches the manager: no camera is left, and no stale one is read.
    ASSERT_TRUE(game->destroyPlayer(human));
    EXPECT_EQ(lod.getPlayerCount(), 0u);
    EXPECT_EQ(frame(), (std::vector<BotLodLevel>{BLLLight, BLLLight, BLLLight}));
    // Players who join later are met: one in the removed player's place, then a second beside the far bot.
    vdtest::ArmouredSeat* second = nullptr;
    seated(2, &second);
    second->setPosition(kesk::orn2::Vec3(60.0f, 0.0f, 0.0f));
    EXPECT_EQ(frame(), (std::vector<BotLodLevel>{BLLFull, BLLFull, BLLMedium}));
    vdtest::ArmouredSeat* third = nullptr;
    seated(2, &third);
    third->setPosition(kesk::orn2::Vec3(250.0f, 0.0f, 0.0f));
    EXPECT_EQ(frame(), (std::vector<BotLodLevel>{BLLFull, BLLFull, BLLFull}));
    EXPECT_EQ(lod.getPlayerCount(), 2u);
}

}  // namespace
}  // namespace botmanagergametest

