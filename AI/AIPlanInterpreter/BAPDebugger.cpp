/*
 * Keeps per-phase watches and a list of running statements, and reports a watched statement as it
 * is traced. A trace passes the phase, statement and bot tests in turn before the statement is
 * asked to describe itself.
 */
#include "AI/AIPlanInterpreter/BAPDebugger.h"

#include <algorithm>
#include <string>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

void BAPDebugger::trace(int32_t level, BAPStatement* statement, int32_t phase, int32_t botIndex) {
    if (phase != 0 && phase != 1) return;
    const auto& watches = m_watches[phase];
    const auto found = watches.find(statement);
    if (found == watches.end()) return;
    const Watch& watch = found->second;
    if (watch.botIndex != -1 && watch.botIndex != botIndex) return;
    const int32_t effective = std::min({watch.level, level, m_maxLevel});
    std::string text;
    statement->describe(effective, text);
    if (effective == 2) VD_LOG(orn2::c_DTInfo) << text;
}

void BAPDebugger::reset() {
    m_watches[0].clear();
    m_watches[1].clear();
    m_running.clear();
}

void BAPDebugger::watch(int32_t phase, const BAPStatement* statement, int32_t level, int32_t botIndex) {
    if (phase != 0 && phase != 1) return;
    // Watching the same statement again in a phase replaces its earlier level and bot.
    m_watches[phase][statement] = Watch{level, botIndex};
}

bool BAPDebugger::popStatement(BAPStatement* statement) {
    const auto found = std::find(m_running.rbegin(), m_running.rend(), statement);
    if (found == m_running.rend()) return false;
    // A reverse iterator's base lies one past its element, hence the step first: popping A from
    // {A, B, A} leaves {A, B}.
    m_running.erase(std::next(found).base());
    return true;
}

}  // namespace kesk::vd::ai
