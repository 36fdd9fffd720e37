/*
 * Starts the server once on a fresh installation and checks the settings folder it leaves behind:
 * which files exist, their permission bits and their contents. Two tables of expected names drive
 * both the polling and the final checks. The test polls the disk until the profiles and active
 * scripts look complete, stops the server, and only then compares each entry, so a timeout shows
 * up as specific failed expectations.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "support/ServerProcess.h"

namespace settingsfolderstest {
namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// Keeps the permission, set-id and sticky bits and drops the file type. A path that cannot be read
// gives 0, which never equals 0600 or 0700, so a missing file fails the mode checks.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Relative paths of everything below the folder, subfolders included. Errors go into ec instead of
// being thrown, so a folder that does not exist yet gives an empty set while the server is still
// starting.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.insert(fs::relative(it->path(), folder).string());
    return out;
}

// The folder "controls" is an entry of its own, because the listing returns folders too.
const std::set<std::string> c_profile = {
    "controls",  "controls/air.con",         "controls/land.con",  "controls/common.con", "controls/infantry.con",
    "video.con", "videocustom.con",          "sound.con",          "generaloptions.con",
    "singleplayersettings.con",
};
const char* const c_active[] = {"controls.con", "profile.con", "video.con", "sound.con", "generaloptions.con"};

bool profilesReady(const fs::path& settings) {
    if (listing(settings / "profiles/default") != c_profile || listing(settings / "profiles/custom") != c_profile)
        return false;
    for (const char* file : c_active)
        if (modeOf(settings / file) != 0600) return false;
    return true;
}

// The sample mod ships only its defaults; the first start makes the profiles and the active scripts from them.
TEST(SettingsFoldersTest, FirstStartMakesTheProfileFolders) {
    vdtest::Installation install;
    const fs::path settings = install.modPath() / "settings";
    ASSERT_TRUE(fs::exists(settings / "default/videolow.con"));
    ASSERT_FALSE(fs::exists(settings / "profiles"));
    // Nothing may exist beforehand, or the later checks could pass on files this start did not
    // make.
    for (const char* file : c_active) ASSERT_FALSE(fs::exists(settings / file)) << file;

    vdtest::ServerProcess server;
    ASSERT_TRUE(server.start(install.root(), {}));
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // Each wait also drains the server's output, so it never blocks on a full pipe.
    while (!profilesReady(settings) && !server.waitExit(std::chrono::milliseconds(20)) && Clock::now() < deadline) {
    }
    // The server may go on into its frame loop; the folders are made long before.
    if (server.running()) server.kill();

    EXPECT_EQ(modeOf(settings / "profiles"), 0700u);
    for (const char* profile : {"profiles/default", "profiles/custom"}) {
        EXPECT_EQ(listing(settings / profile), c_profile) << profile;
        EXPECT_EQ(modeOf(settings / profile), 0700u) << profile;
        EXPECT_EQ(modeOf(settings / profile / "controls"), 0700u) << profile;
        for (const std::string& entry : c_profile) {
            if (entry != "controls") {
                EXPECT_EQ(modeOf(settings / profile / entry), 0600u) << profile << "/" << entry;
            }
        }
        // Both profiles take their video.con from videolow.con, while the active video.con below
        // must match the default of its own name.
        EXPECT_EQ(install.read(std::string("mods/vd2740/settings/") + profile + "/video.con"),
                  install.read("mods/vd2740/settings/default/videolow.con"));
    }
    for (const char* file : c_active) {
        EXPECT_EQ(modeOf(settings / file), 0600u) << file;
        EXPECT_EQ(install.read(std::string("mods/vd2740/settings/") + file),
                  install.read(std::string("mods/vd2740/settings/default/") + file))
            << file;
    }
    EXPECT_FALSE(fs::exists(settings / "tempfilename"));
}

}  // namespace
}  // namespace settingsfolderstest
