// The "aiStrategy.*" commands: strategies, prerequisites and conditions made, selected and edited by name, a
// strategy forced on a side, the debug flag and the maps' threshold speed. The field commands of a strategy or a
// condition are found only while one is active; those that link records by name and the registry's own commands
// whenever the strategy manager exists (from start-up on), and the links do nothing without an active record.
// The threshold speed is the AI console's and goes with it.
#include "AI/AIConsole.h"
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
    // A plain integer, not the status type, so that it can hold -1 beside the real statuses.
    int32_t value = -1;
};

}  // namespace
}  // namespace strategycommands

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

// A specialisation has to stand in a namespace that encloses the template, which is why the
// command namespace is closed above and opened again below. The wrapper carries the name of the
// plain status type, so the optional argument is shown like an ordinary status.
template <>
struct ConsoleTypeName<vd::ai::strategycommands::OptionalStatus> {
    static constexpr const char* value = "StatusMap::Status";
};
// Must be declared before the bindings below first use the wrapper as an argument, or the general
// template would be chosen for it.
template <>
struct ConsoleValueIo<vd::ai::strategycommands::OptionalStatus> {
    static bool read(std::string_view text, vd::ai::strategycommands::OptionalStatus& value) {
        vd::ai::StatusMap::Status status = vd::ai::StatusMap::Unknown;
        // Parsing is left to the plain status reader, so the same texts are accepted. On failure
        // `value` is not touched and keeps what it held, which is -1 for a fresh one.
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

// Defined ahead of the bindings because objects in one source file are initialised in order of
// definition, and each command below takes this reference in its constructor.
orn2::ConsoleObjectList& list = aiCommandGroup(ACGStrategy);

// The bindings get these finders as functions, not the pointers themselves, so the commands can be
// registered before the objects exist. Each call reads the current global, and null means that the
// command has no object to work on.
StrategyManager* manager() { return strategyManager; }
// Null in two cases, without a manager and without an active strategy, so a command bound to it
// needs no check of its own.
Strategy* activeStrategy() { return strategyManager ? strategyManager->getActiveStrategy() : nullptr; }
// The condition is selected separately from the strategy, so either one can be active without the
// other.
StrategyCondition* activeCondition() { return strategyManager ? strategyManager->getActiveCondition() : nullptr; }
AIConsole* console() { return aiConsole; }

// The commands whose console form differs from the registry's: creating a strategy or prerequisite answers
// nothing, and the status of the strategic-object modifiers may be left out (all three statuses are set, or
// their mean read).
struct StrategyCommands {
    // Uses the manager unchecked, relying on `registry` to give out this object only while the
    // manager exists. The `void` return drops whatever the manager answers.
    void createStrategy(const std::string& name) { strategyManager->createStrategy(name); }
    void createPrerequisite(const std::string& name) { strategyManager->createPrerequisite(name); }
    // Relies on `strategyEditor`, which gives out this object only while a strategy is active, so
    // the pointer is not tested.
    void setStrategicObjectsModifier(StrategicObjectType type, float value, OptionalStatus status) {
        Strategy* strategy = strategyManager->getActiveStrategy();
        // A negative value means that the script gave no status. Without one, a modifier of 2 is
        // set for all the statuses; with one, only that status gets the 2.
        if (status.value < 0) strategy->setStrategicObjectsModifierAllStatuses(type, value);
        else strategy->setStrategicObjectsModifier(type, value, StatusMap::Status(status.value));
    }
    float getStrategicObjectsModifier(StrategicObjectType type, OptionalStatus status) {
        const Strategy* strategy = strategyManager->getActiveStrategy();
        // The same split on reading: without a status the answer is drawn from all the statuses,
        // otherwise from the one named.
        if (status.value < 0) return strategy->getStrategicObjectsModifierSum(type);
        return strategy->getStrategicObjectsModifier(type, StatusMap::Status(status.value));
    }
};
// Holds no data, so one shared object serves every call; the state edited lives in the strategy
// manager.
StrategyCommands s_commands;
// The address is the same in both finders, and only the condition differs: this one asks for the
// manager alone, so that creating works before any strategy is active.
StrategyCommands* registry() { return strategyManager ? &s_commands : nullptr; }
// Also asks for an active strategy, which the modifier methods use without a test.
StrategyCommands* strategyEditor() { return activeStrategy() ? &s_commands : nullptr; }

// Given to the two tree modifier setters only; the other bindings state no types of their own.
constexpr ConsoleTypes c_answersNothing{"float", {}};

using M = StrategyManager;
using S = Strategy;
using C = StrategyCondition;
// From here to the end the objects exist for the work of their constructors, and no other code in
// the file names them. Removing one removes its command, though nothing else would fail to
// compile.
ConsoleCategory s_aiStrategy("aiStrategy", orn2::c_fullAccess);
// Goes through the wrapper, not the manager's own method, so that the command has no answer.
ConsoleMethod<&StrategyCommands::createStrategy> s_createStrategy(list, "createStrategy", &registry);
// Bound to the manager because it has to work while no strategy is active. The commands bound to
// `activeStrategy` depend on a selection made first.
ConsoleMethod<&M::setActiveStrategy> s_setActiveStrategy(list, "setActiveStrategy", &manager);
ConsoleMethod<&M::getActiveStrategyName> s_getActiveStrategyName(list, "getActiveStrategyName", &manager);
// A property joins a getter and a setter under one name, so a script reads and writes it as a
// single value.
ConsoleProperty<&S::getAggression, &S::setAggression> s_aggression(list, "aggression", &activeStrategy);
ConsoleProperty<&S::getTimeLimit, &S::setTimeLimit> s_timeLimit(list, "timeLimit", &activeStrategy);
ConsoleMethod<&S::getPrerequisiteWeight> s_getPrerequisiteWeight(list, "getPrerequisiteWeight", &activeStrategy);
ConsoleMethod<&S::setPrerequisiteWeight> s_setPrerequisiteWeight(list, "setPrerequisiteWeight", &activeStrategy);
ConsoleMethod<&M::listStrategies> s_listStrategies(list, "listStrategies", &manager);
ConsoleMethod<&S::setTreeModifier> s_setTreeModifier(list, "setTreeModifier", c_answersNothing, &activeStrategy);
ConsoleMethod<&S::getTreeModifier> s_getTreeModifier(list, "getTreeModifier", &activeStrategy);
ConsoleMethod<&S::setTreeModifierCombatStrength> s_setTreeModifierCombatStrength(
    list, "setTreeModifierCombatStrength", c_answersNothing, &activeStrategy);
ConsoleMethod<&S::getTreeModifierCombatStrength> s_getTreeModifierCombatStrength(
    list, "getTreeModifierCombatStrength", &activeStrategy);
ConsoleProperty<&S::getNumberOfAttacks, &S::setNumberOfAttacks> s_numberOfAttacks(list, "numberOfAttacks",
                                                                                   &activeStrategy);
ConsoleProperty<&S::getNumberOfDefences, &S::setNumberOfDefences> s_numberOfDefences(list, "numberOfDefences",
                                                                                      &activeStrategy);
// The linking commands are bound to the manager although they edit the active record, since the
// manager is what resolves the names they are given.
ConsoleMethod<&M::setPrerequisite> s_setPrerequisite(list, "setPrerequisite", &manager);
ConsoleMethod<&M::addRequiredPrecedingStrategy> s_addRequiredPrecedingStrategy(list, "addRequiredPrecedingStrategy",
                                                                               &manager);
ConsoleMethod<&M::addProhibitedPrecedingStrategy> s_addProhibitedPrecedingStrategy(
    list, "addProhibitedPrecedingStrategy", &manager);
// The trailing default fills in the status when a script leaves it out. Its value is -1, which
// leads to the branch that sets all the statuses.
ConsoleMethod<&StrategyCommands::setStrategicObjectsModifier> s_setStrategicObjectsModifier(
    list, "setStrategicObjectsModifier", &strategyEditor, OptionalStatus{});
// The same default makes the reader take its branch for all statuses, so both commands treat a
// missing status alike.
ConsoleMethod<&StrategyCommands::getStrategicObjectsModifier> s_getStrategicObjectsModifier(
    list, "getStrategicObjectsModifier", &strategyEditor, OptionalStatus{});
ConsoleMethod<&S::clearAllStrategicObjectsModifiers> s_clearAllStrategicObjectsModifiers(
    list, "clearAllStrategicObjectsModifiers", &activeStrategy);
ConsoleMethod<&M::addSpecificObjectModifier> s_addSpecificObjectModifier(list, "addSpecificObjectModifier", &manager);
ConsoleMethod<&M::completeStrategies> s_completeStrategies(list, "completeStrategies", &manager);
ConsoleMethod<&StrategyCommands::createPrerequisite> s_createPrerequisite(list, "createPrerequisite", &registry);
ConsoleMethod<&M::setActivePrerequisite> s_setActivePrerequisite(list, "setActivePrerequisite", &manager);
ConsoleMethod<&M::getActivePrerequisiteName> s_getActivePrerequisiteName(list, "getActivePrerequisiteName",
                                                                         &manager);
ConsoleMethod<&M::listPrerequisites> s_listPrerequisites(list, "listPrerequisites", &manager);
// The trailing 1.0 is a default in the same way: it is used when a script leaves out the last
// argument.
ConsoleMethod<&M::addCondition> s_addCondition(list, "addCondition", &manager, 1.0f);
ConsoleMethod<&M::setActiveCondition> s_setActiveCondition(list, "setActiveCondition", &manager);
ConsoleMethod<&M::getActiveConditionName> s_getActiveConditionName(list, "getActiveConditionName", &manager);
ConsoleMethod<&M::listConditions> s_listConditions(list, "listConditions", &manager);
ConsoleMethod<&M::createConstantCondition> s_createConstantCondition(list, "createConstantCondition", &manager);
ConsoleMethod<&M::createHomogenousCondition> s_createHomogenousCondition(list, "createHomogenousCondition",
                                                                         &manager);
ConsoleMethod<&M::createHeterogeneousCondition> s_createHeterogeneousCondition(list, "createHeterogeneousCondition",
                                                                               &manager);
ConsoleMethod<&M::createAreaCondition> s_createAreaCondition(list, "createAreaCondition", &manager);
// From here the commands act on the active condition, so one must be selected before its strength,
// abort flag or target value can be reached.
ConsoleMethod<&C::setConditionStrength> s_setConditionStrength(list, "setConditionStrength", &activeCondition);
ConsoleMethod<&C::getConditionStrength> s_getConditionStrength(list, "getConditionStrength", &activeCondition);
ConsoleMethod<&C::setIsAbortCondition> s_setIsAbortCondition(list, "setIsAbortCondition", &activeCondition);
ConsoleMethod<&C::isAbortCondition> s_isAbortCondition(list, "isAbortCondition", &activeCondition);
ConsoleMethod<&M::completeConditions> s_completeConditions(list, "completeConditions", &manager);
ConsoleProperty<&C::getTargetValue, &C::setTargetValue> s_targetValue(list, "targetValue", &activeCondition);
// Bound to the manager, so forcing a strategy does not depend on which one is selected for
// editing.
ConsoleMethod<&M::forceStrategy> s_forceStrategy(list, "forceStrategy", &manager);
ConsoleProperty<&M::isDebugEnabled, &M::setDebugEnabled> s_enableDebug(list, "enableDebug", &manager);
// The only command here that is found through the AI console, so it does not depend on the
// strategy manager.
ConsoleProperty<&AIConsole::getThresholdSpeed, &AIConsole::setThresholdSpeed> s_thresholdSpeed(
    list, "thresholdSpeed", &console);

}  // namespace
}  // namespace strategycommands

}  // namespace kesk::vd::ai
