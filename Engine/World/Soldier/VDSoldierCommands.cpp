// The soldier template's commands, each at its row of the soldier family; active while the active template is a
// soldier template.

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"

namespace kesk::orn2::world {

// Here, so that the commands are linked wherever the factory is.
IBase* VDSoldierTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new VDSoldierTemplate(), interfaceId);
}

namespace vdsoldiercommands {
namespace {

using T = VDSoldierTemplate;

constexpr auto target = &activeTemplateOf<T, CID_VDSoldierTemplate>;
constexpr ConsoleTypes c_mathVec3{"Math::Vec3"};

ConsoleObjectList& row(int32_t place) { return gameTemplateCommand(GTFSoldier, place); }

ConsoleMethod<&T::createSkeleton> s_createSkeleton(row(1), "createSkeleton", target);
ConsoleMethod<&T::bindToSkeletonPart> s_bindToSkeletonPart(row(2), "bindToSkeletonPart", target);
ConsoleMethod<&T::setPoseCameraPos> s_setPoseCameraPos(row(3), "setPoseCameraPos", target);
ConsoleMethod<&T::setSkeletonCollisionBone> s_setSkeletonCollisionBone(row(4), "setSkeletonCollisionBone", target);
ConsoleMethod<&T::setIsFirstPersonPart> s_setIsFirstPersonPart(row(5), "setIsFirstPersonPart", target);
ConsoleMethod<&T::setLodDistance> s_setLodDistance(row(6), "setLodDistance", target);
ConsoleMethod<&T::setLodValue> s_setLodValue(row(7), "setLodValue", target);
ConsoleMethod<&T::setDefaultInitState> s_setAnimationState(row(8), "setAnimationState", target);
ConsoleMethod<&T::setTurnLeftRightAngle> s_setTurnLeftRightAngle(row(9), "setTurnLeftRightAngle", target);
ConsoleMethod<&T::setPointUpDownAngle> s_setPointUpDownAngle(row(10), "setPointUpDownAngle", target);
ConsoleMethod<&T::setLiePointUpDownAngle> s_setLiePointUpDownAngle(row(11), "setLiePointUpDownAngle", target);
ConsoleMethod<&T::setCharacterHeight> s_setCharacterHeight(row(12), "setCharacterHeight", target);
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

}  // namespace
}  // namespace vdsoldiercommands
}  // namespace kesk::orn2::world
