/*
 * Keeps the ballots of one vote in a map from voter to option and counts them only when asked.
 * Each change to the ballots marks the tallies stale, and getTallies recounts them at the next
 * reading, so several votes in a row cost one count. start() must come first, as it sets the
 * option range that castVote checks and the counters are sized by.
 */
#include "Game/GameServer/VoteBox.h"

namespace kesk::vd {

void VoteBox::start(double now, float duration, int32_t target, int32_t minOption, int32_t maxOption,
                    int32_t required) {
    m_votes.clear();
    m_tallies.clear();
    m_talliesValid = false;
    m_active = true;
    m_endTime = now + duration;
    m_target = target;
    m_minOption = minOption;
    // A maximum below the minimum is raised to it, so there is at least one option and one
    // counter.
    m_maxOption = maxOption < minOption ? minOption : maxOption;
    m_required = required;
}

void VoteBox::stop() {
    // Votes, target and required number stay as they are and can still be counted until the next
    // start().
    m_active = false;
    m_endTime = 0.0;
}

bool VoteBox::castVote(int32_t voterId, int32_t option) {
    if (!m_active || option < m_minOption || option > m_maxOption) return false;
    m_votes[voterId] = option;
    m_talliesValid = false;
    return true;
}

int32_t VoteBox::getVote(int32_t voterId) const {
    if (!m_active) return -1;
    const auto it = m_votes.find(voterId);
    return it == m_votes.end() ? -1 : it->second;
}

const std::vector<int32_t>& VoteBox::getTallies() {
    if (m_talliesValid) return m_tallies;
    // Counters are offset by the lowest option: with options 3 to 5 there are three, and option 4
    // counts at index 1.
    m_tallies.assign(static_cast<size_t>(m_maxOption - m_minOption + 1), 0);
    for (const auto& [voter, option] : m_votes) ++m_tallies[static_cast<size_t>(option - m_minOption)];
    m_talliesValid = true;
    return m_tallies;
}

int32_t VoteBox::countFor(int32_t option) {
    const std::vector<int32_t>& tallies = getTallies();
    const int64_t index = int64_t(option) - m_minOption;
    return index < 0 || index >= int64_t(tallies.size()) ? 0 : tallies[static_cast<size_t>(index)];
}

void VoteBox::dropVoters(const std::function<bool(int32_t)>& mayVote) {
    for (auto it = m_votes.begin(); it != m_votes.end();) {
        if (mayVote(it->first)) {
            ++it;
        } else {
            it = m_votes.erase(it);
            m_talliesValid = false;
        }
    }
}

bool VoteBox::result(double now, int32_t& winner, int32_t& count) {
    if (isRunning(now)) return false;
    m_active = false;
    const std::vector<int32_t>& tallies = getTallies();
    int32_t best = -1;
    bool tie = false;
    for (size_t i = 0; i < tallies.size(); ++i) {
        // A higher count clears an earlier tie: counts 2, 2, 3 tie at the second and then name the
        // third, while 3, 3 stay tied.
        if (best < 0 || tallies[i] > tallies[static_cast<size_t>(best)]) {
            best = static_cast<int32_t>(i);
            tie = false;
        } else if (tallies[i] == tallies[static_cast<size_t>(best)]) {
            tie = true;
        }
    }
    if (best < 0 || tallies[static_cast<size_t>(best)] == 0 || tie) return false;
    winner = best + m_minOption;
    count = tallies[static_cast<size_t>(best)];
    return true;
}

}  // namespace kesk::vd
