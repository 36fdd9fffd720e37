/*
 * Tests the console commands for objects and their templates in two ways. The fixture tests send
 * script lines to the main console and compare the printed answer, then look at the managers,
 * templates and objects to see that the line had its effect. Most lines act on the active object
 * or template, so their order matters: a create or active line, or a call to setActiveObject,
 * decides what the following lines reach. The last test runs no command and compares the
 * declarations in objectConsoleObjects with a table.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Module.h"
#include "TemplateFixture.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace objectcommandstest {
namespace {

constexpr const char* c_notActive = "Unknown object or method!";

// Compares component by component with a tolerance of 0.001, enough for the rounding of a rotation
// turned into a matrix and back. Angles are not wrapped: 360 and 0 count as different.
void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// The "Object" and "ObjectTemplate" commands through the main console, on the real managers.
class ObjectCommandsTest : public TemplateManagerTest {
protected:
    ObjectCommandsTest() {
        // GoogleTest builds a new fixture for each test, but the registry lives as long as the
        // process. The static makes the registration happen once, with the first fixture, and the
        // commands stay registered for the later ones.
        static const bool registered = consoleRegistry.registerConsoleObjects(objectConsoleObjects());
        (void)registered;
        // The commands require full access, as the table at the end checks. The level belongs to
        // the shared console, so the destructor has to restore it.
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
    }
    ~ObjectCommandsTest() override { io::mainConsole.setAccessLevel(m_savedAccess); }

    // Returns what the console printed: the value of a getter, the message of a refused line, or
    // an empty string when a setter succeeds. The newline ends the command line.
    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }

    struct Case {
        const char* line;
        const char* printed;
    };
    // Runs the cases in order on the same state, so a case may rely on what earlier ones created
    // or selected. A mismatch is reported with its line and the run goes on, which can make later
    // cases fail as a consequence.
    void runAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
    }

    int32_t m_savedAccess = 0;
};

TEST_F(ObjectCommandsTest, TemplatesAreCreatedPickedAndFlagged) {
    // Names are compared without regard to case, so TREE collides with Tree. A failed create also
    // drops the active template, which is why the lines after it are refused until another one is
    // created or selected. Selecting an unknown name prints nothing and likewise leaves no
    // template active.
    runAll({
        {"ObjectTemplate.create SimpleObject Tree", "Tree"},
        {"objectTemplate.name", "Tree"},
        {"ObjectTemplate.create SimpleObject TREE", "NoObjectTemplate"},
        {"objectTemplate.name", c_notActive},
        {"objectTemplate.createInvisible 1", c_notActive},
        {"ObjectTemplate.active", "NoObjectTemplate"},
        {"ObjectTemplate.create Simple Bush", "Bush"},
        {"ObjectTemplate.create Tank Panzer", "NoObjectTemplate"},
        {"ObjectTemplate.active tree", ""},
        {"ObjectTemplate.active", "Tree"},
        {"objectTemplate.createInvisible", "0"},
        {"objectTemplate.createInvisible 1", ""},
        {"objectTemplate.createInvisible", "1"},
        {"objectTemplate.removeAtRestart 1", ""},
        {"objectTemplate.createInvisible 0", ""},
        {"objectTemplate.createInvisible yes", "Argument 1 is not a valid bool!"},
        {"objectTemplate.name 1", "Property is only readable!"},
        {"ObjectTemplate.active nothing", ""},
        {"ObjectTemplate.active", "NoObjectTemplate"},
        {"ObjectTemplate.listTemplateClasses",
         "Bundle\nCamera\nEntryPoint\nRotationalBundle\nSimpleObject\nSpawnPoint\nFreeCamera\n"},
    });
    ASSERT_NE(manager->getTemplate("Bush"), nullptr);
    EXPECT_EQ(manager->getTemplate("Bush")->getClassId(), 38014u) << "the first type the prefix matches";
    // Traced on Tree: createInvisible gives 0x4, removeAtRestart makes it 0x84, and clearing
    // createInvisible leaves 0x80. The rejected "yes" must change nothing, and the comparison
    // covers the whole flag word.
    EXPECT_EQ(manager->getTemplate("tree")->getFlags(), static_cast<uint32_t>(removeAtRestart));
}

// Each template flag property reaches its own bit and no other.
TEST_F(ObjectCommandsTest, EveryTemplateFlagHasItsProperty) {
    const std::pair<const char*, uint32_t> flags[] = {
        {"saveInSeparateFile", 0x1},  {"createNotInGrid", 0x2},     {"createInvisible", 0x4},
        {"createVisibleInEditor", 0x8}, {"isNotSaveable", 0x10},    {"templateHasBeenUsed", 0x20},
        {"preCacheObject", 0x40},     {"removeAtRestart", 0x80},
    };
    // The new template is the active one, so the property lines below act on it without selecting
    // it first.
    IObjectTemplate* t = create("Bundle", "crate");
    for (const auto& [name, bit] : flags) {
        const std::string property = std::string("ObjectTemplate.") + name;
        EXPECT_EQ(run(property + " 1"), "") << name;
        // The whole word is compared, not just the bit, so a property that touched a neighbour
        // would fail. Clearing the bit again returns the word to 0 for the next flag.
        EXPECT_EQ(t->getFlags(), bit) << name;
        EXPECT_EQ(run(property), "1") << name;
        EXPECT_EQ(run(property + " 0"), "") << name;
        EXPECT_EQ(t->getFlags(), 0u) << name;
    }
}

TEST_F(ObjectCommandsTest, ObjectsAreCreatedPickedNamedAndDeleted) {
    // The template asks for invisible objects, which is why object.isVisible reads 0 below before
    // any line has set it.
    create("SimpleObject", "Rock")->setFlags(createInvisible, 0);
    // An object without a name is printed by its id and, once named, by its name. The failed
    // create at the top uses up no id, so the first real object is id1. Selecting __VD_NONE__
    // clears the active object, after which the instance commands are refused until boulder is
    // selected again.
    runAll({
        {"Object.create Nothing", "NoObject"},
        {"Object.active", "NoObject"},
        {"object.name", c_notActive},
        {"object.delete", c_notActive},
        {"Object.create rock", "id1"},
        {"object.template", "Rock"},
        {"object.name boulder", ""},
        {"Object.active", "boulder"},
        {"object.isVisible", "0"},
        {"object.isVisible 1", ""},
        {"object.isVisible", "1"},
        {"object.absolutePosition 1/2/3", ""},
        {"object.absolutePosition", "1/2/3"},
        {"Object.active __VD_NONE__", ""},
        {"Object.active", "NoObject"},
        {"object.isVisible", c_notActive},
        {"Object.active boulder", ""},
        {"object.template 1", "Property is only readable!"},
        {"object.hasUpdate x", "Argument 1 is not a valid bool!"},
    });
    // The pointer is fetched before the delete, because afterwards no active object leads to it.
    IObject* boulder = objects->getObjectByName("boulder");
    ASSERT_NE(boulder, nullptr);
    EXPECT_TRUE(boulder->m_template->getFlags() & templateHasBeenUsed) << "the object was initialised";
    EXPECT_EQ(run("object.delete"), "");
    // The delete command marks the object as killed and deselects it; the object itself can still
    // be read here.
    EXPECT_TRUE(boulder->isKilled());
    EXPECT_EQ(run("Object.active"), "NoObject");
}

TEST_F(ObjectCommandsTest, ObjectFlagsGoThroughSetFlags) {
    create("SimpleObject", "Rock");
    ASSERT_EQ(run("Object.create Rock"), "id1");
    IObject* rock = objects->getActiveObject();
    ASSERT_NE(rock, nullptr);
    const std::pair<const char*, uint32_t> flags[] = {
        {"isVisible", visible},         {"isInTweakMode", inTweakMode},         {"hasUpdate", hasUpdate},
        {"hasCollision", hasCollision}, {"isInGrid", inGrid},                   {"hasDynamicShadow", hasDynamicShadow},
        {"isSaveable", saveable},       {"isVisibleInEditor", visibleInEditor},
    };
    // Writing 0 and then 1 tests both directions whatever the flag was at the start. It also
    // leaves all eight flags set after the loop, and the first update map check below depends on
    // hasUpdate being among them.
    for (const auto& [name, bit] : flags) {
        const std::string property = std::string("object.") + name;
        EXPECT_EQ(run(property + " 0"), "") << name;
        EXPECT_FALSE(rock->m_flags & bit) << name;
        EXPECT_EQ(run(property), "0") << name;
        EXPECT_EQ(run(property + " 1"), "") << name;
        EXPECT_TRUE(rock->m_flags & bit) << name;
        EXPECT_EQ(run(property), "1") << name;
    }
    // The side effects of setFlags: the update map follows the update flag.
    EXPECT_EQ(objects->getUpdateMap().count(rock->m_id), 1u);
    EXPECT_EQ(run("object.hasUpdate 0"), "");
    // The map is keyed by object id, so the entry has to go when the flag is cleared, with the
    // object still alive.
    EXPECT_EQ(objects->getUpdateMap().count(rock->m_id), 0u);
}

// A part turns relative to its parent, a root in the world; the recursive setters reach every part.
TEST_F(ObjectCommandsTest, RotationIsRelativeForPartsAndTheRecursiveSettersReachThePartsBelow) {
    IObjectTemplate* body = create("Bundle", "body");
    IObject* hull = makePart(body);
    IObject* turret = makePart(body);
    ASSERT_TRUE(hull && turret);
    hull->init();
    turret->init();
    hull->addChild(turret);
    // The commands have no argument for their target, so the test switches the active object
    // between hull and turret before the lines meant for each.
    objects->setActiveObject(hull);
    EXPECT_EQ(run("object.absolutePosition 10/0/0"), "");
    // Setting the rotation must leave the translation alone; the position set just before makes a
    // lost one visible.
    EXPECT_EQ(run("object.rotation 90/0/0"), "");
    expectNear(getYawPitchRoll(hull->getTransform()), Vec3(90, 0, 0), "the root turns in the world");
    expectNear(hull->getPosition(), Vec3(10, 0, 0), "the position stays");

    objects->setActiveObject(turret);
    EXPECT_EQ(run("object.rotation 30/0/0"), "");
    expectNear(getYawPitchRoll(turret->getRelativeTransform()), Vec3(30, 0, 0), "the part turns on its parent");
    // The yaw angles add up: 90 from the hull and 30 of the turret's own give 120 in the world.
    expectNear(getYawPitchRoll(turret->getTransform()), Vec3(120, 0, 0), "and with it in the world");
    expectNear(getYawPitchRoll(hull->getTransform()), Vec3(90, 0, 0), "the parent stays");
    // The getter must report the relative 30, not the world's 120. Comparing two characters leaves
    // the formatting of the decimals open, so 30 and 30.0001 both pass.
    const std::string read = run("object.rotation");
    EXPECT_EQ(read.substr(0, 2), "30") << read;

    objects->setActiveObject(hull);
    // The hull is active and its own bit is checked too: the setters include the object they start
    // from, not just its children.
    for (const auto& [line, bit] : {std::pair{"object.setIsDisabledRecursive 1", disabled},
                                    std::pair{"object.setIsInTweakModeRecursive 1", inTweakMode}}) {
        EXPECT_EQ(run(line), "") << line;
        EXPECT_TRUE(hull->m_flags & bit) << line;
        EXPECT_TRUE(turret->m_flags & bit) << line;
    }
    EXPECT_EQ(run("object.setIsVisibleRecursive 0"), "");
    EXPECT_FALSE(turret->m_flags & visible);
    EXPECT_EQ(run("object.setIsSaveableRecursive 0"), "");
    EXPECT_FALSE(turret->m_flags & saveable);
    // These setters are methods, not properties: without an argument they report an error instead
    // of printing the current value.
    EXPECT_EQ(run("object.setIsSaveableRecursive"), "Too few arguments, the min no of arguments is 1!");
    hull->destroy();
}

// A grid that is not square reaches the grid's own fatal check: the command is for full-access scripts only.
TEST_F(ObjectCommandsTest, InitGridIsActiveWhileTheObjectManagerExistsAndKeepsTheSquareCheckFatal) {
    {
        // The inner scope limits the capture to the one rejected grid, so the valid call after it
        // is not recorded.
        vdtest::LogCapture log({c_DTWarning, c_DTError});
        // The console prints the same empty answer as for the valid grid below. The refusal of 256
        // by 128 shows only in the log, as exactly one error and no warning.
        EXPECT_EQ(run("object.initGrid 0/0 256/128 5 0/100/600"), "");
        EXPECT_EQ(log.count(c_DTError), 1u);
        EXPECT_EQ(log.count(c_DTWarning), 0u);
    }
    EXPECT_EQ(run("object.initGrid 0/0 256/256 5 0/100/600"), "");
    EXPECT_EQ(run("object.initGrid 0/0 256/256 5"), "Too few arguments, the min no of arguments is 4!");
    // This command depends on the global manager and not on an active object. The fixture's own
    // pointer is used to put the global back, and the EXPECT between the two lines does not leave
    // the test early, so a failure there cannot skip the restoring.
    objectManager = nullptr;
    EXPECT_EQ(run("object.initGrid 0/0 256/256 5 0/100/600"), c_notActive);
    objectManager = objects;
}

// What the console reads of each command: names, kind, argument counts, types, access and the instance flag.
TEST(ObjectCommandTableTest, EveryCommandIsDeclaredAsScriptsExpect) {
    // One expected declaration. A null firstArgument means that the command takes no arguments. In
    // the table below, a lower-case first letter of the object goes together with dynamic being
    // true, and a capital with false. Scripts may write either form, as the flag tests do with
    // "ObjectTemplate." before dynamic properties.
    struct Row {
        const char* object;
        const char* method;
        int32_t kind;
        int32_t min;
        int32_t max;
        const char* result;
        const char* firstArgument;
        bool dynamic;
    };
    // The rows stand in the order of the command list and are matched by position, so a new
    // command needs its row at the same place. Properties take 0 to 1 arguments, 0 to read and 1
    // to write; read-only ones take none.
    const Row rows[] = {
        {"object", "template", CBKReadOnlyProperty, 0, 0, "const IObjectTemplate*", nullptr, true},
        {"object", "name", CBKProperty, 0, 1, "std::string", "std::string", true},
        {"object", "absolutePosition", CBKProperty, 0, 1, "Pos3", "Pos3", true},
        {"object", "rotation", CBKProperty, 0, 1, "Vec3", "Vec3", true},
        {"object", "initGrid", CBKMethod, 4, 4, "void", "Vec2", true},
        {"object", "isVisible", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "isInTweakMode", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "hasUpdate", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "hasCollision", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "isInGrid", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "hasDynamicShadow", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "isSaveable", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "isVisibleInEditor", CBKProperty, 0, 1, "bool", "bool", true},
        {"object", "setIsVisibleRecursive", CBKMethod, 1, 1, "void", "bool", true},
        {"object", "setIsSaveableRecursive", CBKMethod, 1, 1, "void", "bool", true},
        {"object", "setIsDisabledRecursive", CBKMethod, 1, 1, "void", "bool", true},
        {"object", "setIsInTweakModeRecursive", CBKMethod, 1, 1, "void", "bool", true},
        {"Object", "create", CBKMethod, 1, 1, "IObject*", "IObjectTemplate*", false},
        {"Object", "active", CBKProperty, 0, 1, "IObject*", "IObject*", false},
        {"object", "delete", CBKMethod, 0, 0, "void", nullptr, true},
        {"ObjectTemplate", "create", CBKMethod, 2, 2, "IObjectTemplate*", "std::string", false},
        {"ObjectTemplate", "listTemplateClasses", CBKMethod, 0, 0, "std::string", nullptr, false},
        {"objectTemplate", "name", CBKReadOnlyProperty, 0, 0, "std::string", nullptr, true},
        {"objectTemplate", "saveInSeparateFile", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "createNotInGrid", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "createInvisible", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "createVisibleInEditor", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "isNotSaveable", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "templateHasBeenUsed", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "preCacheObject", CBKProperty, 0, 1, "bool", "bool", true},
        {"objectTemplate", "removeAtRestart", CBKProperty, 0, 1, "bool", "bool", true},
        {"ObjectTemplate", "active", CBKProperty, 0, 1, "IObjectTemplate*", "IObjectTemplate*", false},
    };
    const ConsoleObjectList& commands = objectConsoleObjects();
    // This has to be an ASSERT: the loop indexes rows by the position in the command list, and a
    // longer list would read past the end of the table.
    ASSERT_EQ(commands.size(), std::size(rows));
    for (size_t i = 0; i < commands.size(); ++i) {
        const ConsoleObject* c = commands[i];
        const Row& r = rows[i];
        const std::string where = std::string(r.object) + "." + r.method;
        EXPECT_STREQ(c->getObjectName(), r.object) << where;
        EXPECT_STREQ(c->getMethodName(), r.method) << where;
        EXPECT_EQ(c->getKind(), r.kind) << where;
        EXPECT_EQ(c->getMinArguments(), r.min) << where;
        EXPECT_EQ(c->getMaxArguments(), r.max) << where;
        EXPECT_STREQ(c->getReturnType(), r.result) << where;
        if (r.firstArgument)
            EXPECT_STREQ(c->getArgumentType(0), r.firstArgument) << where;
        else
            EXPECT_EQ(c->getArgumentType(0), nullptr) << where;
        EXPECT_EQ(c->getAccessMask(), c_fullAccess) << where;
        EXPECT_EQ(c->isDynamic(), r.dynamic) << where;
    }
    // Index 4 is initGrid, whose later arguments have no column in the table. In "0/0 256/256 5
    // 0/100/600" argument 2 is the 5 and argument 3 the last triple. A command inserted before
    // initGrid shifts this index.
    EXPECT_STREQ(commands[4]->getArgumentType(2), "int");
    EXPECT_STREQ(commands[4]->getArgumentType(3), "Vec3");
}

}  // namespace
}  // namespace objectcommandstest
}  // namespace worldtest
