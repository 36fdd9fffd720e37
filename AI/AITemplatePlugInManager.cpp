/*
 * Makes template plug-ins by kind and name, holds them by shared ownership and tracks the active
 * one. That is kept as an iterator into the registry, with end() for none, so emptying the
 * registry has to reset it. A second table, keyed by plug-in address, remembers the console script
 * being run at creation.
 */
#include "AI/AITemplatePlugInManager.h"

#include "AI/AITemplatePlugIn.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::vd::ai {

namespace {

// Kinds are matched exactly, case included: "cover" gives null, which create reports to the
// script.
std::shared_ptr<AITemplatePlugIn> makePlugInOfKind(const std::string& kind) {
    if (kind == "Cover") return std::make_shared<AITemplateCover>();
    if (kind == "Mobile") return std::make_shared<AITemplateMobile>();
    if (kind == "Physical") return std::make_shared<AITemplatePhysical>();
    if (kind == "Armament") return std::make_shared<AITemplateArmament>();
    if (kind == "Unit") return std::make_shared<AITemplateUnit>();
    if (kind == "ControlInfo") return std::make_shared<AITemplateControlInfo>();
    if (kind == "ControlInfo3d") return std::make_shared<AITemplateControlInfo3d>();
    return nullptr;
}

}  // namespace

AITemplatePlugInManager::AITemplatePlugInManager() { aiTemplatePlugInManager = this; }

AITemplatePlugInManager::~AITemplatePlugInManager() {
    clear();
    // Left alone when a newer registry has already replaced this one.
    if (aiTemplatePlugInManager == this) aiTemplatePlugInManager = nullptr;
}

std::string AITemplatePlugInManager::create(const std::string& kind, const std::string& name) {
    // Reset before any check, so that after a duplicate name or unknown kind the script's next
    // values do not land in the previously active plug-in.
    m_active = m_plugIns.end();
    if (m_plugIns.count(name)) {
        // A mod's script gives the name: a warning, not the end of the server.
        VD_LOG(orn2::c_DTWarning) << "TemplatePlugIn '" << name << "' already exists";
        return "Error: TemplatePlugIn '" + name + "' already exists";
    }
    std::shared_ptr<AITemplatePlugIn> made = makePlugInOfKind(kind);
    if (!made) return "TemplatePlugIn type '" + kind + "' doesn't exist";
    const std::string& script = orn2::io::mainConsole.getCurrentConFile();
    // The address has to be read before made is moved into the registry below.
    if (!script.empty()) m_scriptFiles[made.get()] = script;
    m_active = m_plugIns.emplace(name, std::move(made)).first;
    return "AITemplatePlugIn '" + name + "' successfully created";
}

void AITemplatePlugInManager::setActive(const std::string& name) { m_active = m_plugIns.find(name); }

std::string AITemplatePlugInManager::getActiveName() const {
    return m_active == m_plugIns.end() ? std::string() : m_active->first;
}

AITemplatePlugIn* AITemplatePlugInManager::getActivePlugIn() const {
    return m_active == m_plugIns.end() ? nullptr : m_active->second.get();
}

AITemplatePlugIn* AITemplatePlugInManager::findPlugIn(const std::string& name) const {
    return sharePlugIn(name).get();
}

std::shared_ptr<AITemplatePlugIn> AITemplatePlugInManager::sharePlugIn(const std::string& name) const {
    const auto found = m_plugIns.find(name);
    return found == m_plugIns.end() ? nullptr : found->second;
}

std::string AITemplatePlugInManager::getScriptFile(const AITemplatePlugIn* plugIn) const {
    // The pointer serves only as a key and is not followed, so null simply finds no entry.
    const auto found = m_scriptFiles.find(plugIn);
    return found == m_scriptFiles.end() ? std::string() : found->second;
}

void AITemplatePlugInManager::clear() {
    // The keys are raw addresses, so they go before the plug-ins they point to may be destroyed.
    m_scriptFiles.clear();
    m_plugIns.clear();
    // Clearing invalidates an iterator to an entry; end() makes the getters answer "none" again.
    m_active = m_plugIns.end();
}

}  // namespace kesk::vd::ai
