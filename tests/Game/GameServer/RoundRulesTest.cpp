// The numbers of a round's end: who wins, how clearly, what a team starts with and what a restarted server is
// told to let its players back in.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "Game/GameServer/RoundRules.h"

namespace kesk::vd {
namespace roundrulestest {
namespace {

// These builders assemble the input of one round-end decision, and the tests below compare that
// decision with a table of expected answers. Each builder takes a standing by value and returns
// the changed copy, so calls nest inside a table row and a shared base is never altered. What a
// builder does not set keeps the default of RoundStanding. The later tests need no standing: they
// check the starting tickets, the option string for a restarted server and its password.
RoundStanding standing(GamePlayMode mode, int32_t tickets1, int32_t tickets2, float start1, float start2) {
    RoundStanding s;
    s.mode = mode;
    s.tickets[0] = tickets1;
    s.tickets[1] = tickets2;
    s.startingTickets[0] = start1;
    s.startingTickets[1] = start2;
    return s;
}

// Sets the clock only; whether the time is up depends on the pair. 600 with 600.0 is still
// running, 600 with 600.1 is over, and a limit of 0 never ends a round.
RoundStanding timedOut(RoundStanding s, uint32_t limit, double time) {
    s.timeLimit = limit;
    s.roundTime = time;
    return s;
}

RoundStanding scored(RoundStanding s, int32_t score1, int32_t score2) {
    s.score[0] = score1;
    s.score[1] = score2;
    return s;
}

RoundStanding assaulted(RoundStanding s, uint8_t team) {
    s.assaultTeam = team;
    return s;
}

// The winner is 1 or 2 for a team, 0 for a draw and c_noWinner while the round goes on, so a draw
// and an undecided round must stay distinct values.
struct WinnerCase {
    const char* name;
    RoundStanding standing;
    int32_t winner;
};

TEST(RoundRulesTest, TheWinnerComesFromTicketsOrTheTimeLimit) {
    const RoundStanding cq = standing(GPM_CQ, 50, 50, 100.0f, 100.0f);
    // At the time limit conquest compares tickets left as shares of each team's own start: 20 of
    // 100 and 30 of 150 are both 0.2, a draw, while 40 of 100 is 0.4 and beats 0.2. An assault
    // team overrides this. With 5 tickets to 0 team 1 would win, but as the assault team past its
    // limit it loses, so 2 is expected.
    const WinnerCase cases[] = {
        {"conquest goes on with tickets on both sides", cq, c_noWinner},
        {"conquest, team 1 out of tickets", standing(GPM_CQ, 0, 5, 100.0f, 100.0f), 2},
        {"conquest, team 2 out of tickets", standing(GPM_CQ, 5, 0, 100.0f, 100.0f), 1},
        {"conquest, both out in the same tick", standing(GPM_CQ, 0, 0, 100.0f, 100.0f), 0},
        {"cooperative, team 2 out of tickets", standing(GPM_COOP, 3, 0, 100.0f, 100.0f), 1},
        {"team deathmatch ignores tickets", standing(GPM_TDM, 0, 0, 100.0f, 100.0f), c_noWinner},
        {"capture the flag ignores tickets", standing(GPM_CTF, 0, 5, 100.0f, 100.0f), c_noWinner},
        {"the objective mode ignores tickets before the time limit", standing(GPM_OBJECTIVEMODE, 0, 5, 1.0f, 1.0f),
         c_noWinner},
        {"equal shares of different starts at the time limit",
         timedOut(standing(GPM_CQ, 20, 30, 100.0f, 150.0f), 600, 600.1), 0},
        {"the larger share wins at the time limit", timedOut(standing(GPM_CQ, 40, 30, 100.0f, 150.0f), 600, 600.1),
         1},
        {"the time limit itself is not past it", timedOut(scored(standing(GPM_CTF, 0, 0, 1.0f, 1.0f), 2, 1), 600, 600.0),
         c_noWinner},
        {"the first tick past the limit ends it",
         timedOut(scored(standing(GPM_CTF, 0, 0, 1.0f, 1.0f), 2, 1), 600, 600.0 + 1.0 / 30.0), 1},
        {"no time limit", timedOut(scored(cq, 9, 1), 0, 100000.0), c_noWinner},
        {"an assault team 1 loses at the time limit whatever the tickets",
         assaulted(timedOut(standing(GPM_CQ, 90, 10, 100.0f, 100.0f), 60, 61.0), 1), 2},
        {"an assault team 2 loses at the time limit", assaulted(timedOut(standing(GPM_OBJECTIVEMODE, 10, 90, 100.0f,
                                                                                    100.0f), 60, 61.0), 2),
         1},
        {"the time decision replaces the ticket decision of the tick",
         assaulted(timedOut(standing(GPM_CQ, 5, 0, 10.0f, 10.0f), 60, 61.0), 1), 2},
        {"capture the flag, equal scores at the time limit",
         timedOut(scored(standing(GPM_CTF, 0, 0, 1.0f, 1.0f), 10, 10), 60, 61.0), 0},
        {"capture the flag, the higher score", timedOut(scored(standing(GPM_CTF, 0, 0, 1.0f, 1.0f), 11, 10), 60, 61.0),
         1},
        {"team deathmatch, the higher score", timedOut(scored(standing(GPM_TDM, 0, 0, 1.0f, 1.0f), 3, 7), 60, 61.0), 2},
        {"no assault team in team deathmatch", assaulted(timedOut(scored(standing(GPM_TDM, 0, 0, 1, 1), 3, 7), 1, 2), 2),
         2},
    };
    for (const WinnerCase& c : cases) EXPECT_EQ(decideWinner(c.standing), c.winner) << c.name;
}

// The type is 0 for a draw and rises from 1 to 3 with the winner's margin.
struct VictoryCase {
    const char* name;
    RoundStanding standing;
    int32_t winner;
    uint8_t type;
};

TEST(RoundRulesTest, TheVictoryTypeComesFromTheMarginOfShares) {
    // The margin is 0.75 - 0.25 = 0.5, exactly the minor threshold. These values have exact binary
    // forms, so the row tests the boundary itself and not rounding; reaching a threshold counts as
    // passing it.
    RoundStanding thresholds = standing(GPM_CQ, 75, 25, 100.0f, 100.0f);
    thresholds.minorVictory = 0.5f;
    thresholds.majorVictory = 0.75f;
    // Here the margin is 1.0 - 0.25 = 0.75, exactly the major threshold.
    RoundStanding major = standing(GPM_CQ, 100, 25, 100.0f, 100.0f);
    major.minorVictory = 0.5f;
    major.majorVictory = 0.75f;
    // Rows built in place use the default thresholds, which must put a margin of 0.2 in type 1,
    // 0.6 in type 2 and 0.9 in type 3. The margin is signed from the winner's side: a winner with
    // 0.1 against 0.9 gets type 1, not 3.
    const VictoryCase cases[] = {
        {"a conquest draw", standing(GPM_CQ, 0, 0, 100.0f, 100.0f), 0, 0},
        {"a narrow margin", standing(GPM_CQ, 50, 30, 100.0f, 100.0f), 1, 1},
        {"between the thresholds", standing(GPM_COOP, 10, 70, 100.0f, 100.0f), 2, 2},
        {"past the major threshold", standing(GPM_CQ, 0, 90, 100.0f, 100.0f), 2, 3},
        {"a margin of exactly the minor threshold", thresholds, 1, 2},
        {"a margin of exactly the major threshold", major, 1, 3},
        {"a winner with the smaller share has no margin", standing(GPM_CQ, 10, 90, 100.0f, 100.0f), 1, 1},
        {"the objective mode counts shares too", standing(GPM_OBJECTIVEMODE, 90, 0, 100.0f, 100.0f), 1, 3},
        {"capture the flag with a winner", standing(GPM_CTF, 0, 90, 100.0f, 100.0f), 1, 1},
        {"a team deathmatch draw", standing(GPM_TDM, 0, 0, 1.0f, 1.0f), 0, 0},
    };
    for (const VictoryCase& c : cases) EXPECT_EQ(decideVictoryType(c.standing, c.winner), c.type) << c.name;
}

TEST(RoundRulesTest, StartingTicketsAreAShareOfSixteenPlayersTruncated) {
    struct Case {
        uint32_t tickets;
        float ratio;
        int32_t maxPlayers;
        int32_t count;
    };
    // The count is tickets times ratio times players over 16, cut to a whole number: 50 x 1.0 x 12
    // / 16 = 37.5 gives 37. A negative ratio passes through as a negative count, and a product too
    // large for int32_t gives 0.
    const Case cases[] = {
        {100, 1.0f, 16, 100}, {50, 1.0f, 12, 37}, {100, 1.5f, 16, 150}, {100, 1.0f, 0, 0},
        {100, -1.0f, 16, -100}, {4000000000u, 100.0f, 64, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startingTicketCount(c.tickets, c.ratio, c.maxPlayers), c.count)
            << c.tickets << " x " << c.ratio << " at " << c.maxPlayers;
    EXPECT_FLOAT_EQ(startingTicketValue(50, 1.0f, 12), 37.5f) << "the share is taken of the value, not the count";
}

TEST(RoundRulesTest, ReconnectOptionsTravelAsOneArgument) {
    struct Case {
        bool dedicated;
        std::string password;
        int32_t slots;
        std::string options;
    };
    // The password travels as text, so 0042 keeps its leading zeros. Zero slots are still written
    // out, and only a server that is not dedicated gets the hostServer option in front.
    const Case cases[] = {
        {true, "1234", 7, "+reconnectPassword 1234 +reconnectSlots 7"},
        {true, "0042", 0, "+reconnectPassword 0042 +reconnectSlots 0"},
        {false, "9876", 3, "+hostServer 1 +reconnectPassword 9876 +reconnectSlots 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(buildReconnectOptions(c.dedicated, c.password, c.slots), c.options);
}

TEST(RoundRulesTest, ReconnectPasswordsAreFourChangingDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string password = makeReconnectPassword();
        ASSERT_EQ(password.size(), 4u);
        // The cast matters because std::isdigit is undefined for a negative char other than EOF.
        for (char c : password) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << password;
        seen.insert(password);
    }
    // Repeats among 50 draws are legitimate, so the test asks only that the password is not
    // constant.
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
}  // namespace roundrulestest
}  // namespace kesk::vd
