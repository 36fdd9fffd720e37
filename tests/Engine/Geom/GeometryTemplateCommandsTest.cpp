/*
 * Runs the geometry template commands as console lines and checks both the text they answer with
 * and what they leave in the manager or on disk. The commands work through process-wide state,
 * such as the console's working path and access level, the file manager and the object manager
 * holder. The fixture therefore sets these up before each test and puts them back or clears them
 * after it. A test passes a line to run, which returns the reply, error texts included, as a
 * string.
 */
#include "Engine/Geom/GeometryTemplateCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FileModule.h"
#include "Engine/World/Object.h"
#include "Engine/World/RecordingObjectManager.h"
#include "Engine/World/WorldFakes.h"
#include "GeometryTemplateFixture.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace geomtest {
namespace geometrytemplatecommandstest {
namespace {

// The object manager stands in with an active object of the test's choosing.
class ActiveObjectManager : public worldtest::RecordingObjectManager {
public:
    world::IObject* getActiveObject() override { return active; }
    // A plain pointer without a reference; the test clears it once it has released the object.
    world::IObject* active = nullptr;
};

// The commands run through the main console against a manager of their own, with a file manager over a temporary
// working folder for the files they write.
class GeometryTemplateCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry outlives a single test, so the static makes the registration happen once
        // for the whole run.
        static const bool registered = consoleRegistry.registerConsoleObjects(geometryCoreConsoleObjects());
        (void)registered;
        // The address of the holder is passed, not a manager, so the holder may still be empty
        // here, as the last test needs.
        setObjectManagerHolder(&world::objectManager);
        // The memory streams the commands write into.
        TemplateManagerFixture::registerModule(new io::FileModule());
        m_files = new io::FileManager();
        auto* unixFs = new io::UnixFileSystem();
        // The file manager keeps its own reference to the file system, so the one that came from
        // new is dropped at once.
        m_files->setFileSystem(unixFs);
        unixFs->release();
        m_savedFiles = io::fileManager;
        io::fileManager = m_files;
        io::mainConsole.setWorkingPath("");
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
    }
    void TearDown() override {
        io::mainConsole.setAccessLevel(m_savedAccess);
        io::mainConsole.setWorkingPath("");
        // The saved file manager is put back before the test's own is released, so the global
        // pointer does not name a released object. The live counts are read only after the fixture
        // is gone, as its manager holds templates until then.
        io::fileManager = m_savedFiles;
        m_files->release();
        setObjectManagerHolder(nullptr);
        fixture.reset();
        EXPECT_EQ(liveTemplates, 0);
        EXPECT_EQ(liveGeometries, 0);
    }

    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }
    GeometryTemplateManager& m() { return *fixture->manager(); }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    std::unique_ptr<TemplateManagerFixture> fixture = std::make_unique<TemplateManagerFixture>();
    io::FileManager* m_files = nullptr;
    io::IFileManager* m_savedFiles = nullptr;
    int32_t m_savedAccess = 0;
};

TEST_F(GeometryTemplateCommandsTest, CreateNameAndActive) {
    EXPECT_EQ(run("GeometryTemplate.create Saved tank"), "tank");
    EXPECT_EQ(run("GeometryTemplate.name"), "tank");
    EXPECT_EQ(run("geometryTemplate.active"), "tank");

    // Names match without regard to case, so TANK is already taken. This refusal clears the active
    // template, whereas an unknown type, in the next test, leaves it set.
    EXPECT_EQ(run("GeometryTemplate.create saved TANK"), "No geometry template");
    EXPECT_EQ(run("GeometryTemplate.active"), "No geometry template");
    EXPECT_EQ(run("GeometryTemplate.name"), "Unknown object or method!") << "inactive without a template";

    EXPECT_EQ(run("GeometryTemplate.active Tank"), "");
    EXPECT_EQ(run("GeometryTemplate.name"), "tank");
    EXPECT_EQ(run("GeometryTemplate.active nosuchname"), "");
    EXPECT_EQ(run("GeometryTemplate.active"), "No geometry template");
    EXPECT_EQ(run("GeometryTemplate.active Mesh:rock.sm"), "") << "a type word makes the template";
    EXPECT_EQ(run("GeometryTemplate.name"), "Mesh:rock.sm");
    // The refused name and the unknown one added nothing: only tank and Mesh:rock.sm are there.
    EXPECT_EQ(m().getReferencedTemplates().size(), 2u);

    run("GeometryTemplate.deleteAll");
    EXPECT_EQ(liveTemplates, 0);
    EXPECT_EQ(run("GeometryTemplate.active"), "No geometry template");
}

