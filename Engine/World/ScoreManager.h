#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "Engine/World/IScoreManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_ScoreManager = 50361;
constexpr const char* c_scoreManagerClassName = "kesk.orn2.world.ScoreManager";

// The round's status as the running game reports it (1 playing, 2 round over, 3 pre-game, 4 paused,
// 5 restarting). The game sets the source; without one no round is running and nothing is refused.
using GameStatusSource = int32_t (*)();
extern GameStatusSource gameStatusSource;

// The one score manager. Its state goes to every client as one record of 24 fields under a change mask.
class ScoreManager : public IScoreManager, public NetworkableBase {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr uint32_t c_fieldCount = 24;
    static constexpr uint32_t c_fieldMask = (1u << c_fieldCount) - 1;
    static constexpr uint32_t c_minimumBits = 40;

    // One ring entry: the fields in wire order, team 1's nine counters, tickets and rounds won, the same for
    // team 2, then the winner and the victory type.
    struct ScoreState {
        std::array<int32_t, c_fieldCount> fields{};
    };

    IBase* queryInterface(uint32_t interfaceId) override;

    void addScoreEvent(IPlayer* player, ScoreEventType type) override;
    TeamScore& getTeamScore(int32_t team) override;
    void setDeathPoints(int32_t points) override { m_deathPoints = points; }
    int32_t getDeathPoints() const override { return m_deathPoints; }
    void setKillPoints(int32_t points) override { m_killPoints = points; }
    int32_t getKillPoints() const override { return m_killPoints; }
    void setCapturePoints(int32_t points) override { m_capturePoints = points; }
    int32_t getCapturePoints() const override { return m_capturePoints; }
    void setTKPoints(int32_t points) override { m_tkPoints = points; }
    int32_t getTKPoints() const override { return m_tkPoints; }
    void setAttackPoints(int32_t points) override { m_attackPoints = points; }
    int32_t getAttackPoints() const override { return m_attackPoints; }
    void setDefencePoints(int32_t points) override { m_defencePoints = points; }
    int32_t getDefencePoints() const override { return m_defencePoints; }
    void setObjectivePoints(int32_t points) override { m_objectivePoints = points; }
    int32_t getObjectivePoints() const override { return m_objectivePoints; }
    void setObjectiveTKPoints(int32_t points) override { m_objectiveTKPoints = points; }
    int32_t getObjectiveTKPoints() const override { return m_objectiveTKPoints; }
    void setWinner(uint8_t team) override;
    uint8_t getWinner() const override { return m_winner; }
    void setVictoryType(uint8_t type) override { m_victoryType = type; }
    uint8_t getVictoryType() const override { return m_victoryType; }
    void resetTeamScores() override;

    bool init(IObject* object) override;
    void snapshot(uint32_t& mask) override;
    bool write(io::BitStream& stream, StateBuffer* baseline, uint32_t mask, int32_t kind,
               bool fullPrecision) override;
    void read(io::BitStream& stream, float timeStamp, bool reset, StateBuffer* baseline,
              bool fullPrecision) override;
    uint32_t minimumBits() override { return c_minimumBits; }

    // The bits a write of the mask takes.
    static uint32_t bitsFor(uint32_t mask);
    // Null before init.
    const ScoreState* getRingEntry(uint32_t index) const { return m_ring ? &(*m_ring)[index % c_ringSize] : nullptr; }

protected:
    ~ScoreManager() override = default;

private:
    bool isRoundClosed() const;
    ScoreState captureState() const;
    void applyField(uint32_t field, int32_t value);

    int32_t m_deathPoints = -1;
    int32_t m_killPoints = 3;
    int32_t m_tkPoints = -3;
    int32_t m_capturePoints = 20;
    int32_t m_attackPoints = 5;
    int32_t m_defencePoints = 5;
    int32_t m_objectivePoints = 5;
    int32_t m_objectiveTKPoints = -15;
    uint8_t m_winner = 0;
    uint8_t m_victoryType = c_victoryTypeUndecided;
    std::array<TeamScore, 2> m_teamScores{};
    std::unique_ptr<std::array<ScoreState, c_ringSize>> m_ring;
    io::BitStreamPosition m_streamStart;
    // Answered for a wrong team number after the fatal report, so nothing real is written through it.
    TeamScore m_noTeam;
};

}  // namespace kesk::orn2::world
