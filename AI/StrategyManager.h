#pragma once
// The AI's registry of strategies, prerequisites and strategy conditions, which the "aiStrategy" commands fill:
// each kind by name (compared byte for byte; the lists are in byte order), the record the next command edits,
// the specific-object modifiers waiting for the strategic areas, the strategy forced on side 1 and side 2, and a
// debug flag. Made with the AI module and never replaced: "AI.kill" and "AI.reset" only empty it.
//
// "completeStrategies" and "completeConditions" look area names up in the strategic-object registry, through the
// directory it registers (strategicAreaDirectory, StrategyCondition.h); without it no name resolves, every pending
// modifier is skipped and every area condition keeps the id -1.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Strategy.h"
#include "AI/StrategyCondition.h"

namespace kesk::vd::ai {

class StrategyManager {
public:
    static constexpr const char* c_failedName = "NULL";
    static constexpr const char* c_clearedStrategyName = "No Strategiws";
    static constexpr const char* c_clearedPrerequisiteName = "No Prerequisites";

    StrategyManager();
    virtual ~StrategyManager();
    StrategyManager(const StrategyManager&) = delete;
    StrategyManager& operator=(const StrategyManager&) = delete;

    // A new name makes a strategy with the defaults and makes it active; a name already held changes nothing in
    // the registry and leaves none active (named "NULL").
    bool createStrategy(const std::string& name);
    // None active (named "NULL") for a name not held.
    void setActiveStrategy(const std::string& name);
    const std::string& getActiveStrategyName() const { return m_activeStrategyName; }
    Strategy* getActiveStrategy() const { return m_activeStrategy; }
    Strategy* findStrategy(const std::string& name) const;
    // Every name and a line feed, in byte order.
    std::string listStrategies() const;

    // These edit the active strategy and, with none active, do nothing (false).
    // A name no prerequisite has clears the strategy's prerequisite.
    void setPrerequisite(const std::string& prerequisiteName);
    bool addRequiredPrecedingStrategy(const std::string& strategyName);
    bool addProhibitedPrecedingStrategy(const std::string& strategyName);
    // Queued for the active strategy, the area named only at completeStrategies.
    bool addSpecificObjectModifier(const std::string& areaName, float value);
    // Each queued modifier, in order, whose area name an area has goes to its strategy under the area's id; the
    // queue stays, so a second run applies the same values again.
    void completeStrategies();

    // A new name makes an empty prerequisite and makes it active; a name already held changes nothing, the
    // active prerequisite included.
    bool createPrerequisite(const std::string& name);
    // None active (named "") for a name not held.
    void setActivePrerequisite(const std::string& name);
    Prerequisite* findPrerequisite(const std::string& name) const;
    Prerequisite* getActivePrerequisite() const { return m_activePrerequisite; }
    const std::string& getActivePrerequisiteName() const { return m_activePrerequisiteName; }
    std::string listPrerequisites() const;
    // Appends the named condition to the active prerequisite; an unknown name, or no active prerequisite, adds
    // nothing.
    void addCondition(const std::string& conditionName, float weight);

    // A new name makes the condition (target value 0) and makes it active (true); a name any condition holds
    // makes nothing and leaves none active (false).
    bool createConstantCondition(const std::string& name, StrategyCondition::Conditional conditional,
                                 StrategyCondition::Compare compare, StrategyCondition::ConditionSide side,
                                 StrategyCondition::CompareType compareType, float constant);
    bool createHomogenousCondition(const std::string& name, StrategyCondition::Conditional conditional,
                                   StrategyCondition::Compare compare, StrategyCondition::CompareType compareType);
    bool createHeterogeneousCondition(const std::string& name, StrategyCondition::Conditional conditional,
                                      StrategyCondition::Compare compare, StrategyCondition::ConditionSide side,
                                      StrategyCondition::CompareType compareType,
                                      StrategyCondition::CompareType secondCompareType);
    // Also queued for completeConditions, the area named only then.
    bool createAreaCondition(const std::string& name, const std::string& areaName, StatusMap::Status status);
    // None active for a name not held.
    void setActiveCondition(const std::string& name);
    StrategyCondition* findCondition(const std::string& name) const;
    StrategyCondition* getActiveCondition() const { return m_activeCondition; }
    // Empty while none is active.
    std::string getActiveConditionName() const;
    std::string listConditions() const;
    // Resolves every queued area condition again, in the order they were made.
    void completeConditions();

    // Side 1 or 2; null for any other side.
    Strategy* getForcedStrategy(int32_t side) const;
    // Forces the named strategy on side 1 or 2, or releases the side for a name no strategy has; answers what it
    // did. Any other side changes nothing.
    std::string forceStrategy(const std::string& strategyName, int32_t side);

    // Read by the scoring, which it does not change.
    bool isDebugEnabled() const { return m_debug; }
    void setDebugEnabled(bool on) { m_debug = on; }

    // Every record deleted, nothing active or forced, both queues emptied, the debug flag off.
    virtual void clear();

private:
    // A name any condition holds leaves none active.
    bool takenConditionName(const std::string& name);
    // Under its name, made active.
    bool registerCondition(std::unique_ptr<StrategyCondition> condition);

    struct PendingObjectModifier {
        std::string areaName;
        Strategy* strategy;
        float value;
    };

    std::map<std::string, std::unique_ptr<Strategy>> m_strategies;
    Strategy* m_activeStrategy = nullptr;
    std::string m_activeStrategyName;
    std::vector<PendingObjectModifier> m_pendingObjectModifiers;
    std::map<std::string, std::unique_ptr<Prerequisite>> m_prerequisites;
    Prerequisite* m_activePrerequisite = nullptr;
    std::string m_activePrerequisiteName;
    std::map<std::string, std::unique_ptr<StrategyCondition>> m_conditions;
    StrategyCondition* m_activeCondition = nullptr;
    std::vector<SCArea*> m_pendingAreaConditions;
    Strategy* m_forced[2] = {};
    bool m_debug = false;
};

// Set while the manager exists.
inline StrategyManager* strategyManager = nullptr;

}  // namespace kesk::vd::ai
