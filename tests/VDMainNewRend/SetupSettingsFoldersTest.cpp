/*
 * Runs the set-up's profile scripts against a temporary installation and checks what the settings
 * folder holds afterwards: which default each copied file came from, the access modes, and which
 * files an existing installation keeps. The defaults are written with their own names as content,
 * so reading a copy reveals its source. A typical test lays down the defaults, runs the scripts
 * once to reach a complete state, disturbs one thing and runs them again. The last tests look at
 * the probe that decides whether the settings folder can be written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "SetupFilesFixture.h"

namespace kesk::vd::testing {
namespace setupsettingsfolderstest {
namespace {

// The shipped defaults, as they lie on disk, each file holding its own name.
const std::vector<std::string> c_defaultFiles = {
    "controls.con", "profile.con",    "video.con",    "sound.con",         "generaloptions.con",
    "singleplayersettings.con",       "videolow.con", "soundlow.con",      "generaloptionslow.con",
    "videomedium.con",                "videohigh.con", "controls/air.con", "controls/land.con",
    "controls/common.con",            "controls/infantry.con",
};

// What a profile holds after it was filled: file -> the default it came from.
const std::vector<std::pair<std::string, std::string>> c_profileFiles = {
    {"controls/air.con", "controls/air.con"},           {"controls/land.con", "controls/land.con"},
    {"controls/common.con", "controls/common.con"},     {"controls/infantry.con", "controls/infantry.con"},
    {"video.con", "videolow.con"},                      {"videocustom.con", "videolow.con"},
    {"sound.con", "soundlow.con"},                      {"generaloptions.con", "generaloptionslow.con"},
    {"singleplayersettings.con", "singleplayersettings.con"},
};

// These are copied into the settings folder itself, each from the default of the same name. That
// differs from a profile, whose video.con, sound.con and generaloptions.con come from the low
// variants.
const char* const c_activeFiles[] = {"controls.con", "profile.con", "video.con", "sound.con", "generaloptions.con"};

class SetupSettingsFoldersTest : public SetupFilesTest {
protected:
    void writeDefaults(const std::string& settings) {
        for (const std::string& file : c_defaultFiles) write(settings + "default/" + file, "rem " + file + "\n");
    }
    std::set<std::string> listing(const std::string& folder) const {
        std::set<std::string> out;
        // The iterator yields folders as well as files, so "controls" appears in the result next
        // to "controls/air.con". Directory order is unspecified, which the set evens out.
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.path() / folder))
            out.insert(fs::relative(entry.path(), m_dir.path() / folder).string());
        return out;
    }
    void expectFilledProfile(const std::string& settings, const std::string& profile) {
        const std::string folder = settings + "profiles/" + profile + "/";
        std::set<std::string> expected = {"controls"};
        for (const auto& [file, source] : c_profileFiles) {
            expected.insert(file);
            EXPECT_EQ(read(folder + file), "rem " + source + "\n") << folder + file;
            EXPECT_EQ(mode(folder + file), 0600u) << folder + file;
        }
        // Comparing the complete listing also catches surplus files: videohigh.con, for example,
        // exists among the defaults but has no place in a profile.
        EXPECT_EQ(listing(folder), expected) << folder;
        EXPECT_EQ(mode(folder), 0700u);
        EXPECT_EQ(mode(folder + "controls"), 0700u);
    }
};

TEST_F(SetupSettingsFoldersTest, FreshSettingsGetBothProfilesAndTheActiveScripts) {
    writeDefaults("mods/vd2740/settings/");
    write("mods/vd2740/settings/default.con", "rem defaults\n");
    ASSERT_TRUE(s().runProfileScripts());

    EXPECT_EQ(mode("mods/vd2740/settings/profiles"), 0700u);
    expectFilledProfile("mods/vd2740/settings/", "default");
    expectFilledProfile("mods/vd2740/settings/", "custom");
    for (const char* file : c_activeFiles) {
        const std::string path = std::string("mods/vd2740/settings/") + file;
        EXPECT_EQ(read(path), std::string("rem ") + file + "\n") << path;
        EXPECT_EQ(mode(path), 0600u) << path;
    }
    EXPECT_FALSE(exists("mods/vd2740/settings/tempfilename"));
    // The two profile scripts run last, from the settings folder.
    ASSERT_GE(m_runner.requested.size(), 2u);
    // The size check above keeps end() - 2 inside the vector. The requested paths have mixed case
    // although the files were written in lower case.
    EXPECT_EQ(std::vector<std::string>(m_runner.requested.end() - 2, m_runner.requested.end()),
              (std::vector<std::string>{"mods/VD2740/Settings/Default.con", "mods/VD2740/Settings/Profile.con"}));
}

TEST_F(SetupSettingsFoldersTest, OnlyAnIncompleteProfileIsFilledAgain) {
    writeDefaults("mods/vd2740/settings/");
    s().runProfileScripts();
    // The file is changed but still present, so this profile counts as complete and the edit has
    // to survive. The other profile is removed entirely and must come back.
    write("mods/vd2740/settings/profiles/default/video.con", "rem edited\n");
    fs::remove_all(m_dir.path() / "mods/vd2740/settings/profiles/custom");

    s().runProfileScripts();
    expectFilledProfile("mods/vd2740/settings/", "custom");
    EXPECT_EQ(read("mods/vd2740/settings/profiles/default/video.con"), "rem edited\n");
}

TEST_F(SetupSettingsFoldersTest, OneMissingActiveScriptRestoresAllFive) {
    writeDefaults("mods/vd2740/settings/");
    s().runProfileScripts();
    write("mods/vd2740/settings/profile.con", "rem mine\n");
    // All five present: nothing is copied.
    s().runProfileScripts();
    EXPECT_EQ(read("mods/vd2740/settings/profile.con"), "rem mine\n");

    // One file is missing now, and the edited profile.con is overwritten along with it: the five
    // are restored as a set, so a local edit is lost when another of them disappears.
    fs::remove(m_dir.path() / "mods/vd2740/settings/sound.con");
    s().runProfileScripts();
    EXPECT_EQ(read("mods/vd2740/settings/sound.con"), "rem sound.con\n");
    EXPECT_EQ(read("mods/vd2740/settings/profile.con"), "rem profile.con\n");
}

TEST_F(SetupSettingsFoldersTest, FilesOfSettingsAndRestartBecomeOwnerOnly) {
    writeDefaults("mods/vd2740/settings/");
    for (const char* file : {"mods/vd2740/settings/maplist.con", "mods/vd2740/settings/restart/state.con",
                             "mods/vd2740/settings/keep/inner.con"})
        write(file, "rem\n");
    // The modes are set explicitly so that the starting point is known and differs from the 0600
    // expected later, whatever mode the files were created with.
    for (const char* path : {"mods/vd2740/settings/maplist.con", "mods/vd2740/settings/restart/state.con",
                             "mods/vd2740/settings/keep/inner.con"})
        fs::permissions(m_dir.path() / path, fs::perms(0644));
    fs::permissions(m_dir.path() / "mods/vd2740/settings/keep", fs::perms(0755));

    s().runProfileScripts();
    EXPECT_EQ(mode("mods/vd2740/settings/maplist.con"), 0600u);
    EXPECT_EQ(mode("mods/vd2740/settings/restart/state.con"), 0600u);
    // Folders inside, and what they hold, are left alone.
    EXPECT_EQ(mode("mods/vd2740/settings/keep"), 0755u);
    EXPECT_EQ(mode("mods/vd2740/settings/keep/inner.con"), 0644u);
}

TEST_F(SetupSettingsFoldersTest, OverlayPathHoldsTheSettings) {
    ASSERT_TRUE(s().applyCommandLineOptions("+overlayPath Overlay/Srv"));
    // The overlay path keeps the case it was typed in, while the files below are laid down in
    // lower case.
    EXPECT_EQ(s().getSettingsPath("Settings/maplist.con"), "Overlay/Srv/Settings/maplist.con");
    EXPECT_EQ(s().getSettingsWritePath("Settings/maplist.con"), "Overlay/Srv/Settings/maplist.con");
    writeDefaults("overlay/srv/settings/");
    // Defaults lie in the mod's own folder too, so a run that overlooked the overlay would have
    // material to fill profiles there, and their absence below means something.
    writeDefaults("mods/vd2740/settings/");

    s().runProfileScripts();
    expectFilledProfile("overlay/srv/settings/", "default");
    expectFilledProfile("overlay/srv/settings/", "custom");
    EXPECT_FALSE(exists("mods/vd2740/settings/profiles"));
    EXPECT_FALSE(exists("overlay/srv/settings/tempfilename"));
}

TEST_F(SetupSettingsFoldersTest, WritabilityProbeLeavesNothingBehind) {
    // The probe uses this file name. A leftover must neither make the folder look read-only nor
    // remain afterwards; the second call repeats the check from a folder without the leftover.
    write("mods/vd2740/settings/tempfilename", "left from a crash\n");
    EXPECT_FALSE(s().isSettingsFolderReadOnly());
    EXPECT_FALSE(exists("mods/vd2740/settings/tempfilename"));
    EXPECT_FALSE(s().isSettingsFolderReadOnly());
    EXPECT_FALSE(exists("mods/vd2740/settings/tempfilename"));
}

// A file where the settings folder belongs takes no probe, whoever the server runs as; a folder without write
// permission refuses it too, except to the superuser, whom folder modes do not bind.
TEST_F(SetupSettingsFoldersTest, WritabilityProbeAnswersReadOnly) {
    write("mods/vd2740/settings", "a file, not a folder\n");
    EXPECT_TRUE(s().isSettingsFolderReadOnly());
    EXPECT_EQ(read("mods/vd2740/settings"), "a file, not a folder\n");

    // The plain file has to go first, since a folder cannot be created under a name that is taken.
    fs::remove(m_dir.path() / "mods/vd2740/settings");
    write("mods/vd2740/settings/maplist.con", "rem\n");
    // Mode 0500 lets the owner list and enter the folder but not create files in it. With
    // effective user id 0 the probe still succeeds, so the expected answer is false there and true
    // for other users.
    fs::permissions(m_dir.path() / "mods/vd2740/settings", fs::perms(0500));
    EXPECT_EQ(s().isSettingsFolderReadOnly(), ::geteuid() != 0);
    // Write permission is given back because deleting the files inside, as a clean-up of the
    // temporary folder must, needs it on the folder.
    fs::permissions(m_dir.path() / "mods/vd2740/settings", fs::perms(0700));
}

}  // namespace
}  // namespace setupsettingsfolderstest
}  // namespace kesk::vd::testing
