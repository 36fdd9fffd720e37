/*
 * Runs the geometry module's console commands as script lines and compares the printed text, or
 * the state of the objects behind it, with what is expected. The fixture opens the main console at
 * full access; run sends one line and returns its answer, and activate makes the object that the
 * Object.geometry lines work on. Several commands share one name across template or geometry
 * kinds, so an answer depends on what is active at that moment and the order of the lines matters.
 * Console access, holders and settings are global, so they are put back after use.
 */
#include "Engine/Geom/GeometryCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Core/RandomGenerator.h"
#include "Engine/Geom/GeometryTemplateCommands.h"
#include "Engine/Geom/Mesh/MeshBlock.h"
#include "Engine/Geom/Mesh/SimpleGeom.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Object.h"
#include "Engine/World/RecordingObjectManager.h"
#include "Engine/World/WorldFakes.h"
#include "TreeFixture.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedCLibraryRandom.h"

namespace treetest {
namespace geometrycommandstest {
namespace {

namespace sm = vdtest::sm;
// The console's answer when no binding takes the line, be it for the wrong kind of template or for
// want of an active object. Tests compare the whole text.
const std::string c_unknown = "Unknown object or method!";

// Lets a test choose the active object by setting a pointer. The pointer is not owned, and null
// stands for no active object.
class ActiveObjectManager : public worldtest::RecordingObjectManager {
public:
    world::IObject* getActiveObject() override { return active; }
    world::IObject* active = nullptr;
};

// The base module's commands (registered by its init) and the core's, run through the main console at full
// access against the fixture's template manager, with an object manager whose active object a test picks.
class GeometryCommandsTest : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        // A function's static is initialised once, on the first SetUp of the process, so later
        // tests do not register the core commands again.
        static const bool registered = consoleRegistry.registerConsoleObjects(geometryCoreConsoleObjects());
        (void)registered;
        // Hands over the address of the global manager pointer rather than the manager itself;
        // TearDown takes it away again.
        setObjectManagerHolder(&world::objectManager);
        // Read before the level is raised, since TearDown restores the console to this value for
        // the tests that follow.
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
        io::mainConsole.setWorkingPath("");
    }
    void TearDown() override {
        // The object goes first, and its reference to a geometry with it, before the templates are
        // deleted and the base fixture is torn down. Tests that activate nothing leave it null.
        if (m_object) {
            m_object->m_flags = 0;
            m_object->release();
        }
        objects.active = nullptr;
        io::mainConsole.setAccessLevel(m_savedAccess);
        setObjectManagerHolder(nullptr);
        geometryTemplateManager->deleteAll();
        TreeFixture::TearDown();
    }

    // Sends one line, ended by a newline, and returns what the console wrote. A printed value and
    // a refusal arrive the same way, so callers tell them apart by the text alone.
    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }
    // Makes an active object whose geometry is the given one (the object takes its own reference).
    void activate(IGeometry* geometry) {
        // Overwrites m_object without releasing an earlier one. A test that activates twice must
        // release the first object itself.
        m_object = new world::Object(nullptr);
        m_object->setComponent(IID_IGeometry, geometry);
        // Gives up the caller's reference, so the geometry then hangs on the object's; the caller
        // must not release it again.
        geometry->release();
        objects.active = m_object;
    }

    worldtest::ScopedObjectPool pool;
    ActiveObjectManager objects;
    world::Object* m_object = nullptr;
    int32_t m_savedAccess = 0;
};

TEST_F(GeometryCommandsTest, TheModuleHoldsSixtySixCommandsUnderItsSixCategories) {
    const ConsoleObjectList& list = geometryBaseConsoleObjects();
    ASSERT_EQ(list.size(), 66u);
    // Only neighbouring commands with the same name are merged, so a name that came back later in
    // the list would show up twice. The comparison heeds case, which is why standardMesh and
    // StandardMesh are separate entries.
    std::vector<std::string> objectsInOrder;
    for (const ConsoleObject* command : list)
        if (objectsInOrder.empty() || objectsInOrder.back() != command->getObjectName())
            objectsInOrder.push_back(command->getObjectName());
    EXPECT_EQ(objectsInOrder, (std::vector<std::string>{"treeRenderer", "geometryTemplate", "object", "ParticleSystem",
                                                         "standardMesh", "StandardMesh", "Renderer"}))
        << "commands on an object take the lowered name, the settings the name as written";
    for (const ConsoleObject* command : list) {
        // The whole name has to match, case included, so treeRenderer counts among the full-access
        // commands.
        const bool renderer = std::strcmp(command->getObjectName(), "Renderer") == 0;
        EXPECT_EQ(command->getAccessMask(), renderer ? c_endUserAccess : c_fullAccess) << command->getMethodName();
    }
}

