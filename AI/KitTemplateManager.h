#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/GameTemplateEnums.h"

namespace kesk::vd::ai {

class KitTemplate;

// The AI's registry of kit templates by name (compared exactly, case included), with one active template or
// none, and the templates in the order they were made, for the strategic AI's kit choice. Built with the AI's
// start-up set; "AI.kill" empties and destroys it and "AI.reset" builds a new, empty one. The AI scripts fill it
// with the "kitTemplate.*" commands.
class KitTemplateManager {
public:
    KitTemplateManager();
    ~KitTemplateManager();
    KitTemplateManager(const KitTemplateManager&) = delete;
    KitTemplateManager& operator=(const KitTemplateManager&) = delete;

    // A new template of the name and type, made active: "KitTemplate '<name>' successfully created". The type
    // KTNoKit (also what an unknown type word reads as) makes nothing and keeps the active one: "Error: Template
    // '<name>' is of type 'KTNoKit'"; a name already held keeps its template, leaves none active and is refused
    // with a warning: "Error: Template '<name>' already exists".
    std::string create(const std::string& name, KitType type);
    // Null for a name no template has.
    KitTemplate* findTemplate(const std::string& name) const;
    void setActive(const std::string& name);
    // Empty while none is active.
    std::string getActiveName() const;
    KitTemplate* getActiveTemplate() const;
    // Every template in creation order.
    const std::vector<KitTemplate*>& getTemplateList() const { return m_inOrder; }
    // The template last made for a kit type; null for none, and for a type outside the kit types.
    KitTemplate* getLastOfType(KitType type) const;
    void clear();

private:
    using Map = std::map<std::string, std::unique_ptr<KitTemplate>>;
    Map m_templates;
    // The map's end for none.
    Map::iterator m_active = m_templates.end();
    std::vector<KitTemplate*> m_inOrder;
    KitTemplate* m_lastOfType[KTNumTypes] = {};
};

// Set while the manager exists.
inline KitTemplateManager* kitTemplateManager = nullptr;

}  // namespace kesk::vd::ai
