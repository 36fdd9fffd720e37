/*
 * Implements the part shared by object templates: counted references to components, pre-caching,
 * and the script text that recreates the template. saveAsScript writes what baseScript builds, and
 * concrete classes can extend that text before passing it to writeScript.
 */
#include "Engine/World/ObjectTemplate.h"

#include "Engine/Core/IStream.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

namespace {

struct FlagLine {
    uint32_t bit;
    const char* line;
};

// The saved bits, in the order their lines are written.
constexpr FlagLine c_savedFlags[] = {
    {saveInSeparateFile, "ObjectTemplate.saveInSeparateFile 1\n"},
    {createNotInGrid, "ObjectTemplate.createNotInGrid 1\n"},
    {createInvisible, "ObjectTemplate.createInvisible 1\n"},
    {createVisibleInEditor, "ObjectTemplate.createVisibleInEditor 1\n"},
    {isNotSaveable, "ObjectTemplate.isNotSaveable 1\n"},
};

}  // namespace

// Gives back the references setComponent took; an entry may hold null.
ObjectTemplate::~ObjectTemplate() {
    for (auto& [iid, component] : m_components)
        if (component) component->release();
}

// Passing null drops the held component but leaves its key in the map, which is why readers of the
// map check the pointer too.
void ObjectTemplate::setComponent(uint32_t iid, IBase* component) {
    IBase*& held = m_components[iid];
    // The new reference first: storing the held component again must not free it.
    if (component) component->addRef();
    if (held) held->release();
    held = component;
}

IBase* ObjectTemplate::queryComponent(uint32_t iid) {
    auto found = m_components.find(iid);
    if (found == m_components.end() || !found->second) return nullptr;
    // The held component is asked for the interface it was stored under, so the answer is whatever
    // its queryInterface returns.
    return found->second->queryInterface(iid);
}

void ObjectTemplate::preCache() {
    if (m_flags & templateHasBeenUsed) return;
    IObject* object = createObject();
    if (!object) return;
    object->init();
    object->kill();
}

// The create line comes first, since the lines after it act on the template it makes active. A
// template "crate" of type "SimpleObject" with only createInvisible set gives
// "ObjectTemplate.create SimpleObject crate" and then "ObjectTemplate.createInvisible 1".
std::string ObjectTemplate::baseScript() {
    static const std::string unknown = "UnknownTemplateClass";
    const std::string& typeName = objectTemplateManager ? objectTemplateManager->getTypeName(getClassId()) : unknown;
    std::string text = "ObjectTemplate.create " + typeName + " " + m_name + "\n";
    if (!m_networkableInfo.empty()) text += "ObjectTemplate.setNetworkableInfo " + m_networkableInfo + "\n";
    for (const FlagLine& flag : c_savedFlags)
        if (m_flags & flag.bit) text += flag.line;
    return text;
}

bool ObjectTemplate::saveAsScript(io::IStream* out) {
    if (!out) return false;
    return writeScript(out, baseScript());
}

bool ObjectTemplate::writeScript(io::IStream* out, const std::string& text) {
    if (text.empty()) return true;
    // A stream that takes fewer bytes than asked counts as a failure; the rest is not retried.
    return out->write(text.data(), static_cast<uint32_t>(text.size())) == text.size();
}

IBase* ObjectTemplate::answerTemplateInterface(uint32_t iid) {
    if (iid == IID_IBase || iid == IID_IObjectTemplate) return interfaceOf<IObjectTemplate>(this);
    if (iid == IID_IConsoleSaveable) return interfaceOf<IConsoleSaveable>(this);
    return nullptr;
}

}  // namespace kesk::orn2::world
