#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "Engine/Core/ClassManager.h"
#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {
namespace playercreationtest {
namespace {

using orn2::Vec3;
using orn2::world::IPlayer;

// A game server without a network, over real player, object and template managers.
class PlayerCreationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedClassManager = orn2::classManager;
        orn2::classManager = static_cast<orn2::IClassManager*>(new orn2::ClassManager());
        m_world = std::make_unique<vdtest::PlayerWorld>();
        m_players = m_world->players;
        m_game = orn2::RefPtr<GameServer>::adopt(new GameServer());
        m_game->setOwner(&m_owner);
        m_game->init();
        m_game->setMaxNrOfPlayers(16);
    }
    void TearDown() override {
        m_game = nullptr;
        m_world.reset();
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
    }

    VDPlayer* human(const std::string& name, int32_t id, int32_t team = 1) {
        return m_game->createRemotePlayer(name, team, id, Vec3(), Vec3(), false);
    }

    vdtest::FakeGameServerOwner m_owner;
    orn2::IClassManager* m_savedClassManager = nullptr;
    std::unique_ptr<vdtest::PlayerWorld> m_world;
    orn2::world::PlayerManager* m_players = nullptr;
    orn2::RefPtr<GameServer> m_game;
};

// A name in use gets the id, then "_0", "_1" and so on; names are cut to 23 characters and lose control bytes.
TEST_F(PlayerCreationTest, NamesAreUniqueShortAndPrintable) {
    struct Case {
        std::string asked;
        int32_t id;
        std::string given;
    };
    const std::vector<Case> cases = {
        {"Ranger", 1, "Ranger"},
        {"Ranger", 2, "Ranger_2"},
        {"Ranger_3", 4, "Ranger_3"},
        {"Ranger", 3, "Ranger_0"},
        {"RANGER", 5, "RANGER_5"},
        {std::string(30, 'x'), 6, std::string(23, 'x')},
        {"bad\x01na\x7Fme\n", 7, "badname"},
    };
    for (const Case& c : cases) {
        VDPlayer* player = human(c.asked, c.id);
        ASSERT_NE(player, nullptr) << c.asked;
        EXPECT_EQ(player->getName(), c.given) << c.asked;
        EXPECT_EQ(player->getId(), c.id);
    }
    EXPECT_EQ(m_game->getHumanPlayerCount(), int32_t(cases.size()));
}

// An id in use, an id out of range and a full server all refuse at once, and change no count.
TEST_F(PlayerCreationTest, RefusesTakenIdsAndAFullServer) {
    ASSERT_NE(human("first", 3), nullptr);
    EXPECT_EQ(human("second", 3), nullptr);
    EXPECT_EQ(human("third", 256), nullptr);
    EXPECT_EQ(human("fourth", -1), nullptr);
    m_game->setMaxNrOfPlayers(1);
    EXPECT_EQ(human("fifth", 4), nullptr);
    EXPECT_EQ(m_game->createUnspawnedAIPlayer("bot", 1), -1) << "the human count bounds bots too";
    EXPECT_EQ(m_game->getHumanPlayerCount(), 1);
    EXPECT_EQ(m_game->getPlayerCount(), 1);
    EXPECT_EQ(m_players->getPlayerCount(), 1);
}

