/*
 * Keeps the selector templates in a map by name and tracks the one being edited. The map and the
 * active pointer each own a reference of their own, so a template stays alive until both have let
 * go of it. Creating, adding or looking up a template can change the active one, and removing them
 * all drops both sets of references.
 */
#include "Engine/World/Lod/LodSelectorTemplateManager.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IStream.h"

namespace kesk::orn2::world {

// The count starts at 1 and queryInterface adds nothing, so that first reference passes to the
// caller. An unsupported interface id releases it, which deletes the object.
IBase* LodSelectorTemplateManager::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    auto* made = new LodSelectorTemplateManager();
    IBase* answer = made->queryInterface(interfaceId);
    if (!answer) made->release();
    return answer;
}

uint32_t LodSelectorTemplateManager::release() {
    // The count is copied first because the member is gone after the delete.
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* LodSelectorTemplateManager::queryInterface(uint32_t iid) {
    // The class has two IBase bases, so the inner cast selects which one is returned, and the
    // caller's cast back must match it.
    if (iid == IID_IBase || iid == IID_ILodSelectorTemplateManager)
        return static_cast<IBase*>(static_cast<ILodSelectorTemplateManager*>(this));
    if (iid == IID_IConsoleSaveable) return static_cast<IBase*>(static_cast<IConsoleSaveable*>(this));
    return nullptr;
}

void LodSelectorTemplateManager::addTemplate(ILodSelectorTemplate* selectorTemplate, const std::string& name) {
    if (!selectorTemplate) return;
    // A new name gets a null entry here, and a name in use gives the old template, which is
    // replaced.
    ILodSelectorTemplate*& held = m_templates[name];
    // Taken first: the entry may already hold this very template.
    selectorTemplate->addRef();
    if (held) held->release();
    held = selectorTemplate;
    selectorTemplate->setName(name);
    setActiveTemplate(selectorTemplate);
}

ILodSelectorTemplate* LodSelectorTemplateManager::createTemplate(uint32_t classId, const std::string& name) {
    // Names compare without case, so "Tank" is taken once "tank" exists.
    if (m_templates.count(name) != 0 || !classManager) {
        setActiveTemplate(nullptr);
        return nullptr;
    }
    auto* made = static_cast<ILodSelectorTemplate*>(classManager->createInstance(classId, IID_ILodSelectorTemplate, 0));
    if (!made) {
        setActiveTemplate(nullptr);
        return nullptr;
    }
    // The map takes over the creation reference. From a count of 1, addRef gives 2, activation 3
    // and the final release 2: one for the map and one for the active pointer.
    m_templates.emplace(name, made);
    made->addRef();
    made->setName(name);
    setActiveTemplate(made);
    made->release();
    return made;
}

ILodSelectorTemplate* LodSelectorTemplateManager::getTemplate(const std::string& name) {
    // An existing template is returned without becoming active, whereas one made below does become
    // active.
    if (auto found = m_templates.find(name); found != m_templates.end()) return found->second;
    uint32_t classId = 0;
    if (classManager && classManager->getClassId(c_lodSelectorTemplateClassPrefix + name, classId))
        return createTemplate(classId, name);
    return nullptr;
}

void LodSelectorTemplateManager::setActiveTemplate(ILodSelectorTemplate* selectorTemplate) {
    // The new reference is taken before the old one is dropped, since setting the same template
    // again could otherwise delete it in between.
    if (selectorTemplate) selectorTemplate->addRef();
    if (m_active) m_active->release();
    m_active = selectorTemplate;
}

void LodSelectorTemplateManager::removeAllTemplates() {
    setActiveTemplate(nullptr);
    for (auto& [name, held] : m_templates) held->release();
    m_templates.clear();
}

bool LodSelectorTemplateManager::saveAsScript(io::IStream* out) {
    for (auto& [name, held] : m_templates) {
        // A template that can't save still gets its header, with a remark in place of the script.
        auto* saveable = queryAs<IConsoleSaveable>(held, IID_IConsoleSaveable);
        std::string header = "rem\r\nrem *** " + held->getName() + " ***\r\nrem\r\n";
        if (!saveable) header += "rem LodSelector template doesn't support saving to console!\r\n";
        out->write(header.data(), static_cast<uint32_t>(header.size()));
        if (saveable) saveable->saveAsScript(out);
    }
    return true;
}

}  // namespace kesk::orn2::world
