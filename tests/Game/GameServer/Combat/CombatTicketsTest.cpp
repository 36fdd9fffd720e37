#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Engine/World/IRootObjectives.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/PlayingRound.h"

namespace kesk::vd {
namespace combatticketstest {
namespace {

class CombatTicketsTest : public vdtest::PlayingRound {
protected:
    static constexpr int32_t c_startTickets = 100;

    void SetUp() override {
        PlayingRound::SetUp();
        game->setGamePlayMode(GPM_CQ);
        tickets(1).setTickets(c_startTickets);
        tickets(2).setTickets(c_startTickets);
        groups.groups[1] = {1};
        groups.groups[2] = {2};
    }
    void tick(float dt = c_tick) { game->getCombat().updateTicketRules(dt); }
    // The tickets a team has lost after this many ticks.
    int32_t lostAfter(int32_t team, int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) tick();
        return c_startTickets - tickets(team).tickets;
    }

    vdtest::FakeSpawnGroups groups;
};

// Points held by team 1 worth 100 or more press team 2: with both teams owning groups its timer runs at the
// tick's pace and a ticket goes every period of its own rate. Points not held, neutral ones or those of the
// other team add nothing to team 1's area.
TEST_F(CombatTicketsTest, HeldAreaBleedsTheOtherTeam) {
    struct Point {
        int32_t team;
        bool held;
        uint32_t value1;
        uint32_t value2;
    };
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool pressed;
    };
    const std::vector<Case> cases = {
        {"held 100", {{1, true, 60, 0}, {1, true, 40, 0}}, true},
        {"held 99", {{1, true, 99, 500}}, false},
        {"not held", {{1, false, 500, 0}, {1, true, 99, 0}}, false},
        {"neutral", {{0, true, 500, 500}}, false},
        {"team 2's values", {{2, true, 500, 0}, {1, true, 0, 500}}, false},
        {"wide sum", {{1, true, 0x80000000u, 0}, {1, true, 0x80000000u, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        for (const Point& p : c.points) addControlPoint(p.team, p.held, p.value1, p.value2);
        game->getCombat().setTicketLostPerMin(1, 6.0f);
        game->getCombat().setTicketLostPerMin(2, 6.0f);
        const float period = game->getCombat().getTicketLossInterval(2);
        ASSERT_FLOAT_EQ(period, 10.0f) << "6 a minute at 16 players";
        const int32_t perPeriod = static_cast<int32_t>(period / c_tick);
        if (c.pressed) {
            EXPECT_EQ(lostAfter(2, perPeriod), 0) << "the timer reaches 0 but not below";
            EXPECT_EQ(lostAfter(2, 1), 1);
            EXPECT_EQ(lostAfter(2, perPeriod - 1), 1);
            EXPECT_EQ(lostAfter(2, 1), 2);
        } else {
            EXPECT_EQ(lostAfter(2, 3 * perPeriod), 0);
            EXPECT_EQ(game->getCombat().getTicketBleedTimer(2), period) << "held at one full period";
        }
        EXPECT_EQ(tickets(1).tickets, c_startTickets) << "team 2 holds nothing";
    }
}

// Once one team owns no group, a pressed team with a living player bleeds at the area's pace: 200 doubles it.
TEST_F(CombatTicketsTest, AreaSetsThePaceWhileATeamOwnsNoGroup) {
    groups.groups[1] = {};
    groups.changeable[1] = true;
    addLivingPlayer(1);
    addLivingPlayer(2);
    addControlPoint(1, true, 200, 0);
    game->getCombat().setTicketLostPerMin(1, 6.0f);
    game->getCombat().setTicketLostPerMin(2, 6.0f);
    const int32_t halfPeriod = static_cast<int32_t>(game->getCombat().getTicketLossInterval(2) / 2 / c_tick);
    EXPECT_EQ(lostAfter(2, halfPeriod), 0);
    EXPECT_EQ(lostAfter(2, 1), 1);
    EXPECT_EQ(lostAfter(2, halfPeriod), 2);
    EXPECT_EQ(tickets(1).tickets, c_startTickets) << "team 1 can still take a group and has a player";
}

// A team without a group that has nobody alive, or cannot take a group, bleeds at the alternate rate, whatever
// the control points.
TEST_F(CombatTicketsTest, ATeamOutOfPlayBleedsAtTheAlternateRate) {
    struct Case {
        const char* name;
        bool living;
        bool changeable;
        uint32_t area;
        bool out;
    };
    const std::vector<Case> cases = {
        {"nobody alive", false, true, 0, true},
        {"nobody alive, pressed", false, true, 500, true},
        {"cut off", true, false, 0, true},
        {"alive and a group to take", true, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        groups.groups[2] = {};
        groups.changeable[2] = c.changeable;
        if (c.living) addLivingPlayer(2);
        addLivingPlayer(1);
        if (c.area) addControlPoint(1, true, c.area, 0);
        // No rate of its own, so the first tick takes a ticket; then 4 a minute at 16 players, one every 15 s.
        game->getCombat().setAlternateTicketLostPerMin(4.0f);
        const int32_t perPeriod = static_cast<int32_t>(15.0f / c_tick);
        EXPECT_EQ(lostAfter(2, 1), c.out ? 1 : 0);
        EXPECT_EQ(lostAfter(2, perPeriod - 1), c.out ? 1 : 0);
        EXPECT_EQ(lostAfter(2, 1), c.out ? 2 : 0);
        if (c.out) {
            EXPECT_FLOAT_EQ(game->getCombat().getTicketBleedTimer(2), 15.0f - c_tick);
        }
    }
}

// A period shorter than a tick takes as many tickets as fit and leaves the rest in the timer.
TEST_F(CombatTicketsTest, SeveralTicketsInOneTick) {
    addControlPoint(1, true, 100, 0);
    // 400 a minute: 0.15 s a ticket, so a tick of 0.5 s after a full period takes three and leaves 0.1 s.
    game->getCombat().setTicketLostPerMin(2, 400.0f);
    const float period = game->getCombat().getTicketLossInterval(2);
    ASSERT_FLOAT_EQ(period, 0.15f);
    EXPECT_EQ(lostAfter(2, 1), 3);
    EXPECT_NEAR(game->getCombat().getTicketBleedTimer(2), 4 * period - c_tick, 1e-5);
}

// A rate of 0, set or never set, takes no ticket; its period and timer stay finite.
TEST_F(CombatTicketsTest, ARateOfZeroTakesNothing) {
    struct Case {
        const char* name;
        bool setRate;
        bool out;
    };
    const std::vector<Case> cases = {
        {"never set, pressed", false, false},
        {"set to 0, pressed", true, false},
        {"set to 0, out of play", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        addControlPoint(1, true, 1000, 0);
        if (c.setRate) game->getCombat().setTicketLostPerMin(2, 0.0f);
        if (c.out) groups.groups[2] = {};
        game->getCombat().setAlternateTicketLostPerMin(0.0f);
        EXPECT_EQ(lostAfter(2, 100), 0);
        EXPECT_TRUE(std::isfinite(game->getCombat().getTicketBleedTimer(2)));
        EXPECT_TRUE(std::isfinite(game->getCombat().getTicketLossInterval(2)));
        EXPECT_GE(game->getCombat().getTicketBleedTimer(2), 0.0f);
    }
}

// Only conquest, cooperative and objective rounds bleed; without a score manager nothing happens at all.
TEST_F(CombatTicketsTest, OnlyTicketModesBleed) {
    struct Case {
        GamePlayMode mode;
        bool bleeds;
    };
    const std::vector<Case> cases = {
        {GPM_CTF, false}, {GPM_TDM, false}, {GPM_CQ, true}, {GPM_COOP, true}, {GPM_OBJECTIVEMODE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        restart();
        game->setGamePlayMode(c.mode);
        game->getCombat().setObjectiveTickets(1, c_startTickets);
        game->getCombat().setObjectiveTickets(2, c_startTickets);
        groups.groups[2] = {};
        game->getCombat().setAlternateTicketLostPerMin(60.0f);
        EXPECT_EQ(lostAfter(2, 10) > 0, c.bleeds);
    }
    const float timer = game->getCombat().getTicketBleedTimer(2);
    orn2::world::IScoreManager* saved = orn2::world::scoreManager;
    orn2::world::scoreManager = nullptr;
    tick();
    orn2::world::scoreManager = saved;
    EXPECT_EQ(game->getCombat().getTicketBleedTimer(2), timer) << "no score manager, no rules";
}

// With the elimination setting, once the first spawn window is over, a team with nobody alive has no tickets.
TEST_F(CombatTicketsTest, EliminationEmptiesADeadTeam) {
    game->setRule<&GameRules::spawnWaveTime>(1.0f);
    game->setRule<&GameRules::timeToNextWave>(1.0f);
    addLivingPlayer(1);
    addPlayer(2);
    game->setRule<&GameRules::gameModeTest>(true);
    tick();
    EXPECT_EQ(tickets(2).tickets, c_startTickets) << "within the first window";
    game->setRule<&GameRules::gameModeTest>(false);
    playFor(2.1f);
    tickets(1).setTickets(c_startTickets);
    tickets(2).setTickets(c_startTickets);
    tick();
    EXPECT_EQ(tickets(2).tickets, c_startTickets) << "setting off";
    game->setRule<&GameRules::gameModeTest>(true);
    tick();
    EXPECT_EQ(tickets(2).tickets, 0);
    EXPECT_EQ(tickets(1).tickets, c_startTickets);
}

// The root objectives the test sets.
struct Objectives final : orn2::world::IRootObjectives {
    Objectives() { orn2::world::rootObjectives = this; }
    ~Objectives() override { orn2::world::rootObjectives = nullptr; }
    Objectives(const Objectives&) = delete;
    Objectives& operator=(const Objectives&) = delete;
    bool getRootObjectiveProgress(int32_t team, float& out) override {
        if (team < 1 || team > 2 || !has[team - 1]) return false;
        out = progress[team - 1];
        return true;
    }
    bool has[2] = {true, true};
    float progress[2] = {};
};

// In the objective mode the clients see each team's stored count shrink with the other team's progress, while
// the store keeps the count the rules act on.
TEST_F(CombatTicketsTest, ObjectiveProgressScalesTheShownTickets) {
    Objectives objectives;
    game->setGamePlayMode(GPM_OBJECTIVEMODE);
    game->getCombat().setObjectiveTickets(1, 80);
    game->getCombat().setObjectiveTickets(2, 30);
    struct Case {
        const char* name;
        float progress1;
        float progress2;
        bool team2HasOne;
        int32_t shown1;
        int32_t shown2;
    };
    const std::vector<Case> cases = {
        {"half way", 0.0f, 0.5f, true, 40, 30},
        {"back to none", 0.0f, 0.0f, true, 80, 30},
        {"a quarter, truncated", 0.25f, 0.0f, true, 80, 22},
        {"no root objective", 0.0f, 0.9f, false, 80, 30},
        {"past the end", 0.0f, 1.5f, true, 0, 30},
        {"not a number", NAN, 0.0f, true, 80, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objectives.progress[0] = c.progress1;
        objectives.progress[1] = c.progress2;
        objectives.has[1] = c.team2HasOne;
        tick();
        EXPECT_EQ(tickets(1).tickets, c.shown1);
        EXPECT_EQ(tickets(2).tickets, c.shown2);
        EXPECT_EQ(game->getCombat().getObjectiveTickets(1), 80);
        EXPECT_EQ(game->getCombat().getObjectiveTickets(2), 30);
    }
}

// The bleed takes its tickets from the stored count, not from the shrunk one the clients see.
TEST_F(CombatTicketsTest, ObjectiveBleedActsOnTheStore) {
    Objectives objectives;
    objectives.progress[1] = 0.5f;
    game->setGamePlayMode(GPM_OBJECTIVEMODE);
    game->getCombat().setObjectiveTickets(1, 80);
    game->getCombat().setObjectiveTickets(2, 80);
    addControlPoint(2, true, 0, 100);
    game->getCombat().setTicketLostPerMin(1, 400.0f);
    tick();
    EXPECT_EQ(game->getCombat().getObjectiveTickets(1), 77) << "three periods in the tick";
    EXPECT_EQ(tickets(1).tickets, 38);
}

}  // namespace
}  // namespace combatticketstest
}  // namespace kesk::vd
