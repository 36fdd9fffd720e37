#pragma once
// The decisions of a round that depend on nothing but numbers: its starting tickets, its winner, how clearly it
// was won, and the options a restarted process is given to let the players back in.
#include <cstdint>
#include <string>

#include "Game/GamePlayMode.h"

namespace kesk::vd {

// The round goes on: no team has won and it is no draw either.
constexpr int32_t c_noWinner = -1;

// A team's tickets at the start of a round, as a share of 16 players: not rounded, so the remaining share of a
// team compares with what it really started with.
float startingTicketValue(uint32_t numberOfTickets, float ratio, int32_t maxPlayers);
// The value truncated toward zero, as the tickets are set; 0 for a value no ticket count can hold.
int32_t startingTicketCount(uint32_t numberOfTickets, float ratio, int32_t maxPlayers);

// Where the two teams stand when the round's end is decided; index 0 is team 1.
struct RoundStanding {
    GamePlayMode mode = GPM_CTF;
    int32_t tickets[2] = {};
    float startingTickets[2] = {};
    int32_t score[2] = {};
    uint32_t timeLimit = 0;  // seconds, 0 for none
    double roundTime = 0.0;
    uint8_t assaultTeam = 0;
    float minorVictory = 0.4f;
    float majorVictory = 0.8f;

    // A team's remaining tickets over its starting tickets.
    float share(int32_t team) const;
};

// 1 or 2 for a winning team, 0 for a draw, c_noWinner while the round goes on.
int32_t decideWinner(const RoundStanding& standing);
// 0 for a draw, 1 to 3 from a narrow to a clear win.
uint8_t decideVictoryType(const RoundStanding& standing, int32_t winner);

// The extra start options of the restarted server, one argument: the hosting option when the server is not a
// dedicated one, then the reconnect password and slots.
std::string buildReconnectOptions(bool dedicated, const std::string& password, int32_t slots);
// Four decimal digits from the system's random source.
std::string makeReconnectPassword();

}  // namespace kesk::vd
