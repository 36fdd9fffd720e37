#pragma once
#include <map>
#include <memory>
#include <string>

namespace kesk::vd::ai {

class AITemplate;

// The AI's registry of templates by name (compared exactly, case included), with one active template or none.
// Built with the AI's start-up set; "AI.kill" empties and destroys it and "AI.reset" builds a new, empty one. The
// AI scripts fill it with the "AITemplate.*" commands.
class AITemplateManager {
public:
    AITemplateManager();
    ~AITemplateManager();
    AITemplateManager(const AITemplateManager&) = delete;
    AITemplateManager& operator=(const AITemplateManager&) = delete;

    // A new, empty template of that name, made active: "AITemplate '<name>' successfully created". A name
    // already held keeps its template, leaves none active and is refused with a warning: "Error: Template
    // '<name>' already exists".
    std::string create(const std::string& name);
    // Null for a name no template has.
    AITemplate* findTemplate(const std::string& name) const;
    std::shared_ptr<AITemplate> shareTemplate(const std::string& name) const;
    // The template of that name, or none.
    void setActive(const std::string& name);
    // Empty while none is active.
    std::string getActiveName() const;
    AITemplate* getActiveTemplate() const { return m_active; }
    // The registered template plug-in of that name into the active template, in the slot of its type:
    // "Successfully added plugin <name>", or "Error: No active template", or "AITemplatePlugIn '<name>' doesn't
    // exist".
    std::string addPlugIn(const std::string& plugInName);
    // Lets go of every template; those objects still use stay with them.
    void clear();

private:
    std::map<std::string, std::shared_ptr<AITemplate>> m_templates;
    AITemplate* m_active = nullptr;
};

// Set while the manager exists.
inline AITemplateManager* aiTemplateManager = nullptr;

}  // namespace kesk::vd::ai
