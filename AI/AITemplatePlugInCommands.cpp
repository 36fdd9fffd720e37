// The "AITemplatePlugIn.*" commands: the AI scripts make named template plug-ins and set the values of the active
// one. "create" and "active" are found while the plug-in registry exists; every other command only while the
// active plug-in is of its kind, so a script's value for another kind is refused as an unknown command.
#include "AI/AIConsoleValues.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/AITemplatePlugInManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace templateplugincommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleField;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

orn2::ConsoleObjectList& list = aiConsoleObjects();

AITemplatePlugInManager* registry() { return aiTemplatePlugInManager; }

// The active plug-in as its class, when it is of the type. A type has one class, but for the control information,
// whose aircraft kind derives from the base one.
template <typename PlugIn, AIObjectPlugInType Type>
PlugIn* findActivePlugIn() {
    AITemplatePlugIn* active = aiTemplatePlugInManager ? aiTemplatePlugInManager->getActivePlugIn() : nullptr;
    return active && active->getType() == Type ? static_cast<PlugIn*>(active) : nullptr;
}

constexpr auto cover = &findActivePlugIn<AITemplateCover, AIObjectPlugInType::Cover>;
constexpr auto physical = &findActivePlugIn<AITemplatePhysical, AIObjectPlugInType::Physical>;
constexpr auto mobile = &findActivePlugIn<AITemplateMobile, AIObjectPlugInType::Mobile>;
constexpr auto unit = &findActivePlugIn<AITemplateUnit, AIObjectPlugInType::Unit>;
constexpr auto armament = &findActivePlugIn<AITemplateArmament, AIObjectPlugInType::Armament>;

using R = AITemplatePlugInManager;
using Cov = AITemplateCover;
using Mob = AITemplateMobile;
using Phy = AITemplatePhysical;
using Arm = AITemplateArmament;
using Uni = AITemplateUnit;
ConsoleCategory s_plugIn("AITemplatePlugIn", orn2::c_fullAccess);
ConsoleMethod<&R::create> s_create(list, "create", &registry);
ConsoleProperty<&R::getActiveName, &R::setActive> s_active(list, "active", &registry);

ConsoleField<&Cov::m_coverValue> s_coverValue(list, "coverValue", cover);
ConsoleField<&Cov::m_transparency> s_transparency(list, "transparency", cover);

ConsoleField<&Mob::m_vehicleNumber> s_vehicleNumber(list, "vehicleNumber", mobile);
ConsoleField<&Mob::m_maxSpeed> s_maxSpeed(list, "maxSpeed", mobile);
ConsoleField<&Mob::m_lodHeight> s_lodHeight(list, "lodHeight", mobile);
ConsoleField<&Mob::m_turnRadius> s_turnRadius(list, "turnRadius", mobile);
ConsoleField<&Mob::m_coverSearchRadius> s_coverSearchRadius(list, "coverSearchRadius", mobile);
ConsoleField<&Mob::m_avoidCollisionLookAhead> s_avoidCollisionLookAhead(list, "avoidCollisionLookAhead", mobile);
ConsoleField<&Mob::m_isTurnable> s_isTurnable(list, "isTurnable", mobile);
ConsoleMethod<&Mob::setSoundSphereRadius> s_setSoundSphereRadius(list, "setSoundSphereRadius", mobile);
ConsoleMethod<&Mob::setHearingProbability> s_setHearingProbability(list, "setHearingProbability", mobile);

ConsoleMethod<&Phy::getStrType> s_getStrType(list, "getStrType", physical);
ConsoleMethod<&Phy::setStrType> s_setStrType(list, "setStrType", physical);

ConsoleMethod<&Arm::setIsAntiAircraft> s_setIsAntiAircraft(list, "setIsAntiAircraft", armament);

ConsoleField<&Uni::m_equipmentType> s_equipmentType(list, "equipmentType", unit);
ConsoleMethod<&Uni::setBattleStrength> s_setBattleStrength(list, "setBattleStrength", unit);
ConsoleMethod<&Uni::setStrategicStrength> s_setStrategicStrength(list, "setStrategicStrength", unit);
ConsoleField<&Uni::m_selectKey> s_selectKey(list, "selectKey", unit);
ConsoleMethod<&Uni::setUseNoPathfindingToGetToObject> s_setUseNoPathfinding(list, "setUseNoPathfindingToGetToObject",
                                                                            unit);
ConsoleMethod<&Uni::setHasExposedSoldier> s_setHasExposedSoldier(list, "setHasExposedSoldier", unit);
ConsoleMethod<&Uni::setAlwaysTargetSoldier> s_setAlwaysTargetSoldier(list, "setAlwaysTargetSoldier", unit);

}  // namespace
}  // namespace templateplugincommands

}  // namespace kesk::vd::ai
