/*
 * Keeps the scores of two teams and replicates them as a record of numbered fields. Events and
 * setters change the live state; snapshot copies it into a ring entry and marks the fields that
 * changed, write sends the marked fields of the newest entry, and read takes a record into the
 * ring and then into the live state. init has to allocate the ring first, since snapshot, write
 * and read do nothing without it. captureState and applyField are each other's inverse, so a
 * change to the field layout must be made in both.
 */
#include "Engine/World/ScoreManager.h"

#include <bit>
#include <new>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/IPlayer.h"

namespace kesk::orn2::world {

GameStatusSource gameStatusSource = nullptr;

namespace {

constexpr int32_t c_statusRoundOver = 2;
constexpr int32_t c_statusRestarting = 5;

// Fields of one team in the record: the nine counters, then tickets and rounds won.
constexpr uint32_t c_teamFields = SCCount + 2;
constexpr uint32_t c_ticketsField = SCCount;
constexpr uint32_t c_roundsWonField = SCCount + 1;
constexpr uint32_t c_winnerField = 2 * c_teamFields;
constexpr uint32_t c_victoryTypeField = c_winnerField + 1;
static_assert(c_victoryTypeField + 1 == ScoreManager::c_fieldCount);

// Sign and magnitude on the wire: 18 bits for the team fields, 3 for the winner and the victory type.
constexpr uint32_t c_teamFieldBits = 18;
constexpr uint32_t c_byteFieldBits = 3;
constexpr uint32_t c_teamFieldsMask = (1u << c_winnerField) - 1;

constexpr uint32_t fieldBits(uint32_t field) { return field < c_winnerField ? c_teamFieldBits : c_byteFieldBits; }

// Counts wrap as the 32-bit counters always have; point values come from scripts and may be anything.
int32_t addWrapping(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Holds a getter instead of a number, so a point value changed at run time counts from the next
// event on.
struct EventRule {
    ScoreCounter counter;
    int32_t (ScoreManager::*points)() const;
};

// Indexed by event type; "Spawned" counts nothing and has no entry of its own.
constexpr EventRule c_eventRules[] = {
    {SCCaptures, &ScoreManager::getCapturePoints},  {SCAttacks, &ScoreManager::getAttackPoints},
    {SCDefences, &ScoreManager::getDefencePoints},  {SCKills, &ScoreManager::getKillPoints},
    {SCDeaths, &ScoreManager::getDeathPoints},      {SCDeaths, &ScoreManager::getDeathPoints},
    {SCTKs, &ScoreManager::getTKPoints},            {SCCount, nullptr},
    {SCObjectives, &ScoreManager::getObjectivePoints}, {SCObjectiveTKs, &ScoreManager::getObjectiveTKPoints},
};
// Ties the table's length to the last event type, so a type added at the end without a row stops
// the build. It does not check the order of the rows.
static_assert(std::size(c_eventRules) == SEObjectiveTK + 1);

void count(ScoreCounters& counters, ScoreCounter counter, int32_t points) {
    counters[counter] = addWrapping(counters[counter], 1);
    counters[SCScore] = addWrapping(counters[SCScore], points);
}

}  // namespace

IBase* ScoreManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IScoreManager) return interfaceOf<IScoreManager>(this);
    if (interfaceId == IID_INetworkable) return interfaceOf<INetworkable>(this);
    return nullptr;
}

bool ScoreManager::isRoundClosed() const {
    const int32_t status = gameStatusSource ? gameStatusSource() : 0;
    return status == c_statusRoundOver || status == c_statusRestarting;
}

void ScoreManager::addScoreEvent(IPlayer* player, ScoreEventType type) {
    IPlayerGameState* state = player ? player->getGameState() : nullptr;
    if (!state) return;
    const int32_t team = state->getTeam();
    // The type tests must come before the table is used: a larger type would index past its end,
    // and the row for SESpawned has a null getter. With the default of 3 points, a kill adds 1 to
    // the kills and 3 to the score in the player's round stats, the player's total stats and the
    // team's counters.
    if ((team != 1 && team != 2) || isRoundClosed() || type > SEObjectiveTK || type == SESpawned) return;
    const EventRule& rule = c_eventRules[type];
    const int32_t points = (this->*rule.points)();
    count(state->getRoundStats(), rule.counter, points);
    count(state->getTotalStats(), rule.counter, points);
    count(m_teamScores[team - 1].counters, rule.counter, points);
}

TeamScore& ScoreManager::getTeamScore(int32_t team) {
    if (team == 1 || team == 2) return m_teamScores[team - 1];
    VD_LOG_FATAL << "QRN: Incorrect team number " << team;
    // The spare record is shared by all wrong numbers, so it is cleared to keep values written
    // through an earlier reference from showing up.
    m_noTeam = TeamScore{};
    return m_noTeam;
}

void ScoreManager::setWinner(uint8_t team) {
    // The winner has to be set before the game reports the round as over, or the call is ignored.
    // While the round is open, every call with team 1 or 2 counts another round won; other values
    // are stored without counting one.
    if (isRoundClosed()) return;
    m_winner = team;
    if (team == 1 || team == 2) m_teamScores[team - 1].roundsWon = addWrapping(m_teamScores[team - 1].roundsWon, 1);
}

