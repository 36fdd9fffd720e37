#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Object/ScoreManagerTypes.h"

namespace kesk::orn2::world {

class IPlayer;

constexpr uint32_t IID_IScoreManager = 50360;

// How the round was won: 0 a draw, 1 to 3 from a narrow to a clear win, 4 not decided yet.
constexpr uint8_t c_victoryTypeUndecided = 4;

// One team's score of the round, its tickets and the rounds it has won.
struct TeamScore {
    ScoreCounters counters;
    int32_t tickets = 0;
    int32_t roundsWon = 0;

    // Tickets never go below 0; answers what was stored.
    int32_t setTickets(int32_t n) {
        tickets = n < 0 ? 0 : n;
        return tickets;
    }
    void removeTickets(int32_t n) {
        const int64_t left = int64_t(tickets) - int64_t(n);
        tickets = left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : int32_t(left);
    }
};

// The round's score on the server: point values, the two teams' scores and tickets, the winner and how the round
// was won.
class IScoreManager : public IBase {
public:
    virtual void addScoreEvent(IPlayer* player, ScoreEventType type) = 0;
    // Only teams 1 and 2 have a record; code alone passes a team.
    virtual TeamScore& getTeamScore(int32_t team) = 0;
    virtual void setDeathPoints(int32_t points) = 0;
    virtual int32_t getDeathPoints() const = 0;
    virtual void setKillPoints(int32_t points) = 0;
    virtual int32_t getKillPoints() const = 0;
    virtual void setCapturePoints(int32_t points) = 0;
    virtual int32_t getCapturePoints() const = 0;
    virtual void setTKPoints(int32_t points) = 0;
    virtual int32_t getTKPoints() const = 0;
    virtual void setAttackPoints(int32_t points) = 0;
    virtual int32_t getAttackPoints() const = 0;
    virtual void setDefencePoints(int32_t points) = 0;
    virtual int32_t getDefencePoints() const = 0;
    virtual void setObjectivePoints(int32_t points) = 0;
    virtual int32_t getObjectivePoints() const = 0;
    virtual void setObjectiveTKPoints(int32_t points) = 0;
    virtual int32_t getObjectiveTKPoints() const = 0;
    virtual void setWinner(uint8_t team) = 0;
    virtual uint8_t getWinner() const = 0;
    virtual void setVictoryType(uint8_t type) = 0;
    virtual uint8_t getVictoryType() const = 0;
    virtual void resetTeamScores() = 0;

protected:
    ~IScoreManager() override = default;
};

}  // namespace kesk::orn2::world