TEST_F(GeometryCommandsTest, TheActiveTemplatesKindPicksTheBindingThatAnswers) {
    // A mesh with one collision box and three empty levels. It lies on disk, yet the lods row
    // expects 0, as naming a file does not read it.
    writeFile("hull", sm::head(9).append(sm::collision({sm::boxEntry(1.0f)})).append(sm::emptyLods(3)).u32(0).u32(0));
    struct Row {
        const char* line;
        // Indexed by the position in creates below, so the two orders must stay the same.
        std::vector<std::string> byKind;  // tree, standard mesh, simple geometry, animated mesh, none
    };
    const std::string U = c_unknown;
    // An empty answer is not the unknown one: a binding took the line and had nothing to print, or
    // printed an empty value such as the file name of a new tree. setLodRange answers empty even
    // with no template active.
    const std::vector<Row> rows = {
        {"GeometryTemplate.color", {"1/1/1", U, "1/1/1", U, U}},
        {"GeometryTemplate.file", {"", "hull", U, "", U}},
        {"GeometryTemplate.shadowAmbient", {"0/0/0", "0/0/0", U, "0/0/0", U}},
        {"GeometryTemplate.scale", {"1/1/1", "1/1/1", "1/1/1", "1/1/1", U}},
        {"GeometryTemplate.type", {U, U, "Sphere", U, U}},
        {"GeometryTemplate.tesselation", {U, U, "40/40", U, U}},
        {"GeometryTemplate.lods", {U, "0", U, "0", U}},
        {"GeometryTemplate.swayRangeDegrees", {"1", U, U, U, U}},
        {"GeometryTemplate.billboardResolution", {"128/128/8", U, U, U, U}},
        {"GeometryTemplate.specularColor", {"0.2/0.2/0", U, U, U, U}},
        {"GeometryTemplate.alphaTestDistance", {"10000", U, U, U, U}},
        {"GeometryTemplate.cullFactor", {U, "0.03", U, "0.03", U}},
        {"GeometryTemplate.setSkin body", {U, U, U, "", U}},
        {"GeometryTemplate.reloadShader", {U, U, "", U, U}},
        {"GeometryTemplate.setLodRange 0 1 1 2 2 3", {"", "", "", "", ""}},
    };
    // The last line asks for a name that does not exist, which leaves no template active; without
    // that the fifth column would still test the animated mesh.
    const std::vector<std::string> creates = {"GeometryTemplate.create TreeMesh oak",
                                              "GeometryTemplate.create StandardMesh hull",
                                              "GeometryTemplate.create SimpleGeom ball",
                                              "GeometryTemplate.create AnimatedMesh body",
                                              "GeometryTemplate.active nosuchname"};
    for (size_t kind = 0; kind < creates.size(); ++kind) {
        run(creates[kind]);
        // Only the standard mesh is given a file, so its file row reads hull while the animated
        // mesh's stays empty.
        if (kind == 1) run("GeometryTemplate.file hull");
        for (const Row& row : rows) {
            SCOPED_TRACE(creates[kind] + " / " + row.line);
            EXPECT_EQ(run(row.line), row.byKind[kind]);
        }
    }
}

