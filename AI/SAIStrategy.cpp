// The strategic step's object pass and strategy choice: every strategic object assesses itself for the side, one
// object a call, and an ownership change anywhere cancels every order of the side at the end of the pass; the
// side's candidate strategies are scored and one is drawn by its score, kept while the scores stay within a band
// and its time limit (which grows each time it runs out) has not passed; a new strategy withdraws every order and
// role so that the distribution starts afresh; the objects' temperatures then follow the strategy in force.
#include <cmath>

#include "AI/AIStrategicObject.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/Strategy.h"
#include "AI/StrategyManager.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

namespace saistrategy {
namespace {

// A score that moved this far from the last draw's calls for a new draw at once.
constexpr float c_lowRatio = 0.83f;
constexpr float c_highRatio = 1.2f;

float strategyClock() { return aiTimer ? aiTimer->getTime() : 0.0f; }

}  // namespace
}  // namespace saistrategy

using namespace saistrategy;

bool SAI::updateStrategicObjects() {
    static const std::vector<AIStrategicObject*> c_none;
    const std::vector<AIStrategicObject*>& objects =
        aiStrategicObjectManager ? aiStrategicObjectManager->getObjects() : c_none;
    if (m_restartObjectPass) {
        m_objectsChanged = false;
        m_restartObjectPass = false;
        m_objectCursor = 0;
    }
    if (m_objectCursor < objects.size()) {
        bool changed = false;
        objects[m_objectCursor]->update(m_side, *this, changed);
        m_objectsChanged = m_objectsChanged || changed;
        if (++m_objectCursor < objects.size()) return false;
    }
    if (m_objectsChanged)
        for (AIStrategicObject* object : objects) {
            object->markReachDirty(m_side);
            releaseAssignedUnits(object->getId());
        }
    m_restartObjectPass = true;
    return true;
}

void SAI::chooseStrategy() {
    if (Strategy* forced = strategyManager ? strategyManager->getForcedStrategy(m_side) : nullptr) {
        for (size_t i = 0; i < m_strategies.size(); ++i)
            if (m_strategies[i].strategy == forced) selectStrategy(i);
        return;
    }
    if (m_strategies.empty()) return;
    const float* friendly = m_map->getFriendlyStatistics();
    const float* hostile = m_map->getHostileStatistics();
    const Strategy* current = getCurrentStrategy();
    bool changed = false;
    for (SAIStrategyEntry& entry : m_strategies) {
        entry.score = entry.strategy ? entry.strategy->computeScore(friendly, hostile, current, m_side) : 0.0f;
        if (entry.score < 0.0f) entry.score = 0.0f;
        const float ratio = entry.score != 0.0f ? entry.previousScore / entry.score
                            : entry.previousScore == 0.0f ? 1.0f
                                                          : 0.0f;
        if (ratio <= c_lowRatio || ratio >= c_highRatio) changed = true;
    }
    if (!changed) {
        SAIStrategyEntry& inForce = m_strategies[m_currentStrategy];
        const float limitBase = inForce.strategy ? inForce.strategy->getTimeLimit() : 0.0f;
        const float limit = (2.0f - 2.0f * std::pow(0.5f, float(inForce.extensions))) * limitBase;
        if (strategyClock() - inForce.chosenTime < limit) return;
        ++inForce.extensions;
    }
    float sum = 0.0f;
    for (SAIStrategyEntry& entry : m_strategies) {
        entry.previousScore = entry.score;
        if (entry.score > 0.0f) sum += entry.score;
    }
    float r = orn2::globalRandom.uniform() * sum;
    size_t chosen = m_strategies.size() - 1;
    for (size_t i = 0; i < m_strategies.size(); ++i) {
        if (m_strategies[i].previousScore > 0.0f) r -= m_strategies[i].previousScore;
        if (r <= 0.0f) {
            chosen = i;
            break;
        }
    }
    selectStrategy(chosen);
}

void SAI::selectStrategy(size_t entry) {
    if (entry == m_currentStrategy || entry >= m_strategies.size()) return;
    m_currentStrategy = entry;
    SAIStrategyEntry& chosen = m_strategies[entry];
    if (chosen.strategy) m_map->setModifiers(&chosen.strategy->getTreeModifiers());
    if (aiStrategicObjectManager)
        for (AIStrategicObject* object : aiStrategicObjectManager->getObjects()) {
            releaseAssignedUnits(object->getId());
            for (bool attackers : {true, false}) {
                const AIStrategicObject::UnitSet& roles = object->getAvailableUnits(attackers, m_side);
                for (auto at = roles.begin(); at != roles.end();) {
                    SAIUnit* unit = getUnit(int32_t(*at));
                    if (!unit) {
                        // A bot index with no record holds no role of the side's.
                        const uint32_t stray = *at++;
                        if (attackers) object->removeAvailableAttacker(stray, m_side);
                        else object->removeAvailableDefender(stray, m_side);
                        continue;
                    }
                    unit->unassignAt(*object, attackers, at, *this);
                }
            }
        }
    chosen.chosenTime = strategyClock();
    chosen.extensions = 1;
}

void SAI::modifyStrategicObjectsTemperatures() {
    const Strategy* inForce = getCurrentStrategy();
    if (!inForce || !aiStrategicObjectManager) return;
    for (AIStrategicObject* object : aiStrategicObjectManager->getObjects()) object->modifyTemperature(*inForce, m_side);
}

}  // namespace kesk::vd::ai
