/*
 * Builds strategies, prerequisites and conditions from script commands, keeps them by name and
 * links them with plain pointers. A create or set-active command chooses the object that later
 * commands work on, so the order of a script matters: something must exist before it can be linked
 * by name. Area names are only noted down at first; completeStrategies and completeConditions turn
 * them into ids once the area directory can answer. The registries own the objects, and clear
 * drops the borrowed pointers together with them.
 */
#include "AI/StrategyManager.h"

namespace kesk::vd::ai {

namespace {

// Every name and a line feed, in the registry's byte order.
template <typename Registry>
std::string listNames(const Registry& registry) {
    std::string out;
    for (const auto& entry : registry) out += entry.first + "\n";
    return out;
}

}  // namespace

// The newest manager becomes the global one.
StrategyManager::StrategyManager() { strategyManager = this; }

StrategyManager::~StrategyManager() {
    // An older manager that dies later must not unset the pointer of a newer one.
    if (strategyManager == this) strategyManager = nullptr;
}

bool StrategyManager::createStrategy(const std::string& name) {
    // The slot is claimed with an empty pointer and filled below, so one lookup serves both the
    // duplicate test and the insertion.
    auto [at, made] = m_strategies.try_emplace(name);
    if (!made) {
        // A taken name leaves the existing strategy untouched but deselects the active one, so the
        // commands that follow do not alter either by mistake.
        m_activeStrategy = nullptr;
        m_activeStrategyName = c_failedName;
        return false;
    }
    at->second = std::make_unique<Strategy>(name);
    m_activeStrategy = at->second.get();
    m_activeStrategyName = name;
    return true;
}

void StrategyManager::setActiveStrategy(const std::string& name) {
    // An unknown name deselects; the commands for the active strategy then do nothing or answer
    // false.
    m_activeStrategy = findStrategy(name);
    m_activeStrategyName = m_activeStrategy ? name : std::string(c_failedName);
}

Strategy* StrategyManager::findStrategy(const std::string& name) const {
    auto it = m_strategies.find(name);
    return it == m_strategies.end() ? nullptr : it->second.get();
}

std::string StrategyManager::listStrategies() const { return listNames(m_strategies); }

void StrategyManager::setPrerequisite(const std::string& prerequisiteName) {
    // An unknown name stores null, which removes an earlier prerequisite and makes the strategy
    // score 0.
    if (m_activeStrategy) m_activeStrategy->setPrerequisite(findPrerequisite(prerequisiteName));
}

bool StrategyManager::addRequiredPrecedingStrategy(const std::string& strategyName) {
    // The named strategy must already exist: the lookup gives null for an unknown one, and the
    // strategy refuses null with false.
    return m_activeStrategy && m_activeStrategy->addRequiredPrecedingStrategy(findStrategy(strategyName));
}

bool StrategyManager::addProhibitedPrecedingStrategy(const std::string& strategyName) {
    return m_activeStrategy && m_activeStrategy->addProhibitedPrecedingStrategy(findStrategy(strategyName));
}

// True means only that the request was noted; whether the area exists shows in completeStrategies.
// The strategy is remembered by pointer, so a later change of the active one does not redirect the
// value.
bool StrategyManager::addSpecificObjectModifier(const std::string& areaName, float value) {
    if (!m_activeStrategy) return false;
    m_pendingObjectModifiers.push_back({areaName, m_activeStrategy, value});
    return true;
}

void StrategyManager::completeStrategies() {
    // Requests run in the order they came, so the last value for the same area and strategy wins.
    // The list is kept, and another call applies the values again.
    for (const PendingObjectModifier& pending : m_pendingObjectModifiers) {
        if (!strategicAreaDirectory) continue;
        // Each lookup also moves the active area, so the selection afterwards is that of the last
        // request.
        const int32_t id = strategicAreaDirectory->selectArea(pending.areaName);
        if (id >= 0) pending.strategy->setObjectModifier(id, pending.value);
    }
}

bool StrategyManager::createPrerequisite(const std::string& name) {
    auto [at, made] = m_prerequisites.try_emplace(name);
    // Unlike createStrategy, a taken name leaves the active prerequisite and its name as they
    // were.
    if (!made) return false;
    at->second = std::make_unique<Prerequisite>(name);
    m_activePrerequisite = at->second.get();
    m_activePrerequisiteName = name;
    return true;
}

void StrategyManager::setActivePrerequisite(const std::string& name) {
    m_activePrerequisite = findPrerequisite(name);
    m_activePrerequisiteName = m_activePrerequisite ? name : std::string();
}

Prerequisite* StrategyManager::findPrerequisite(const std::string& name) const {
    auto it = m_prerequisites.find(name);
    return it == m_prerequisites.end() ? nullptr : it->second.get();
}

std::string StrategyManager::listPrerequisites() const { return listNames(m_prerequisites); }

void StrategyManager::addCondition(const std::string& conditionName, float weight) {
    // An unknown condition arrives as null and is dropped without notice. Repeats are not
    // filtered: the same condition added twice with weight 0.5 counts as if it had weight 1.
    if (m_activePrerequisite) m_activePrerequisite->addCondition(findCondition(conditionName), weight);
}

// Has to run before a condition is built. On a clash it also deselects the active condition, so
// settings meant for the refused one do not land on another.
bool StrategyManager::takenConditionName(const std::string& name) {
    if (!findCondition(name)) return false;
    m_activeCondition = nullptr;
    return true;
}

// Expects a free name: assigning over a used one would destroy a condition that prerequisites may
// still point to.
bool StrategyManager::registerCondition(std::unique_ptr<StrategyCondition> condition) {
    // The plain pointer is taken while the argument still owns the object; after the move below it
    // would be null.
    m_activeCondition = condition.get();
    m_conditions[condition->getName()] = std::move(condition);
    return true;
}

bool StrategyManager::createConstantCondition(const std::string& name, StrategyCondition::Conditional conditional,
                                              StrategyCondition::Compare compare,
                                              StrategyCondition::ConditionSide side,
                                              StrategyCondition::CompareType compareType, float constant) {
    if (takenConditionName(name)) return false;
    // Conditions start with a target of 0, against which the difference or quotient is measured. A
    // QuotientGreater of 30 to 20 is 1.5 and holds at once; with a target of 2 set afterwards it
    // fails.
    return registerCondition(
        std::make_unique<SCConstant>(name, conditional, compare, side, compareType, constant, 0.0f));
}

bool StrategyManager::createHomogenousCondition(const std::string& name, StrategyCondition::Conditional conditional,
                                                StrategyCondition::Compare compare,
                                                StrategyCondition::CompareType compareType) {
    if (takenConditionName(name)) return false;
    // No side is passed on, because this kind compares friendly with hostile by nature.
    return registerCondition(std::make_unique<SCHomogeneous>(name, conditional, compare, compareType, 0.0f));
}

bool StrategyManager::createHeterogeneousCondition(const std::string& name,
                                                   StrategyCondition::Conditional conditional,
                                                   StrategyCondition::Compare compare,
                                                   StrategyCondition::ConditionSide side,
                                                   StrategyCondition::CompareType compareType,
                                                   StrategyCondition::CompareType secondCompareType) {
    if (takenConditionName(name)) return false;
    return registerCondition(
        std::make_unique<SCHeterogeneous>(name, conditional, compare, side, compareType, secondCompareType, 0.0f));
}

bool StrategyManager::createAreaCondition(const std::string& name, const std::string& areaName,
                                          StatusMap::Status status) {
    if (takenConditionName(name)) return false;
    // The id of -1 makes the condition answer -1 until completeConditions has found the area.
    auto area = std::make_unique<SCArea>(name, areaName, -1, status);
    // Kept for the pending list, since ownership passes to the registry in the next step.
    SCArea* pending = area.get();
    registerCondition(std::move(area));
    m_pendingAreaConditions.push_back(pending);
    return true;
}

void StrategyManager::setActiveCondition(const std::string& name) { m_activeCondition = findCondition(name); }

StrategyCondition* StrategyManager::findCondition(const std::string& name) const {
    auto it = m_conditions.find(name);
    return it == m_conditions.end() ? nullptr : it->second.get();
}

std::string StrategyManager::getActiveConditionName() const {
    return m_activeCondition ? m_activeCondition->getName() : std::string();
}

std::string StrategyManager::listConditions() const { return listNames(m_conditions); }

void StrategyManager::completeConditions() {
    // The list stays filled, so a further call looks the names up afresh and replaces the ids. Its
    // pointers hold as long as the registry keeps the conditions.
    for (SCArea* area : m_pendingAreaConditions) area->resolveArea();
}

Strategy* StrategyManager::getForcedStrategy(int32_t side) const {
    return side == 1 || side == 2 ? m_forced[side - 1] : nullptr;
}

std::string StrategyManager::forceStrategy(const std::string& strategyName, int32_t side) {
    // A bad side changes nothing; the text returned is the only sign of it.
    if (side != 1 && side != 2) return "Side must be 1 or 2, current side: " + std::to_string(side);
    Strategy* strategy = findStrategy(strategyName);
    // An unknown name stores null and so lifts the strategy forced earlier for that side.
    m_forced[side - 1] = strategy;
    return (strategy ? "Strategy is activated : " : "No active strategy chosen : ") + strategyName;
}

void StrategyManager::clear() {
    // The borrowed pointers go first, so none is left leading to an object destroyed below. This
    // includes the pending lists, which a later complete call would otherwise follow.
    m_activeStrategy = nullptr;
    m_activePrerequisite = nullptr;
    m_activeCondition = nullptr;
    m_pendingAreaConditions.clear();
    m_forced[0] = m_forced[1] = nullptr;
    m_pendingObjectModifiers.clear();
    // Prerequisites point at conditions and strategies at prerequisites: they go in that order.
    m_strategies.clear();
    m_prerequisites.clear();
    m_conditions.clear();
    // The names are set to fixed texts here, not to the ones a failed selection leaves.
    m_activeStrategyName = c_clearedStrategyName;
    m_activePrerequisiteName = c_clearedPrerequisiteName;
    m_debug = false;
}

}  // namespace kesk::vd::ai