TEST_F(GeometryCommandsTest, TextFormsOfTheTemplateProperties) {
    run("GeometryTemplate.create SimpleGeom ball");
    // The new template has become the active one, which is what makes this cast valid.
    auto* ball = static_cast<ISimpleGeomTemplate*>(geometryTemplateManager->getActiveTemplate());
    struct Case {
        const char* set;
        const char* read;
        const char* printed;
    };
    // The cases run in order on one template. Type is Box when the unknown word cylinder arrives,
    // so the Sphere read back comes from that write and is not left over from the start. Names
    // match in either case, and 12x7 is read like 12/7.
    for (const Case& c : std::vector<Case>{
             {"GeometryTemplate.type plane", "GeometryTemplate.type", "Plane"},
             {"GeometryTemplate.type BOX", "GeometryTemplate.type", "Box"},
             {"GeometryTemplate.type cylinder", "GeometryTemplate.type", "Sphere"},
             {"GeometryTemplate.color 1/0.5/0", "GeometryTemplate.color", "1/0.5/0"},
             {"GeometryTemplate.tesselation 12x7", "GeometryTemplate.tesselation", "12/7"},
             {"GeometryTemplate.scale 2/3/4", "GeometryTemplate.scale", "2/3/4"},
         }) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(run(c.set), "") << "a write prints nothing";
        EXPECT_EQ(run(c.read), c.printed);
    }
    EXPECT_EQ(ball->getColor(), Vec3(1, 0.5f, 0));

    run("GeometryTemplate.create TreeMesh oak");
    auto* oak = static_cast<ITreeMeshTemplate*>(geometryTemplateManager->getActiveTemplate());
    // The sway direction is stored at unit length: 3/4 has length 5 and reads back as 0.6/0.8.
    for (const Case& c : std::vector<Case>{
             {"GeometryTemplate.billboardResolution 64/32/4", "GeometryTemplate.billboardResolution", "64/32/4"},
             {"GeometryTemplate.swayDirection 3/4", "GeometryTemplate.swayDirection", "0.6/0.8"},
             {"GeometryTemplate.file trees/oak", "GeometryTemplate.file", "trees/oak"},
             {"GeometryTemplate.swayEnable 1", "GeometryTemplate.swayEnable", "1"},
             {"GeometryTemplate.alphaTestDistance 30", "GeometryTemplate.alphaTestDistance", "30"},
         }) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(run(c.set), "");
        EXPECT_EQ(run(c.read), c.printed);
    }
    EXPECT_EQ(oak->getFile(), "trees/oak") << "the tree's own binding, not the mesh's";
    EXPECT_FALSE(static_cast<TreeMeshTemplate*>(oak)->getSwayTemplate().getEnable())
        << "swayEnable is the tree template's own flag";

    // An argument that does not convert is refused and changes nothing.
    EXPECT_EQ(run("GeometryTemplate.alphaTestDistance tall"), "Argument 1 is not a valid float!");
    // The values checked after each refusal are those the cases above have set: 30, on and
    // 64/32/4.
    EXPECT_EQ(oak->getAlphaTestDistance(), 30.0f);
    EXPECT_EQ(run("GeometryTemplate.swayEnable 2"), "Argument 1 is not a valid bool!");
    EXPECT_TRUE(oak->getSwayEnable());
    EXPECT_EQ(run("GeometryTemplate.billboardResolution 1/2"), "Argument 1 is not a valid BaseVector3<uint>!");
    EXPECT_EQ(oak->getBillboardResolution(), (BillboardResolution{64, 32, 4}));
}

TEST_F(GeometryCommandsTest, TheMeshTemplatesLevelsAndDistances) {
    writeFile("hull", sm::head(9).append(sm::collision({sm::boxEntry(1.0f)})).append(sm::emptyLods(3)).u32(0).u32(0));
    EXPECT_EQ(run("GeometryTemplate.setLodRange 0 10 1 20 2 30"), "") << "no template: nothing happens";
    run("GeometryTemplate.create StandardMesh hull");
    run("GeometryTemplate.file hull");
    EXPECT_EQ(run("GeometryTemplate.lods"), "0") << "not read yet";
    EXPECT_EQ(run("GeometryTemplate.reload"), "");
    EXPECT_EQ(run("GeometryTemplate.lods"), "3") << "the mesh's reload read the file";
    EXPECT_EQ(run("GeometryTemplate.lods 2"), "Property is only readable!");
    // Level 2 still has its starting distance: the 30 sent above, before there was a template, was
    // not kept for the new one.
    EXPECT_EQ(run("GeometryTemplate.getLodDistance 2"), "300");
    // The arguments are pairs of level and distance, so this sets level 0 to 10, level 1 to 20.5
    // and level 2 to 30.
    run("GeometryTemplate.setLodRange 0 10 1 20.5 2 30");
    EXPECT_EQ(run("GeometryTemplate.getLodDistance 1"), "20.5");
    // A very small distance is neither rounded to 0 nor printed in fixed notation.
    run("GeometryTemplate.setLodDistance 2 1e-07");
    EXPECT_EQ(run("GeometryTemplate.getLodDistance 2"), "1e-07");
}