TEST_F(GeometryTemplateCommandsTest, AnUnknownTypeIsFatalOnlyInsideAFolderScript) {
    vdtest::LogCapture log;
    run("GeometryTemplate.create Saved kept");
    EXPECT_EQ(run("GeometryTemplate.create NoSuchType x"), "No geometry template");
    EXPECT_EQ(run("GeometryTemplate.name"), "kept") << "the active template stays";
    EXPECT_TRUE(log.empty());

    // A working path that is not empty makes the command count as part of a folder's script.
    // Without one, the same line logged nothing.
    io::mainConsole.setWorkingPath("levels/island/");
    run("GeometryTemplate.create NoSuchType x");
    ASSERT_EQ(log.count(c_DTError), 1u);
    EXPECT_TRUE(log.contains("GeometryTemplate type:NoSuchType not found. File that fails:levels/island/"));
}

TEST_F(GeometryTemplateCommandsTest, TheRunningScriptIsRecordedAsTheSourceFile) {
    dir.write("defs.con", "GeometryTemplate.create Saved fromScript\n");
    std::string arguments[8], result;
    ASSERT_TRUE(io::mainConsole.runFile("defs.con", arguments, result));
    IGeometryTemplate* t = m().getTemplate("fromScript");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(m().getTemplateFile(t), "defs.con");
}

TEST_F(GeometryTemplateCommandsTest, PrintScriptAndSaveAll) {
    EXPECT_EQ(run("GeometryTemplate.saveAll"), "1");
    EXPECT_EQ(dir.read("geometrytemplates.con"), "") << "no template, an empty file";

    run("GeometryTemplate.create Plain particles");
    EXPECT_EQ(run("GeometryTemplate.printScript"), "") << "a template that cannot save prints nothing";
    run("GeometryTemplate.create Saved box");
    EXPECT_EQ(run("GeometryTemplate.printScript"), "Saved.line box\n");

    // The folder out does not exist yet, so saveAll must create it. box is written before
    // particles, although particles was created first.
    EXPECT_EQ(run("GeometryTemplate.saveAll out/geometry.con"), "1");
    EXPECT_EQ(dir.read("out/geometry.con"),
              "rem\nrem *** box ***\nrem\nSaved.line box\n"
              "rem\nrem *** particles ***\nrem\nrem Geometry template doesn't support saving to console!\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/geometry.con.tmp"));
}

TEST_F(GeometryTemplateCommandsTest, SaveAllKeepsToTheServerFolder) {
    vdtest::LogCapture log;
    // The third path climbs out as well: its first .. only cancels a, and the second leads above
    // the working folder.
    for (const char* path : {"../outside.con", "/tmp/outside.con", "a/../../outside.con"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(run(std::string("GeometryTemplate.saveAll ") + path), "0");
    }
    EXPECT_EQ(log.count(c_DTWarning), 3u);
    EXPECT_EQ(log.count(c_DTError), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "outside.con"));

    // A target that cannot be replaced leaves no temporary behind.
    std::filesystem::create_directory(dir.path() / "folder.con");
    // A file cannot take the place of a directory, so the save fails and its temporary file must
    // be removed again.
    EXPECT_EQ(run("GeometryTemplate.saveAll folder.con"), "0");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "folder.con.tmp"));
}

TEST_F(GeometryTemplateCommandsTest, ObjectGeometryTemplateReadsTheActiveObjectsGeometry) {
    EXPECT_EQ(run("Object.geometry.template"), "Unknown object or method!") << "no object manager";

    worldtest::ScopedObjectPool pool;
    ActiveObjectManager objects;
    EXPECT_EQ(run("Object.geometry.template"), "Unknown object or method!") << "no active object";
    world::Object* object = new world::Object(nullptr);
    objects.active = object;
    EXPECT_EQ(run("Object.geometry.template"), "Unknown object or method!") << "no geometry";

    IGeometryTemplate* t = m().createTemplate(SavedTemplate::classId, "hull");
    IGeometry* geometry = t->createGeometry();
    object->setComponent(IID_IGeometry, geometry);
    // The object holds the geometry from here on, so releasing the object below lets go of it too;
    // TearDown expects no geometry left.
    geometry->release();
    EXPECT_EQ(run("object.geometry.template"), "hull");

    object->m_flags = 0;
    object->release();
    objects.active = nullptr;
}

}  // namespace
}  // namespace geometrytemplatecommandstest
}  // namespace geomtest
