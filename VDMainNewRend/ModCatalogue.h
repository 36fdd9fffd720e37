#pragma once
#include <list>
#include <map>
#include <string>
#include <vector>

#include "VDMainNewRend/ModRecord.h"

namespace kesk::vd {

// The installed mods, found by running each mod's "init.con", and the mod paths of the mod the server runs.
class ModCatalogue {
public:
    // One record per folder under "Mods" with an "init.con"; false when the folder cannot be listed.
    bool scan();
    // Unmounts everything, mounts the archives of `modName`'s paths, then the menu and the levels of the mod the
    // server runs (`currentModName`).
    void mountArchives(const std::string& modName, const std::string& currentModName);
    // The first record named so without regard to case; the current record when none is.
    ModRecord& findRecord(const std::string& name);
    bool isInstalled(const std::string& name);
    std::string getServerInfoIcon(const std::string& name);
    // During a scan the path goes to the record being filled; otherwise, until start-up is over
    // (`acceptingPaths`), to the server's own mod paths with their text table.
    void addModPath(const std::string& path, bool acceptingPaths);
    // A name already present keeps its first icon.
    void addServerInfoIcon(const std::string& name, const std::string& icon);

    const std::vector<std::string>& getModPaths() const { return m_modPathList; }
    const std::list<ModRecord>& getModList() const { return m_modList; }
    // Outside a scan only its custom game texts are used; during a scan it is the record being filled.
    ModRecord& getCurrentMod() { return m_currentMod; }
    const ModRecord& getCurrentMod() const { return m_currentMod; }
    const std::map<std::string, std::string>& getServerInfoIcons() const { return m_serverInfoIcons; }
    bool isMultiModScan() const { return m_multiModScan; }

private:
    std::vector<std::string> m_modPathList;
    std::list<ModRecord> m_modList;
    ModRecord m_currentMod = namedModRecord("VD2740");
    std::map<std::string, std::string> m_serverInfoIcons;
    bool m_multiModScan = false;
};

}  // namespace kesk::vd
