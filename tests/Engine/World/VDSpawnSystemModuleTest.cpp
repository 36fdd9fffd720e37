/*
 * Checks what the spawn system module offers and how its console commands behave. The module tests
 * look at the class factories and the command table directly; the others send script lines through
 * the fixture's run and compare the answer, or the group and template fields that changed. Group
 * commands act on the current group and template commands on the active template, so the order of
 * lines within a test matters. A setter that goes through answers with an empty string.
 */
#include "Engine/World/VDSpawnSystemModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/StringUtils.h"
#include "Engine/World/SpawnPoint.h"
#include "SpawnFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace vdspawnsystemmoduletest {
namespace {

// What the console answers for a command whose target is not there.
constexpr const char* c_notActive = "Unknown object or method!";

// Holds the fake game, whose server or client role changes what groupActive answers.
class SpawnCommandsTest : public SpawnFixture {
protected:
    FakeSpawnPointGame game;
};

TEST(VDSpawnSystemModuleTest, OffersItsTwoClassesAndNoSingleton) {
    auto* module = new kesk::vd::VDSpawnSystemModule();
    for (uint32_t iid : {1u, 40000u, 40003u}) EXPECT_NE(module->queryInterface(iid), nullptr) << iid;
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].classId, 38045u);
    EXPECT_EQ(classes[0].className, "kesk.vd.VDSpawnPoint");
    EXPECT_EQ(classes[1].classId, 50312u);
    EXPECT_EQ(classes[1].className, "kesk.vd.VDSpawnPointManager");
    // A null result here is a refusal by the factory; the successful calls below ask for an
    // interface the class has and pass 0.
    for (const ClassInfo& info : classes) EXPECT_EQ(info.factory(IID_IBase, 1), nullptr) << info.className;

    IBase* made = classes[0].factory(IID_IObjectTemplate, 0);
    ASSERT_NE(made, nullptr);
    // The factory hands back the requested interface as a plain IBase, so the cast must name the
    // same interface as the id passed in.
    EXPECT_EQ(static_cast<IObjectTemplate*>(made)->getClassId(), 38045u);
    // The variable is used again for the next class, so this object has to be released first.
    made->release();
    made = classes[1].factory(IID_ISpawnPointManager, 0);
    ASSERT_NE(made, nullptr);
    for (uint32_t iid : {IID_INetworkable, IID_ISpawnGroups}) EXPECT_NE(made->queryInterface(iid), nullptr) << iid;
    made->release();
    // The manager class is no object template, and its factory answers null instead of an object
    // of the wrong kind.
    EXPECT_EQ(classes[1].factory(IID_IObjectTemplate, 0), nullptr);

    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty()) << "the holder is the world module's";
    module->release();
}

TEST(VDSpawnSystemModuleTest, ItsCommandsAreFullAccessInTheirOrder) {
    struct Row {
        const char* name;
        int32_t kind;
        const char* returnType;
    };
    // Rows are compared by position, so a new command needs its row at the same place as in the
    // module's list. Names start in lower case here, while the script lines in the tests below
    // start with a capital and still reach them.
    const Row rows[] = {
        {"spawnPointManager.group", CBKProperty, "unsigned int"},
        {"spawnPointManager.groupTeam", CBKProperty, "int"},
        {"spawnPointManager.groupPos", CBKProperty, "Math::Vec3"},
        {"spawnPointManager.groupIcon", CBKProperty, "std::string"},
        {"spawnPointManager.groupActive", CBKProperty, "bool"},
        {"spawnPointManager.groupEnableToChangeTeam", CBKProperty, "bool"},
        {"spawnPointManager.onlyForAI", CBKProperty, "bool"},
        {"spawnPointManager.onlyForHuman", CBKProperty, "bool"},
        {"spawnPointManager.showDummy", CBKMethod, "void"},
        {"spawnPointManager.createLines", CBKMethod, "void"},
        {"spawnPointManager.listSpawnPoints", CBKMethod, "std::string"},
        {"spawnPointManager.listControlPoints", CBKMethod, "std::string"},
        {"spawnPointManager.listObjectSpawners", CBKMethod, "std::string"},
        {"objectTemplate.setSpawnRotation", CBKMethod, "void"},
        {"objectTemplate.setSpawnPositionOffset", CBKMethod, "void"},
        {"objectTemplate.setSpawnPreventionDelay", CBKMethod, "void"},
        {"objectTemplate.setSpawnId", CBKMethod, "void"},
        {"objectTemplate.setGroup", CBKMethod, "void"},
        {"objectTemplate.getSpawnId", CBKMethod, "unsigned int"},
        {"objectTemplate.getGroup", CBKMethod, "int"},
        {"objectTemplate.setSpawnAsParaTroper", CBKMethod, "void"},
        {"objectTemplate.setAIEnterOnSpawn", CBKMethod, "void"},
        {"objectTemplate.setEnterOnSpawn", CBKMethod, "void"},
        {"objectTemplate.setMinSpawnHeight", CBKMethod, "void"},
    };
    const ConsoleObjectList& list = kesk::vd::vdSpawnSystemConsoleObjects();
    // Stops the test when the sizes differ, since the loop below steps through the rows without a
    // bound of its own.
    ASSERT_EQ(list.size(), std::size(rows));
    size_t i = 0;
    for (ConsoleObject* command : list) {
        const Row& row = rows[i++];
        EXPECT_EQ(std::string(command->getObjectName()) + "." + command->getMethodName(), row.name);
        EXPECT_EQ(command->getKind(), row.kind) << row.name;
        EXPECT_STREQ(command->getReturnType(), row.returnType) << row.name;
        EXPECT_EQ(command->getAccessMask(), c_fullAccess) << row.name;
    }
}