TEST_F(GeometryCommandsTest, TheActiveObjectsGeometryKindPicksTheBindingThatAnswers) {
    EXPECT_EQ(run("Object.geometry.color"), c_unknown) << "no active object";
    writeTree("oak", tm::file());
    run("GeometryTemplate.create TreeMesh oak");
    run("GeometryTemplate.file oak");
    activate(geometryTemplateManager->getActiveTemplate()->createGeometry());
    // Casts down one interface at a time, so that the pointer is adjusted correctly at each step
    // of a class with several bases.
    auto* tree = static_cast<TreeMesh*>(static_cast<ITreeMesh*>(
        static_cast<IGeometry*>(m_object->getComponent(IID_IGeometry, IID_IGeometry))));
    EXPECT_EQ(run("Object.geometry.color 0.5/1/0"), "");
    // Colour is kept in coarser steps than it is written: 0.5 comes back as 127 / 255 = 0.498039.
    // The object's name is also accepted in lower case.
    EXPECT_EQ(run("object.geometry.color"), "0.498039/1/0");
    EXPECT_EQ(run("Object.geometry.scale 1/2/1"), "");
    EXPECT_EQ(tree->getScale(), Vec3(1, 2, 1));
    EXPECT_EQ(run("Object.geometry.applySway 1/0 0.5"), "");
    EXPECT_EQ(run("Object.geometry.applySwayForce 2"), "");
    // Type belongs to the simple geometry, so a tree does not know it; further down applySway is
    // refused the other way round.
    EXPECT_EQ(run("Object.geometry.type"), c_unknown);
    EXPECT_EQ(run("Object.geometry.reload"), c_unknown);

    // The tree's object is released by hand because activate is about to replace the pointer.
    // Until then objects.active still names the old object, so only template commands may run in
    // between.
    m_object->m_flags = 0;
    m_object->release();
    run("GeometryTemplate.create SimpleGeom ball");
    activate(geometryTemplateManager->getActiveTemplate()->createGeometry());
    EXPECT_EQ(run("Object.geometry.type plane"), "");
    EXPECT_EQ(run("Object.geometry.type"), "Plane");
    EXPECT_EQ(run("Object.geometry.color"), "1/1/1") << "the simple geometry's binding";
    EXPECT_EQ(run("Object.geometry.tesselation 3/4"), "");
    EXPECT_EQ(run("Object.geometry.tesselation"), "3/4");
    EXPECT_EQ(run("Object.geometry.applySway 1/0 0.5"), c_unknown);
}