void ScoreManager::resetTeamScores() {
    for (TeamScore& score : m_teamScores) {
        // Fields are cleared one by one because roundsWon has to outlive the reset.
        score.counters = ScoreCounters{};
        score.setTickets(0);
    }
    m_winner = 0;
    m_victoryType = c_victoryTypeUndecided;
}

bool ScoreManager::init(IObject*) {
    // A repeated init keeps the existing ring and its entries. A failed allocation gives null
    // instead of throwing, and is reported by returning false.
    if (!m_ring) m_ring.reset(new (std::nothrow) std::array<ScoreState, c_ringSize>{});
    return m_ring != nullptr;
}

ScoreManager::ScoreState ScoreManager::captureState() const {
    ScoreState state;
    for (uint32_t team = 0; team < 2; ++team) {
        int32_t* fields = &state.fields[team * c_teamFields];
        for (uint32_t c = 0; c < SCCount; ++c) fields[c] = m_teamScores[team].counters.values[c];
        fields[c_ticketsField] = m_teamScores[team].tickets;
        fields[c_roundsWonField] = m_teamScores[team].roundsWon;
    }
    state.fields[c_winnerField] = m_winner;
    state.fields[c_victoryTypeField] = m_victoryType;
    return state;
}

// Field 20 gives 20 / 11 = 1 and 20 % 11 = 9, which is team 2's tickets. The winner and victory
// type are handled first because 22 / 11 = 2 would index past the two teams.
void ScoreManager::applyField(uint32_t field, int32_t value) {
    if (field == c_winnerField) {
        m_winner = static_cast<uint8_t>(value);
        return;
    }
    if (field == c_victoryTypeField) {
        m_victoryType = static_cast<uint8_t>(value);
        return;
    }
    TeamScore& score = m_teamScores[field / c_teamFields];
    const uint32_t index = field % c_teamFields;
    if (index == c_ticketsField) score.setTickets(value);
    else if (index == c_roundsWonField) score.roundsWon = value;
    else score.counters.values[index] = value;
}

void ScoreManager::snapshot(uint32_t& mask) {
    if (!m_ring) return;
    // The last entry has to be picked before advanceSnapshotIndex moves on, or the live state
    // would be compared with the wrong one. Bits are added to the mask, so those the caller has
    // already set remain.
    const ScoreState& previous = (*m_ring)[getNewestIndex()];
    ScoreState& entry = (*m_ring)[advanceSnapshotIndex()];
    const ScoreState live = captureState();
    for (uint32_t field = 0; field < c_fieldCount; ++field)
        if (live.fields[field] != previous.fields[field]) mask |= 1u << field;
    entry = live;
}

// The mask itself is always sent. One team field and the winner take 24 + 18 + 3 = 45 bits, and an
// empty mask takes 24.
uint32_t ScoreManager::bitsFor(uint32_t mask) {
    return c_fieldCount + c_teamFieldBits * std::popcount(mask & c_teamFieldsMask) +
           c_byteFieldBits * std::popcount(mask & c_fieldMask & ~c_teamFieldsMask);
}

bool ScoreManager::write(io::BitStream& stream, StateBuffer*, uint32_t mask, int32_t, bool) {
    if (!m_ring) return false;
    mask &= c_fieldMask;
    stream.savePosition(m_streamStart);
    if (stream.getBitsLeft() < bitsFor(mask)) return false;
    // Values come from the snapshot and not from the live state, so they match the entry the mask
    // was worked out for even if scores have changed since.
    const ScoreState& entry = (*m_ring)[getNewestIndex()];
    stream.writeBits(mask, c_fieldCount);
    for (uint32_t field = 0; field < c_fieldCount; ++field)
        if (mask & (1u << field)) stream.writeSignedInt(entry.fields[field], fieldBits(field));
    if (stream.m_errorFlag) {
        // No partial record stays behind for the next writer to append to.
        stream.m_errorFlag = false;
        stream.m_errorCode = io::BitStream::ErrorNone;
        stream.restorePosition(m_streamStart);
        return false;
    }
    return true;
}

void ScoreManager::read(io::BitStream& stream, float, bool reset, StateBuffer*, bool) {
    if (!m_ring) return;
    stream.savePosition(m_streamStart);
    uint32_t previous = 0;
    const uint32_t index = advanceReadIndex(reset, previous);
    ScoreState& entry = (*m_ring)[index];
    // A record carries just the changed fields, so the new entry starts from the last one and the
    // rest keep their values.
    if (index != previous) entry = (*m_ring)[previous];
    const uint32_t mask = stream.readBits(c_fieldCount);
    if (stream.m_errorFlag) {
        stream.m_errorFlag = false;
        stream.m_errorCode = io::BitStream::ErrorNone;
        VD_LOG(c_DTWarning) << "ScoreManager: Failed to read mask";
        return;
    }
    ScoreState received = entry;
    for (uint32_t field = 0; field < c_fieldCount; ++field)
        if (mask & (1u << field)) received.fields[field] = stream.readSignedInt(fieldBits(field));
    if (stream.m_errorFlag) {
        // A short record is refused whole: the entry keeps its last values and the live state is not touched.
        stream.m_errorFlag = false;
        stream.m_errorCode = io::BitStream::ErrorNone;
        VD_LOG(c_DTWarning) << "ScoreManager: read error";
        return;
    }
    entry = received;
    for (uint32_t field = 0; field < c_fieldCount; ++field)
        if (mask & (1u << field)) applyField(field, entry.fields[field]);
}

}  // namespace kesk::orn2::world
