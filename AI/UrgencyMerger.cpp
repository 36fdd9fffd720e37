/*
 * Picks a winner among several urgency sources and answers for it. The choice is made in
 * commitUrgency alone; until the next commit the two urgency getters keep asking that winner, even
 * if another child has since become more urgent. The remaining queries poll the children and
 * ignore the winner.
 */
#include "AI/UrgencyMerger.h"

namespace kesk::vd::ai {

float UrgencyMerger::getUrgency(Bot* bot) { return m_selected ? m_selected->getUrgency(bot) : 0.0f; }

float UrgencyMerger::getCommittedUrgency(Bot* bot) {
    return m_selected ? m_selected->getCommittedUrgency(bot) : 0.0f;
}

float UrgencyMerger::commitUrgency(Bot* bot) {
    m_selected = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < m_count; ++i) {
        UrgencyGenerator* child = m_children[i];
        if (!child) continue;
        // Strictly greater: NaN never wins, nor does a later equal.
        const float urgency = child->commitUrgency(bot);
        if (urgency > best) {
            best = urgency;
            // Read after the child's commit, because a child merger settles its own winner there.
            // With commits of 0.4, 0.7 and 0.7 the second child wins.
            m_selected = child->getSelected();
        }
    }
    return best;
}

bool UrgencyMerger::getFlag(Bot* bot) {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_children[i] && !m_children[i]->getFlag(bot)) return false;
    return true;
}

bool UrgencyMerger::hasChanged(Bot* bot, float low, float high) {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_children[i] && !m_children[i]->hasChanged(bot, low, high)) return false;
    return true;
}

bool UrgencyMerger::needsEvaluation(Bot* bot, float low, float high) {
    for (int32_t i = 0; i < m_count; ++i) {
        UrgencyGenerator* child = m_children[i];
        if (child && (child->hasChanged(bot, low, high) || child->getFlag(bot))) return true;
    }
    return false;
}

void UrgencyMerger::reset(Bot* bot) {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_children[i]) m_children[i]->reset(bot);
}

}  // namespace kesk::vd::ai
