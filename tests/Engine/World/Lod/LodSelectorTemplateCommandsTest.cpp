/*
 * Drives the selector template commands through the main console, the way a script would, and
 * checks the answer text of the lines. The registry makes the manager as a singleton when the
 * fixture is built; the commands act on that manager and on its active template, which create and
 * active change, so a line's answer depends on the lines before it. Saving runs through the same
 * console and writes into a temporary working folder. The fixture has to raise the console's
 * access level first and put back the globals it touched afterwards.
 */
#include "Engine/World/Lod/LodSelectorTemplateCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileModule.h"
#include "Engine/World/Lod/LodSelectorTemplateManager.h"
#include "Engine/World/Lod/LodSelectors.h"
#include "Engine/World/ObjTemplLodModule.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace worldtest::lod {
namespace lodselectortemplatecommandstest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// The module in a class registry of the test's own, its singleton made as start-up makes it, and the commands run
// through the main console in a temporary working folder.
class LodSelectorTemplateCommandsTest : public ::testing::Test {
protected:
    LodSelectorTemplateCommandsTest() {
        // The members are built before this body, so the modules are in place and the global is
        // null when the singletons are made.
        classManager->createSingletons();
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
    }
    ~LodSelectorTemplateCommandsTest() override {
        io::mainConsole.setAccessLevel(m_savedAccess);
        // The singleton is released while the modules are still there, since members go after the
        // body; the null check covers a start-up that made none.
        if (lodSelectorTemplateManager) lodSelectorTemplateManager->release();
        lodSelectorTemplateManager = nullptr;
    }

    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }
    size_t templateCount() {
        return static_cast<LodSelectorTemplateManager*>(lodSelectorTemplateManager)->templateCount();
    }

    // First in the class and so last to be restored: the earlier manager comes back after the
    // modules made here are gone.
    vdtest::RestoreGlobal<ILodSelectorTemplateManager*> holder{lodSelectorTemplateManager, nullptr};
    // Set to 1 and restored because a test changes the real global through the Renderer property.
    vdtest::RestoreGlobal<float> factor{lodObjectDistanceLodFactor, 1.0f};
    vdtest::ScopedModules modules{new io::FileModule(), new ObjTemplLodModule()};
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    int32_t m_savedAccess = 0;
};

TEST_F(LodSelectorTemplateCommandsTest, TheModuleDeclaresItsClassesAndTheManager) {
    std::vector<ClassInfo> classes;
    RefPtr<ObjTemplLodModule> module = RefPtr<ObjTemplLodModule>::adopt(new ObjTemplLodModule());
    module->getClasses(classes);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {38055, "kesk.orn2.world.ObjectTemplate.LodObject"},
        {38058, "kesk.orn2.world.LodSelectorTemplate.DistanceSelector"},
        {38060, "kesk.orn2.world.LodSelectorTemplate.CompareSelector"},
        {38061, "kesk.orn2.world.LodSelectorTemplate.DistCompareSelector"},
        {38064, "kesk.orn2.world.LodSelectorTemplate.DistCompareSelector2"},
        {38056, "kesk.orn2.world.LodObjectTemplateManager.Standard"},
    };
    // Fatal on a mismatch, because the loop indexes classes by the length of expected. The
    // comparison is by position, so the order of declaration counts too.
    ASSERT_EQ(classes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(classes[i].classId, expected[i].first) << i;
        EXPECT_EQ(classes[i].className, expected[i].second) << i;
    }
    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    ASSERT_EQ(singletons.size(), 1u);
    EXPECT_EQ(singletons[0].name, "LodSelectorTemplateManager");
    EXPECT_EQ(singletons[0].interfaceId, 50404u);
    EXPECT_EQ(singletons[0].classId, 38056u);
    ASSERT_NE(lodSelectorTemplateManager, nullptr) << "start-up made the singleton";
    EXPECT_NE(lodSelectorPool, nullptr);

    // The factories refuse an outer object and an interface the object lacks.
    EXPECT_EQ(classManager->createInstance(38058, IID_ILodSelectorTemplate, 1), nullptr);
    // A distance selector template has no compare interface, and the manager class in the next
    // line is no selector template, so both requests get null.
    EXPECT_EQ(classManager->createInstance(38058, IID_ICompareLodSelectorTemplate, 0), nullptr);
    EXPECT_EQ(classManager->createInstance(38056, IID_ILodSelectorTemplate, 0), nullptr);
    RefPtr<IBase> saveable = RefPtr<IBase>::adopt(classManager->createInstance(38061, IID_IConsoleSaveable, 0));
    EXPECT_NE(saveable.get(), nullptr);
}

