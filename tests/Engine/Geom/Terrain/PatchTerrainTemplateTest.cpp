/*
 * Drives the terrain template and the installed terrain through console command lines and compares
 * the text that comes back. The fixture registers the commands and classes, opens the main console
 * to full access and puts the old level back afterwards. A GeometryTemplate command works on the
 * manager's active template, so each test creates one first; a Terrain command works on whichever
 * terrain is installed, which is the null terrain until a template creates its geometry. Console,
 * active template and terrain are shared state, so the order of the lines in a test matters.
 */
#include "Engine/Geom/Terrain/PatchTerrainTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Geom/GeometryTemplateCommands.h"
#include "Engine/Geom/Terrain/PatchTerrainCommands.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileModule.h"
#include "Engine/Io/File/IMemStream.h"
#include "Engine/Io/File/MemStream.h"
#include "TerrainFixture.h"

namespace terraintest {
namespace patchterraintemplatetest {
namespace {

// A terrain template of another class: only the commands of the concrete class refuse it.
class OtherTerrainTemplate final : public PatchTerrainTemplate {
public:
    static constexpr uint32_t classId = 0x7E57AB1E;
    // The class id is what sets this class apart; the rest is inherited. Commands for terrain
    // templates in general therefore still work on it, while those bound to the concrete class
    // don't.
    uint32_t getClassId() override { return classId; }
};

class OtherTerrainModule final : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override {
        // The last part of the dotted name, OtherTerrain, is what the create command is given as
        // the type.
        classes.push_back({OtherTerrainTemplate::classId, "kesk.orn2.geom.GeometryTemplate.OtherTerrain",
                           createObject<OtherTerrainTemplate>});
    }
};

// The terrain commands run through the main console after the geometry core's, as the modules register them.
class PatchTerrainCommandsTest : public TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        // SetUp runs for every test, but the static initialiser runs once per process, so the
        // commands are registered a single time. The && keeps the order: the terrain's commands
        // follow only if the geometry core's were accepted.
        static const bool registered = consoleRegistry.registerConsoleObjects(geometryCoreConsoleObjects()) &&
                                       consoleRegistry.registerConsoleObjects(patchTerrainConsoleObjects());
        (void)registered;
        geomtest::TemplateManagerFixture::registerModule(new OtherTerrainModule());
        geomtest::TemplateManagerFixture::registerModule(new io::FileModule());
        // Saved before it is raised, so TearDown can put the console back for tests outside this
        // fixture.
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
        io::mainConsole.setWorkingPath("");
    }
    void TearDown() override {
        // The templates go first, while the manager and the registered classes of the base fixture
        // are still in place.
        classes->manager()->deleteAll();
        io::mainConsole.setAccessLevel(m_savedAccess);
        TerrainFixture::TearDown();
    }
    // Runs one line and returns its output or its error text. A successful set prints nothing, so
    // the tests read an empty result as accepted and a non-empty one, where no value was asked
    // for, as refused.
    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }
    int32_t m_savedAccess = 0;
};

