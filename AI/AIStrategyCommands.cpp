// The "aiStrategy.*" commands that make, select and edit strategies. The field commands are found only while a
// strategy is active; those that link records by name and the registry's own commands whenever the strategy
// manager exists (from start-up on), and they do nothing without an active strategy.
#include "AI/AIConsoleValues.h"
#include "AI/Module.h"
#include "AI/StrategicObjectTypes.h"
#include "AI/StrategyManager.h"
#include "AI/TemperatureTree.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace strategycommands {
namespace {

// A status argument that may be left out: -1 until a script gives one.
struct OptionalStatus {
    int32_t value = -1;
};

}  // namespace
}  // namespace strategycommands

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::ai::strategycommands::OptionalStatus> {
    static constexpr const char* value = "StatusMap::Status";
};
template <>
struct ConsoleValueIo<vd::ai::strategycommands::OptionalStatus> {
    static bool read(std::string_view text, vd::ai::strategycommands::OptionalStatus& value) {
        vd::ai::StatusMap::Status status = vd::ai::StatusMap::Unknown;
        if (!ConsoleValueIo<vd::ai::StatusMap::Status>::read(text, status)) return false;
        value.value = status;
        return true;
    }
};

}  // namespace kesk::orn2

namespace kesk::vd::ai {

namespace strategycommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

orn2::ConsoleObjectList& list = aiConsoleObjects();

StrategyManager* manager() { return strategyManager; }
Strategy* activeStrategy() { return strategyManager ? strategyManager->getActiveStrategy() : nullptr; }

// The commands whose console form differs from the registry's: creating answers nothing, and the status of the
// strategic-object modifiers may be left out (all three statuses are set, or their mean read).
struct StrategyCommands {
    void createStrategy(const std::string& name) { strategyManager->createStrategy(name); }
    void setStrategicObjectsModifier(StrategicObjectType type, float value, OptionalStatus status) {
        Strategy* strategy = strategyManager->getActiveStrategy();
        if (status.value < 0) strategy->setStrategicObjectsModifierAllStatuses(type, value);
        else strategy->setStrategicObjectsModifier(type, value, StatusMap::Status(status.value));
    }
    float getStrategicObjectsModifier(StrategicObjectType type, OptionalStatus status) {
        const Strategy* strategy = strategyManager->getActiveStrategy();
        if (status.value < 0) return strategy->getStrategicObjectsModifierSum(type);
        return strategy->getStrategicObjectsModifier(type, StatusMap::Status(status.value));
    }
};
StrategyCommands s_commands;
StrategyCommands* registry() { return strategyManager ? &s_commands : nullptr; }
StrategyCommands* strategyEditor() { return activeStrategy() ? &s_commands : nullptr; }

constexpr ConsoleTypes c_answersNothing{"float", {}};

using M = StrategyManager;
using S = Strategy;
ConsoleCategory s_aiStrategy("aiStrategy", orn2::c_fullAccess);
ConsoleMethod<&StrategyCommands::createStrategy> s_createStrategy(list, "createStrategy", &registry);
ConsoleMethod<&M::setActiveStrategy> s_setActiveStrategy(list, "setActiveStrategy", &manager);
ConsoleMethod<&M::getActiveStrategyName> s_getActiveStrategyName(list, "getActiveStrategyName", &manager);
ConsoleMethod<&M::listStrategies> s_listStrategies(list, "listStrategies", &manager);
ConsoleProperty<&S::getAggression, &S::setAggression> s_aggression(list, "aggression", &activeStrategy);
ConsoleProperty<&S::getTimeLimit, &S::setTimeLimit> s_timeLimit(list, "timeLimit", &activeStrategy);
ConsoleMethod<&S::getPrerequisiteWeight> s_getPrerequisiteWeight(list, "getPrerequisiteWeight", &activeStrategy);
ConsoleMethod<&S::setPrerequisiteWeight> s_setPrerequisiteWeight(list, "setPrerequisiteWeight", &activeStrategy);
ConsoleProperty<&S::getNumberOfAttacks, &S::setNumberOfAttacks> s_numberOfAttacks(list, "numberOfAttacks",
                                                                                   &activeStrategy);
ConsoleProperty<&S::getNumberOfDefences, &S::setNumberOfDefences> s_numberOfDefences(list, "numberOfDefences",
                                                                                      &activeStrategy);
ConsoleMethod<&S::setTreeModifier> s_setTreeModifier(list, "setTreeModifier", c_answersNothing, &activeStrategy);
ConsoleMethod<&S::getTreeModifier> s_getTreeModifier(list, "getTreeModifier", &activeStrategy);
ConsoleMethod<&S::setTreeModifierCombatStrength> s_setTreeModifierCombatStrength(
    list, "setTreeModifierCombatStrength", c_answersNothing, &activeStrategy);
ConsoleMethod<&S::getTreeModifierCombatStrength> s_getTreeModifierCombatStrength(
    list, "getTreeModifierCombatStrength", &activeStrategy);
ConsoleMethod<&M::setPrerequisite> s_setPrerequisite(list, "setPrerequisite", &manager);
ConsoleMethod<&M::addRequiredPrecedingStrategy> s_addRequiredPrecedingStrategy(list, "addRequiredPrecedingStrategy",
                                                                               &manager);
ConsoleMethod<&M::addProhibitedPrecedingStrategy> s_addProhibitedPrecedingStrategy(
    list, "addProhibitedPrecedingStrategy", &manager);
ConsoleMethod<&StrategyCommands::setStrategicObjectsModifier> s_setStrategicObjectsModifier(
    list, "setStrategicObjectsModifier", &strategyEditor, OptionalStatus{});
ConsoleMethod<&StrategyCommands::getStrategicObjectsModifier> s_getStrategicObjectsModifier(
    list, "getStrategicObjectsModifier", &strategyEditor, OptionalStatus{});
ConsoleMethod<&S::clearAllStrategicObjectsModifiers> s_clearAllStrategicObjectsModifiers(
    list, "clearAllStrategicObjectsModifiers", &activeStrategy);
ConsoleMethod<&M::addSpecificObjectModifier> s_addSpecificObjectModifier(list, "addSpecificObjectModifier", &manager);
ConsoleMethod<&M::completeStrategies> s_completeStrategies(list, "completeStrategies", &manager);

}  // namespace
}  // namespace strategycommands

}  // namespace kesk::vd::ai
