/*
 * Keeps the kit templates in one owning map with three plain views of it: the active iterator, the
 * creation-order list and the last template per kit type. A successful create updates the map and
 * the views together and clear empties them together, so a view does not outlive the template it
 * points at.
 */
#include "AI/KitTemplateManager.h"

#include "AI/KitTemplate.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

KitTemplateManager::KitTemplateManager() { kitTemplateManager = this; }

KitTemplateManager::~KitTemplateManager() {
    clear();
    // A newer manager may have taken the global by now, so it is unset only while it still names
    // this one.
    if (kitTemplateManager == this) kitTemplateManager = nullptr;
}

std::string KitTemplateManager::create(const std::string& name, KitType type) {
    // Before the name: a script's mistyped kit leaves the template it was editing active.
    if (type < 0 || type >= KTNumTypes) return "Error: Template '" + name + "' is of type 'KTNoKit'";
    if (m_templates.count(name)) {
        m_active = m_templates.end();
        VD_LOG(orn2::c_DTWarning) << "Template '" << name << "' already exists";
        return "Error: Template '" + name + "' already exists";
    }
    auto made = std::make_unique<KitTemplate>(name, type);
    m_lastOfType[type] = made.get();
    m_inOrder.push_back(made.get());
    m_active = m_templates.emplace(name, std::move(made)).first;
    return "KitTemplate '" + name + "' successfully created";
}

KitTemplate* KitTemplateManager::findTemplate(const std::string& name) const {
    const auto found = m_templates.find(name);
    return found == m_templates.end() ? nullptr : found->second.get();
}

// An unknown name finds the map's end, which means no active template, not the previous one.
void KitTemplateManager::setActive(const std::string& name) { m_active = m_templates.find(name); }

std::string KitTemplateManager::getActiveName() const {
    return m_active == m_templates.end() ? std::string() : m_active->first;
}

KitTemplate* KitTemplateManager::getActiveTemplate() const {
    return m_active == m_templates.end() ? nullptr : m_active->second.get();
}

KitTemplate* KitTemplateManager::getLastOfType(KitType type) const {
    return type >= 0 && type < KTNumTypes ? m_lastOfType[type] : nullptr;
}

void KitTemplateManager::clear() {
    m_inOrder.clear();
    for (KitTemplate*& last : m_lastOfType) last = nullptr;
    m_templates.clear();
    // Emptying the map invalidates an iterator to an element, so the active one must go back to
    // the end.
    m_active = m_templates.end();
}

}  // namespace kesk::vd::ai