TEST_F(PatchTerrainCommandsTest, FreshTemplatePrintsItsDefaultsAndStoresWhatIsSet) {
    ASSERT_EQ(run("GeometryTemplate.create PatchTerrain Terrain"), "Terrain");
    struct Case {
        const char* property;
        const char* fresh;
        const char* set;
        const char* stored;
    };
    // Each row gives the default, a value to set and what reads back; a null set means the
    // property is only read. Two rows don't store what they are given: waveHeight stays 0, and
    // lodDistance raises 100 to 335, while the 400 set after the loop is kept.
    const Case cases[] = {
        {"name", "Terrain", nullptr, nullptr},
        {"file", "", "levels/sample/heightmap", "levels/sample/heightmap"},
        {"materialMap", "materialmap", "levels/sample/materials", "levels/sample/materials"},
        {"materialSize", "256", "128", "128"},
        {"texBaseName", "vd", "ground", "ground"},
        {"detailTexName", "detailmap.tga", "d.tga", "d.tga"},
        {"detailTexScale", "0.5", "0.25", "0.25"},
        {"texOffsetX", "4", "-2", "-2"},
        {"texOffsetY", "4", "7", "7"},
        {"targetTriCount", "5000", "100", "100"},
        {"worldSize", "4096", "1024", "1024"},
        {"yScale", "0.6", "1.5", "1.5"},
        {"waterLevel", "70", "12.5", "12.5"},
        {"waveHeight", "0", "3", "0"},
        {"waterTexName", "Texture/Water", "Texture/Sea", "Texture/Sea"},
        {"waterTexScale", "0.004/0.012/0.01", "1/2/3", "1/2/3"},
        {"seaFloorLevel", "5", "-1", "-1"},
        {"shadowPrecision", "4", "2", "2"},
        {"lodDistance", "500", "100", "335"},
        {"cullBackFaces", "1", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const std::string command = std::string("GeometryTemplate.") + c.property;
        EXPECT_EQ(run(command), c.fresh);
        if (!c.set) continue;
        EXPECT_EQ(run(command + " " + c.set), "");
        EXPECT_EQ(run(command), c.stored);
    }
    run("GeometryTemplate.lodDistance 400");
    EXPECT_EQ(run("GeometryTemplate.lodDistance"), "400");
    // Exactly two arguments, and nothing happens.
    EXPECT_EQ(run("GeometryTemplate.mergeLightmaps 1 2"), "");
    // With one argument the console answers with a message, so a non-empty result shows the call
    // was refused.
    EXPECT_NE(run("GeometryTemplate.mergeLightmaps 1"), "");
}

TEST_F(PatchTerrainCommandsTest, CommandsActOnlyOnTheTemplatesTheyFit) {
    run("GeometryTemplate.create OtherTerrain other");
    // Creating a template also makes it the active one, so this line reaches the OtherTerrain
    // template.
    EXPECT_EQ(run("GeometryTemplate.worldSize 512"), "");
    EXPECT_EQ(run("GeometryTemplate.worldSize"), "512");
    // The console finds no active binding for these and refuses them.
    EXPECT_NE(run("GeometryTemplate.lodDistance 900"), "");
    EXPECT_NE(run("GeometryTemplate.cullBackFaces 0"), "");
    // Neither cast is checked at run time; they hold because the active template is the
    // OtherTerrainTemplate created above. The pointer is needed since its lodDistance can't be
    // read by command.
    auto* other = static_cast<PatchTerrainTemplate*>(
        static_cast<ITerrainTemplate*>(classes->manager()->getActiveTemplate()));
    // A distance of 900 lies above the 335 minimum and would have been stored as given, so 500
    // shows that the command never reached the template.
    EXPECT_EQ(other->getLodDistance(), 500.0f);
    EXPECT_TRUE(other->getCullBackFaces());

    run("GeometryTemplate.create Plain mesh");
    // Reads, a set and a plain call are all refused alike when the active template is no terrain
    // at all.
    for (const char* command : {"file", "worldSize 1", "seaFloorLevel", "mergeLightmaps 1 2", "lodDistance"})
        EXPECT_EQ(run(std::string("GeometryTemplate.") + command), "Unknown object or method!") << command;
    EXPECT_EQ(run("GeometryTemplate.name"), "mesh") << "the geometry core's binding answers for every template";
}

// The create line carries the name and 16 properties follow it. shadowPrecision and lodDistance
// are changed first to show that they stay out of the script even with values other than the
// default, and waveHeight is saved as 0 despite the 3. The empty file name still gets its line,
// with a space before the line break.
TEST_F(PatchTerrainCommandsTest, SavedScriptHasSeventeenLines) {
    run("GeometryTemplate.create PatchTerrain Terrain");
    run("GeometryTemplate.waveHeight 3");
    run("GeometryTemplate.shadowPrecision 9");
    run("GeometryTemplate.lodDistance 900");
    EXPECT_EQ(run("GeometryTemplate.printScript"),
              "GeometryTemplate.create PatchTerrain Terrain\n"
              "GeometryTemplate.file \n"
              "GeometryTemplate.materialMap materialmap\n"
              "GeometryTemplate.materialSize 256\n"
              "GeometryTemplate.texBaseName vd\n"
              "GeometryTemplate.detailTexName detailmap.tga\n"
              "GeometryTemplate.detailTexScale 0.5\n"
              "GeometryTemplate.texOffsetX 4\n"
              "GeometryTemplate.texOffsetY 4\n"
              "GeometryTemplate.targetTriCount 5000\n"
              "GeometryTemplate.worldSize 4096\n"
              "GeometryTemplate.yScale 0.6\n"
              "GeometryTemplate.waterLevel 70\n"
              "GeometryTemplate.waveHeight 0\n"
              "GeometryTemplate.waterTexName Texture/Water\n"
              "GeometryTemplate.waterTexScale 0.004/0.012/0.01\n"
              "GeometryTemplate.seaFloorLevel 5\n");
}

TEST_F(PatchTerrainCommandsTest, TerrainSettingsFollowTheInstalledTerrain) {
    // With no terrain given, the commands still answer, with zeros from the null terrain, and
    // don't fail.
    setTerrain(nullptr);
    EXPECT_EQ(run("Terrain.textureLodFactor"), "0");
    EXPECT_EQ(run("Terrain.shadowAmbient"), "0/0/0");
    run("Terrain.textureLodFactor 5");
    EXPECT_EQ(run("Terrain.textureLodFactor"), "0") << "the null terrain keeps nothing";

    // Sixteen samples make a map of side 4. It has to be written and named in the template before
    // createGeometry, which builds the terrain from it.
    writeMap("map", std::vector<uint16_t>(16, 100));
    run("GeometryTemplate.create PatchTerrain Terrain");
    run("GeometryTemplate.file map");
    run("GeometryTemplate.worldSize 16");
    IGeometryTemplate* t = classes->manager()->getActiveTemplate();
    ASSERT_NE(t, nullptr);
    // Creating the geometry also installs it as the current terrain, so from here on the Terrain
    // commands show its defaults, such as 1900 in place of 0.
    IGeometry* ground = t->createGeometry();
    ASSERT_NE(ground, nullptr);
    struct Case {
        const char* property;
        const char* fresh;
        const char* set;
    };
    const Case cases[] = {
        {"textureLodFactor", "1900", "800"},
        {"shadowAmbient", "10/10/10", "1/2/3"},
        {"shadowStaticObjectsCullBox", "5/5/5", "6/7/8"},
        {"shadowBorderFadeTime", "0.5", "2"},
        {"shadowSamplingCullY", "15", "3"},
        {"debugRLEenabled", "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const std::string command = std::string("Terrain.") + c.property;
        EXPECT_EQ(run(command), c.fresh);
        run(command + " " + c.set);
        EXPECT_EQ(run(command), c.set);
    }
    // This gives up the test's reference and ends the terrain, so the next command has to find the
    // null terrain and not a dangling pointer.
    ground->release();
    EXPECT_EQ(run("Terrain.textureLodFactor"), "0") << "the dead terrain left a null terrain";
}

}  // namespace
}  // namespace patchterraintemplatetest
}  // namespace terraintest
