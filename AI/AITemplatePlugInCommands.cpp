// The "AITemplatePlugIn.*" commands: the AI scripts make named template plug-ins and set the values of the active
// one. "create" and "active" are found while the plug-in registry exists; every other command only while the
// active plug-in is of its kind, so a script's value for another kind is refused as an unknown command.
#include "AI/AIConsoleValues.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/AITemplatePlugInManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace templateplugincommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleField;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleReadOnlyProperty;

// Must stay above the command objects: file-scope objects are initialised in the order of their
// declaration, and each command takes this list in its constructor.
orn2::ConsoleObjectList& list = aiCommandGroup(ACGTemplatePlugIn);

// Commands are given this function rather than its result, since they live as long as the program
// while the registry can be destroyed and built anew.
AITemplatePlugInManager* registry() { return aiTemplatePlugInManager; }

// The active plug-in as its class, when it is of the type. A type has one class, but for the control information,
// whose aircraft kind derives from the base one.
template <typename PlugIn, AIObjectPlugInType Type>
PlugIn* findActivePlugIn() {
    AITemplatePlugIn* active = aiTemplatePlugInManager ? aiTemplatePlugInManager->getActivePlugIn() : nullptr;
    // The type is tested first because static_cast checks nothing; a plug-in of another kind would
    // otherwise be read and written as the wrong class.
    return active && active->getType() == Type ? static_cast<PlugIn*>(active) : nullptr;
}

// These constants name one instance of the finder per kind, so the class and the type value must
// be paired correctly here; the commands below rely on it.
constexpr auto cover = &findActivePlugIn<AITemplateCover, AIObjectPlugInType::Cover>;
constexpr auto physical = &findActivePlugIn<AITemplatePhysical, AIObjectPlugInType::Physical>;
constexpr auto mobile = &findActivePlugIn<AITemplateMobile, AIObjectPlugInType::Mobile>;
constexpr auto unit = &findActivePlugIn<AITemplateUnit, AIObjectPlugInType::Unit>;
constexpr auto armament = &findActivePlugIn<AITemplateArmament, AIObjectPlugInType::Armament>;
// Either control-information kind.
constexpr auto control = &findActivePlugIn<AITemplateControlInfo, AIObjectPlugInType::ControlInfo>;

// The aircraft kind only.
AITemplateControlInfo3d* control3d() {
    // control() has already narrowed the type, so the subtype only has to tell the two
    // control-information classes apart: the base one answers 0, the aircraft one 1.
    AITemplateControlInfo* active = control();
    return active && active->getSubType() == 1 ? static_cast<AITemplateControlInfo3d*>(active) : nullptr;
}

using R = AITemplatePlugInManager;
using Cov = AITemplateCover;
using Mob = AITemplateMobile;
using Phy = AITemplatePhysical;
using Arm = AITemplateArmament;
using Uni = AITemplateUnit;
using Ctl = AITemplateControlInfo;
using C3d = AITemplateControlInfo3d;
ConsoleCategory s_plugIn("AITemplatePlugIn", orn2::c_fullAccess);
// Takes the kind first, then the name. On success the new plug-in is active, so the value commands
// that follow in the script go to it; on failure none is active and they are not found.
ConsoleMethod<&R::create> s_create(list, "create", &registry);
// Setting an unknown name leaves no plug-in active, and reading then gives an empty string.
ConsoleProperty<&R::getActiveName, &R::setActive> s_active(list, "active", &registry);

// Starts at 1, while transparency starts at 0, so a script only has to give the values that
// differ.
ConsoleField<&Cov::m_coverValue> s_coverValue(list, "coverValue", cover);
ConsoleField<&Cov::m_transparency> s_transparency(list, "transparency", cover);

