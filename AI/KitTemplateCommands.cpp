// The "kitTemplate.*" commands: the AI scripts describe each kit of the mod to the bots. "create" and "active" are
// found while the kit-template manager exists (after "AI.kill" only once "AI.reset" has made a new one), every
// other command only while a template is active.
#include "AI/AIConsoleValues.h"
#include "AI/KitTemplate.h"
#include "AI/KitTemplateManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace kittemplatecommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleField;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

orn2::ConsoleObjectList& list = aiCommandGroup(ACGKitTemplate);

KitTemplateManager* kits() { return kitTemplateManager; }
KitTemplate* activeKit() { return kitTemplateManager ? kitTemplateManager->getActiveTemplate() : nullptr; }

constexpr const char* c_kitType = "KitType";

using K = KitTemplate;
using KM = KitTemplateManager;
ConsoleCategory s_kitTemplate("kitTemplate", orn2::c_fullAccess);
ConsoleMethod<&KM::create> s_kitCreate(list, "create", ConsoleTypes{nullptr, {nullptr, c_kitType}}, &kits);
ConsoleProperty<&KM::getActiveName, &KM::setActive> s_kitActive(list, "active", &kits);
ConsoleMethod<&K::getStrategicStrength> s_getStrategicStrength(list, "getStrategicStrength", &activeKit);
ConsoleMethod<&K::setStrategicStrength> s_setStrategicStrength(list, "setStrategicStrength", &activeKit);
ConsoleMethod<&K::getBattleStrength> s_getBattleStrength(list, "getBattleStrength", &activeKit);
ConsoleMethod<&K::setBattleStrength> s_setBattleStrength(list, "setBattleStrength", &activeKit);
ConsoleMethod<&K::getType> s_getType(list, "getType", ConsoleTypes{c_kitType}, &activeKit);
ConsoleField<&K::m_allowedAllied> s_allowedAllied(list, "allowedAllied", &activeKit);
ConsoleField<&K::m_allowedAxis> s_allowedAxis(list, "allowedAxis", &activeKit);

}  // namespace
}  // namespace kittemplatecommands

}  // namespace kesk::vd::ai
