#include "VDMainNewRend/ModCatalogue.h"

#include <list>
#include <map>
#include <string>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/TextBank.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// Mounted from every path of the chosen mod, in this order. A numbered part mounts under its base name and comes
// right before it, so the part's files hide the base's.
constexpr const char* c_modArchives[] = {
    "shaders.okr",          "objects.okr",     "animations.okr",  "font.okr",     "treeMesh.okr",
    "texture_001.okr",      "texture.okr",     "sound_001.okr",   "sound.okr",    "standardMesh_001.okr",
    "standardMesh.okr",     "ai.okr",          "aiMeshes.okr",    "menu_001.okr", "Vd2740/game.okr",
};

constexpr const char* c_unknownGameIcon = "Menu/serverInfo/unknown_game.tga";

// Names become one folder below "Mods"; anything that would reach elsewhere names no mod.
bool isOneFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Entries are never removed or replaced, so a picture added later is seen only after a restart.
std::map<std::string, std::string>& serverInfoIconCache() {
    static std::map<std::string, std::string> cache;
    return cache;
}

bool modFileExists(const std::string& path) { return io::fileManager && io::fileManager->fileExists(path); }

}  // namespace

bool ModCatalogue::scan() {
    const ModRecord saved = m_currentMod;
    m_multiModScan = true;
    io::mainConsole.setScriptCrcEnabled(true);
    m_modList.clear();

    std::list<io::FileInfo> entries;
    if (!io::fileManager || io::fileManager->listDirectory("Mods", false, entries) == 0) {
        m_currentMod = saved;
        m_multiModScan = false;
        io::mainConsole.setScriptCrcEnabled(false);
        return false;
    }
    for (const io::FileInfo& entry : entries) {
        m_currentMod = ModRecord();
        if (!isOneFolderName(entry.path)) continue;
        const std::string script = formatString("Mods/%s/init.con", entry.path.c_str());
        if (!modFileExists(script)) continue;
        io::mainConsole.resetScriptCrc();
        const std::string arguments[8];
        io::mainConsole.runFile(script, arguments, io::consoleScratchResult);
        m_currentMod.scriptCrc = io::mainConsole.getScriptCrc();
        // Named only now: while its script runs the record has no name.
        m_currentMod.name = entry.path;
        const std::string icon = getServerInfoIcon(entry.path);
        m_currentMod.serverInfoIcon = icon == c_unknownGameIcon ? std::string() : icon;
        m_modList.push_back(m_currentMod);
    }
    m_currentMod = saved;
    m_multiModScan = false;
    io::mainConsole.setScriptCrcEnabled(false);
    return true;
}

void ModCatalogue::mountArchives(const std::string& modName, const std::string& currentModName) {
    if (!io::fileManager) return;
    io::fileManager->unmountAllArchives();
    const ModRecord& chosen = findRecord(modName);
    for (const std::string& path : chosen.paths) {
        const std::string folder = path + "Archives/";
        for (const char* archive : c_modArchives) io::fileManager->mountArchive(folder, archive);
    }
    io::mainConsole.setScriptCrc(chosen.scriptCrc);

    // The menu and the levels always come from the mod the server runs.
    const ModRecord& current = findRecord(currentModName);
    for (const std::string& path : current.paths) {
        const std::string folder = path + "Archives/";
        io::fileManager->mountArchive(folder, "menu.okr");
        io::fileManager->addMergeDirectory(folder, "Vd2740/Levels/", "");
    }
}

ModRecord& ModCatalogue::findRecord(const std::string& name) {
    for (ModRecord& record : m_modList)
        if (equalsNoCase(record.name, name)) return record;
    return m_currentMod;
}

bool ModCatalogue::isInstalled(const std::string& name) {
    for (const ModRecord& record : m_modList)
        if (equalsNoCase(record.name, name)) return true;
    return false;
}

std::string ModCatalogue::getServerInfoIcon(const std::string& name) {
    if (name == "multiMod") return "Menu/serverInfo/menu_icon_maps_16x16.dds";
    std::map<std::string, std::string>& cache = serverInfoIconCache();
    if (const auto cached = cache.find(name); cached != cache.end()) return cached->second;

    std::string icon;
    // A name that is no single folder can be no installed mod, and is not looked for on the disk.
    const bool folderName = isOneFolderName(name);
    const std::string dds = formatString("Mods/%s/serverInfo.dds", name.c_str());
    const std::string tga = formatString("Mods/%s/serverInfo.tga", name.c_str());
    if (folderName && modFileExists(dds)) {
        icon = "../../" + dds;
    } else if (folderName && modFileExists(tga)) {
        icon = "../../" + tga;
    } else if (!name.empty() && !equalsNoCase(name, "(NONE)") && !equalsNoCase(name, "VD2740") &&
               !isInstalled(name)) {
        icon = c_unknownGameIcon;
    }
    cache.emplace(name, icon);
    return icon;
}

void ModCatalogue::addModPath(const std::string& path, bool acceptingPaths) {
    if (m_multiModScan) {
        m_currentMod.paths.push_back(path);
        return;
    }
    // After start-up the command changes nothing.
    if (!acceptingPaths) return;
    m_modPathList.push_back(path);
    textBank.addTable(path + "lexiconAll.dat", false, false);
}

void ModCatalogue::addServerInfoIcon(const std::string& name, const std::string& icon) {
    m_serverInfoIcons.emplace(name, icon);
}

}  // namespace kesk::vd
