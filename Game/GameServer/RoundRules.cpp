/*
 * Turns ticket settings, scores and round time into the outcome of a round, working on its
 * arguments alone except for the random password. The starting ticket value gives both the count a
 * team begins with and the base of its remaining share. decideWinner() and decideVictoryType() are
 * meant for the same RoundStanding, the second taking the winner found by the first.
 */
#include "Game/GameServer/RoundRules.h"

#include <sys/random.h>

#include <cstdlib>

namespace kesk::vd {

namespace {

bool decidedByTickets(GamePlayMode mode) { return mode == GPM_CQ || mode == GPM_COOP; }

}  // namespace

// The factor is 1/16: 100 tickets at a ratio of 0.5 for 10 players give 31.25, which
// startingTicketCount() cuts to 31.
float startingTicketValue(uint32_t numberOfTickets, float ratio, int32_t maxPlayers) {
    return static_cast<float>(numberOfTickets) * ratio * static_cast<float>(maxPlayers) * 0.0625f;
}

int32_t startingTicketCount(uint32_t numberOfTickets, float ratio, int32_t maxPlayers) {
    const float value = startingTicketValue(numberOfTickets, ratio, maxPlayers);
    // A negative ratio or maximum, or a value past what a count holds, starts with none rather than undefined.
    return value > -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
}

float RoundStanding::share(int32_t team) const {
    const int32_t i = team == 2 ? 1 : 0;
    return static_cast<float>(tickets[i]) / startingTickets[i];
}

int32_t decideWinner(const RoundStanding& s) {
    int32_t winner = c_noWinner;
    if (decidedByTickets(s.mode)) {
        const bool out1 = s.tickets[0] <= 0, out2 = s.tickets[1] <= 0;
        if (out1 && out2) winner = 0;
        else if (out1) winner = 2;
        else if (out2) winner = 1;
    }
    // Once time is up this branch has the last word, even over a team that ran out of tickets in
    // the same tick. The limit itself still belongs to the round: with 600, it goes on at exactly
    // 600.0 seconds.
    if (s.timeLimit != 0 && s.roundTime > static_cast<double>(s.timeLimit)) {
        if (decidedByTickets(s.mode) || s.mode == GPM_OBJECTIVEMODE) {
            // An assault team that has not won by now has failed, so the other team wins whatever
            // the tickets say.
            if (s.assaultTeam == 1 || s.assaultTeam == 2) return s.assaultTeam == 1 ? 2 : 1;
            // Shares and not counts are compared: 60 of 100 tickets (0.6) beat 70 of 200 (0.35).
            const float share1 = s.share(1), share2 = s.share(2);
            return share1 > share2 ? 1 : share2 > share1 ? 2 : 0;
        }
        return s.score[0] > s.score[1] ? 1 : s.score[1] > s.score[0] ? 2 : 0;
    }
    return winner;
}

uint8_t decideVictoryType(const RoundStanding& s, int32_t winner) {
    if (winner != 1 && winner != 2) return 0;
    if (!decidedByTickets(s.mode) && s.mode != GPM_OBJECTIVEMODE) return 1;
    const float own = s.share(winner), other = s.share(3 - winner);
    // A winner on time may hold the smaller share, which counts as a margin of 0 and a narrow win.
    // With the default limits, 0.9 against 0.4 gives 0.5, a type 2.
    const float margin = own > other ? own - other : 0.0f;
    if (margin >= s.majorVictory) return 3;
    if (margin >= s.minorVictory) return 2;
    return 1;
}

std::string buildReconnectOptions(bool dedicated, const std::string& password, int32_t slots) {
    std::string options = dedicated ? "" : "+hostServer 1 ";
    return options + "+reconnectPassword " + password + " +reconnectSlots " + std::to_string(slots);
}

std::string makeReconnectPassword() {
    uint32_t values[4] = {};
    // Without the system's source the digits still change from round to round.
    if (::getrandom(values, sizeof(values), 0) != static_cast<ssize_t>(sizeof(values)))
        for (uint32_t& value : values) value = static_cast<uint32_t>(std::rand());
    std::string password;
    // One digit per value, kept as text so that leading zeros survive.
    for (uint32_t value : values) password += static_cast<char>('0' + value % 10);
    return password;
}

}  // namespace kesk::vd