TEST_F(SpawnCommandsTest, TheTypeNameMakesTheGamesTemplate) {
    EXPECT_EQ(manager->getClassIdByName("SpawnPoint"), 38045u);
    // The plain type name already belongs to the game's template, so the engine's class needs
    // another name before a script type can make one.
    manager->registerTemplateType(38026, "EngineSpawnPoint");
    IObjectTemplate* engine = create("EngineSpawnPoint", "Engine");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getClassId(), 38026u);
    // Both templates have a setSpawnId, and the active one decides whose runs. The cast below
    // reads the engine's own field to show where the 5 went.
    manager->setActiveTemplate(engine);
    EXPECT_EQ(run("ObjectTemplate.setSpawnId 5"), "") << "the engine template has a command of its own";
    EXPECT_EQ(dynamic_cast<SpawnPointTemplate*>(engine)->m_spawnId, 5u);
}

// The group properties act on the current group and exist only once there is one.
TEST_F(SpawnCommandsTest, TheGroupPropertiesActOnTheCurrentGroup) {
    // Without a current group the command must fail and must not create a group on the way.
    EXPECT_EQ(run("SpawnPointManager.groupTeam 2"), c_notActive) << "no group yet";
    EXPECT_TRUE(spawns->getGroups().empty());
    // Selecting a number that has no group yet creates it with its defaults and makes it current.
    EXPECT_EQ(run("SpawnPointManager.group 5"), "");
    EXPECT_EQ(run("SpawnPointManager.group"), "5");
    EXPECT_EQ(run("SpawnPointManager.groupTeam"), "-1");
    // On the server the answer needs both the active flag and a point to spawn at. The group has
    // no points, so it is 0 here although the flag is on, as the client's answer below shows.
    EXPECT_EQ(run("SpawnPointManager.groupActive"), "0") << "active, but no point to spawn at";
    EXPECT_EQ(run("SpawnPointManager.groupEnableToChangeTeam"), "1");
    EXPECT_EQ(run("SpawnPointManager.onlyForAI"), "0");
    EXPECT_EQ(run("SpawnPointManager.onlyForHuman"), "0");
    {
        game.serverPart = false;
        EXPECT_EQ(run("SpawnPointManager.groupActive"), "1") << "a client answers the flag";
        game.serverPart = true;
    }
    runAll({"SpawnPointManager.groupIcon flag_blue", "SpawnPointManager.onlyForHuman 1",
            "SpawnPointManager.groupActive 0"});
    SpawnGroup* five = spawns->findGroup(5);
    EXPECT_EQ(five->icon, "flag_blue");
    EXPECT_TRUE(five->onlyForHuman);
    EXPECT_FALSE(five->active);
    EXPECT_EQ(run("SpawnPointManager.groupIcon"), "flag_blue");

    // Group 1 gets team 1 and is then fixed, so the later team 2 is ignored and 1 remains. Group 4
    // is fixed while its team is still -1, so team 1 never takes hold. The commands themselves
    // report nothing about this.
    runAll({"SpawnPointManager.group 1", "SpawnPointManager.groupTeam 1", "SpawnPointManager.groupEnableToChangeTeam 0",
            "SpawnPointManager.groupTeam 2", "SpawnPointManager.group 4",
            "SpawnPointManager.groupEnableToChangeTeam 0", "SpawnPointManager.groupTeam 1"});
    EXPECT_EQ(spawns->findGroup(1)->team, 1);
    EXPECT_EQ(spawns->findGroup(4)->team, -1) << "fixed before a team was given";
    EXPECT_EQ(run("SpawnPointManager.group"), "4");

    // A number out of range is reported and creates no group.
    vdtest::LogCapture log({c_DTError});
    run("SpawnPointManager.group 128");
    EXPECT_TRUE(log.contains("QRN: group nr out of range!"));
    EXPECT_EQ(spawns->findGroup(128), nullptr);
}

