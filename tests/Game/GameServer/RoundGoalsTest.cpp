// The round goals in a game server without a network: the world's control points and objectives reach the game
// through the server's answers, press the tickets, end the round and go back to their start at a map restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Objectives/ControlPoint.h"
#include "Engine/World/Objectives/Objective.h"
#include "Engine/World/Objectives/ObjectiveManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/GameTemplateTypes.h"
#include "Game/GameServer/RoundOwner.h"
#include "Game/GameServer/RoundWorld.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {
namespace roundgoalstest {
namespace {

using orn2::world::ControlPoint;
using orn2::world::Objective;
using orn2::world::ObjectiveManager;
using orn2::world::TeamScore;

constexpr float c_tick = 1.0f / 30.0f;

class RoundGoalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_round = std::make_unique<vdtest::RoundWorld>(m_owner);
        m_game = m_round->game;
        EXPECT_TRUE(vdtest::installGameTemplateTypes());
        m_savedAccess = orn2::io::mainConsole.getAccessLevel();
        orn2::io::mainConsole.setAccessLevel(orn2::c_fullAccess);
        m_game->setMaxNrOfPlayers(16);
        m_game->setNumberOfTickets(1, 100);
        m_game->setNumberOfTickets(2, 100);
    }
    void TearDown() override {
        orn2::io::mainConsole.setAccessLevel(m_savedAccess);
        ObjectiveManager::releaseCurrent();
        m_game = nullptr;
        m_round.reset();
    }

    void ticks(int32_t count) { m_round->ticks(count, c_tick); }
    bool tickUntil(int32_t status, int32_t count) { return m_round->tickUntil(status, count, c_tick); }
    // An object of a template of its own, made with the lines.
    template <typename O>
    O* make(const char* type, const std::vector<std::string>& lines) {
        const std::string name = "goal" + std::to_string(++m_made);
        orn2::world::IObjectTemplate* made =
            m_round->world->templates->createTemplateByTypeName(type, name);
        if (!made) return nullptr;
        m_round->world->templates->setActiveTemplate(made);
        for (const std::string& line : lines) {
            std::string result;
            orn2::io::mainConsole.executeString(line + "\n", result);
            EXPECT_EQ(result, "") << line;
        }
        orn2::world::IObject* object = made->createObject();
        object->init();
        return dynamic_cast<O*>(object);
    }
    TeamScore& team(int32_t number) { return m_round->scores->getTeamScore(number); }

    vdtest::RoundOwner m_owner;
    std::unique_ptr<vdtest::RoundWorld> m_round;
    orn2::RefPtr<GameServer> m_game;
    int32_t m_made = 0;
    int32_t m_savedAccess = 0;
};

// While the server exists the world reaches it: score events are logged and counted, the status and the
// objective share are the server's, and an object taken out of the game goes the server's way.
TEST_F(RoundGoalsTest, TheServerAnswersTheWorld) {
    orn2::world::ISimpleObjectGame* answers = orn2::world::simpleObjectGame;
    ASSERT_NE(answers, nullptr);
    EXPECT_FALSE(answers->isAiLevel());
    m_game->setRule<&GameRules::objectiveTicketFactor>(0.4f);
    EXPECT_FLOAT_EQ(answers->getObjectiveTicketFactor(), 0.4f);

    m_game->setGamePlayMode(GPM_CQ);
    VDPlayer* player = m_game->createRemotePlayer("capturer", 1, 7, orn2::Vec3(), orn2::Vec3(), false);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(tickUntil(1, 2));
    answers->handleScoreEvent(player, orn2::world::SEAttack, nullptr, -1, -1);
    EXPECT_EQ(m_owner.events.back(), "scoreEvent 7 score_type=Attack weapon=(none)");
    EXPECT_EQ(player->getRoundStats()[orn2::world::SCAttacks], 1);
    EXPECT_EQ(team(1).counters[orn2::world::SCAttacks], 1);

    orn2::world::IObjectTemplate* crate =
        m_round->world->templates->createTemplateByTypeName("SimpleObject", "crate");
    orn2::world::IObject* box = crate->createObject();
    box->init();
    answers->destroyObject(box);
    EXPECT_TRUE(box->isKilled());

    answers->setGameStatus(2);
    EXPECT_EQ(m_game->getGameStatus(), 2);
    m_game = nullptr;
    m_round->game = nullptr;
    EXPECT_EQ(orn2::world::simpleObjectGame, nullptr) << "the answers go with the server";
}

