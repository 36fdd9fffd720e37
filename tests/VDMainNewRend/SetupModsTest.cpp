/*
 * Checks how the set-up finds mods, runs their init scripts, mounts their archives and picks their
 * server-info pictures. Each case first writes small files or real archives, then drives the
 * set-up through s() and reads back mod records, paths or file contents by name. A scan has to
 * come before the record lookups, archive mounts and icon questions, since those answer from what
 * it stored. The start-up run of the current mod's script is a separate path, and the cases check
 * that a scan does not disturb what it set.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/TextBank.h"
#include "Engine/Io/File/FlatArchiveWriter.h"
#include "SetupFilesFixture.h"

namespace kesk::vd::testing {
namespace setupmodstest {
namespace {

using orn2::io::FlatArchiveWriter;

// Numbered parts stand beside their base here, such as texture_001.okr and texture.okr, so the
// mount order can be tested. The plain menu.okr is left out because the mount test writes it by
// itself: it follows the current mod, not the chosen one.
const std::vector<std::string> c_gameArchives = {
    "shaders.okr",          "objects.okr",      "animations.okr", "font.okr",     "treeMesh.okr",
    "texture_001.okr",      "texture.okr",      "sound_001.okr",  "sound.okr",    "standardMesh_001.okr",
    "standardMesh.okr",     "ai.okr",           "aiMeshes.okr",   "menu_001.okr", "Vd2740/game.okr",
};

// Keeps the order of the records, so a comparison with the result checks the order of the list as
// well as its content.
std::vector<std::string> names(const std::list<ModRecord>& records) {
    std::vector<std::string> out;
    for (const ModRecord& r : records) out.push_back(r.name);
    return out;
}

class SetupModsTest : public SetupFilesTest {
protected:
    // An archive written by our writer, holding `entries` below its mount prefix.
    void archive(const std::string& path, const std::map<std::string, std::string>& entries) {
        // A failed ASSERT in here leaves only this helper. The calling test is marked as failed
        // but goes on.
        FlatArchiveWriter writer;
        ASSERT_TRUE(writer.create(m_unix, path, orn2::io::FCStored)) << path;
        // The prefix is joined on without a separator, so entry names carry no leading slash. The
        // entry "which.txt" of objects.okr is later read as "objects/which.txt".
        for (const auto& [name, content] : entries) ASSERT_TRUE(writer.add(writer.mountPrefix() + name, content));
        ASSERT_TRUE(writer.finish()) << path;
    }
    // Reads a file by name through the file manager: archives first, then the disk. Empty when not found.
    std::string readByName(const std::string& path) {
        orn2::io::StreamHolder file;
        if (!file.open(path, orn2::io::FDOpenExisting, orn2::io::FARead, 0)) return "<none>";
        std::string text(file.size(), '\0');
        file.read(text.data(), static_cast<uint32_t>(text.size()));
        return text;
    }
};

// Two folders have a script, one has none, and one entry is a plain file. Only the first two may
// become records.
TEST_F(SetupModsTest, ScanKeepsOneRecordPerModWithAnInitScript) {
    // Two icon lines name the same key "XPack". The expected map further down holds first.tga, so
    // the first line for a key wins.
    const std::string xpackInit =
        "game.addModPath Mods/xpack/\n"
        "game.addModPath Mods/vd2740/\n"
        "game.customGameName \"XPack Game\"\n"
        "game.customGameVersion 1.2\n"
        "game.customGameUrl http://example.invalid/xpack\n"
        "game.customGameInfo Info\n"
        "game.addModServerInfoIcon XPack first.tga\n"
        "game.addModServerInfoIcon XPack second.tga\n";
    // This script sets no custom game name, so its record must show an empty one and not a value
    // left over from another mod's script.
    const std::string sampleInit = "game.addModPath Mods/vd2740/\ngame.addLanguageRunTimeDirectory Lang/\n";
    write("mods/xpack/init.con", xpackInit);
    write("mods/vd2740/init.con", sampleInit);
    write("mods/bare/readme.txt", "no script\n");
    write("mods/notes.txt", "a file, not a mod\n");
    // These values belong to the running mod. They are set before the scan so that a script of a
    // scanned mod writing over them would show.
    s().setCustomGameName("Mine");
    s().setCustomGameInfo("kept");

    ASSERT_TRUE(s().scanMods());
    // The folders were written with xpack first, yet vd2740 is expected first: the list does not
    // follow the order of creation.
    EXPECT_EQ(names(s().getMods().getModList()), (std::vector<std::string>{"vd2740", "xpack"}));
    EXPECT_EQ(m_runner.requested, (std::vector<std::string>{"Mods/vd2740/init.con", "Mods/xpack/init.con"}));

    // Lookup ignores case, while the record keeps the folder's own spelling.
    const ModRecord& xpack = s().findModRecord("XPACK");
    EXPECT_EQ(xpack.name, "xpack");
    EXPECT_EQ(xpack.paths, (std::vector<std::string>{"Mods/xpack/", "Mods/vd2740/"}));
    EXPECT_EQ(xpack.customGameName, "XPack Game");
    EXPECT_EQ(xpack.customGameVersion, "1.2");
    EXPECT_EQ(xpack.customGameUrl, "http://example.invalid/xpack");
    EXPECT_EQ(xpack.customGameInfo, "Info");
    // The checksum starts again for each mod.
    EXPECT_EQ(xpack.scriptCrc, xpackInit.size());
    const ModRecord& sample = s().findModRecord("vd2740");
    EXPECT_EQ(sample.paths, std::vector<std::string>{"Mods/vd2740/"});
    // In this test the checksum equals the script's length in bytes. vd2740 runs first, so a sum
    // carried over would make the value of xpack too large by this script's length.
    EXPECT_EQ(sample.scriptCrc, sampleInit.size());
    EXPECT_EQ(sample.customGameName, "");
    EXPECT_EQ(s().getMods().getServerInfoIcons(), (std::map<std::string, std::string>{{"XPack", "first.tga"}}));

    // The scan leaves the running mod's own state as it was.
    EXPECT_EQ(s().getMods().getCurrentMod().name, "VD2740");
    EXPECT_EQ(s().getCustomGameName(), "Mine");
    EXPECT_EQ(s().getCustomGameInfo(), "kept");
    EXPECT_TRUE(s().getMods().getCurrentMod().paths.empty());
    EXPECT_TRUE(s().getModPaths().empty());
    // Both switches are shared state that the scan turns on for its own use. Left on, they would
    // change how scripts run afterwards.
    EXPECT_FALSE(s().getMods().isMultiModScan());
    EXPECT_FALSE(orn2::io::mainConsole.isScriptCrcEnabled());

    EXPECT_TRUE(s().isModInstalled("XPack"));
    EXPECT_FALSE(s().isModInstalled("bare"));
    // A miss does not give null: the lookup returns a reference to the current mod's record. The
    // addresses are compared because equal content would not prove that. Callers that must know
    // whether a mod exists need isModInstalled.
    EXPECT_EQ(&s().findModRecord("bare"), &s().getMods().getCurrentMod());
}

// The early way out when there is no folder to scan must restore the same state as a full scan:
// the custom name is kept and both switches are off.
TEST_F(SetupModsTest, ScanWithoutModsFolderKeepsTheCurrentMod) {
    s().setCustomGameName("Mine");
    EXPECT_FALSE(s().scanMods());
    EXPECT_TRUE(s().getMods().getModList().empty());
    EXPECT_EQ(s().getCustomGameName(), "Mine");
    EXPECT_FALSE(s().getMods().isMultiModScan());
    EXPECT_FALSE(orn2::io::mainConsole.isScriptCrcEnabled());
}

// Follows the current mod's script through start-up, where its commands fill the set-up's own path
// list, and then through a scan, where the same commands fill a record.
TEST_F(SetupModsTest, ModPathsOfTheCurrentModLoadTheirTextTables) {
    write("mods/vd2740/init.con",
          "game.addModPath Mods/vd2740/\ngame.addModPath Mods/Extra/\ngame.customGameName Sample\n");
    // The columns are separated by tabs below a heading row. The key is written in capitals and
    // asked for in small letters further down, so the lookup ignores case.
    write("mods/vd2740/lexiconall.dat", "Key\tEnglish\nSETUP_MODS_TEST_KEY\tFrom the mod\n");
    orn2::textBank.setLanguage(0);

    // This call runs the init script and then loads the text tables below the paths it added. It
    // also marks the mod's initialisation as done, which is why a later addModPath changes
    // nothing.
    ASSERT_TRUE(s().openTextLog());
    EXPECT_TRUE(s().isModInitDone());
    EXPECT_EQ(s().getModPaths(), (std::vector<std::string>{"Mods/vd2740/", "Mods/Extra/"}));
    EXPECT_EQ(orn2::textBank.getText("setup_mods_test_key"), L"From the mod");
    EXPECT_EQ(s().getCustomGameName(), "Sample");

    // After start-up the command has no effect.
    run("game.addModPath Mods/Late/");
    EXPECT_EQ(s().getModPaths().size(), 2u);
    // The scan runs the same script into a record and leaves the start-up's list alone.
    ASSERT_TRUE(s().scanMods());
    // Stops the test here if the list is empty, since front() on an empty list is undefined.
    ASSERT_EQ(s().getMods().getModList().size(), 1u);
    EXPECT_EQ(s().getMods().getModList().front().paths, s().getModPaths());
    // Four paths here would mean the scan had appended the script's two paths to the live list a
    // second time.
    EXPECT_EQ(s().getModPaths().size(), 2u);
    EXPECT_EQ(s().getCustomGameName(), "Sample");
}

// xpack lists its own folder first and vd2740 second, while vd2740 is the current mod. That lets
// one set-up show the order of paths, the order of archives and the parts that ignore the chosen
// mod.
TEST_F(SetupModsTest, MountsGameArchivesOfTheChosenModThenMenuAndLevelsOfTheCurrentOne) {
    write("mods/xpack/init.con", "game.addModPath Mods/xpack/\ngame.addModPath Mods/vd2740/\n");
    write("mods/vd2740/init.con", "game.addModPath Mods/vd2740/\n");
    // Each archive stores the mod and file it came from, so the text read back through a shared
    // mount name tells which archive answered.
    for (const char* mod : {"xpack", "vd2740"}) {
        for (const std::string& name : c_gameArchives)
            archive(std::string("Mods/") + mod + "/Archives/" + name, {{"which.txt", std::string(mod) + ":" + name}});
        // The entry has a name of its own because menu_001.okr also mounts as "menu" and holds
        // which.txt. Under the same name, one of the two archives would hide the other.
        archive(std::string("Mods/") + mod + "/Archives/menu.okr", {{"base.txt", std::string(mod) + ":menu.okr"}});
        archive(std::string("Mods/") + mod + "/Archives/Vd2740/Levels/" + mod + "Level.okr", {{"which.txt", mod}});
    }
    // Replaces the objects.okr written by the loop with one that has an extra entry. xpack's
    // objects.okr lacks sampleOnly.txt, so the name can be found only through the second path.
    archive("Mods/vd2740/Archives/objects.okr", {{"which.txt", "vd2740:objects.okr"}, {"sampleOnly.txt", "behind"}});
    ASSERT_TRUE(s().scanMods());

    s().mountArchives("XPack");
    // Every archive of the first path is mounted, in the table's order: a numbered part answers before its base.
    const std::map<std::string, std::string> expected = {
        {"shaders", "shaders.okr"},       {"objects", "objects.okr"},       {"animations", "animations.okr"},
        {"font", "font.okr"},             {"treeMesh", "treeMesh.okr"},     {"texture", "texture_001.okr"},
        {"sound", "sound_001.okr"},       {"standardMesh", "standardMesh_001.okr"},
        {"ai", "ai.okr"},                 {"aiMeshes", "aiMeshes.okr"},     {"menu", "menu_001.okr"},
        {"Vd2740/game", "Vd2740/game.okr"},
    };
    // For "texture" both texture_001.okr and texture.okr hold which.txt, and the answer must be
    // "xpack:texture_001.okr". An answer starting with "vd2740:" would mean the second path was
    // searched first.
    for (const auto& [mount, archiveName] : expected)
        EXPECT_EQ(readByName(mount + "/which.txt"), "xpack:" + archiveName) << mount;
    // The second path's archives come after the first's.
    EXPECT_EQ(readByName("Objects/sampleOnly.txt"), "behind");
    // The menu archive and the levels come from the current mod only.
    EXPECT_EQ(readByName("menu/base.txt"), "vd2740:menu.okr");
    EXPECT_EQ(readByName("Vd2740/Levels/vd2740Level/which.txt"), "vd2740");
    EXPECT_EQ(readByName("Vd2740/Levels/xpackLevel/which.txt"), "<none>");
    // Mounting also puts the chosen mod's script checksum into the console. It is compared with
    // the record, so it must come from the scan's result.
    EXPECT_EQ(orn2::io::mainConsole.getScriptCrc(), s().findModRecord("xpack").scriptCrc);

    // Every call mounts from scratch.
    s().mountArchives("vd2740");
    // After the xpack mount this name answered from xpack. The vd2740 answer shows that the
    // earlier mounts are gone and not merely searched later.
    EXPECT_EQ(readByName("objects/which.txt"), "vd2740:objects.okr");
    EXPECT_EQ(orn2::io::mainConsole.getScriptCrc(), s().findModRecord("vd2740").scriptCrc);

    // A name that is no installed mod mounts no game archives, but the current mod's menu and levels.
    s().mountArchives("../xpack");
    EXPECT_EQ(readByName("objects/which.txt"), "<none>");
    EXPECT_EQ(readByName("menu/base.txt"), "vd2740:menu.okr");
    EXPECT_EQ(orn2::io::mainConsole.getScriptCrc(), 0u);
}

// Covers the order of picture types, the fallback picture and the cache. The cache outlives a
// single test, so the mod names here should not be reused by other tests that expect a different
// picture.
TEST_F(SetupModsTest, ServerInfoIconsPreferDdsAndAreCachedForTheProcess) {
    // A script with nothing but a line end is enough for a folder to count as a mod.
    for (const char* mod : {"iconboth", "icontga", "iconnone"}) write(std::string("mods/") + mod + "/init.con", "\n");
    write("mods/iconboth/serverinfo.dds", "d");
    write("mods/iconboth/serverinfo.tga", "t");
    write("mods/icontga/serverinfo.tga", "t");
    ASSERT_TRUE(s().scanMods());
    EXPECT_EQ(s().findModRecord("iconboth").serverInfoIcon, "../../Mods/iconboth/serverInfo.dds");
    EXPECT_EQ(s().findModRecord("icontga").serverInfoIcon, "../../Mods/icontga/serverInfo.tga");
    // Unknown while it was scanned, and stored empty.
    EXPECT_EQ(s().findModRecord("iconnone").serverInfoIcon, "");

    // The first answer is kept, even once the mod is installed or gets a picture.
    write("mods/iconnone/serverinfo.dds", "d");
    // The scan had already asked for this icon, so the fallback picture is in the cache and the
    // new file is not noticed. The record shows empty text for the same answer.
    EXPECT_EQ(s().getModServerInfoIcon("iconnone"), "Menu/serverInfo/unknown_game.tga");

    // Pictures that a name would reach outside one folder below "Mods" are not looked for.
    write("mods/not/one/serverinfo.dds", "d");
    // This is the file that ".." below Mods would lead to, as the one above is for "not/one". Both
    // exist, so the fallback answer proves the names were refused and not just missing.
    write("serverinfo.dds", "d");
    struct Case {
        const char* name;
        const char* icon;
    };
    // "multiMod" is matched with its exact spelling, so "multimod" counts as an unknown mod. The
    // empty name, "(none)" and the current mod give no picture at all, not even the fallback.
    const Case cases[] = {
        {"multiMod", "Menu/serverInfo/menu_icon_maps_16x16.dds"},
        {"multimod", "Menu/serverInfo/unknown_game.tga"},
        {"", ""},
        {"(none)", ""},
        {"vd2740", ""},
        {"notInstalled", "Menu/serverInfo/unknown_game.tga"},
        {"not/one", "Menu/serverInfo/unknown_game.tga"},
        {"..", "Menu/serverInfo/unknown_game.tga"},
    };
    for (const Case& c : cases) EXPECT_EQ(s().getModServerInfoIcon(c.name), c.icon) << c.name;
}

}  // namespace
}  // namespace setupmodstest
}  // namespace kesk::vd::testing
