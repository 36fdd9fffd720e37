// The "weaponTemplate.*" commands: the AI scripts describe each weapon of the mod to the bots. "create" and
// "active" are found while the weapon-template manager exists (after "AI.kill" only once "AI.reset" has made a new
// one), every other command only while a template is active.
#include "AI/AIConsoleValues.h"
#include "AI/Module.h"
#include "AI/WeaponTemplate.h"
#include "AI/WeaponTemplateManager.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace weapontemplatecommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleField;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

// Must stay above the command objects: statics of one source file are initialised from top to
// bottom, and each command takes this list in its constructor.
orn2::ConsoleObjectList& list = aiCommandGroup(ACGWeaponTemplate);

// The commands are given the address of this function, not the manager itself, so the global is
// read when the function runs and a manager built later is found as well.
WeaponTemplateManager* weapons() { return weaponTemplateManager; }
// Null both without a manager and without an active template, so the field commands need no
// separate test for either.
WeaponTemplate* activeWeapon() { return weaponTemplateManager ? weaponTemplateManager->getActiveTemplate() : nullptr; }

constexpr const char* c_inputType = "orn2::io::PlayerInputMap";

using W = WeaponTemplate;
using WM = WeaponTemplateManager;
ConsoleCategory s_weaponTemplate("weaponTemplate", orn2::c_fullAccess);
ConsoleMethod<&WM::create> s_weaponCreate(list, "create", &weapons);
// Setting a name that no template has leaves none active, which also takes the field commands away
// until a known name is set or a new template is created.
ConsoleProperty<&WM::getActiveName, &WM::setActive> s_weaponActive(list, "active", &weapons);
ConsoleField<&W::m_burst> s_burst(list, "burst", &activeWeapon);
ConsoleField<&W::m_deviation> s_deviation(list, "deviation", &activeWeapon);
// Bound to the setter and not to the field, because the setter also derives the correction rate: a
// time of 4 gives a rate of 0.25, and 0 gives 0.
ConsoleProperty<&W::getDeviationCorrectionTime, &W::setDeviationCorrectionTime> s_deviationCorrectionTime(
    list, "deviationCorrectionTime", &activeWeapon);
ConsoleField<&W::m_indirect> s_indirect(list, "indirect", &activeWeapon);
ConsoleProperty<&W::isHealing, &W::setHealing> s_healing(list, "healing", &activeWeapon);
ConsoleField<&W::m_useAimerOnly> s_useAimerOnly(list, "useAimerOnly", &activeWeapon);
ConsoleField<&W::m_drag> s_drag(list, "drag", &activeWeapon);
ConsoleField<&W::m_minRange> s_minRange(list, "minRange", &activeWeapon);
ConsoleField<&W::m_maxRange> s_maxRange(list, "maxRange", &activeWeapon);
ConsoleField<&W::m_weaponActivate> s_weaponActivate(list, "weaponActivate", ConsoleTypes{c_inputType},
                                                    &activeWeapon);
ConsoleField<&W::m_weaponFire> s_weaponFire(list, "weaponFire", ConsoleTypes{c_inputType}, &activeWeapon);
ConsoleProperty<&W::isThrown, &W::setThrown> s_isThrown(list, "isThrown", &activeWeapon);
ConsoleField<&W::m_soundSphereRadius> s_soundSphereRadius(list, "soundSphereRadius", &activeWeapon);
ConsoleField<&W::m_exitVelocity> s_exitVelocity(list, "exitVelocity", &activeWeapon);
ConsoleMethod<&W::getStrength> s_getStrength(list, "getStrength", &activeWeapon);
// The type is an index from 0 into a table sized when the template was made. With 5 types, 0 to 4
// are stored and 5 is ignored; getStrength answers 0 for it.
ConsoleMethod<&W::setStrength> s_setStrength(list, "setStrength", &activeWeapon);


}  // namespace
}  // namespace weapontemplatecommands

}  // namespace kesk::vd::ai
