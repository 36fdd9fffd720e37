#include <algorithm>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchive.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

namespace {

using orn2::io::mainConsole;

// The map list is written back as bare words, and its mod names one folder below "Mods/".
bool isStorableEntry(const MapListEntry& entry) {
    return isMapListWord(entry.level) && isMapListWord(entry.mod) && entry.mod != "." && entry.mod != ".." &&
           entry.mod.find('/') == std::string::npos && entry.mod.find('\\') == std::string::npos;
}

const char* gameModeScript(GamePlayMode mode) {
    switch (mode) {
    case GPM_CTF:
        return "ctf.con";
    case GPM_TDM:
        return "tdm.con";
    case GPM_COOP:
        return "coop.con";
    case GPM_OBJECTIVEMODE:
        return "objectivemode.con";
    default:
        return "conquest.con";
    }
}

std::string unsupportedLevelText(const MapListEntry& entry) {
    return "error: couldn't set the game mode for the level " + entry.level + "\n(in mod " + entry.mod + ") to " +
           getGamePlayModeName(entry.gamePlayMode) + ".\n" +
           "Either the level doesn't exist, or it exists but doesn't support\n the specified game mode.\n";
}

template <typename T>
T* createByName(const char* className, uint32_t interfaceId) {
    return orn2::classManager
               ? static_cast<T*>(orn2::classManager->createInstanceByName(className, interfaceId, 0))
               : nullptr;
}

// Whether the level's archives in its mod hold the game-mode script, seen through a file manager of its own so
// that the server's mounts stay as they are. An empty answer is "yes"; otherwise the console text of the failure.
bool levelSupportsMode(const MapListEntry& entry, std::string& failure) {
    using namespace orn2::io;
    IFileManager* files = createByName<IFileManager>(c_fileManagerClassName, IID_IFileManager);
    if (!files) {
        failure = "couldn't initialize filemanager, out of memory?\n";
        return false;
    }
    IFileSystem* local = createByName<IFileSystem>(c_unixFileSystemClassName, IID_IFileSystem);
    if (!local) {
        files->release();
        failure = "couldn't initialize local filesystem, out of memory?\n";
        return false;
    }
    IArchiveHandler* archives = createByName<IArchiveHandler>(c_flatArchiveHandlerClassName, IID_IArchiveHandler);
    if (!archives) {
        local->release();
        files->release();
        failure = "couldn't initialize archive manager, out of memory?\n";
        return false;
    }
    files->setFileSystem(local);
    files->addArchiveHandler(archives);
    files->addMergeDirectory("Mods/" + entry.mod + "/Archives/", "Vd2740/Levels/", entry.level);
    const bool found =
        files->fileExists("vd2740/levels/" + entry.level + "/gametypes/" + gameModeScript(entry.gamePlayMode));
    files->unmountAllArchives();
    archives->release();
    local->release();
    files->release();
    if (!found) failure = unsupportedLevelText(entry);
    return found;
}

}  // namespace

void Setup::addLevel(const std::string& level, const std::string& mode, const std::string& mod) {
    const MapListEntry entry{level, parseGamePlayMode(mode), mod};
    if (!isStorableEntry(entry)) return;
    m_mapList.push_back(entry);
    m_activeMods.insert(mod);
}

void Setup::setCurrentLevel(const std::string& level, const std::string& mode, const std::string& mod) {
    setCurrentLevelEntry(MapListEntry{level, parseGamePlayMode(mode), mod});
}

void Setup::setCurrentLevelEntry(const MapListEntry& entry) {
    if (m_getContentCRC) {
        m_currentLevel = MapListEntry{m_level, m_commandLineGamePlayMode, m_currentModName};
    } else {
        if (!isStorableEntry(entry)) return;
        m_currentLevel = entry;
    }
    m_gameLevelPath = "vd2740/levels/" + m_currentLevel.level + "/";
    // A pending level that is now being played would otherwise be answered as "next" for ever.
    if (!m_pendingNextLevel.level.empty() && m_pendingNextLevel == m_currentLevel) m_pendingNextLevel = MapListEntry();
}

bool Setup::setNextLevel(const std::string& level, const std::string& mode, const std::string& mod) {
    return setNextLevelEntry(MapListEntry{level, parseGamePlayMode(mode), mod});
}

bool Setup::setNextLevelEntry(const MapListEntry& entry) {
    // A name the map list cannot hold is no level of any mod; it is shown without what it cannot carry.
    if (!isStorableEntry(entry)) {
        mainConsole.print(unsupportedLevelText(
            MapListEntry{cleanWordSettingText(entry.level), entry.gamePlayMode, cleanWordSettingText(entry.mod)}));
        return false;
    }
    std::string failure;
    if (!levelSupportsMode(entry, failure)) {
        mainConsole.print(failure);
        return false;
    }
    const MapListEntry accepted = entry;  // `entry` may be the current level itself
    writeMapList(&accepted);
    m_pendingNextLevel = accepted;
    mainConsole.print("next level is " + accepted.level + " " + getGamePlayModeName(accepted.gamePlayMode) + " " +
                      accepted.mod + "\n");
    return true;
}

const MapListEntry& Setup::getNextLevel(bool wrap) const {
    static const MapListEntry none;
    if (!m_pendingNextLevel.level.empty()) return m_pendingNextLevel;
    const auto current = std::find(m_mapList.begin(), m_mapList.end(), m_currentLevel);
    if (current != m_mapList.end() && std::next(current) != m_mapList.end()) return *std::next(current);
    if (wrap && !m_mapList.empty()) return m_mapList.front();
    return none;
}

// The game server moves to the next level; before the network start there is none, and nothing happens.
void Setup::runNextLevel() {}

void Setup::restartServer() {
    setNextLevelEntry(m_currentLevel);
    runNextLevel();
}

}  // namespace kesk::vd