// A new player waits in its own spectator camera, not alive, with the countdown of the spawn settings.
TEST_F(PlayerCreationTest, ANewPlayerSitsInItsSpectatorCamera) {
    VDPlayer* player = human("Ranger", 2, 2);
    ASSERT_NE(player, nullptr);
    orn2::world::IObject* camera = player->getFreeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getName(), "Ranger_Camera");
    EXPECT_EQ(player->getDefaultVehicle(), camera);
    EXPECT_FALSE(player->isAlive());
    EXPECT_EQ(player->getTeam(), 2);
    EXPECT_EQ(player->getSpawnGroup(), 0);
    EXPECT_EQ(player->getSoldierTemplateName(), "USSoldier");
    // A human looks from its team's place before it spawns.
    EXPECT_EQ(camera->getPosition(), m_owner.getBeforeSpawnCameraPosition(2));

    struct Case {
        bool waves;
        float delay;
        float countdown;
    };
    // No wave is under way: a wave spawn comes after the wave time and the time to the next wave.
    int32_t id = 10;
    for (const Case& c : {Case{true, 3.0f, 25.0f}, Case{false, 3.0f, 3.0f}, Case{false, 500.0f, 127.0f},
                          Case{false, -4.0f, 0.0f}}) {
        m_game->setRule<&GameRules::spawnWaves>(c.waves);
        m_game->setRule<&GameRules::spawnDelay>(c.delay);
        VDPlayer* next = human("n", id++);
        ASSERT_NE(next, nullptr);
        EXPECT_FLOAT_EQ(next->getRespawnCountdown(), c.countdown) << c.waves << " " << c.delay;
    }
}

// Team 0, or a forced team, is the player manager's choice.
TEST_F(PlayerCreationTest, TeamZeroAndForcedTeamsAreChosen) {
    ASSERT_NE(human("a", 1, 1), nullptr);
    ASSERT_NE(human("b", 2, 1), nullptr);
    VDPlayer* chosen = human("c", 3, 0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->getTeam(), 2) << "the smaller team";
    m_game->setRule<&GameRules::forcePlayerToTeam>(true);
    VDPlayer* forced = human("d", 4, 1);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->getTeam(), 2);
}

// Bots take the highest id nobody holds, are network players of the AI, and joined from the start.
TEST_F(PlayerCreationTest, BotsTakeTheHighestFreeIds) {
    ai::AIMain ai;
    ASSERT_NE(human("taken", 255), nullptr);
    const int32_t first = m_game->createUnspawnedAIPlayer("bot", 1);
    const int32_t second = m_game->createAIPlayer("bot", 2, 3, Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(first, 254);
    EXPECT_EQ(second, 253);
    VDPlayer* bot = toVDPlayer(m_players->getPlayer(second));
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->isAi());
    EXPECT_TRUE(bot->isNetwork());
    EXPECT_TRUE(bot->isJoined());
    EXPECT_EQ(bot->getKit(), 3);
    EXPECT_EQ(bot->getName(), "bot_253");
    ASSERT_NE(bot->getRenderView(), nullptr);
    EXPECT_FLOAT_EQ(bot->getRenderView()->getAspect(), 0.75f);
    EXPECT_EQ(bot->getFreeCamera()->getPosition(), Vec3(1.0f, 2.0f, 3.0f)) << "a bot's camera is where it is asked";
    EXPECT_EQ(ai.getPlayers().size(), 2u);
    EXPECT_EQ(m_game->getHumanPlayerCount(), 1) << "bots are not humans";
    EXPECT_EQ(m_game->getPlayerCount(), 3);
    EXPECT_EQ(m_game->getPlayerInputs().count(second), 1u);

    EXPECT_TRUE(m_game->destroyPlayer(bot));
    EXPECT_EQ(ai.getPlayers().size(), 1u);
    EXPECT_EQ(m_game->getHumanPlayerCount(), 1) << "a bot leaving leaves the humans";
    EXPECT_EQ(m_game->getPlayerCount(), 2);
    EXPECT_EQ(m_players->getPlayer(second), nullptr);
    EXPECT_EQ(m_game->getPlayerInputs().count(second), 0u);
    EXPECT_FALSE(m_game->destroyPlayer(nullptr));
    EXPECT_EQ(m_game->getPlayerCount(), 2);
}