TEST_F(LodSelectorTemplateCommandsTest, CreateMakesTheActiveTemplateAndTheKindCommandsFollowIt) {
    // One running script, not independent cases. The distances 50 and 10 are kept in ascending
    // order, so index 0 is 10, and two of them make three levels; an index outside the values
    // answers 0. DistCompareSelector counts its one comparison and not its limit, which gives 2
    // levels, while DistCompareSelector2 counts its one distance and not its comparison, which
    // also gives 2.
    const std::vector<std::pair<const char*, const char*>> lines = {
        {"LodSelectorTemplate.create DistanceSelector near", "near"},
        {"LodSelectorTemplate.addLodDistance 50", ""},
        {"LodSelectorTemplate.addLodDistance 10", ""},
        {"LodSelectorTemplate.getLodLevelCount", "3"},
        {"LodSelectorTemplate.getLodDistance 0", "10"},
        {"LodSelectorTemplate.getLodDistance 7", "0"},
        {"LodSelectorTemplate.getLodDistance -1", "0"},
        {"LodSelectorTemplate.name", "near"},
        {"LodSelectorTemplate.name other", "Property is only readable!"},
        {"LodSelectorTemplate.addLodComparison 1", "Unknown object or method!"},
        {"LodSelectorTemplate.path ../hull", ""},
        {"LodSelectorTemplate.path", "../hull"},
        // A name taken in any case leaves no active template; an unknown kind leaves the active one.
        {"LodSelectorTemplate.create distanceselector NEAR", "No lod selector template"},
        {"LodSelectorTemplate.addLodDistance 3", "Unknown object or method!"},
        {"LodSelectorTemplate.active", "No lod selector template"},
        {"LodSelectorTemplate.name", "Unknown object or method!"},
        {"LodSelectorTemplate.printScript", ""},
        {"LodSelectorTemplate.active NEAR", ""},
        {"LodSelectorTemplate.active", "near"},
        {"LodSelectorTemplate.create Mirror x", "No lod selector template"},
        {"LodSelectorTemplate.active", "near"},
        {"LodSelectorTemplate.create compareselector cmp", "cmp"},
        {"LodSelectorTemplate.addLodComparison 2", ""},
        {"LodSelectorTemplate.getLodComparison 0", "2"},
        {"LodSelectorTemplate.getLodComparison 1", "0"},
        {"LodSelectorTemplate.addLodDistance 2", "Unknown object or method!"},
        {"LodSelectorTemplate.printScript",
         "LodSelectorTemplate.create CompareSelector cmp\r\nLodSelectorTemplate.addLodComparison 2\r\n"},
        {"LodSelectorTemplate.create DistCompareSelector inside", "inside"},
        {"LodSelectorTemplate.addLodDistance 150", ""},
        {"LodSelectorTemplate.addLodComparison 0.5", ""},
        {"LodSelectorTemplate.getLodComparison 0", "0.5"},
        {"LodSelectorTemplate.getLodLevelCount", "2"},
        {"LodSelectorTemplate.getLodDistance 0", "Unknown object or method!"},
        {"LodSelectorTemplate.hasDestroyedLod", "Unknown object or method!"},
        {"LodSelectorTemplate.create DistCompareSelector2 wreck", "wreck"},
        {"LodSelectorTemplate.hasDestroyedLod 1", ""},
        {"LodSelectorTemplate.hasDestroyedLod", "1"},
        {"LodSelectorTemplate.addLodDistance 20", ""},
        {"LodSelectorTemplate.addLodComparison 4", ""},
        {"LodSelectorTemplate.getLodDistance 0", "20"},
        {"LodSelectorTemplate.getLodLevelCount", "2"},
        // A kind name that no template has makes an empty template of that kind.
        {"LodSelectorTemplate.active CompareSelector", ""},
        {"LodSelectorTemplate.name", "CompareSelector"},
        {"LodSelectorTemplate.getLodLevelCount", "1"},
        {"LodSelectorTemplate.active nosuchtemplate", ""},
        {"LodSelectorTemplate.active", "No lod selector template"},
        {"Renderer.lodObjectDistanceLodFactor 2", ""},
        {"Renderer.lodObjectDistanceLodFactor", "2"},
    };
    for (const auto& [line, answer] : lines) EXPECT_EQ(run(line), answer) << line;
    EXPECT_EQ(lodObjectDistanceLodFactor, 2.0f);
    // These are near, cmp, inside, wreck and CompareSelector; the refused creates and the unknown
    // names add nothing.
    EXPECT_EQ(templateCount(), 5u);

    // Selectors made before the templates go keep working.
    RefPtr<ILodSelector> kept = RefPtr<ILodSelector>::adopt(lodSelectorTemplateManager->getTemplate("near")->createSelector());
    ASSERT_NE(kept.get(), nullptr);
    EXPECT_EQ(run("LodSelectorTemplate.deleteAll"), "");
    EXPECT_EQ(templateCount(), 0u);
    EXPECT_EQ(run("LodSelectorTemplate.active"), "No lod selector template");
    EXPECT_EQ(kept->getClassId(), 38057);
    // The path ../hull as step codes: 0 goes up to the parent and 3 looks for a name. The selector
    // holds its own copy, so it can be read after the template is gone.
    EXPECT_EQ(static_cast<PathLodSelector*>(kept.get())->steps(), (std::vector<int32_t>{0, 3}));
}

