#include <algorithm>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchive.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/MapList.h"
#include "VDMainNewRend/SettingsStore.h"

namespace kesk::vd {

namespace {

using orn2::io::mainConsole;

// Letters, digits, '_' and '-' only. The names become folders of the next process ("mods/" + mod, the mod's
// "init.con" run at full access), and an end-user administrator can choose them: no name may leave its folder.
bool isPlainName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_' && c != '-')
            return false;
    return true;
}

bool isStorableEntry(const MapListEntry& entry) { return isPlainName(entry.level) && isPlainName(entry.mod); }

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
           // A script can name no mode at all; the name table knows only the five.
           (entry.gamePlayMode >= GPM_CTF && entry.gamePlayMode <= GPM_OBJECTIVEMODE
                ? getGamePlayModeName(entry.gamePlayMode)
                : std::string("GPM_UNDEFINED")) +
           ".\n" +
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

void MapList::addLevel(const MapListEntry& entry) {
    if (!isStorableEntry(entry)) return;
    m_entries.push_back(entry);
    m_activeMods.insert(entry.mod);
}

bool MapList::setCurrentLevel(const MapListEntry& entry) {
    if (!isStorableEntry(entry)) return false;
    setCurrentLevelUnchecked(entry);
    return true;
}

void MapList::setCurrentLevelUnchecked(const MapListEntry& entry) {
    m_currentLevel = entry;
    // A pending level that is now being played would otherwise be answered as "next" for ever.
    if (!m_pendingNextLevel.level.empty() && m_pendingNextLevel == m_currentLevel) m_pendingNextLevel = MapListEntry();
}

bool MapList::setNextLevel(const MapListEntry& entry, const std::string& path) {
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
    write(path, &accepted);
    m_pendingNextLevel = accepted;
    mainConsole.print("next level is " + accepted.level + " " + getGamePlayModeName(accepted.gamePlayMode) + " " +
                      accepted.mod + "\n");
    return true;
}

const MapListEntry& MapList::getNextLevel(bool wrap) const {
    static const MapListEntry none;
    if (!m_pendingNextLevel.level.empty()) return m_pendingNextLevel;
    const auto current = std::find(m_entries.begin(), m_entries.end(), m_currentLevel);
    if (current != m_entries.end() && std::next(current) != m_entries.end()) return *std::next(current);
    if (wrap && !m_entries.empty()) return m_entries.front();
    return none;
}

std::string MapList::buildText(const MapListEntry* current) const {
    if (!current) current = &getNextLevel(true);
    // An empty next entry would make the next start fatal: the level played now is named instead.
    if (current->level.empty()) current = &m_currentLevel;
    // Neither a list nor a current level: there is nothing the file could name.
    if (current->level.empty()) return std::string();

    std::string text;
    for (const MapListEntry& entry : m_entries)
        text += orn2::formatString("game.addLevel %s %s %s\n", entry.level.c_str(),
                                   getGamePlayModeName(entry.gamePlayMode).c_str(), entry.mod.c_str());
    text += "game.setCurrentLevel " + current->level + " " + getGamePlayModeName(current->gamePlayMode) + " " +
            current->mod + "\n";
    return text;
}

void MapList::write(const std::string& path, const MapListEntry* current) const {
    const std::string text = buildText(current);
    if (text.empty()) return;
    if (!replaceSettingsFile(path, text)) mainConsole.print("error: couldn't open maplist.con for writing\n");
}

}  // namespace kesk::vd
