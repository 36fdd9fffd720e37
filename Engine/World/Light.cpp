/*
 * Makes lights and carries their ambient colour from script to template and back, as a command in
 * the same form that setAmbient reads.
 */
#include "Engine/World/Light.h"

#include <sstream>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/BObject.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

IObjectTemplate* LightTemplate::queryClass(uint32_t classId) {
    if (classId == CID_LightTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* LightTemplate::createObject() { return new Light(this); }

bool LightTemplate::saveAsScript(io::IStream* out) {
    // The colour command acts on the active template, so it must follow the base's lines; when
    // those fail, nothing is added.
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    std::ostringstream line;
    line << "ObjectTemplate.setAmbient ";
    writeVec3(line, m_ambient);
    line << '\n';
    return writeScript(out, line.str());
}

namespace lighttemplate {
namespace {

// Null when the active template is missing or is no light template.
LightTemplate* active() { return dynamic_cast<LightTemplate*>(getActiveTemplateAs(CID_LightTemplate)); }

const ConsoleTypes c_mathVec3{nullptr, {"Math::Vec3"}};

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
ConsoleMethod<&LightTemplate::setAmbient> s_setAmbient(fxCommandGroup(FCGLight), "setAmbient", c_mathVec3, &active);

}  // namespace
}  // namespace lighttemplate

}  // namespace kesk::orn2::world
