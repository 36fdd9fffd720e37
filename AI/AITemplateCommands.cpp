// The "AITemplate.*" commands: the AI scripts make the AI templates that world objects' templates name, and set
// the active one's types, tuning values, variant flags and plug-ins. The field commands are found only while a
// template is active; "create", "active" and "addPlugIn" while the template manager exists (after "AI.kill" only
// once "AI.reset" has made a new one).
#include "AI/AIConsoleValues.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace templatecommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleField;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

orn2::ConsoleObjectList& list = aiCommandGroup(ACGTemplate);

AITemplateManager* templates() { return aiTemplateManager; }
AITemplate* activeTemplate() { return aiTemplateManager ? aiTemplateManager->getActiveTemplate() : nullptr; }

using T = AITemplate;
using M = AITemplateManager;
ConsoleCategory s_template("AITemplate", orn2::c_fullAccess);
ConsoleMethod<&M::create> s_create(list, "create", &templates);
ConsoleProperty<&M::getActiveName, &M::setActive> s_active(list, "active", &templates);
ConsoleField<&T::m_types> s_types(list, "types", &activeTemplate);
ConsoleField<&T::m_degeneration> s_degeneration(list, "degeneration", &activeTemplate);
ConsoleField<&T::m_allowedTimeDiff> s_allowedTimeDiff(list, "allowedTimeDiff", &activeTemplate);
ConsoleField<&T::m_basicTemp> s_basicTemp(list, "basicTemp", &activeTemplate);
ConsoleField<&T::m_commonKnowledge> s_commonKnowledge(list, "commonKnowledge", &activeTemplate);
ConsoleField<&T::m_secondary> s_secondary(list, "secondary", &activeTemplate);
ConsoleMethod<&T::addType> s_addType(list, "addType", &activeTemplate);
ConsoleMethod<&M::addPlugIn> s_addPlugIn(list, "addPlugIn", &templates);

}  // namespace
}  // namespace templatecommands

}  // namespace kesk::vd::ai
