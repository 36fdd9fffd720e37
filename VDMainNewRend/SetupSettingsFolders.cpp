/*
 * Finds the settings folder, fills its Default and Custom profiles and active scripts from the
 * shipped defaults, and runs the scripts that load the settings. runProfileScripts drives the
 * sequence: setupProfiles creates what is missing, makeFilesWritable then resets the file modes,
 * and only after that does the console read the scripts. Folders are made and modes set by direct
 * platform calls, while copying, listing and deleting go through the file manager. Failures of
 * these steps are not reported, so a later step must cope with a missing file.
 */
#include <sys/stat.h>

#include <list>
#include <string>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

constexpr mode_t c_settingsFolderMode = 0700;
constexpr mode_t c_settingsFileMode = 0600;

// A complete profile lists the Controls folder with its four scripts and the five profile scripts.
constexpr size_t c_completeProfileEntries = 9;

const char* const c_activeScripts[] = {"Controls.con", "Profile.con", "Video.con", "Sound.con", "GeneralOptions.con"};
const char* const c_controlScripts[] = {"Controls/Air.con", "Controls/Land.con", "Controls/Common.con",
                                        "Controls/Infantry.con"};

// The calls below go straight to the platform, so the names get the same lower case and separators that the file
// layer gives every other path; otherwise they would miss the folders it made.
std::string onDisk(const std::string& path) { return io::UnixFileSystem::normalizePath(path); }

// Makes one level only, so the parent must exist. A folder that is already there is left as it is,
// which lets callers repeat the call.
void makeFolder(const std::string& path) { ::mkdir(onDisk(path).c_str(), c_settingsFolderMode); }

// Creates the parents first, since mkdir makes one level at a time: "a/b/c" gives "a", then "a/b",
// then the whole path. The search starts at index 1 so that a leading slash does not yield an
// empty name.
void makeFolders(const std::string& path) {
    const std::string disk = onDisk(path);
    for (size_t at = disk.find('/', 1); at != std::string::npos; at = disk.find('/', at + 1))
        ::mkdir(disk.substr(0, at).c_str(), c_settingsFolderMode);
    ::mkdir(disk.c_str(), c_settingsFolderMode);
}

void makeOwnerOnly(const std::string& path) { ::chmod(onDisk(path).c_str(), c_settingsFileMode); }

// Replaces an existing destination; a failed copy is passed over.
void copyFile(const std::string& from, const std::string& to) {
    if (io::fileManager) io::fileManager->copyFile(onDisk(from), onDisk(to), false);
}

bool settingsFileExists(const std::string& path) { return io::fileManager && io::fileManager->fileExists(path); }

size_t countEntries(const std::string& folder) {
    std::list<io::FileInfo> entries;
    return io::fileManager ? io::fileManager->listDirectory(folder, true, entries) : 0;
}

// The user's documents folder. This platform has none, so every settings file stays in the settings base folder.
std::string personalDocumentsFolder() { return std::string(); }

}  // namespace

// An overlay path takes precedence over the mod path. The parts are joined without a separator, so
// the base must end in one; an empty argument gives the base itself.
std::string Setup::getSettingsPath(const std::string& relative) const {
    return (getOverlayPath().empty() ? m_settingsModPath : getOverlayPath()) + relative;
}

std::string Setup::getSettingsWritePath(const std::string& relative) const { return getSettingsPath(relative); }

// Tests by really opening a probe file for writing, first an existing one and then a new one. A
// missing Settings folder therefore counts as read-only too.
bool Setup::isSettingsFolderReadOnly() {
    const std::string probe = getSettingsPath("Settings/TempFileName");
    io::StreamHolder file;
    if (!file.open(probe, io::FDOpenExisting, io::FAWrite, 0) && !file.open(probe, io::FDCreateAlways, io::FAWrite, 0))
        return true;
    // The probe is closed before it is deleted, so no open handle is left on it.
    file.close();
    if (io::fileManager) io::fileManager->deleteFile(probe);
    return false;
}

