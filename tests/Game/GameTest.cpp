// What every game keeps, seen through the one concrete game, the game server.
#include "Game/Game.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "support/ScriptedCLibraryRandom.h"

namespace kesk::vd {
namespace gametest {
namespace {

using MapsOwner = vdtest::FakeGameServerOwner;

// Runs the base-class interface of a GameServer: map list, team skins and kits, player input,
// combat area and bot names. Each fixture test gets a new server and a new owner, joined in SetUp,
// so it can fill the owner's map list and read the result back through listMaps. Bot names are
// tested twice: against the real generator here, and in a table of scripted draws that builds its
// own server for each case.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override { game().setOwner(&m_owner); }
    Game& game() { return *m_server; }

    // Declared before the server, so it is destroyed after it: the server is given this object's
    // address in SetUp.
    MapsOwner m_owner;
    orn2::RefPtr<GameServer> m_server = orn2::RefPtr<GameServer>::adopt(new GameServer());
};

TEST(GameVersionTest, TextsAreExact) {
    EXPECT_EQ(getVersionText(), "v1.6");
    EXPECT_EQ(getVersionString(), "VD2740 v1.6");
}

TEST_F(GameTest, ListsTheMapsWithTheirVotes) {
    EXPECT_EQ(game().listMaps(), "") << "an empty map list";
    m_owner.maps = {{"Gazala", GPM_CQ, "vd2740"}, {"Kursk", GPM_CTF, "extra"}, {"Wake", GPM_OBJECTIVEMODE, "vd2740"}};
    // Votes are counted by position in the map list, so this marks Kursk. The maps with no votes
    // get no NumVotes part at all.
    game().getMapVotes()[1] = 3;
    EXPECT_EQ(game().listMaps(),
              "Map:0 'Gazala' Mod:vd2740 GPM:GPM_CQ\n"
              "Map:1 'Kursk' Mod:extra GPM:GPM_CTF NumVotes:3\n"
              "Map:2 'Wake' Mod:vd2740 GPM:GPM_OBJECTIVEMODE\n");
}

TEST_F(GameTest, TheFirstSkinAndKitStoredForAKeyStay) {
    game().setTeamSkin(1, "A");
    game().setTeamSkin(1, "B");
    EXPECT_EQ(game().getTeamSkin(1), "A");
    EXPECT_EQ(game().getTeamSkin(3), "");
    game().setKit(2, 3, "medic");
    game().setKit(2, 3, "other");
    game().setKit(1, 3, "medic1");
    // The key is team * 256 + kit, so team 2 with kit 3 is 515 and team 1 with kit 3 is 259. The
    // same kit number on two teams therefore does not collide.
    const std::map<int32_t, std::string> expected = {{1 * 256 + 3, "medic1"}, {2 * 256 + 3, "medic"}};
    EXPECT_EQ(game().getKitTemplates(), expected);
}

TEST_F(GameTest, InputIsKeptOnlyForAPlayerWithAnInputList) {
    PlayerInput input;
    input.m_values[0] = 0.5f;
    game().addPlayerInput(4, input);
    EXPECT_TRUE(game().getPlayerInputs().empty()) << "dropped: no list for player 4";
    game().addPlayerInputList(4);
    game().addPlayerInput(4, input);
    game().addPlayerInput(4, input);
    // Equal inputs are both kept, in order; nothing merges them.
    ASSERT_EQ(game().getPlayerInputs().at(4).size(), 2u);
    EXPECT_EQ(game().getPlayerInputs().at(4).back().m_values[0], 0.5f);
}

TEST_F(GameTest, TheCombatAreaSwitchesItselfOn) {
    game().setActiveCombatArea(-10, -20, 30, 40);
    EXPECT_TRUE(game().getUseActiveCombatArea());
    float area[4] = {};
    game().getActiveCombatArea(area[0], area[1], area[2], area[3]);
    EXPECT_EQ(area[0], -10);
    EXPECT_EQ(area[1], -20);
    EXPECT_EQ(area[2], 30);
    EXPECT_EQ(area[3], 40);
}

TEST_F(GameTest, TicketsAndNamesOfOtherTeamsAreIgnored) {
    EXPECT_EQ(game().getNumberOfTickets(0), 0u);
    EXPECT_EQ(game().getNumberOfTickets(3), 0u);
    game().addFirstNameOnTeam(3, "Alpha");
    game().addSecondNameOnTeam(3, "Bravo");
    // With no name taken, a stored pair would come back as "Alpha Bravo", so "Player" shows that
    // team 3's names were not kept.
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(game().getRandomNameForTeam(3, none), "Player");
}

// Bot names for a team: its first and second names, never one a player has.
TEST_F(GameTest, BotNamesAreFreeNamesOfTheTeam) {
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return taken.count(name) != 0; };

