/*
 * Runs the player, physics, object grid and terrain commands as text lines through the main
 * console and compares the printed answers and the calls that reached the fake managers. The
 * fixture registers the commands, raises the console's access level and holds the fakes; place()
 * feeds objects to them and run() sends a line. Many tests are tables whose lines run in order on
 * shared state, so a line may depend on the ones before it. The last test runs no command and
 * checks the declarations themselves: names, kinds, argument counts, types and access.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Module.h"
#include "Engine/World/Object.h"
#include "Engine/World/ObjectModule.h"
#include "Engine/World/PlayerModule.h"
#include "WorldCommandFakes.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace worldcommandstest {
namespace {

// What the console answers for a command none of whose bindings is active.
constexpr const char* c_notActive = "Unknown object or method!";

// The world commands run through the main console against fakes of the managers they reach.
class WorldCommandsTest : public ::testing::Test {
protected:
    // The registry outlives a single test, so the function's static makes the registration happen
    // once per process, when the first fixture is built. The && chain stops at the first group
    // that fails to register.
    WorldCommandsTest() {
        static const bool registered = consoleRegistry.registerConsoleObjects(playerConsoleObjects()) &&
                                       consoleRegistry.registerConsoleObjects(physicsConsoleObjects()) &&
                                       consoleRegistry.registerConsoleObjects(objectGridConsoleObjects()) &&
                                       consoleRegistry.registerConsoleObjects(objectModuleConsoleObjects());
        (void)registered;
        // The commands carry the full access mask, so the console is raised to that level here. It
        // is shared by the whole process, hence the saved level that the destructor restores.
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
    }
    ~WorldCommandsTest() override {
        io::mainConsole.setAccessLevel(m_savedAccess);
        // m_objects holds plain pointers, so the references taken by new in place() are given up
        // here. The destructor's body runs before the members are destroyed, so the pool and the
        // fake managers still exist at this point.
        for (Object* o : m_objects) o->release();
    }

    // Returns what the console wrote for the line. Refusals such as a wrong argument count come
    // back in the same string, so tests compare them like ordinary answers.
    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }

    // A colliding grid object at a position; saveable unless said otherwise.
    Object* place(ObjectId id, const std::string& name, Vec3 position, bool isSaveable = true) {
        // The object is made without a template. An empty name is left unset, which lets a test
        // see how the commands print a nameless object.
        auto* o = new Object(nullptr);
        if (!name.empty()) o->setName(name);
        o->m_id = id;
        o->setPosition(position);
        // Both branches write the flag, one setting and one clearing it, so the result does not
        // hang on what a new Object starts with.
        if (isSaveable)
            o->setFlags(saveable, 0);
        else
            o->setFlags(0, saveable);
        // Entered by id and by name so that either lookup finds it; the third list is the one that
        // owns it. Ids should differ within a test, since a second object with the same id takes
        // the first one's place in the map.
        objects.colliding[id] = o;
        objects.named.push_back(o);
        m_objects.push_back(o);
        return o;
    }

    ScopedObjectPool pool;
    LookupObjectManager objects;
    FakePlayerManager players;
    std::vector<Object*> m_objects;
    int32_t m_savedAccess = 0;
};

TEST_F(WorldCommandsTest, PlayerManagerCommands) {
    players.classes = {{50154, "VDPlayer"}, {50160, "VDBot"}};
    players.add("anna");

    struct Case {
        const char* line;
        const char* printed;
    };
    // The order matters. "VDB" is a prefix of VDBot alone and creates bob, who then shows up in
    // the list and can be made active. Naming an unknown player answers nothing but clears the
    // active one, which is why the next line reads NoPlayer and the lower-case player.name is not
    // active. The capital tells the two console objects apart: Player is the manager, player the
    // active player.
    const Case cases[] = {
        {"Player.listPlayerClasses", "VDPlayer\nVDBot\n"},
        {"Player.create VDB bob", "bob"},
        {"Player.create Tank carl", "NoPlayer"},
        {"Player.list", "anna\nbob\n"},
        {"Player.active", "NoPlayer"},
        {"Player.active bob", ""},
        {"Player.active", "bob"},
        {"Player.active nobody", ""},
        {"Player.active", "NoPlayer"},
        {"player.name", c_notActive},
        {"Player.saveAll", "1"},
        {"Player.saveAll level/other.con", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
    // The command passes -1 as the id, and the call for the unknown class Tank reached the manager
    // too.
    EXPECT_EQ(players.createCalls, (std::vector<std::string>{"VDB bob -1", "Tank carl -1"}));
    // Without an argument the command falls back to level/players.con.
    EXPECT_EQ(players.savedFiles, (std::vector<std::string>{"level/players.con", "level/other.con"}));

    // The printed digit follows the manager's result, not merely the fact that the call was made.
    players.saveSucceeds = false;
    EXPECT_EQ(run("Player.saveAll"), "0");
}

// The file name arrives from outside as well: only a relative path without ".." reaches the manager.
TEST_F(WorldCommandsTest, PlayerSaveAllRefusesPathsOutsideTheModFolder) {
    vdtest::LogCapture log({c_DTWarning, c_DTError});
    // The cases are an absolute path, a leading "..", a ".." further inside and one with a
    // backslash. saveSucceeds is still true, so a "0" here comes from the command itself and not
    // from the fake.
    for (const char* path : {"/tmp/players.con", "../players.con", "level/../../players.con", "..\\x.con"}) {
        EXPECT_EQ(run(std::string("Player.saveAll ") + path), "0") << path;
    }
    EXPECT_TRUE(players.savedFiles.empty());
    EXPECT_EQ(log.count(c_DTError), 0u);
}

TEST_F(WorldCommandsTest, ActivePlayerCommands) {
    FakePlayer* anna = players.add("anna");
    Object* jeep = place(3, "jeep", Vec3(0, 0, 0));
    players.active = anna;

    struct Case {
        const char* line;
        const char* printed;
    };
    // The flags are crossed on purpose: isAi is cleared after isNetwork was set, and isNetwork
    // must still read 1. A write prints nothing, whereas setVehicleWithInputId is a method and
    // prints its result.
    const Case cases[] = {
        {"player.name", "anna"},
        {"player.isAi", "0"},
        {"player.isAi 1", ""},
        {"player.isAi", "1"},
        {"player.isNetwork", "0"},
        {"player.isNetwork 1", ""},
        {"player.isAi 0", ""},
        {"player.isAi", "0"},
        {"player.isNetwork", "1"},
        {"player.vehicle", "NoObject"},
        {"player.vehicle jeep", ""},
        {"player.vehicle", "jeep"},
        {"player.setVehicleWithInputId jeep 2", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
    // With isAi cleared and isNetwork set, the one bit left is 0x2, so this also pins which bit
    // the network flag uses.
    EXPECT_EQ(anna->flags, 0x2u);
    // Two calls, because reading player.vehicle does not go through setVehicle. The property form
    // has no input id to give and passes -1; the method form passes the 2 from its line.
    ASSERT_EQ(anna->vehicleCalls.size(), 2u);
    EXPECT_EQ(anna->vehicleCalls[0].object, jeep);
    EXPECT_EQ(anna->vehicleCalls[0].inputId, -1);
    EXPECT_EQ(anna->vehicleCalls[1].inputId, 2);

    // The player is asked and says no, which makes this the third recorded call.
    anna->refuseVehicle = true;
    EXPECT_EQ(run("player.setVehicleWithInputId jeep 2"), "0");

    // A name that names no object is refused with a warning; the player never hears of it, so keeps his seat.
    {
        vdtest::LogCapture log({c_DTWarning});
        EXPECT_EQ(run("player.setVehicleWithInputId nosuch 2"), "0");
        // The property prints nothing even when the name is unknown, so the warning is the only
        // sign of the refusal. The call count below stays at 3 from the refused jeep.
        EXPECT_EQ(run("player.vehicle nosuch"), "");
        EXPECT_EQ(log.count(c_DTWarning), 2u);
        EXPECT_EQ(anna->vehicleCalls.size(), 3u);
    }

    // Without an active player the commands have nothing to act on, and the console answers as if
    // they did not exist.
    players.active = nullptr;
    for (const char* line : {"player.isAi", "player.isNetwork", "player.vehicle", "player.setVehicleWithInputId jeep 1"})
        EXPECT_EQ(run(line), c_notActive) << line;
}

TEST_F(WorldCommandsTest, PhysicsCommandsNeedThePhysicsSystem) {
    // No physics system is installed yet; the fake is made further down for this reason, and not
    // as a member of the fixture.
    for (const char* line : {"physics.gravity", "physics.wind", "physics.airDensityZeroAtHeight",
                             "physics.listProperties"})
        EXPECT_EQ(run(line), c_notActive) << line;

    FakePhysicsSystem physics;
    EXPECT_EQ(run("physics.gravity -20"), "");
    EXPECT_EQ(run("physics.gravity"), "-20");
    EXPECT_EQ(run("physics.wind 1/2/3"), "");
    EXPECT_EQ(physics.wind, Vec3(1, 2, 3));
    EXPECT_EQ(run("physics.wind"), "1/2/3");
    EXPECT_EQ(run("physics.airDensityZeroAtHeight 500"), "");
    EXPECT_EQ(run("physics.airDensityZeroAtHeight"), "500");
    EXPECT_EQ(run("physics.listProperties"), "gravity -9.81\n");
}

TEST_F(WorldCommandsTest, ObjectExtentAndTheObjectsOutsideABox) {
    // With no objects the extent is still at its starting values, minimum above maximum, so that
    // the first object would replace both.
    EXPECT_EQ(run("ObjectGrid.getMinMaxObject"), "100000/100000/100000 -100000/-100000/-100000");
    // The object has no name, so the listing below prints it as "id1".
    place(1, "", Vec3(-500, 10, 900));
    place(2, "tower", Vec3(700, 40, -300));
    place(3, "crate", Vec3(5000, 5000, 5000), false);

    struct Case {
        const char* line;
        const char* printed;
    };
    // The corners mix both objects: x runs from -500 to 700, y from 10 to 40 and z from -300 to
    // 900. Listed against exactly that box, both lie on its faces and count as inside, leaving the
    // crate, which the listing includes although it cannot be saved. The small box from 0 to 10
    // leaves out all three.
    const Case cases[] = {
        // The unsaveable crate is no part of the extent.
        {"ObjectGrid.getMinMaxObject", "-500/10/-300 700/40/900"},
        {"ObjectGrid.listObjectsOutsideMinMax -500/10/-300 700/40/900", "crate\n"},
        {"ObjectGrid.listObjectsOutsideMinMax 0/0/0 10/10/10", "id1\ntower\ncrate\n"},
        {"ObjectGrid.getMinMaxTrack", "No Track"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
}

TEST_F(WorldCommandsTest, ListOutsideCountsTheFacesAsInside) {
    // This object sits on the maximum of all three axes; the next one differs from it by 0.5 in z
    // alone, which is enough to be listed.
    place(1, "corner", Vec3(10, 10, 10));
    place(2, "beyond", Vec3(10, 10, 10.5f));
    EXPECT_EQ(run("ObjectGrid.listObjectsOutsideMinMax 0/0/0 10/10/10"), "beyond\n");
    EXPECT_EQ(run("ObjectGrid.listObjectsOutsideMinMax 0/0/0"), "Too few arguments, the min no of arguments is 2!");
}

TEST_F(WorldCommandsTest, AutoInitBuildsTheGridFromTheExtentAndTheTrack) {
    place(1, "a", Vec3(-500, 10, 900));
    place(2, "b", Vec3(700, 40, -300));
    EXPECT_EQ(run("ObjectGrid.autoInit"), "");
    ASSERT_EQ(objects.gridCalls.size(), 1u);
    // The grid lies in the ground plane, so its two coordinates are x and z of the extent. Here it
    // is 1200 by 1200, and square as autoInit requires.
    EXPECT_EQ(objects.gridCalls[0].min, Vec2(-500, -300));
    EXPECT_EQ(objects.gridCalls[0].max, Vec2(700, 900));
    // Five levels are used when the command gets no argument.
    EXPECT_EQ(objects.gridCalls[0].levels, 5);
    // The heights are the lowest y, the highest y and the highest plus 500: 10, 40 and 540.
    EXPECT_EQ(objects.gridCalls[0].heights, Vec3(10, 40, 540));

    // The track widens the extent by its box at its position, rotation left out.
    Object* track = place(3, "track", Vec3(0, 0, 0), false);
    FakeGeometry geometry;
    // The track is unsaveable, so its position does not count in the object extent; it takes part
    // through the box of this geometry.
    track->m_geometry = geometry.base();
    geometry.setBox(Vec3(-600, -5, -400), Vec3(800, 60, 1000));
    EXPECT_EQ(run("ObjectGrid.getMinMaxTrack"), "-600/-5/-400 800/60/1000");
    EXPECT_EQ(run("ObjectGrid.autoInit 3"), "");
    ASSERT_EQ(objects.gridCalls.size(), 2u);
    // The box reaches beyond the objects on each side and gives 1400 by 1400. The third height
    // follows the new top: 60 plus 500 is 560.
    EXPECT_EQ(objects.gridCalls[1].min, Vec2(-600, -400));
    EXPECT_EQ(objects.gridCalls[1].max, Vec2(800, 1000));
    EXPECT_EQ(objects.gridCalls[1].levels, 3);
    EXPECT_EQ(objects.gridCalls[1].heights, Vec3(-5, 60, 560));
    // The geometry is a local of this test and is gone before the fixture's destructor releases
    // the track, so the pointer is taken back first.
    track->m_geometry = nullptr;
}

// The grid stays as it is for an extent nothing widened, and a level that is not square only warns.
TEST_F(WorldCommandsTest, AutoInitLeavesTheGridForAnEmptyOrOblongLevel) {
    vdtest::LogCapture log({c_DTWarning, c_DTError});
    // A track without a geometry counts as no track.
    place(1, "track", Vec3(0, 0, 0), false);
    EXPECT_EQ(run("ObjectGrid.getMinMaxTrack"), "No Track");
    // The only object is unsaveable and has no geometry, so nothing has widened the extent: the
    // first warning.
    run("ObjectGrid.autoInit");
    place(2, "a", Vec3(0, 0, 0));
    place(3, "b", Vec3(100, 0, 300));
    // Now the extent is 100 by 300, which is not square: the second warning, and still no call to
    // initGrid.
    run("ObjectGrid.autoInit");
    EXPECT_TRUE(objects.gridCalls.empty());
    EXPECT_EQ(log.count(c_DTWarning), 2u);
    EXPECT_EQ(log.count(c_DTError), 0u);
}

TEST_F(WorldCommandsTest, RefreshTerrainSampling) {
    EXPECT_EQ(run("terrain.refreshTerrainSampling"), "");
    EXPECT_EQ(objects.refreshes, 1);
    // The argument count is checked before the command runs, so the counter below stays at 1.
    EXPECT_EQ(run("terrain.refreshTerrainSampling 1"), "Too many arguments, the max no of arguments is 0!");
    EXPECT_EQ(objects.refreshes, 1);
}

// Uses no fixture, because WorldCommandsTest brings an object manager with it. It therefore
// registers the command itself, which also lets it run alone.
TEST(WorldCommandsWithoutManagerTest, RefreshTerrainSamplingIsNotActive) {
    static const bool registered = consoleRegistry.registerConsoleObjects(objectModuleConsoleObjects());
    (void)registered;
    IObjectManager* saved = objectManager;
    objectManager = nullptr;
    const int32_t access = io::mainConsole.getAccessLevel();
    io::mainConsole.setAccessLevel(c_fullAccess);
    std::string result;
    io::mainConsole.executeString("terrain.refreshTerrainSampling\n", result);
    // EXPECT rather than ASSERT: a failure must not leave the test before the access level and the
    // manager pointer are restored.
    EXPECT_EQ(result, c_notActive);
    io::mainConsole.setAccessLevel(access);
    objectManager = saved;
}

}  // namespace
}  // namespace worldcommandstest
}  // namespace worldtest

namespace worldtest {
namespace worldcommandstest {
namespace {

// The eighteen commands as the console lists them: instance commands under the lowered object name.
TEST(WorldCommandDeclarationsTest, NamesKindsArgumentsAndAccess) {
    struct Expected {
        const char* object;
        const char* method;
        int32_t kind;
        int32_t minArguments;
        int32_t maxArguments;
        const char* result;
        const char* arguments[2];
    };
    // A property with 0 to 1 arguments reads without one and writes with one, while the read-only
    // name takes none. Optional arguments are listed with their type as well, such as the int of
    // autoInit.
    const Expected expected[] = {
        {"Player", "create", CBKMethod, 2, 2, "IPlayer*", {"std::string", "std::string"}},
        {"Player", "active", CBKProperty, 0, 1, "IPlayer*", {"IPlayer*"}},
        {"Player", "listPlayerClasses", CBKMethod, 0, 0, "std::string", {}},
        {"Player", "list", CBKMethod, 0, 0, "std::string", {}},
        {"Player", "saveAll", CBKMethod, 0, 1, "bool", {"std::string"}},
        {"player", "isAi", CBKProperty, 0, 1, "bool", {"bool"}},
        {"player", "isNetwork", CBKProperty, 0, 1, "bool", {"bool"}},
        {"player", "name", CBKReadOnlyProperty, 0, 0, "std::string", {}},
        {"player", "vehicle", CBKProperty, 0, 1, "IObject*", {"IObject*"}},
        {"player", "setVehicleWithInputId", CBKMethod, 2, 2, "bool", {"IObject*", "int"}},
        {"physics", "gravity", CBKProperty, 0, 1, "float", {"float"}},
        {"physics", "wind", CBKProperty, 0, 1, "Vec3", {"Vec3"}},
        {"physics", "airDensityZeroAtHeight", CBKProperty, 0, 1, "float", {"float"}},
        {"physics", "listProperties", CBKMethod, 0, 0, "std::string", {}},
        {"ObjectGrid", "getMinMaxObject", CBKMethod, 0, 0, "std::string", {}},
        {"ObjectGrid", "getMinMaxTrack", CBKMethod, 0, 0, "std::string", {}},
        {"ObjectGrid", "listObjectsOutsideMinMax", CBKMethod, 2, 2, "std::string", {"Vec3", "Vec3"}},
        {"ObjectGrid", "autoInit", CBKMethod, 0, 1, "void", {"int"}},
    };
    // The table is compared by position, so the groups must be joined in its order: player,
    // physics, grid. The size is asserted first because the loop indexes expected with the
    // position of each command.
    std::vector<ConsoleObject*> commands = playerConsoleObjects();
    for (ConsoleObject* command : physicsConsoleObjects()) commands.push_back(command);
    for (ConsoleObject* command : objectGridConsoleObjects()) commands.push_back(command);
    ASSERT_EQ(commands.size(), std::size(expected));
    for (size_t i = 0; i < commands.size(); ++i) {
        const Expected& e = expected[i];
        ConsoleObject* c = commands[i];
        SCOPED_TRACE(e.method);
        EXPECT_STREQ(c->getObjectName(), e.object);
        EXPECT_STREQ(c->getMethodName(), e.method);
        EXPECT_EQ(c->getKind(), e.kind);
        EXPECT_EQ(c->getMinArguments(), e.minArguments);
        EXPECT_EQ(c->getMaxArguments(), e.maxArguments);
        EXPECT_EQ(c->getAccessMask(), c_fullAccess);
        EXPECT_STREQ(c->getReturnType(), e.result);
        // Only the first maxArguments entries are compared; the rest of the array is null.
        for (int32_t a = 0; a < e.maxArguments; ++a) EXPECT_STREQ(c->getArgumentType(a), e.arguments[a]) << a;
    }
    // The terrain command comes from a list of its own and is checked apart from the table.
    ASSERT_EQ(objectModuleConsoleObjects().size(), 1u);
    ConsoleObject* refresh = objectModuleConsoleObjects()[0];
    EXPECT_STREQ(refresh->getObjectName(), "terrain");
    EXPECT_STREQ(refresh->getMethodName(), "refreshTerrainSampling");
    EXPECT_EQ(refresh->getKind(), CBKMethod);
    EXPECT_EQ(refresh->getMaxArguments(), 0);
    EXPECT_STREQ(refresh->getReturnType(), "void");
}

}  // namespace
}  // namespace worldcommandstest
}  // namespace worldtest