// The order matters: the scripts must be in place before they are run, and Profile.con runs after
// Default.con. The result is true even if a script could not be run.
bool Setup::runProfileScripts() {
    setupProfiles();
    makeFilesWritable(getSettingsPath("Settings/"));
    makeFilesWritable(getSettingsPath("Settings/Restart/"));
    const std::string arguments[8];
    io::mainConsole.runFile(getSettingsPath("Settings/Default.con"), arguments, io::consoleScratchResult);
    io::mainConsole.runFile(getSettingsPath("Settings/Profile.con"), arguments, io::consoleScratchResult);
    return true;
}

void Setup::makeFilesWritable(const std::string& folder) {
    std::list<io::FileInfo> entries;
    if (!io::fileManager) return;
    io::fileManager->listDirectory(folder, false, entries);
    // Folders are skipped because the file mode has no execute bit, and without it their contents
    // could not be reached. The folder argument must end in a slash, as the entry's path is
    // appended directly.
    for (const io::FileInfo& entry : entries)
        if (!entry.isDirectory) makeOwnerOnly(folder + entry.path);
}

void Setup::setupProfiles() {
    std::string base = getSettingsPath("");
    if (!settingsFileExists(base + "Settings/Profiles")) makeFolder(base + "Settings/Profiles");
    if (isSettingsFolderReadOnly()) {
        const std::string documents = personalDocumentsFolder();
        if (!documents.empty()) {
            base = documents + "/Valdrun 2740/" + base;
            makeFolders(base);
            makeFolder(base + "Settings");
        }
    }

    const std::string defaults = base + "Settings/Default/";
    const std::string defaultProfile = base + "Settings/Profiles/Default/";
    const std::string customProfile = base + "Settings/Profiles/Custom/";
    // The Controls folder, its four scripts and five profile scripts make 10 entries, which passes
    // the test against 9; with one of them missing the count is 9 and the profile is filled again.
    const bool defaultComplete = countEntries(defaultProfile) > c_completeProfileEntries;
    const bool customComplete = countEntries(customProfile) > c_completeProfileEntries;
    if (!defaultComplete || !customComplete) {
        makeFolder(defaultProfile);
        makeFolder(defaultProfile + "Controls");
        makeFolder(customProfile);
        makeFolder(customProfile + "Controls");
        // Only the incomplete profile is copied, but as a whole, so scripts still present in it
        // are overwritten by the defaults.
        if (!defaultComplete) copyProfileFiles(defaults, defaultProfile);
        if (!customComplete) copyProfileFiles(defaults, customProfile);
    }

    // One missing script is enough to replace the full set: if only Sound.con is gone, the other
    // four active scripts are overwritten as well.
    bool allActive = true;
    for (const char* script : c_activeScripts) allActive = allActive && settingsFileExists(base + "Settings/" + script);
    if (allActive) return;
    for (const char* script : c_activeScripts) {
        copyFile(defaults + script, base + "Settings/" + script);
        makeOwnerOnly(base + "Settings/" + script);
    }
}

// Both paths must end in a slash, and the destination's Controls folder must exist before the
// call.
void Setup::copyProfileFiles(const std::string& source, const std::string& destination) {
    for (const char* script : c_controlScripts) {
        copyFile(source + script, destination + script);
        makeOwnerOnly(destination + script);
    }
    // The server's profiles start from the low-quality variants.
    copyFile(source + "VideoLow.con", destination + "Video.con");
    copyFile(source + "VideoLow.con", destination + "VideoCustom.con");
    copyFile(source + "SoundLow.con", destination + "Sound.con");
    copyFile(source + "GeneralOptionsLow.con", destination + "GeneralOptions.con");
    for (const char* script : {"Video.con", "VideoCustom.con", "Sound.con", "GeneralOptions.con"})
        makeOwnerOnly(destination + script);
    copyFile(source + "SinglePlayerSettings.con", destination + "SinglePlayerSettings.con");
    makeOwnerOnly(destination + "SinglePlayerSettings.con");
}

}  // namespace kesk::vd
