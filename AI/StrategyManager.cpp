#include "AI/StrategyManager.h"

namespace kesk::vd::ai {

StrategyManager::StrategyManager() { strategyManager = this; }

StrategyManager::~StrategyManager() {
    if (strategyManager == this) strategyManager = nullptr;
}

bool StrategyManager::createStrategy(const std::string& name) {
    auto [at, made] = m_strategies.try_emplace(name);
    if (!made) {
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
    m_activeStrategy = findStrategy(name);
    m_activeStrategyName = m_activeStrategy ? name : std::string(c_failedName);
}

Strategy* StrategyManager::findStrategy(const std::string& name) const {
    auto it = m_strategies.find(name);
    return it == m_strategies.end() ? nullptr : it->second.get();
}

std::string StrategyManager::listStrategies() const {
    std::string out;
    for (const auto& entry : m_strategies) out += entry.first + "\n";
    return out;
}

void StrategyManager::setPrerequisite(const std::string& prerequisiteName) {
    if (m_activeStrategy) m_activeStrategy->setPrerequisite(findPrerequisite(prerequisiteName));
}

bool StrategyManager::addRequiredPrecedingStrategy(const std::string& strategyName) {
    return m_activeStrategy && m_activeStrategy->addRequiredPrecedingStrategy(findStrategy(strategyName));
}

bool StrategyManager::addProhibitedPrecedingStrategy(const std::string& strategyName) {
    return m_activeStrategy && m_activeStrategy->addProhibitedPrecedingStrategy(findStrategy(strategyName));
}

bool StrategyManager::addSpecificObjectModifier(const std::string& areaName, float value) {
    if (!m_activeStrategy) return false;
    m_pendingObjectModifiers.push_back({areaName, m_activeStrategy, value});
    return true;
}

void StrategyManager::completeStrategies() {
    for (const PendingObjectModifier& pending : m_pendingObjectModifiers) {
        if (!strategicAreaDirectory) continue;
        const int32_t id = strategicAreaDirectory->selectArea(pending.areaName);
        if (id >= 0) pending.strategy->setObjectModifier(id, pending.value);
    }
}

bool StrategyManager::createPrerequisite(const std::string& name) {
    auto [at, made] = m_prerequisites.try_emplace(name);
    if (made) at->second = std::make_unique<Prerequisite>(name);
    m_activePrerequisite = at->second.get();
    m_activePrerequisiteName = name;
    return made;
}

Prerequisite* StrategyManager::findPrerequisite(const std::string& name) const {
    auto it = m_prerequisites.find(name);
    return it == m_prerequisites.end() ? nullptr : it->second.get();
}

Strategy* StrategyManager::getForcedStrategy(int32_t side) const {
    return side == 1 || side == 2 ? m_forced[side - 1] : nullptr;
}

void StrategyManager::setForcedStrategy(int32_t side, Strategy* strategy) {
    if (side == 1 || side == 2) m_forced[side - 1] = strategy;
}

void StrategyManager::clear() {
    m_activeStrategy = nullptr;
    m_activePrerequisite = nullptr;
    m_forced[0] = m_forced[1] = nullptr;
    m_pendingObjectModifiers.clear();
    // Prerequisites point at conditions and strategies at prerequisites: they go in that order.
    m_strategies.clear();
    m_prerequisites.clear();
    m_conditions.clear();
    m_activeStrategyName = c_clearedStrategyName;
    m_activePrerequisiteName = c_clearedPrerequisiteName;
    m_debug = false;
}

}  // namespace kesk::vd::ai
