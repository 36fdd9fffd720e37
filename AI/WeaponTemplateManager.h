#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kesk::vd::ai {

class WeaponTemplate;

// The AI's registry of weapon templates by name (compared exactly, case included), with one active template or
// none. Built with the AI's start-up set with the number of combat-strength types each template's strength table
// holds; "AI.kill" empties and destroys it and "AI.reset" builds a new, empty one. The AI scripts fill it with the
// "weaponTemplate.*" commands, and world objects' weapons find their AI record in it by name.
class WeaponTemplateManager {
public:
    explicit WeaponTemplateManager(uint32_t strengthTypes);
    ~WeaponTemplateManager();
    WeaponTemplateManager(const WeaponTemplateManager&) = delete;
    WeaponTemplateManager& operator=(const WeaponTemplateManager&) = delete;

    // A new template of that name, made active: "WeaponTemplate '<name>' successfully created". A name already
    // held keeps its template, leaves none active and is refused with a warning: "Error: Template '<name>'
    // already exists".
    std::string create(const std::string& name);
    // Null for a name no template has.
    WeaponTemplate* findTemplate(const std::string& name) const;
    // The template of that name, or none.
    void setActive(const std::string& name);
    // Empty while none is active.
    std::string getActiveName() const;
    WeaponTemplate* getActiveTemplate() const { return m_active; }
    uint32_t getStrengthTypes() const { return m_strengthTypes; }
    void clear();

private:
    uint32_t m_strengthTypes;
    std::map<std::string, std::unique_ptr<WeaponTemplate>> m_templates;
    WeaponTemplate* m_active = nullptr;
};

// Set while the manager exists.
inline WeaponTemplateManager* weaponTemplateManager = nullptr;

}  // namespace kesk::vd::ai