TEST_F(SpawnCommandsTest, AStoredPositionHoldsOnlyUntilThePointsChange) {
    // A new group starts with its position marked stale, and storing one does not clear that. The
    // first read therefore works it out from no points, giving 0/0/0 and losing the 1/2/3.
    runAll({"SpawnPointManager.group 2", "SpawnPointManager.groupPos 1/2/3"});
    EXPECT_EQ(run("SpawnPointManager.groupPos"), "0/0/0") << "a new group is worked out at its first request";
    // The read above cleared the mark, so this time the stored value stays.
    runAll({"SpawnPointManager.groupPos 1/2/3"});
    EXPECT_EQ(run("SpawnPointManager.groupPos"), "1/2/3");
    // A joining point marks the position stale again, and with a single point the mean is that
    // point's own place, 40/20/60.
    VDSpawnPoint* p = point(pointTemplate("Two", 2), Vec3(40, 20, 60));
    EXPECT_EQ(run("SpawnPointManager.groupPos"), "40/20/60");
    // Each point is listed by its id on a line of its own.
    EXPECT_EQ(run("SpawnPointManager.listSpawnPoints"), "id" + std::to_string(p->m_id) + "\n");
    // No control points or object spawners are made here, so both lists are empty text, not an
    // error.
    EXPECT_EQ(run("SpawnPointManager.listControlPoints"), "");
    EXPECT_EQ(run("SpawnPointManager.listObjectSpawners"), "");
    runAll({"SpawnPointManager.showDummy 1", "SpawnPointManager.createLines"});
    EXPECT_TRUE(spawns->isShowingDummy());
    destroy(p);
}

TEST_F(SpawnCommandsTest, TheTemplateCommandsStoreWithoutRangeTests) {
    EXPECT_EQ(run("ObjectTemplate.setGroup 1"), c_notActive) << "no template active";
    // Making the template also makes it the active one, which is why the lines below find a target
    // where the one above did not.
    VDSpawnPointTemplate* t = pointTemplate("Base", -1);
    // Group 200 is beyond the 127 a point can use, yet the command stores it without complaint,
    // and getGroup gives it back unchanged.
    runAll({"ObjectTemplate.setSpawnRotation 90/0/-45", "ObjectTemplate.setSpawnPositionOffset 1/2/3",
            "ObjectTemplate.setSpawnPreventionDelay 2.5", "ObjectTemplate.setSpawnId 7", "ObjectTemplate.setGroup 200",
            "ObjectTemplate.setSpawnAsParaTroper 1", "ObjectTemplate.setAIEnterOnSpawn 1",
            "ObjectTemplate.setEnterOnSpawn 1", "ObjectTemplate.setMinSpawnHeight -2"});
    EXPECT_EQ(t->m_spawnRotation, Vec3(90, 0, -45));
    EXPECT_EQ(t->m_spawnPositionOffset, Vec3(1, 2, 3));
    EXPECT_EQ(t->m_spawnPreventionDelay, 2.5f);
    EXPECT_EQ(t->m_group, 200);
    EXPECT_TRUE(t->m_spawnAsParaTroper);
    EXPECT_TRUE(t->m_aiEnterOnSpawn);
    EXPECT_TRUE(t->m_enterOnSpawn);
    EXPECT_EQ(t->m_minSpawnHeight, -2.0f);
    EXPECT_EQ(run("ObjectTemplate.getSpawnId"), "7");
    EXPECT_EQ(run("ObjectTemplate.getGroup"), "200");
    vdtest::LogCapture log({c_DTError});
    // The stored group is tested only when an object is made: 200 is refused here, with the
    // template's name in the report.
    EXPECT_EQ(t->createObject(), nullptr);
    EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{"Spawngroup to big Base"});
}

}  // namespace
}  // namespace vdspawnsystemmoduletest
}  // namespace worldtest