// Stays at -1, no path-finding vehicle, until a script sets it.
ConsoleField<&Mob::m_vehicleNumber> s_vehicleNumber(list, "vehicleNumber", mobile);
ConsoleField<&Mob::m_maxSpeed> s_maxSpeed(list, "maxSpeed", mobile);
ConsoleField<&Mob::m_lodHeight> s_lodHeight(list, "lodHeight", mobile);
ConsoleField<&Mob::m_turnRadius> s_turnRadius(list, "turnRadius", mobile);
ConsoleField<&Mob::m_coverSearchRadius> s_coverSearchRadius(list, "coverSearchRadius", mobile);
ConsoleField<&Mob::m_avoidCollisionLookAhead> s_avoidCollisionLookAhead(list, "avoidCollisionLookAhead", mobile);
ConsoleField<&Mob::m_isTurnable> s_isTurnable(list, "isTurnable", mobile);
// One command sets both radii, the still one first and the fast one second; the defaults
// correspond to 10 and 100.
ConsoleMethod<&Mob::setSoundSphereRadius> s_setSoundSphereRadius(list, "setSoundSphereRadius", mobile);
// The same order as for the sound radii: still, then fast, with 0.01 and 0.1 as defaults.
ConsoleMethod<&Mob::setHearingProbability> s_setHearingProbability(list, "setHearingProbability", mobile);

// The getter answers a plain number, while the setter below takes a CombatStrengthType.
ConsoleMethod<&Phy::getStrType> s_getStrType(list, "getStrType", physical);
ConsoleMethod<&Phy::setStrType> s_setStrType(list, "setStrType", physical);

ConsoleMethod<&Arm::setIsAntiAircraft> s_setIsAntiAircraft(list, "setIsAntiAircraft", armament);

ConsoleField<&Uni::m_equipmentType> s_equipmentType(list, "equipmentType", unit);
// Index first, then value: 2 and 50 put 50 into the third entry and leave the others alone. The
// method returns nothing, so a refused index shows only as a warning in the log.
ConsoleMethod<&Uni::setBattleStrength> s_setBattleStrength(list, "setBattleStrength", unit);
ConsoleMethod<&Uni::setStrategicStrength> s_setStrategicStrength(list, "setStrategicStrength", unit);
// Without this command the key stays at id 14, "PIMenuSelect1".
ConsoleField<&Uni::m_selectKey> s_selectKey(list, "selectKey", unit);
ConsoleMethod<&Uni::setUseNoPathfindingToGetToObject> s_setUseNoPathfinding(list, "setUseNoPathfindingToGetToObject",
                                                                            unit);
ConsoleMethod<&Uni::setHasExposedSoldier> s_setHasExposedSoldier(list, "setHasExposedSoldier", unit);
ConsoleMethod<&Uni::setAlwaysTargetSoldier> s_setAlwaysTargetSoldier(list, "setAlwaysTargetSoldier", unit);

// Read only because the mask is derived from the bindings: inputs 3 and 4 give 8 | 16 = 24. The
// getter is virtual, so for an aircraft plug-in the same command also includes its roll and pitch
// inputs.
ConsoleReadOnlyProperty<&Ctl::getDriveControls> s_driveControls(list, "driveControls", control);
ConsoleReadOnlyProperty<&Ctl::getAimControls> s_aimControls(list, "aimControls", control);
// The aircraft kind adds nothing to this mask, unlike the drive and aim masks.
ConsoleReadOnlyProperty<&Ctl::getLookControls> s_lookControls(list, "lookControls", control);
// The sensitivities, look-aheads and scales down to lookHorizontalScale all start at 0, so a
// plug-in has no values for these axes until its script gives them.
ConsoleField<&Ctl::m_throttleSensitivity> s_throttleSensitivity(list, "throttleSensitivity", control);
ConsoleField<&Ctl::m_pitchSensitivity> s_pitchSensitivity(list, "pitchSensitivity", control);
ConsoleField<&Ctl::m_rollSensitivity> s_rollSensitivity(list, "rollSensitivity", control);
ConsoleField<&Ctl::m_yawSensitivity> s_yawSensitivity(list, "yawSensitivity", control);
ConsoleField<&Ctl::m_throttleLookAhead> s_throttleLookAhead(list, "throttleLookAhead", control);
ConsoleField<&Ctl::m_pitchLookAhead> s_pitchLookAhead(list, "pitchLookAhead", control);
ConsoleField<&Ctl::m_rollLookAhead> s_rollLookAhead(list, "rollLookAhead", control);
ConsoleField<&Ctl::m_yawLookAhead> s_yawLookAhead(list, "yawLookAhead", control);
// Scales are in degrees, whereas the aircraft angle limits further down are in radians.
ConsoleField<&Ctl::m_throttleScale> s_throttleScale(list, "throttleScale", control);
ConsoleField<&Ctl::m_pitchScale> s_pitchScale(list, "pitchScale", control);
ConsoleField<&Ctl::m_rollScale> s_rollScale(list, "rollScale", control);
ConsoleField<&Ctl::m_yawScale> s_yawScale(list, "yawScale", control);
ConsoleField<&Ctl::m_lookVerticalSensitivity> s_lookVerticalSensitivity(list, "lookVerticalSensitivity", control);
ConsoleField<&Ctl::m_lookHorizontalSensitivity> s_lookHorizontalSensitivity(list, "lookHorizontalSensitivity",
                                                                           control);
