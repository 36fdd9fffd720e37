// The soldier template's commands, each at its row of the soldier family, active while the active template is a
// soldier template; the commands on the active soldier; and the settings all soldiers share.

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Soldier/SoldierSettings.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"

namespace kesk::orn2::world {

// Here, so that the commands are linked wherever the factory is.
IBase* VDSoldierTemplate::create(uint32_t interfaceId, uint32_t outer) {
    // A non-zero outer is refused before anything is allocated, so the null answer leaves nothing
    // behind to release.
    if (outer != 0) return nullptr;
    return answerOrRelease(new VDSoldierTemplate(), interfaceId);
}

namespace vdsoldiercommands {
namespace {

using T = VDSoldierTemplate;

// This is the address of a function, not an object, so the commands below can be set up long
// before a template exists. The function is handed to each binding as the way to find the object
// it works on.
constexpr auto target = &activeTemplateOf<T, CID_VDSoldierTemplate>;
// Names the value type for the one field here that passes it, center1pHands; the other fields
// leave it out.
constexpr ConsoleTypes c_mathVec3{"Math::Vec3"};

// Places are fixed numbers within the GTFSoldier family. The ones below run from 1 to 32 without a
// gap or a repeat, so a new command needs a place of its own and must not take one in use.
ConsoleObjectList& row(int32_t place) { return gameTemplateCommand(GTFSoldier, place); }

// Nothing refers to these objects by name: their constructors do the work, during static
// initialisation. They therefore cannot count on objects of other source files that are also built
// then.
ConsoleMethod<&T::createSkeleton> s_createSkeleton(row(1), "createSkeleton", target);
ConsoleMethod<&T::bindToSkeletonPart> s_bindToSkeletonPart(row(2), "bindToSkeletonPart", target);
ConsoleMethod<&T::setPoseCameraPos> s_setPoseCameraPos(row(3), "setPoseCameraPos", target);
ConsoleMethod<&T::setSkeletonCollisionBone> s_setSkeletonCollisionBone(row(4), "setSkeletonCollisionBone", target);
ConsoleMethod<&T::setIsFirstPersonPart> s_setIsFirstPersonPart(row(5), "setIsFirstPersonPart", target);
ConsoleMethod<&T::setLodDistance> s_setLodDistance(row(6), "setLodDistance", target);
ConsoleMethod<&T::setLodValue> s_setLodValue(row(7), "setLodValue", target);
// The console name differs from the method: on the template, setAnimationState sets the initial
// state through setDefaultInitState. The running soldier has a command of the same name below, in
// another family, with another method behind it.
ConsoleMethod<&T::setDefaultInitState> s_setAnimationState(row(8), "setAnimationState", target);
ConsoleMethod<&T::setTurnLeftRightAngle> s_setTurnLeftRightAngle(row(9), "setTurnLeftRightAngle", target);
ConsoleMethod<&T::setPointUpDownAngle> s_setPointUpDownAngle(row(10), "setPointUpDownAngle", target);
ConsoleMethod<&T::setLiePointUpDownAngle> s_setLiePointUpDownAngle(row(11), "setLiePointUpDownAngle", target);
ConsoleMethod<&T::setCharacterHeight> s_setCharacterHeight(row(12), "setCharacterHeight", target);
// Field commands are bound to the member itself, so no setter of the template is named that could
// check or convert the value.
ConsoleField<&T::m_center1pHands> s_center1pHands(row(13), "center1pHands", c_mathVec3, target);
ConsoleMethod<&T::set1pFov> s_set1pFov(row(14), "set1pFov", target);
ConsoleMethod<&T::setParachuteDrag> s_setParachuteDrag(row(15), "setParachuteDrag", target);
ConsoleMethod<&T::setParachuteSpeed> s_setParachuteSpeed(row(16), "setParachuteSpeed", target);
ConsoleField<&T::m_healFactor> s_healFactor(row(17), "healFactor", target);
ConsoleField<&T::m_selfHealFactor> s_selfHealFactor(row(18), "selfHealFactor", target);
ConsoleField<&T::m_repairFactor> s_repairFactor(row(19), "repairFactor", target);
ConsoleField<&T::m_repairDistance> s_repairDistance(row(20), "repairDistance", target);
ConsoleField<&T::m_disarmMinesDistance> s_disarmMinesDistance(row(21), "disarmMinesDistance", target);
ConsoleField<&T::m_healDistance> s_healDistance(row(22), "healDistance", target);
// Unlike the plain fields around it, the id is bound to a getter and a setter, so code that must
// react to a new id belongs in setTemplateId.
ConsoleProperty<&T::getTemplateId, &T::setTemplateId> s_id(row(23), "id", target);
ConsoleField<&T::m_soldierStandingIcon> s_soldierStandingIcon(row(24), "soldierStandingIcon", target);
ConsoleField<&T::m_soldierCrouchIcon> s_soldierCrouchIcon(row(25), "soldierCrouchIcon", target);
ConsoleField<&T::m_soldierProneIcon> s_soldierProneIcon(row(26), "soldierProneIcon", target);
ConsoleField<&T::m_controlPointIcon> s_controlPointIcon(row(27), "controlPointIcon", target);
ConsoleField<&T::m_minimapIcon> s_minimapIcon(row(28), "minimapIcon", target);
ConsoleField<&T::m_ticketIcon> s_ticketIcon(row(29), "ticketIcon", target);
ConsoleField<&T::m_teamFlagIcon> s_teamFlagIcon(row(30), "teamFlagIcon", target);
ConsoleField<&T::m_radioLanguage> s_radioLanguage(row(31), "radioLanguage", target);
ConsoleField<&T::m_slowDownMod> s_slowDownMod(row(32), "slowDownMod", target);

// On the active object while its template is a soldier template exactly.
constexpr auto soldier = &activeObjectOf<VDSoldier, CID_VDSoldierTemplate>;

// A second family with its own numbering: place 1 here and place 1 of the template's rows are
// different places.
ConsoleObjectList& running(int32_t place) { return gameTemplateCommand(GTFRunningSoldier, place); }

ConsoleMethod<&VDSoldier::handleDamage> s_handleDamage(running(1), "handleDamage", soldier);
ConsoleMethod<&VDSoldier::setFirstPerson> s_setFirstPerson(running(2), "setFirstPerson", soldier);
ConsoleMethod<&VDSoldier::addItemFromConsole> s_addItem(running(3), "addItem", soldier);
// Bound to changeKit, so a change to that method's parameters also changes what this command
// accepts.
ConsoleMethod<&VDSoldier::changeKit> s_addKitByName(running(4), "addKitByName", soldier);
// The object carries the suffix Of because s_setAnimationState is already taken in this namespace
// by the template's command. The console name can be the same, as the family differs.
ConsoleMethod<&VDSoldier::setAnimationStateFromConsole> s_setAnimationStateOf(running(5), "setAnimationState",
                                                                               soldier);
ConsoleMethod<&VDSoldier::showAnimationStateInfo> s_showAnimationStateInfo(running(6), "showAnimationStateInfo",
                                                                           soldier);

// The bindings take functions as template arguments, so these small free functions stand between
// them and the shared soldierSettings object. A value set through them holds for all soldiers at
// once, not for the active one.
float getCollisionLatency() { return soldierSettings.collisionLatency; }
void setCollisionLatency(float seconds) { soldierSettings.collisionLatency = seconds; }
// The stance is passed on as it came from the console; no range is checked at this level.
void setForwardSpeed(int32_t stance, float forward, float backward) {
    soldierSettings.setForwardSpeed(stance, forward, backward);
}
void setStrafeSpeed(int32_t stance, float speed) { soldierSettings.setStrafeSpeed(stance, speed); }
void setWalkSpeedFactor(float factor) { soldierSettings.walkSpeedFactor = factor; }
float getCameraShakeFactor() { return soldierSettings.cameraShakeFactor; }
// Writing goes through the method of the settings while reading takes the field directly, so a
// read gives whatever that method stored, which need not be the number typed.
void setCameraShakeFactor(float factor) { soldierSettings.setCameraShakeFactor(factor); }

// No target is passed here or in the commands below, since the functions are free ones and need no
// active template or object. This one sits in the admin family, apart from the movement speeds.
ConsoleProperty<&getCollisionLatency, &setCollisionLatency> s_collisionLatency(gameTemplateCommand(GTFAdmin, 1),
                                                                               "collisionLatency");
ConsoleMethod<&setForwardSpeed> s_setForwardSpeed(gameTemplateCommand(GTFSoldierTuning, 1), "setForwardSpeed");
ConsoleMethod<&setStrafeSpeed> s_setStrafeSpeed(gameTemplateCommand(GTFSoldierTuning, 2), "setStrafeSpeed");
ConsoleMethod<&setWalkSpeedFactor> s_setWalkSpeedFactor(gameTemplateCommand(GTFSoldierTuning, 3),
                                                        "setWalkSpeedFactor");
// The only command placed in the camera shake family here, hence place 1 again.
ConsoleProperty<&getCameraShakeFactor, &setCameraShakeFactor> s_cameraShakeFactor(
    gameTemplateCommand(GTFSoldierCameraShake, 1), "cameraShakeFactor");

}  // namespace
}  // namespace vdsoldiercommands
}  // namespace kesk::orn2::world
