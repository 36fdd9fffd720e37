#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace kesk::vd {

// Vote kinds, as the clients number them.
constexpr int32_t c_voteMap = 0;
constexpr int32_t c_voteKick = 1;
constexpr int32_t c_voteKickTeam = 2;

// One ballot box: while a vote is open it keeps each voter's latest option and counts them on demand. Times are
// seconds of the server clock, passed in by the caller.
class VoteBox {
public:
    explicit VoteBox(int32_t kind) : m_kind(kind) {}

    // Opens a vote until `now + duration` for the target, with options from `minOption` to `maxOption`; earlier
    // votes are forgotten.
    void start(double now, float duration, int32_t target, int32_t minOption, int32_t maxOption, int32_t required);
    void stop();
    bool isActive() const { return m_active; }
    // Open and its time not yet run out.
    bool isRunning(double now) const { return m_active && now < m_endTime; }
    // False while closed or for an option out of range; a later vote replaces the voter's earlier one.
    bool castVote(int32_t voterId, int32_t option);
    // The voter's option, -1 for none or a closed box.
    int32_t getVote(int32_t voterId) const;
    // Votes per option, from the lowest.
    const std::vector<int32_t>& getTallies();
    int32_t countFor(int32_t option);
    // Forgets the votes of those who may no longer vote.
    void dropVoters(const std::function<bool(int32_t voterId)>& mayVote);
    // Once the time has run out the box closes and names the option with the most votes; false while it runs, with
    // no votes at all, or on a tie.
    bool result(double now, int32_t& winner, int32_t& count);

    int32_t getKind() const { return m_kind; }
    int32_t getTarget() const { return m_target; }
    int32_t getTeam() const { return m_team; }
    void setTeam(int32_t team) { m_team = team; }
    int32_t getRequired() const { return m_required; }

private:
    int32_t m_kind;
    bool m_active = false;
    double m_endTime = -1.0;
    int32_t m_minOption = 0;
    int32_t m_maxOption = 1;
    std::map<int32_t, int32_t> m_votes;
    std::vector<int32_t> m_tallies;
    bool m_talliesValid = false;
    int32_t m_target = -1;
    int32_t m_team = 0;
    int32_t m_required = 0;
};

}  // namespace kesk::vd