TEST_F(GeometryCommandsTest, RendererSettingsTreeRendererAndAccess) {
    // The commands below write these two globals directly; the guards put the old values back when
    // the test ends, even after a failed assertion.
    vdtest::RestoreGlobal<int32_t> simplify(simplifyMeshes);
    vdtest::RestoreGlobal<bool> skinning(forceSwSkinning);
    // Reads and writes alike go unanswered here, just as StandardMesh.enable does below once its
    // renderer is taken away.
    for (const char* line : {"treeRenderer.enable", "treeRenderer.enable 1", "treeRenderer.spritesEnable",
                             "treeRenderer.swayEnable", "treeRenderer.billboardDistanceScale",
                             "treeRenderer.billboardFadeScale", "treeRenderer.billboardPath x",
                             "treeRenderer.billboardLightScale", "treeRenderer.useNewBillboardFadeFunc",
                             "treeRenderer.mipmapBias", "treeRenderer.textureLodBias 2"})
        EXPECT_EQ(run(line), c_unknown) << line;

    EXPECT_EQ(run("Renderer.simplifyMeshes"), "0");
    EXPECT_EQ(run("StandardMesh.drawCollisionLods"), "-1");
    EXPECT_EQ(run("ParticleSystem.cullFactorScale"), "1");
    EXPECT_EQ(run("Renderer.forceSwSkinning"), "0");
    EXPECT_EQ(run("StandardMesh.enable"), "1");
    run("StandardMesh.enable 0");
    EXPECT_FALSE(m_renderer->getEnable());
    run("StandardMesh.reloadLightmaps");
    // The command only marks the reload as pending on the renderer.
    EXPECT_TRUE(m_renderer->isLightmapReloadPending());
    EXPECT_EQ(run("StandardMesh.loadLightmapPalette"), "");

    // The two renderer settings are open to an end user; nothing else of the module is.
    run("GeometryTemplate.create SimpleGeom ball");
    // The template is made before the access drops, so color would have a value to print and the
    // refusal can only come from the access level.
    io::mainConsole.setAccessLevel(c_endUserAccess);
    EXPECT_EQ(run("Renderer.simplifyMeshes 1"), "");
    EXPECT_EQ(simplifyMeshes, 1);
    EXPECT_EQ(run("Renderer.forceSwSkinning 1"), "");
    EXPECT_TRUE(forceSwSkinning);
    EXPECT_EQ(run("GeometryTemplate.color"), "Unauthorised method!");
    EXPECT_EQ(run("StandardMesh.enable"), "Unauthorised method!");
    // Full access returns first; otherwise the lines below would be refused as unauthorised before
    // the absent renderer mattered.
    io::mainConsole.setAccessLevel(c_fullAccess);

    // Sets the global to null for the rest of the test and restores it before TearDown runs.
    vdtest::RestoreGlobal<IStandardMeshRenderer*> noRenderer(standardMeshRenderer, nullptr);
    EXPECT_EQ(run("StandardMesh.enable"), c_unknown);
    EXPECT_EQ(run("StandardMesh.drawCollisionLods"), "-1") << "a setting needs no renderer";
}

// Every tree template draws twice from the global generator, every swayPeriodSeconds line once and every tree three
// times, and each tree draws three times from the C library: a level's sequence depends on nothing else.
TEST_F(GeometryCommandsTest, TreeScriptsDrawAFixedNumberOfValues) {
    vdtest::RestoreGlobal<RandomGenerator> restore(globalRandom);
    writeTree("oak", tm::file());
    vdtest::ScriptedCLibraryRandom library({17});
    // A copy that is advanced by hand. Equal states show that the commands took exactly as many
    // values as the copy did, whatever the values were.
    RandomGenerator expected = globalRandom;
    const auto draws = [&expected](int n) {
        for (int i = 0; i < n; ++i) expected.uniform();
    };
    run("GeometryTemplate.create TreeMesh oak");
    draws(2);
    EXPECT_EQ(globalRandom.state(), expected.state());
    run("GeometryTemplate.file oak");
    run("GeometryTemplate.swayWindFactor 0.5");
    run("GeometryTemplate.swayPeriodSeconds 0.4");
    run("GeometryTemplate.swayPeriodSeconds 0.3");
    // One value for each of the two period lines; the file and wind factor lines take none.
    draws(2);
    EXPECT_EQ(globalRandom.state(), expected.state());
    IGeometryTemplate* oak = geometryTemplateManager->getActiveTemplate();
    IGeometry* first = oak->createGeometry();
    IGeometry* second = oak->createGeometry();
    // Two trees at three values each. The C library is counted apart and also gives 2 x 3 = 6.
    draws(6);
    EXPECT_EQ(globalRandom.state(), expected.state());
    EXPECT_EQ(library.draws(), 6u);
    first->release();
    second->release();
    run("GeometryTemplate.create SimpleGeom ball");
    EXPECT_EQ(globalRandom.state(), expected.state()) << "other templates draw nothing";
}

}  // namespace
}  // namespace geometrycommandstest
}  // namespace treetest