// Each tick the game reads the players' raw inputs, but a bot's buffer holds only the actions the bot commits
// itself, each applied on its tick: a neutral action beside it would be applied in its place.
TEST_F(PlayerCreationTest, EachTickABotsOwnActionIsTheOneApplied) {
    ai::AIMain ai;
    VDPlayer* bot = toVDPlayer(m_players->getPlayer(m_game->createUnspawnedAIPlayer("bot", 1)));
    ASSERT_NE(bot, nullptr);
    const uint32_t throttle = orn2::io::c_PIThrottle;
    for (int tick = 0; tick < 4; ++tick) {
        PlayerInput committed;
        committed.setPresent(throttle, true);
        committed.m_values[throttle] = tick % 2 ? 0.5f : 1.0f;
        PackedPlayerInput packed;
        packPlayerInput(packed, committed);
        bot->getActionBuffer().pushInput(packed);
        m_game->update(1, 1.0f / 30.0f);
        PlayerInput applied;
        unpackPlayerInput(bot->getActionBuffer().getLastAppliedAction().m_input, applied);
        EXPECT_EQ(applied.m_values[throttle], committed.m_values[throttle]) << "tick " << tick;
        EXPECT_EQ(bot->getActionBuffer().getCount(), 0u) << "tick " << tick;
    }
}

// Everybody hears the old name and the asked one; a name in use gets a suffix.
TEST_F(PlayerCreationTest, RenamingAnnouncesAndKeepsNamesUnique) {
    ASSERT_NE(human("alpha", 1), nullptr);
    ASSERT_NE(human("bravo", 2), nullptr);
    m_owner.heard.clear();
    EXPECT_FALSE(m_game->changePlayerName(9, "x")) << "nobody has id 9";
    EXPECT_FALSE(m_game->changePlayerName(1, "alpha")) << "the same name";
    EXPECT_TRUE(m_game->changePlayerName(1, "bravo"));
    EXPECT_EQ(m_players->getPlayer(1)->getName(), "bravo_0");
    EXPECT_TRUE(m_game->changePlayerName(2, "charlie"));
    EXPECT_EQ(m_players->getPlayer(2)->getName(), "charlie");
    EXPECT_EQ(m_owner.heard, (std::vector<std::string>{"message alpha = bravo", "message bravo = charlie"}));
    EXPECT_EQ(m_owner.events.back(), "changePlayerName 2 name=charlie");
}

// Autobalance picks the team, but the log keeps the one asked for; a forced team is never changed.
TEST_F(PlayerCreationTest, TeamChangesFollowTheBalanceSettings) {
    VDPlayer* a = human("a", 1, 1);
    VDPlayer* b = human("b", 2, 1);
    ASSERT_TRUE(a && b && human("c", 3, 2));
    b->setSpawnGroup(3);
    m_game->setPlayerTeam(b, 2);
    EXPECT_EQ(b->getTeam(), 2);
    EXPECT_EQ(b->getSpawnGroup(), 0) << "a new team has its own spawn groups";
    m_game->setRule<&GameRules::autoBalanceTeam>(true);
    m_game->setPlayerTeam(a, 2);
    EXPECT_EQ(a->getTeam(), 1) << "team 2 has two players already";
    EXPECT_EQ(m_owner.events.back(), "setTeam 1 team=2");
    m_game->setRule<&GameRules::forcePlayerToTeam>(true);
    const size_t logged = m_owner.events.size();
    m_game->setPlayerTeam(a, 2);
    EXPECT_EQ(a->getTeam(), 1);
    EXPECT_EQ(m_owner.events.size(), logged);
}

// A restart makes the next game server before the old one goes: the old one leaves the players to it.
TEST_F(PlayerCreationTest, AnOlderGameServerLeavesThePlayersToTheNewerOne) {
    ASSERT_NE(human("a", 1), nullptr);
    orn2::RefPtr<GameServer> newer = orn2::RefPtr<GameServer>::adopt(new GameServer());
    m_game = nullptr;
    EXPECT_NE(m_players->getPlayer(1), nullptr);
    newer = nullptr;
    EXPECT_EQ(m_players->getPlayer(1), nullptr) << "the last one lets them go";
}

}  // namespace
}  // namespace playercreationtest
}  // namespace kesk::vd
