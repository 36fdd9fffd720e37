// The bot manager's settings as the AI scripts tune them: the "AIBotManager.*" commands, one setter and one
// getter per setting and the switch of every bot's plan debugger. They are found only while a bot manager exists
// (after "AI.init"); before that each answers "Unknown object or method!".
#include "AI/IBotManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace botmanagercommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleTypes;
using M = IBotManagerModifier;

// Namespace-scope objects of one source file are initialised from top to bottom, so this reference
// has to stay above the commands, whose constructors all use it.
orn2::ConsoleObjectList& list = aiConsoleObjects();

// The commands are given this function's address and not the pointer's value: they are built
// during static initialisation, and a pointer copied then would not follow a manager made or
// removed later.
IBotManagerModifier* modifier() { return botManagerModifier; }

// The unsigned settings as the console spells their type.
constexpr ConsoleTypes c_threeUints{nullptr, {"orn2::uint", "orn2::uint", "orn2::uint"}};
// For the interleave and sensing setters. The leading null leaves the result type unnamed, as in
// the three-argument form.
constexpr ConsoleTypes c_twoUints{nullptr, {"orn2::uint", "orn2::uint"}};
// For getters that answer an unsigned value: the result is named and the argument list is empty.
constexpr ConsoleTypes c_uintResult{"orn2::uint", {}};

// No command below is handed this object, so the link does not show in their arguments; it is
// defined, and so constructed, ahead of them.
ConsoleCategory s_botManager("AIBotManager", orn2::c_fullAccess);
// The string is the name scripts use and is independent of the bound member, so renaming the
// member leaves scripts working. The three values go in the order full, medium, light.
ConsoleMethod<&M::setLodLevelTicks> s_setLodLevelTicks(list, "setLodLevelTicks", c_threeUints, &modifier);
ConsoleMethod<&M::setLodLevelPriority> s_setLodLevelPriority(list, "setLodLevelPriority", c_threeUints, &modifier);
// Thresholds are doubles, so these commands pass no type spelling, unlike the unsigned settings.
ConsoleMethod<&M::setPlannedDecisionMakingThreshold> s_setPlannedThreshold(
    list, "setPlannedDecisionMakingThreshold", &modifier);
ConsoleMethod<&M::setUnplannedDecisionMakingThreshold> s_setUnplannedThreshold(
    list, "setUnplannedDecisionMakingThreshold", &modifier);
// The planned value comes first, the unplanned one second; each has its own getter further down.
ConsoleMethod<&M::setDecisionMakingInterleave> s_setInterleave(list, "setDecisionMakingInterleave", c_twoUints,
                                                                &modifier);
// Takes two unsigned values, sensing then memory update, yet both are read back as doubles through
// separate getters.
ConsoleMethod<&M::setSensingQuotient> s_setSensingQuotient(list, "setSensingQuotient", c_twoUints, &modifier);
// The order is decision making, pathfinding, sensing.
ConsoleMethod<&M::setSystemQuotient> s_setSystemQuotient(list, "setSystemQuotient", c_threeUints, &modifier);
ConsoleMethod<&M::getLodLevelFullTicks> s_getFullTicks(list, "getLodLevelFullTicks", c_uintResult, &modifier);
ConsoleMethod<&M::getLodLevelMediumTicks> s_getMediumTicks(list, "getLodLevelMediumTicks", c_uintResult,
                                                           &modifier);
ConsoleMethod<&M::getLodLevelLightTicks> s_getLightTicks(list, "getLodLevelLightTicks", c_uintResult, &modifier);
ConsoleMethod<&M::getLodLevelFullPriority> s_getFullPriority(list, "getLodLevelFullPriority", c_uintResult,
                                                             &modifier);
ConsoleMethod<&M::getLodLevelMediumPriority> s_getMediumPriority(list, "getLodLevelMediumPriority", c_uintResult,
                                                                 &modifier);
ConsoleMethod<&M::getLodLevelLightPriority> s_getLightPriority(list, "getLodLevelLightPriority", c_uintResult,
                                                               &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingThresholdFull> s_getPlannedFull(
    list, "getPlannedDecisionMakingThresholdFull", &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingThresholdMedium> s_getPlannedMedium(
    list, "getPlannedDecisionMakingThresholdMedium", &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingThresholdLight> s_getPlannedLight(
    list, "getPlannedDecisionMakingThresholdLight", &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingThresholdFull> s_getUnplannedFull(
    list, "getUnplannedDecisionMakingThresholdFull", &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingThresholdMedium> s_getUnplannedMedium(
    list, "getUnplannedDecisionMakingThresholdMedium", &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingThresholdLight> s_getUnplannedLight(
    list, "getUnplannedDecisionMakingThresholdLight", &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingInterleave> s_getPlannedInterleave(
    list, "getPlannedDecisionMakingInterleave", c_uintResult, &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingInterleave> s_getUnplannedInterleave(
    list, "getUnplannedDecisionMakingInterleave", c_uintResult, &modifier);
// This is the partner of the memory update quotient; the share of sensing in the whole system is
// getSystemSensingQuotient.
ConsoleMethod<&M::getSensingQuotient> s_getSensingQuotient(list, "getSensingQuotient", &modifier);
ConsoleMethod<&M::getMemoryUpdateQuotient> s_getMemoryUpdateQuotient(list, "getMemoryUpdateQuotient", &modifier);
ConsoleMethod<&M::getSystemDecisionMakingQuotient> s_getSystemDecisionMakingQuotient(
    list, "getSystemDecisionMakingQuotient", &modifier);
ConsoleMethod<&M::getSystemPathfindingQuotient> s_getSystemPathfindingQuotient(list, "getSystemPathfindingQuotient",
                                                                              &modifier);
// The manager computes this one as what the other two system quotients leave of 1: with 0.5 for
// decisions and 0.25 for pathfinding it answers 0.25.
ConsoleMethod<&M::getSystemSensingQuotient> s_getSystemSensingQuotient(list, "getSystemSensingQuotient",
                                                                      &modifier);
ConsoleMethod<&M::enableBotScriptDebugger> s_enableBotScriptDebugger(list, "enableBotScriptDebugger", &modifier);

}  // namespace
}  // namespace botmanagercommands

}  // namespace kesk::vd::ai