    EXPECT_EQ(game().getRandomNameForTeam(1, isTaken), "Player") << "no names for the team";
    taken.insert("Player");
    EXPECT_EQ(game().getRandomNameForTeam(1, isTaken), "Player2") << "never Player1";
    taken.insert("Player2");
    EXPECT_EQ(game().getRandomNameForTeam(1, isTaken), "Player3");

    game().addFirstNameOnTeam(1, "Alpha");
    game().addSecondNameOnTeam(1, "Bravo");
    EXPECT_EQ(game().getRandomNameForTeam(1, isTaken), "Alpha Bravo");
    taken.insert("Alpha Bravo");
    // Numbers after a name pair start at 1, while those after the plain "Player" start at 2.
    EXPECT_EQ(game().getRandomNameForTeam(1, isTaken), "Alpha Bravo1");
    taken.insert("Alpha Bravo1");
    EXPECT_EQ(game().getRandomNameForTeam(1, isTaken), "Alpha Bravo2");

    // Paired by index: with the first pair taken, the second is found even when every draw hits the first.
    game().addFirstNameOnTeam(1, "Charlie");
    game().addSecondNameOnTeam(1, "Delta");
    EXPECT_EQ(game().getRandomNameForTeam(1, isTaken), "Charlie Delta");
    taken.insert("Charlie Delta");
    const std::string next = game().getRandomNameForTeam(1, isTaken);
    // Both pairs are taken, so a number follows whichever came last. "Alpha Bravo1" is taken too,
    // which is why that pair goes on to 2.
    EXPECT_TRUE(next == "Alpha Bravo2" || next == "Charlie Delta1") << next;

    // Random names mix first and second names freely.
    game().setRandomNames(true);
    taken = {"Alpha Bravo"};
    std::set<std::string> seen;
    // Three of the four mixes are free, so 200 names are practically certain to show each one.
    for (int i = 0; i < 200; ++i) seen.insert(game().getRandomNameForTeam(1, isTaken));
    EXPECT_EQ(seen, (std::set<std::string>{"Alpha Delta", "Charlie Bravo", "Charlie Delta"}));
}

// The bot name choice, draw by draw: the scripted generator gives the draws, the taken names stand for the
// players' names.
TEST(BotNameTest, TheDrawsPickTheNameAndTheFallbacksFollow) {
    struct Case {
        const char* what;
        bool randomNames;
        int32_t team;
        std::vector<std::string> first, second;
        std::set<std::string> taken;
        std::vector<int> draws;
        std::string name;
        // How many draws the choice must use, which tells a name found by drawing from the same
        // name found by the ordered pass.
        size_t drawn;
    };
    const std::vector<std::string> three = {"A", "B", "C"}, two = {"X", "Y"}, one = {"A"}, single = {"X"};
    // Paired names take the draw modulo the shorter list: 4 % 2 is 0, "A X", and 3 % 2 is 1, "B
    // Y". Random names use two draws, one per list, so twenty tries cost 40. After twenty taken
    // tries, paired names are searched in order without drawing, but random names go straight to a
    // number, giving "A X1" although "B Y" is free.
    const Case cases[] = {
        {"another team", false, 3, three, two, {}, {1}, "Player", 0},
        {"no names, Player taken", false, 1, {}, {}, {"Player"}, {1}, "Player2", 0},
        {"paired, modulo the shorter list", false, 1, three, two, {}, {4}, "A X", 1},
        {"paired by the same index", false, 1, three, two, {}, {3}, "B Y", 1},
        {"taken draws are drawn again", false, 1, three, two, {"A X"}, {0, 0, 1}, "B Y", 3},
        {"random names draw first then second", true, 1, three, two, {}, {2, 1}, "C Y", 2},
        {"the ordered pass after 20 taken draws", false, 1, three, two, {"A X"}, {0}, "B Y", 20},
        {"a number after the last candidate", false, 2, one, single, {"A X", "A X1"}, {0}, "A X2", 20},
        {"random names have no ordered pass", true, 1, {"A", "B"}, two, {"A X"}, {0}, "A X1", 40},
    };
    for (const Case& c : cases) {
        // Names can only be added, so each case needs a server with empty lists.
        orn2::RefPtr<GameServer> server = orn2::RefPtr<GameServer>::adopt(new GameServer());
        Game& game = *server;
        game.setRandomNames(c.randomNames);
        for (const std::string& name : c.first) game.addFirstNameOnTeam(c.team, name);
        for (const std::string& name : c.second) game.addSecondNameOnTeam(c.team, name);
        vdtest::ScriptedCLibraryRandom random(c.draws);
        const auto isTaken = [&](const std::string& name) { return c.taken.count(name) != 0; };
        EXPECT_EQ(game.getRandomNameForTeam(c.team, isTaken), c.name) << c.what;
        EXPECT_EQ(random.draws(), c.drawn) << c.what;
    }
}

}  // namespace
}  // namespace gametest
}  // namespace kesk::vd
