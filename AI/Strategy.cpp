/*
 * Scores a strategy from two statistics tables and keeps the weights it applies to map nodes,
 * strategic objects and single objects. A score starts in computeScore, which checks the strategy
 * in force against the preceding sets and then hands the tables to the prerequisite, whose
 * conditions supply signed values to be weighted and added. The setters drop arguments outside
 * their tables, and the getters answer a neutral 1.0 for them, so callers can multiply by the
 * result without checking. The strategies, prerequisites and conditions reached through plain
 * pointers must outlive their use here.
 */
#include "AI/Strategy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kesk::vd::ai {

namespace {

// Truncated toward zero; a script's number past the 32-bit range is held at its end, and no number at all is 0.
int32_t wholeNumber(float value) {
    // NaN has to leave first: it would pass through the clamp, and converting it to an integer is
    // undefined.
    if (std::isnan(value)) return 0;
    // The clamp works in double because the largest int32_t has no exact float; as a float it
    // rounds up to 2147483648, which no longer fits. Ordinary values just lose their fraction, so
    // -2.7 gives -2.
    const double v = std::trunc(static_cast<double>(value));
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

// The unsigned cast turns a negative type into a huge number, so one comparison rejects both ends.
bool isCombatStrengthType(int32_t type) { return static_cast<uint32_t>(type) < c_combatStrengthTypeCount; }

}  // namespace

void Prerequisite::addCondition(StrategyCondition* condition, float weight) {
    if (condition) m_conditions.emplace_back(condition, weight);
}

// The weight is applied before the strength is looked at, so a negative weight turns a condition
// round: a crisp -1 weighted -2 counts as +2 and passes Required. For example, a Required +1
// weighted 2 and an Advisory -1 weighted 0.5 sum to 1.5.
float Prerequisite::evaluate(const float friendly[c_statisticsEntries], const float hostile[c_statisticsEntries],
                             bool isCurrent, int32_t side) const {
    float sum = 0.0f;
    for (const auto& [condition, weight] : m_conditions) {
        if (!isCurrent && condition->isAbortCondition()) continue;
        const float v = condition->evaluate(friendly, hostile, side) * weight;
        switch (condition->getConditionStrength()) {
            case StrategyCondition::Required:
            case StrategyCondition::RequiredPositive:
                // Exactly 0 is no veto, so a condition that answers 0 because it could not compare
                // lets the rest decide.
                if (v < 0.0f) return 0.0f;
                sum += v;
                break;
            case StrategyCondition::RequiredNegative:
                if (v > 0.0f) return 0.0f;
                sum += v;
                break;
            // The one-sided advisory strengths cut off the unwanted sign: this one can only raise
            // the sum, the next can only lower it.
            case StrategyCondition::AdvisoryPositive: sum += std::max(v, 0.0f); break;
            case StrategyCondition::AdvisoryNegative: sum += std::min(v, 0.0f); break;
            default: sum += v; break;
        }
    }
    return sum;
}

Strategy::Strategy(std::string name)
    : m_treeModifiers(std::make_unique<TemperatureModifiers>()), m_name(std::move(name)) {
    // The modifier array has no initializer in the class, so it holds indeterminate values until
    // this fill.
    clearAllStrategicObjectsModifiers();
}

bool Strategy::addRequiredPrecedingStrategy(Strategy* strategy) {
    return strategy && m_requiredPreceding.insert(strategy).second;
}

bool Strategy::addProhibitedPrecedingStrategy(Strategy* strategy) {
    return strategy && m_prohibitedPreceding.insert(strategy).second;
}

void Strategy::setTreeModifier(TemperatureTreeNode node, float value) {
    if (isTemperatureNode(node)) m_treeModifiers->node[node] = value;
}

float Strategy::getTreeModifier(TemperatureTreeNode node) const {
    return isTemperatureNode(node) ? m_treeModifiers->node[node] : 1.0f;
}

void Strategy::setTreeModifierCombatStrength(TemperatureTreeNode node, CombatStrengthType type, float value) {
    if (!isTemperatureNode(node)) return;
    float* row = m_treeModifiers->combatStrength[node];
    // The type equal to the count stands for the whole row; it must not be used as an index, since
    // it lies one past the end.
    if (isCombatStrengthType(type)) row[type] = value;
    else if (static_cast<uint32_t>(type) == c_combatStrengthTypeCount)
        std::fill(row, row + c_combatStrengthTypeCount, value);
}

float Strategy::getTreeModifierCombatStrength(TemperatureTreeNode node, CombatStrengthType type) const {
    return isTemperatureNode(node) && isCombatStrengthType(type) ? m_treeModifiers->combatStrength[node][type] : 1.0f;
}

void Strategy::setStrategicObjectsModifier(StrategicObjectType type, float value, StatusMap::Status status) {
    if (isStrategicObjectType(type) && isKnownStatus(status)) m_strategicObjectsModifiers[status][type] = value;
}

void Strategy::setStrategicObjectsModifierAllStatuses(StrategicObjectType type, float value) {
    if (!isStrategicObjectType(type)) return;
    for (auto& row : m_strategicObjectsModifiers) row[type] = value;
}

float Strategy::getStrategicObjectsModifier(StrategicObjectType type, StatusMap::Status status) const {
    return isStrategicObjectType(type) && isKnownStatus(status) ? m_strategicObjectsModifiers[status][type] : 1.0f;
}

float Strategy::getStrategicObjectsModifierSum(StrategicObjectType type) const {
    if (!isStrategicObjectType(type)) return 1.0f;
    float sum = 0.0f;
    for (const auto& row : m_strategicObjectsModifiers) sum += row[type];
    // The divisor has to match the number of status rows. Modifiers of 1, 1 and 4 give 2.
    return static_cast<float>(sum / 3.0);
}

// The pointer leads into this strategy's own array: later setter calls show through it, and it
// ends with the strategy.
const float* Strategy::getStrategicObjectsModifiers(StatusMap::Status status) const {
    return isKnownStatus(status) ? m_strategicObjectsModifiers[status] : nullptr;
}

void Strategy::clearAllStrategicObjectsModifiers() {
    for (auto& row : m_strategicObjectsModifiers) std::fill(std::begin(row), std::end(row), 1.0f);
}

void Strategy::setObjectModifier(int32_t objectId, float value) {
    if (objectId < 0) return;
    const size_t id = static_cast<size_t>(objectId);
    // Setting id 5 on an empty array makes six entries, of which 0 to 4 read as 1, the same answer
    // an id past the end gets.
    if (m_objectModifiers.size() <= id) m_objectModifiers.resize(id + 1, 1);
    m_objectModifiers[id] = wholeNumber(value);
}

float Strategy::getObjectModifier(int32_t objectId) const {
    if (objectId < 0 || static_cast<size_t>(objectId) >= m_objectModifiers.size()) return 1.0f;
    return static_cast<float>(m_objectModifiers[static_cast<size_t>(objectId)]);
}

float Strategy::computeScore(const float friendly[c_statisticsEntries], const float hostile[c_statisticsEntries],
                             const Strategy* current, int32_t side) const {
    // Null is not admitted to either set, so with no strategy in force a non-empty required set
    // blocks the score. The same test applies while this strategy is itself in force: it then has
    // to be in its own required set to go on scoring.
    if (!m_requiredPreceding.empty() && !m_requiredPreceding.count(current)) return 0.0f;
    if (m_prohibitedPreceding.count(current)) return 0.0f;
    if (!m_prerequisite) return 0.0f;
    // Comparing current with this is what switches the abort conditions on.
    return m_prerequisite->evaluate(friendly, hostile, current == this, side) * m_prerequisiteWeight;
}

}  // namespace kesk::vd::ai