// A point held with an area value of 100 or more bleeds the other team's tickets; a neutral one nobody's.
TEST_F(RoundGoalsTest, AHeldPointBleedsTheOtherTeam) {
    struct Case {
        const char* name;
        int32_t owner;
        int32_t lost1;
        int32_t lost2;
    };
    for (const Case& c : {Case{"team 1's point", 1, 0, 1}, Case{"team 2's point", 2, 1, 0},
                          Case{"a neutral point", 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        m_game->setGamePlayMode(GPM_CQ);
        ControlPoint* point = make<ControlPoint>("ControlPoint", {"ObjectTemplate.team " + std::to_string(c.owner),
                                                                  "ObjectTemplate.areaValueTeam1 200",
                                                                  "ObjectTemplate.areaValueTeam2 200"});
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->isHeld(), c.owner != 0);
        m_game->getRoundFlow().restartMap();
        ASSERT_TRUE(tickUntil(1, 2));
        // 6 a minute at 16 players: a ticket each 10 s.
        m_game->getCombat().setTicketLostPerMin(1, 6.0f);
        m_game->getCombat().setTicketLostPerMin(2, 6.0f);
        ticks(30 * 11);
        EXPECT_EQ(team(1).tickets, 100 - c.lost1);
        EXPECT_EQ(team(2).tickets, 100 - c.lost2);
        point->destroy();
    }
}

// A map restart puts every point back to its template's owner and hands the spawns over again.
TEST_F(RoundGoalsTest, RestartMapPutsThePointsBack) {
    m_game->setGamePlayMode(GPM_CQ);
    ControlPoint* owned = make<ControlPoint>("ControlPoint", {"ObjectTemplate.team 1"});
    ControlPoint* neutral = make<ControlPoint>("ControlPoint", {});
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(neutral, nullptr);
    owned->changeTeam(2);
    neutral->changeTeam(1);
    m_game->getRoundFlow().restartMap();
    EXPECT_EQ(owned->getTeam(), 1);
    EXPECT_TRUE(owned->isHeld());
    EXPECT_EQ(owned->getState(), orn2::world::CPSHeld);
    EXPECT_EQ(neutral->getTeam(), 0);
    EXPECT_FALSE(neutral->isHeld());
    EXPECT_EQ(neutral->getState(), orn2::world::CPSIdle);
}

// In the objective mode the defending team starts on a hundred tickets, which the objective store takes too.
TEST_F(RoundGoalsTest, TheDefendersStartOnAHundred) {
    struct Case {
        GamePlayMode mode;
        int32_t defender;
        int32_t tickets1;
        int32_t tickets2;
    };
    for (const Case& c : {Case{GPM_OBJECTIVEMODE, 0, 30, 40}, Case{GPM_OBJECTIVEMODE, 1, 100, 40},
                          Case{GPM_OBJECTIVEMODE, 2, 30, 100}, Case{GPM_CQ, 2, 30, 40}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.defender));
        ObjectiveManager::startNew().setDefender(c.defender);
        m_game->setGamePlayMode(c.mode);
        m_game->setNumberOfTickets(1, 30);
        m_game->setNumberOfTickets(2, 40);
        m_game->setRule<&GameRules::objectiveTicketFactor>(1.0f);
        m_game->setRule<&GameRules::ticketRatio>(1.0f);
        m_game->getRoundFlow().restartMap();
        ASSERT_TRUE(tickUntil(1, 2));
        EXPECT_EQ(team(1).tickets, c.tickets1);
        EXPECT_EQ(team(2).tickets, c.tickets2);
        if (c.mode == GPM_OBJECTIVEMODE) {
            EXPECT_EQ(m_game->getCombat().getObjectiveTickets(1), c.tickets1);
            EXPECT_EQ(m_game->getCombat().getObjectiveTickets(2), c.tickets2);
        }
    }
}

// An objective's team award ends the round for its team, the winner and the victory type known when the round
// closes; a restart takes the objective away.
TEST_F(RoundGoalsTest, AnObjectiveAwardEndsTheRound) {
    m_game->setGamePlayMode(GPM_OBJECTIVEMODE);
    ObjectiveManager::startNew();
    Objective* timer = make<Objective>("TimerObjective", {"ObjectTemplate.timeLimit 0", "ObjectTemplate.team 2"});
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(tickUntil(1, 2));
    timer->update(c_tick, 0);
    EXPECT_EQ(m_game->getGameStatus(), 1) << "passed in the first tick, paid in the next";
    timer->update(c_tick, 0);
    EXPECT_EQ(m_game->getGameStatus(), 2);
    EXPECT_EQ(m_owner.rounds, (std::vector<std::string>{"begin", "close winner 2 type 3"}));
    const orn2::world::ObjectId id = timer->m_id;
    m_game->getRoundFlow().restartMap();
    EXPECT_EQ(m_round->world->objects->getAllObjects().count(id), 0u);
}

}  // namespace
}  // namespace roundgoalstest
}  // namespace kesk::vd
