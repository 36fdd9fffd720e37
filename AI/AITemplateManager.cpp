/*
 * Keeps AI templates by name and tracks which one the console commands are filling in. The map
 * owns the templates through shared pointers, while the active one is a raw pointer into it, so it
 * must never outlive its entry. Plug-ins come from the separate plug-in registry and are added to
 * the active template.
 */
#include "AI/AITemplateManager.h"

#include "AI/AITemplate.h"
#include "AI/AITemplatePlugInManager.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

AITemplateManager::AITemplateManager() { aiTemplateManager = this; }

AITemplateManager::~AITemplateManager() {
    clear();
    // A manager built after this one has already taken the global pointer and keeps it.
    if (aiTemplateManager == this) aiTemplateManager = nullptr;
}

std::string AITemplateManager::create(const std::string& name) {
    if (m_templates.count(name)) {
        // With none active, the script's following field commands are not found, so they cannot
        // alter the template already held.
        m_active = nullptr;
        // A mod's script gives the name: a warning, not the end of the server.
        VD_LOG(orn2::c_DTWarning) << "Template '" << name << "' already exists";
        return "Error: Template '" + name + "' already exists";
    }
    auto made = std::make_shared<AITemplate>(name);
    // Taken before the move below, which leaves made empty.
    m_active = made.get();
    m_templates.emplace(name, std::move(made));
    return "AITemplate '" + name + "' successfully created";
}

AITemplate* AITemplateManager::findTemplate(const std::string& name) const {
    const auto found = m_templates.find(name);
    return found == m_templates.end() ? nullptr : found->second.get();
}

std::shared_ptr<AITemplate> AITemplateManager::shareTemplate(const std::string& name) const {
    const auto found = m_templates.find(name);
    return found == m_templates.end() ? nullptr : found->second;
}

void AITemplateManager::setActive(const std::string& name) { m_active = findTemplate(name); }

std::string AITemplateManager::getActiveName() const { return m_active ? m_active->getName() : std::string(); }

std::string AITemplateManager::addPlugIn(const std::string& plugInName) {
    if (!m_active) return "Error: No active template";
    // Without a plug-in registry the result is the same as for an unknown name.
    std::shared_ptr<AITemplatePlugIn> plugIn =
        aiTemplatePlugInManager ? aiTemplatePlugInManager->sharePlugIn(plugInName) : nullptr;
    if (!plugIn) return "AITemplatePlugIn '" + plugInName + "' doesn't exist";
    m_active->addPlugIn(std::move(plugIn));
    return "Successfully added plugin " + plugInName;
}

void AITemplateManager::clear() {
    m_active = nullptr;
    m_templates.clear();
}

}  // namespace kesk::vd::ai
