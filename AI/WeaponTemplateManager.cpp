/*
 * Owns the weapon templates by name and tracks which one the script commands write to. The map
 * holds the only owning pointers and m_active just points into it, so whatever empties the map
 * must reset m_active too.
 */
#include "AI/WeaponTemplateManager.h"

#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

WeaponTemplateManager::WeaponTemplateManager(uint32_t strengthTypes) : m_strengthTypes(strengthTypes) {
    weaponTemplateManager = this;
}

WeaponTemplateManager::~WeaponTemplateManager() {
    clear();
    // Another manager may have registered itself since; its pointer must not be wiped.
    if (weaponTemplateManager == this) weaponTemplateManager = nullptr;
}

std::string WeaponTemplateManager::create(const std::string& name) {
    if (m_templates.count(name)) {
        // With none active, the script lines that follow a refused create cannot overwrite the
        // existing template.
        m_active = nullptr;
        // A mod's script gives the name: a warning, not the end of the server.
        VD_LOG(orn2::c_DTWarning) << "Template '" << name << "' already exists";
        return "Error: Template '" + name + "' already exists";
    }
    auto made = std::make_unique<WeaponTemplate>(name, m_strengthTypes);
    // Taken before the move, which empties made. The template itself stays at the same address.
    m_active = made.get();
    m_templates.emplace(name, std::move(made));
    return "WeaponTemplate '" + name + "' successfully created";
}

WeaponTemplate* WeaponTemplateManager::findTemplate(const std::string& name) const {
    const auto found = m_templates.find(name);
    return found == m_templates.end() ? nullptr : found->second.get();
}

void WeaponTemplateManager::setActive(const std::string& name) { m_active = findTemplate(name); }

std::string WeaponTemplateManager::getActiveName() const { return m_active ? m_active->getName() : std::string(); }

void WeaponTemplateManager::clear() {
    m_active = nullptr;
    m_templates.clear();
}

}  // namespace kesk::vd::ai