ConsoleField<&Ctl::m_lookVerticalLookAhead> s_lookVerticalLookAhead(list, "lookVerticalLookAhead", control);
ConsoleField<&Ctl::m_lookHorizontalLookAhead> s_lookHorizontalLookAhead(list, "lookHorizontalLookAhead", control);
ConsoleField<&Ctl::m_lookVerticalScale> s_lookVerticalScale(list, "lookVerticalScale", control);
ConsoleField<&Ctl::m_lookHorizontalScale> s_lookHorizontalScale(list, "lookHorizontalScale", control);
// Unlike the other tuning values of this kind it does not start at 0 but at 0.002.
ConsoleField<&Ctl::m_maxSpeedBumpinessFallOff> s_maxSpeedBumpinessFallOff(list, "maxSpeedBumpinessFallOff", control);
// Each binding starts as "PINone". Changing one also changes the matching read-only mask, which is
// computed on every read.
ConsoleField<&Ctl::m_driveThrottleControl> s_driveThrottleControl(list, "driveThrottleControl", control);
ConsoleField<&Ctl::m_driveTurnControl> s_driveTurnControl(list, "driveTurnControl", control);
ConsoleField<&Ctl::m_aimVerticalControl> s_aimVerticalControl(list, "aimVerticalControl", control);
ConsoleField<&Ctl::m_aimHorizontalControl> s_aimHorizontalControl(list, "aimHorizontalControl", control);
ConsoleField<&Ctl::m_lookVerticalControl> s_lookVerticalControl(list, "lookVerticalControl", control);
ConsoleField<&Ctl::m_lookHorizontalControl> s_lookHorizontalControl(list, "lookHorizontalControl", control);
// Given in degrees and stored in radians, all three components at once; an angle meant to stay
// free has to be given as -180 here and as 180 in the maximum.
ConsoleMethod<&Ctl::setCameraRelativeMinRotationDeg> s_setCameraRelativeMinRotationDeg(
    list, "setCameraRelativeMinRotationDeg", orn2::ConsoleTypes{nullptr, {"orn2::Vec3"}}, control);
ConsoleMethod<&Ctl::setCameraRelativeMaxRotationDeg> s_setCameraRelativeMaxRotationDeg(
    list, "setCameraRelativeMaxRotationDeg", orn2::ConsoleTypes{nullptr, {"orn2::Vec3"}}, control);

// Found only for the aircraft kind and stored as given, without conversion: a limit of 45 degrees
// is written as about 0.785.
ConsoleField<&C3d::m_maxClimbAngle> s_maxClimbAngle(list, "maxClimbAngle", &control3d);
ConsoleField<&C3d::m_maxRollAngle> s_maxRollAngle(list, "maxRollAngle", &control3d);
// This and drivePitchControl join the throttle and turn inputs in the value of driveControls.
ConsoleField<&C3d::m_driveRollControl> s_driveRollControl(list, "driveRollControl", &control3d);
ConsoleField<&C3d::m_drivePitchControl> s_drivePitchControl(list, "drivePitchControl", &control3d);
// The aircraft's aim throttle and aim roll likewise join aimControls.
ConsoleField<&C3d::m_aimThrottleControl> s_aimThrottleControl(list, "aimThrottleControl", &control3d);
ConsoleField<&C3d::m_aimRollControl> s_aimRollControl(list, "aimRollControl", &control3d);

}  // namespace
}  // namespace templateplugincommands

}  // namespace kesk::vd::ai
