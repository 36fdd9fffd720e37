#pragma once
// A strategy of a side's strategic AI and the prerequisite that scores it. A strategy says how aggressive the side
// is, how many attacks and defences it runs, how long it holds to it, how its map weighs the temperature tree and
// how it weighs the strategic objects; the prerequisite is a weighted list of conditions whose sum says how well
// the situation suits it, and the preceding sets say which strategies must or must not be in force before it.
// The strategy manager owns strategies, prerequisites and conditions; these hold plain pointers to each other.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "AI/StrategicObjectTypes.h"
#include "AI/StrategyCondition.h"
#include "AI/TemperatureTree.h"

namespace kesk::vd::ai {

class Prerequisite {
public:
    explicit Prerequisite(std::string name) : m_name(std::move(name)) {}

    // Appended in order; a null condition is ignored.
    void addCondition(StrategyCondition* condition, float weight);
    // The weighted sum of the conditions in order. A failing required condition vetoes the whole (0.0, and the
    // rest is not evaluated); abort conditions count only when the strategy scored is the side's current one.
    float evaluate(const float friendly[c_statisticsEntries], const float hostile[c_statisticsEntries],
                   bool isCurrent, int32_t side) const;

    const std::string& getName() const { return m_name; }
    size_t getConditionCount() const { return m_conditions.size(); }

private:
    std::vector<std::pair<StrategyCondition*, float>> m_conditions;
    std::string m_name;
};

class Strategy {
public:
    static constexpr float c_defaultTimeLimit = 1000000000.0f;

    explicit Strategy(std::string name);

    const std::string& getName() const { return m_name; }

    float getAggression() const { return m_aggression; }
    void setAggression(float aggression) { m_aggression = aggression; }
    // 0 until a script sets them, so no distribution runs on a value the script never gave.
    int32_t getNumberOfAttacks() const { return m_numberOfAttacks; }
    void setNumberOfAttacks(int32_t n) { m_numberOfAttacks = n; }
    int32_t getNumberOfDefences() const { return m_numberOfDefences; }
    void setNumberOfDefences(int32_t n) { m_numberOfDefences = n; }
    float getPrerequisiteWeight() const { return m_prerequisiteWeight; }
    void setPrerequisiteWeight(float weight) { m_prerequisiteWeight = weight; }
    float getTimeLimit() const { return m_timeLimit; }
    void setTimeLimit(float seconds) { m_timeLimit = seconds; }

    Prerequisite* getPrerequisite() const { return m_prerequisite; }
    void setPrerequisite(Prerequisite* prerequisite) { m_prerequisite = prerequisite; }
    // False for null or a strategy already in the set.
    bool addRequiredPrecedingStrategy(Strategy* strategy);
    bool addProhibitedPrecedingStrategy(Strategy* strategy);

    const TemperatureModifiers& getTreeModifiers() const { return *m_treeModifiers; }
    // Nodes 0..40 (and types 0..5, or 6 for all six); anything else is ignored, and read as 1.0.
    void setTreeModifier(TemperatureTreeNode node, float value);
    float getTreeModifier(TemperatureTreeNode node) const;
    void setTreeModifierCombatStrength(TemperatureTreeNode node, CombatStrengthType type, float value);
    float getTreeModifierCombatStrength(TemperatureTreeNode node, CombatStrengthType type) const;

    // Types 0..26 and statuses Owned, Hostile and Neutral; anything else is ignored, and read as 1.0.
    void setStrategicObjectsModifier(StrategicObjectType type, float value, StatusMap::Status status);
    void setStrategicObjectsModifierAllStatuses(StrategicObjectType type, float value);
    float getStrategicObjectsModifier(StrategicObjectType type, StatusMap::Status status) const;
    // The mean of the type's three statuses.
    float getStrategicObjectsModifierSum(StrategicObjectType type) const;
    // The 27 modifiers of a known status, null for any other.
    const float* getStrategicObjectsModifiers(StatusMap::Status status) const;
    void clearAllStrategicObjectsModifiers();

    // Whole numbers per strategic object id, truncated toward zero; a negative id is ignored, and the array grows
    // with 1 in the entries below the id.
    void setObjectModifier(int32_t objectId, float value);
    // 1.0 for an id outside the array.
    float getObjectModifier(int32_t objectId) const;

    // 0.0 unless the preceding sets allow the current strategy (which may be null) and there is a prerequisite;
    // otherwise its value times the prerequisite weight.
    float computeScore(const float friendly[c_statisticsEntries], const float hostile[c_statisticsEntries],
                       const Strategy* current, int32_t side) const;

private:
    std::unique_ptr<TemperatureModifiers> m_treeModifiers;
    float m_aggression = 0.5f;
    int32_t m_numberOfAttacks = 0;
    int32_t m_numberOfDefences = 0;
    float m_prerequisiteWeight = 1.0f;
    float m_timeLimit = c_defaultTimeLimit;
    Prerequisite* m_prerequisite = nullptr;
    std::set<const Strategy*> m_requiredPreceding;
    std::set<const Strategy*> m_prohibitedPreceding;
    float m_strategicObjectsModifiers[StatusMap::c_knownStatuses][c_strategicObjectTypeCount];
    std::vector<int32_t> m_objectModifiers;
    std::string m_name;
};

}  // namespace kesk::vd::ai