TEST_F(LodSelectorTemplateCommandsTest, SaveAllWritesEveryTemplateInNameOrderUnderItsHeader) {
    // Created as b before A, so a file in order of creation would not match.
    run("LodSelectorTemplate.create DistanceSelector b");
    run("LodSelectorTemplate.addLodDistance 10");
    run("LodSelectorTemplate.create DistCompareSelector2 A");
    run("LodSelectorTemplate.addLodDistance 25");
    // The manager puts a header with CR LF line ends before a template's own text.
    // DistCompareSelector2 writes a header itself, with LF, so A has two and b has one.
    const std::string expected =
        "rem\r\nrem *** A ***\r\nrem\r\n"
        "\n\nrem *** A ***\nLodSelectorTemplate.create DistCompareSelector2 A\nLodSelectorTemplate.addLodDistance 25\r\n"
        "rem\r\nrem *** b ***\r\nrem\r\n"
        "LodSelectorTemplate.create DistanceSelector b\r\nLodSelectorTemplate.addLodDistance 10\r\n";
    // Without a file name the command falls back to lodselectortemplates.con in the working
    // folder.
    EXPECT_EQ(run("LodSelectorTemplate.saveAll"), "1");
    EXPECT_EQ(dir.read("lodselectortemplates.con"), expected) << "the file system keeps names in lower case";
    // The out folder does not exist yet, so saving has to make it.
    EXPECT_EQ(run("LodSelectorTemplate.saveAll out/lod.con"), "1");
    EXPECT_EQ(dir.read("out/lod.con"), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/lod.con.tmp"));

    // The file name comes from the console: only names inside the server's folder.
    vdtest::LogCapture log;
    // One path climbs directly, one is absolute, and one climbs after entering a folder:
    // a/../../outside.con comes out at ../outside.con, so looking at the first part alone is not
    // enough.
    for (const char* path : {"../outside.con", "/tmp/outside.con", "a/../../outside.con"}) {
        EXPECT_EQ(run(std::string("LodSelectorTemplate.saveAll ") + path), "0") << path;
        EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "outside.con")) << path;
    }
    // Three refused paths, three warnings. The counts are read before the next case, whose own
    // messages would otherwise be included.
    EXPECT_EQ(log.count(c_DTWarning), 3u);
    EXPECT_EQ(log.count(c_DTError), 0u);
    dir.write("blocked", "a file where a folder would be");
    EXPECT_EQ(run("LodSelectorTemplate.saveAll blocked/lod.con"), "0") << "a file that cannot be made";
}

}  // namespace
}  // namespace lodselectortemplatecommandstest
}  // namespace worldtest::lod
