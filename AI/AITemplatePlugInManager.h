#pragma once
#include <map>
#include <memory>
#include <string>

namespace kesk::vd::ai {

class AITemplatePlugIn;

// The AI's registry of named template plug-ins (names compared exactly, case included), with one active plug-in
// that the "AITemplatePlugIn.*" property commands edit, and the script file each was made from. Built with the
// AI's start-up set; "AI.kill" empties and destroys it and "AI.reset" builds a new, empty one.
//
// The registry, the templates that took a plug-in ("AITemplate.addPlugIn") and the AI objects built from them
// share it, so a plug-in replaced in a template, held by two templates or dropped by a kill stays whole for
// whoever still uses it.
class AITemplatePlugInManager {
public:
    AITemplatePlugInManager();
    ~AITemplatePlugInManager();
    AITemplatePlugInManager(const AITemplatePlugInManager&) = delete;
    AITemplatePlugInManager& operator=(const AITemplatePlugInManager&) = delete;

    // A new plug-in of the kind ("Cover", "Mobile", "Physical", "Armament", "Unit", "ControlInfo",
    // "ControlInfo3d", case included) under the name, made active: "AITemplatePlugIn '<name>' successfully
    // created". A name already held keeps its plug-in and an unknown kind makes nothing; both leave none active.
    std::string create(const std::string& kind, const std::string& name);
    // The plug-in of that name, or none.
    void setActive(const std::string& name);
    // Empty while none is active.
    std::string getActiveName() const;
    AITemplatePlugIn* getActivePlugIn() const;
    AITemplatePlugIn* findPlugIn(const std::string& name) const;
    std::shared_ptr<AITemplatePlugIn> sharePlugIn(const std::string& name) const;
    // The script file that was running when the plug-in was made; empty when none was.
    std::string getScriptFile(const AITemplatePlugIn* plugIn) const;
    void clear();

private:
    using Entries = std::map<std::string, std::shared_ptr<AITemplatePlugIn>>;
    Entries m_plugIns;
    Entries::const_iterator m_active = m_plugIns.end();
    std::map<const AITemplatePlugIn*, std::string> m_scriptFiles;
};

// Set while the registry exists.
inline AITemplatePlugInManager* aiTemplatePlugInManager = nullptr;

}  // namespace kesk::vd::ai
