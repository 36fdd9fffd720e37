/*
 * Runs object spawners frame by frame on a small vehicle world and checks when they make, hold,
 * release and replace objects. A spawner asks the game double to create its object; the test then
 * moves, wrecks or removes that object and reads the spawner's clock, slots and hold, plus the
 * double's log. The fixture swaps the global game, player, spawn point and status sources for its
 * own and puts the old ones back at the end. Those must be in place before a spawner is built,
 * because its construction already depends on them. Long sequences are written as tables of text
 * actions that a runner turns into calls.
 */
#include "Engine/World/Vehicles/ObjectSpawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"
#include "../TestGamePlayer.h"
#include "../WorldFakes.h"
#include "support/VehicleWorld.h"

namespace worldtest {
namespace objectspawnertest {
namespace {

using kesk::vd::VDSpawnPointManager;

constexpr uint32_t c_testVehicleClass = 0x7E570093;
// NaN as the mark for a clock that is not looked at: no real reading can be confused with it. It
// has to be tested with isnan, since it does not even equal itself.
constexpr float c_any = std::numeric_limits<float>::quiet_NaN();
const Vec3 c_spawnerAt(100.0f, 20.0f, 100.0f);

// A vehicle a player can take, keeping what a spawner hands it: its spawner, its time to live, the team of an
// occupant and the hold.
class TestVehicle final : public Bundle, public IPlayerControlObject {
public:
    // The fields below start at values a spawner would not hand over in these tests, such as -1
    // for the time to live, so that a missing call shows.
    explicit TestVehicle(BundleTemplate* objectTemplate) : Bundle(objectTemplate) {}
    // Both bases declare the reference counting; forwarding to Bundle keeps one count for the
    // object, whichever interface it is held by.
    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override {
        // Adds the player control interface to what a bundle answers; without it a spawner could
        // not find out that the vehicle takes its id, time to live and hold.
        if (iid == IID_IPlayerControlObject) return interfaceOf<IPlayerControlObject>(this);
        return Bundle::queryInterface(iid);
    }
    void setSpawnerId(int32_t id) override { spawnerId = id; }
    int32_t getSpawnerId() override { return spawnerId; }
    void setTimeToLive(float seconds) override { timeToLive = seconds; }
    // Keeps the team alone, with no player behind it. getTeam returns the same value, so a test
    // can also set it to give a ship a team.
    void addOccupant(int32_t team) override { occupantTeam = team; }
    int32_t getTeam() override { return occupantTeam; }
    void setHeldBySpawner(bool held) override { heldBySpawner = held; }
    bool isHeldBySpawner() override { return heldBySpawner; }

    int32_t spawnerId = -1;
    float timeToLive = -1.0f;
    int32_t occupantTeam = 0;
    bool heldBySpawner = false;

private:
    // Private, so a test can neither put a vehicle on the stack nor delete it past its reference
    // count.
    ~TestVehicle() override = default;
};

class TestVehicleTemplate final : public BundleTemplate {
public:
    // A non-zero outer is refused, so the template is built as an object of its own or not at all.
    static IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        return answerOrRelease(new TestVehicleTemplate(), interfaceId);
    }
    uint32_t getClassId() override { return c_testVehicleClass; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        // Answers for its own class first and leaves the rest to the bundle, so a truck still
        // counts as a bundle template.
        if (classId == c_testVehicleClass) return this;
        return BundleTemplate::queryClass(classId);
    }
    IObject* createObject() override { return new TestVehicle(this); }
};

// Makes the spawner and the test vehicle known to the class manager by id; the fixture then ties
// each id to the type name that scripts use.
struct SpawnerClasses final : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_ObjectSpawnerTemplate, "test.ObjectSpawner", &ObjectSpawnerTemplate::create});
        classes.push_back({c_testVehicleClass, "test.TestVehicle", &TestVehicleTemplate::create});
    }
};

// Gives an empty text for no object or an object without a template, so that log lines and
// comparisons need no check of their own.
std::string templateName(IObject* object) { return object && object->m_template ? object->m_template->getName() : ""; }

// The game's server part as a spawner meets it: it places what is made where asked and tells the clients, takes
// wrecks away, counts the player limit and passes the clients' trigger on. It records what it is asked.
class SpawningGame final : public ISimpleObjectGame {
public:
    // Keeps the game that was installed before and takes its place; the destructor puts it back.
    SpawningGame() : m_saved(simpleObjectGame) { simpleObjectGame = this; }
    ~SpawningGame() override { simpleObjectGame = m_saved; }
    // A copy would restore the saved game a second time, at the wrong moment.
    SpawningGame(const SpawningGame&) = delete;
    SpawningGame& operator=(const SpawningGame&) = delete;

    bool isAiLevel() override { return false; }
    bool isNetworked() override { return networked; }
    void destroyObject(IObject* object) override {
        // Two jeeps have the same template name, so the log marks the one made first. The wreck
        // scenario uses this to prove that the old jeep goes and not its replacement. Something
        // must have been made before this is called.
        log.push_back("destroy " + templateName(object) + (object == made.front() ? " first" : ""));
        object->kill();
    }
    void handleCollision(IObject*, IObject*, const Vec3&, const Vec3&, const Vec3&, int32_t, int32_t) override {}
    void handleProjectileCollision(IObject*, IObject*, const Vec3&, const Vec3&, const Vec3&, int32_t,
                                   int32_t) override {}
    bool enterVehicle(IPlayer*, IBase*, bool, bool) override { return false; }
    bool exitVehicle(IPlayer*, bool) override { return false; }
    void handleScoreEvent(IPlayer*, ScoreEventType, IPlayer*, int32_t, int32_t) override {}
    void setGameStatus(int32_t) override {}
    float getObjectiveTicketFactor() override { return 1.0f; }
    int32_t getMaxNrOfPlayers() override { return maxPlayers; }
    void triggerObjectSpawner(uint32_t number) override {
        // Object ids depend on what was created earlier, so the current spawner's id is logged as
        // a fixed word that the tables can expect.
        log.push_back(number == spawnerId ? "trigger spawner" : "trigger " + std::to_string(number));
    }
    IObject* createObjectAt(IObjectTemplate* objectTemplate, const Vec3& at, const Vec3& rotation) override {
        // Fails before anything is created or recorded, which is how a scenario plays a refused
        // creation.
        if (refuse) return nullptr;
        IObject* object = objectTemplate->createObject();
        if (!object) return nullptr;
        // Initialised first and placed afterwards, so that the transform reaches an object that is
        // already set up.
        object->init();
        Mat4 placement = Mat4::identity();
        // The rotation fills the upper rows; the position goes into row 3.
        placement.setYawPitchRoll(rotation);
        placement.m[3][0] = at.x;
        placement.m[3][1] = at.y;
        placement.m[3][2] = at.z;
        object->setTransform(placement);
        made.push_back(object);
        return object;
    }

    // In order of creation, so back() is the newest. The pointers do not keep their objects alive:
    // the runner sets an entry to null when it deletes the object, and the tests clear the list
    // between cases.
    std::vector<IObject*> made;
    std::vector<std::string> log;
    int32_t maxPlayers = 32;
    // True plays the server; a spawner built while this is false does no work in its frames.
    bool networked = true;
    bool refuse = false;
    ObjectId spawnerId = 0;

private:
    ISimpleObjectGame* m_saved;
};

// Read by the fixture's status source, a lambda without captures, which is why it lives outside
// the fixture. In these tests 1 is a round in play and 3 is pre-game.
inline int32_t g_status = 1;

// Spawner templates by script over a vehicle world: the jeep and the tank (armoured mobile bodies), the truck (a
// vehicle a player can take, on an engine) and the ship (one to carry a spawner); the game's server part above,
// the spawn point manager's group lists, the player manager with the test's players and a round whose status the
// test sets.
class ObjectSpawnerTest : public ::testing::Test {
public:
    ObjectSpawnerTest()
        : m_savedPlayers(playerManager), m_savedSpawns(spawnPointManager), m_savedStatus(gameStatusSource) {
        auto* module = new SpawnerClasses();
        classManager->registerModule(module);
        // Gives back the reference from new; the class manager holds the module from here on.
        module->release();
        world.templates->registerTemplateType(CID_ObjectSpawnerTemplate, "ObjectSpawner");
        world.templates->registerTemplateType(c_testVehicleClass, "TestVehicle");
        // The registry keeps what it is given for the process.
        static const bool registered = consoleRegistry.registerConsoleObjects(objectConsoleObjects()) &&
                                       consoleRegistry.registerConsoleObjects(objTemplVDConsoleObjects());
        (void)registered;
        players = new PlayerManager();
        playerManager = players;
        spawns = static_cast<VDSpawnPointManager*>(
            static_cast<ISpawnPointManager*>(createObject<VDSpawnPointManager>(IID_ISpawnPointManager, 0)));
        spawnPointManager = spawns;
        g_status = 1;
        // Reads the variable at each call, so a test can change the status in the middle of a
        // scenario.
        gameStatusSource = [] { return g_status; };
        const char* body = "ObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\n"
                           "ObjectTemplate.hasArmor 1\n";
        // The order of the script matters: motor must exist before truck can name it, and
        // addTemplate acts on the template created last. It therefore stands after truck and
        // before ship, and the ship stays without an engine.
        run(std::string("ObjectTemplate.create Engine motor\n") + "ObjectTemplate.create Bundle jeep\n" + body +
            "ObjectTemplate.create Bundle tank\n" + body + "ObjectTemplate.create TestVehicle truck\n" + body +
            "ObjectTemplate.addTemplate motor\nObjectTemplate.create TestVehicle ship\n" + body);
    }
    ~ObjectSpawnerTest() override {
        // Objects go first, while the test's managers are still installed, because a spawner that
        // goes takes itself out of its group in the spawn point manager. After that the globals
        // are restored and the managers released.
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
        gameStatusSource = m_savedStatus;
        spawnPointManager = m_savedSpawns;
        spawns->release();
        for (TestGamePlayer* player : m_players) {
            // Taken out of the manager before it is deleted, so that the manager does not keep a
            // pointer to a player that is gone.
            players->removePlayer(player);
            delete player;
        }
        playerManager = m_savedPlayers;
        players->release();
    }

    std::string run(const std::string& lines) { return world.run(lines); }

    // A spawner of a new template with the lines, made, initialised and placed at the position.
    ObjectSpawner* makeSpawner(const std::vector<std::string>& lines, const Vec3& at = c_spawnerAt) {
        // A new name for each call, so that every spawner has a template of its own and settings
        // do not carry over.
        const std::string name = "spawner" + std::to_string(++m_templates);
        run("ObjectTemplate.create ObjectSpawner " + name);
        // Runs the lines on the template just created; an answer other than an empty text means a
        // line was not understood.
        for (const std::string& line : lines) EXPECT_EQ(run(line), "") << line;
        IObject* made = world.templates->getTemplate(name)->createObject();
        auto* spawner = dynamic_cast<ObjectSpawner*>(made);
        // Null tells the caller that no spawner came out; the tests assert on it before they go
        // on.
        if (!spawner) return nullptr;
        spawner->init();
        spawner->setPosition(at);
        // Points the game's log at the newest spawner; a trigger from an older one would be logged
        // by its number.
        game.spawnerId = spawner->m_id;
        return spawner;
    }

    void addPlayers(int32_t count) {
        // A count of zero or less adds nobody. Player ids go on from the number already held,
        // starting at 1.
        for (int32_t i = 0; i < count; ++i) {
            auto* player = m_players.emplace_back(new TestGamePlayer(static_cast<int32_t>(m_players.size()) + 1, "p"));
            players->addPlayer(player);
        }
    }

    static IArmor* armorOf(IObject* object) {
        return static_cast<IArmor*>(object->getComponent(IID_IArmor, IID_IArmor));
    }
    static IPhysicsNode* nodeOf(IObject* object) {
        return static_cast<IPhysicsNode*>(object->getComponent(IID_IPhysicsNode, IID_IPhysicsNode));
    }
    static PhysicsEngine* engineOf(IObject* vehicle) {
        // Meant for a truck, whose first child is its motor; a jeep has no such child.
        return dynamic_cast<Engine*>(vehicle->getFirstChild())->getEngineNode();
    }

    // Declared before the game, so it is built first and outlives it.
    testsupport::VehicleWorld world;
    SpawningGame game;
    // Held by one reference that the destructor releases; the global pointer is swapped back just
    // before.
    PlayerManager* players = nullptr;
    VDSpawnPointManager* spawns = nullptr;

private:
    IPlayerManager* m_savedPlayers;
    ISpawnPointManager* m_savedSpawns;
    GameStatusSource m_savedStatus;
    // Owned here: the player manager is told of them, the destructor deletes them.
    std::vector<TestGamePlayer*> m_players;
    int m_templates = 0;
};

// One step of a spawner's life and what the spawner then shows: the objects made so far, the respawn clock
// (c_any: not looked at), the template of the object made last and the game's log of the step.
struct Step {
    std::string action;
    // Counts creations since the scenario began, not objects still alive: a removed object keeps
    // its entry.
    size_t made;
    float timer = c_any;
    // Null means that the template of the newest object is not compared.
    const char* last = nullptr;
    // Compared in full on every step, so a step that names no log also proves that the game was
    // asked nothing.
    std::vector<std::string> log = {};
};

// The lines set up the template before the spawner is built; the steps then run in order on that
// one spawner, each starting from the state the previous one left.
struct Scenario {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Step> steps;
};

// Actions: "frame <seconds>"; "move <x/y/z>" puts the object made last at that offset from the spawner; "wreck"
// destroys its armour; "remove" takes it out of the world; "status <n>" sets the round's status; "restart" is the
// map restart; "refuse <0|1>" makes the game refuse or allow creation; "trigger" is a player's use; anything else
// is a console line on the spawner as the active object.
class ScenarioRunner {
public:
    ScenarioRunner(ObjectSpawnerTest& test, SpawningGame& game, ObjectSpawner& spawner)
        : m_test(test), m_game(game), m_spawner(spawner) {}

    void act(const std::string& action) {
        // Splits at the first blank: "move 5/0/0" gives the verb move and the rest 5/0/0. Without
        // a blank the whole text is the verb and the rest is empty.
        const size_t blank = action.find(' ');
        const std::string verb = action.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : action.substr(blank + 1);
        // Null before the first creation and also after "remove", which is why the actions on the
        // last object assert on it.
        IObject* last = m_game.made.empty() ? nullptr : m_game.made.back();
        if (verb == "frame") {
            m_spawner.frameUpdate(std::stof(rest));
        } else if (verb == "move") {
            ASSERT_NE(last, nullptr);
            float x = 0, y = 0, z = 0;
            ASSERT_EQ(std::sscanf(rest.c_str(), "%f/%f/%f", &x, &y, &z), 3);
            // Measured from the constant that makeSpawner uses by default, so scenarios must not
            // place their spawner elsewhere.
            last->setPosition(add(c_spawnerAt, Vec3(x, y, z)));
        } else if (verb == "wreck") {
            ASSERT_NE(last, nullptr);
            IArmor* armor = ObjectSpawnerTest::armorOf(last);
            ASSERT_NE(armor, nullptr);
            // Emptying the hit points and then adding damage brings the armour to destroyed; the
            // assertion makes sure of it, since the wreck scenarios would mean nothing otherwise.
            armor->setHitPoints(0.0f);
            armor->addDamage(1.0f);
            ASSERT_TRUE(armor->isDestroyed());
        } else if (verb == "remove") {
            ASSERT_NE(last, nullptr);
            last->kill();
            // Really deletes the object, so the spawner has to notice by itself that the id in its
            // slot leads nowhere.
            m_test.world.objects->deleteKilledObjects();
            // Nulled and not erased, so that the number of creations stays as it was.
            m_game.made.back() = nullptr;
        } else if (verb == "status") {
            g_status = std::stoi(rest);
        } else if (verb == "restart") {
            // Calls the spawner's reset directly, with no map being reloaded.
            m_spawner.resetForRestart();
        } else if (verb == "refuse") {
            m_game.refuse = rest == "1";
        } else if (verb == "trigger") {
            // Marks the spawner for its next frame; nothing is made before that frame runs.
            m_spawner.setTriggered(true);
        } else {
            // Lines starting with Object act on the active object. It is set for this one line and
            // cleared again, so that no pointer to the spawner stays behind when the scenario
            // ends.
            m_test.world.objects->setActiveObject(&m_spawner);
            EXPECT_EQ(m_test.world.run(action), "") << action;
            m_test.world.objects->setActiveObject(nullptr);
        }
    }

private:
    ObjectSpawnerTest& m_test;
    SpawningGame& m_game;
    ObjectSpawner& m_spawner;
};

void runScenario(ObjectSpawnerTest& test, SpawningGame& game, ObjectSpawner* spawner, const Scenario& scenario) {
    SCOPED_TRACE(scenario.name);
    // Leaves this function alone on failure, so the caller still cleans up and goes on with the
    // next scenario.
    ASSERT_NE(spawner, nullptr);
    ScenarioRunner runner(test, game, *spawner);
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + step.action);
        // Each step is compared with what it caused itself, so the log starts empty.
        game.log.clear();
        runner.act(step.action);
        // A failed assertion inside act returns from act and no further; without this check the
        // remaining steps would run on a broken state.
        if (testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(game.made.size(), step.made);
        if (!std::isnan(step.timer)) {
            EXPECT_FLOAT_EQ(spawner->getRespawnTimer(), step.timer);
        }
        if (step.last) {
            EXPECT_EQ(templateName(game.made.back()), step.last);
        }
        EXPECT_EQ(game.log, step.log);
    }
}

// With no players of 32 every delay is the template's longest, 60 s.
TEST_F(ObjectSpawnerTest, SpawnersMakeWaitAndMakeAgainAsTheirObjectsComeAndGo) {
    const std::vector<std::string> jeep = {"ObjectTemplate.setObjectTemplate 0 jeep"};
    // Puts the jeep line in front of the extra lines, so each scenario spells out just what
    // differs.
    const auto with = [&jeep](std::vector<std::string> more) {
        more.insert(more.begin(), jeep.begin(), jeep.end());
        return more;
    };
    // A clock of -1 is due at once. A spawn sets it to 60; a frame takes its seconds off unless
    // the slots are full or the last object made stands within the radius of 5. Reaching 0 makes
    // nothing yet, the next frame does: from 60, "frame 59" leaves 1, one more second leaves 0,
    // and "frame 0.1" spawns and starts at 60 again. That is why many rows end in a long frame
    // followed by a short one. The distance counts in three dimensions: 5 to the side or 5 below
    // both stop the clock.
    const Scenario scenarios[] = {
        {"the first frame makes the object; one slot stays filled while it exists, wherever it is",
         jeep,
         {{"frame 0.1", 1, 60.0f, "jeep"},
          {"move 50/0/0", 1},
          {"frame 100", 1, 60.0f},
          {"remove", 1},
          {"frame 1", 1, 60.0f},  // the slot empties; it counts as empty from the next frame
          {"frame 1", 1, 59.0f},
          {"frame 59", 1, 0.0f},
          {"frame 0.1", 2, 60.0f, "jeep"}}},
        {"a vehicle exactly at the radius stops the clock, one just beyond lets it run",
         with({"ObjectTemplate.maxNrOfObjectSpawned 2"}),
         {{"frame 0.1", 1, 60.0f},
          {"move 5/0/0", 1},
          {"frame 10", 1, 60.0f},
          {"move 0/-5/0", 1},
          {"frame 10", 1, 60.0f},
          {"move 5.01/0/0", 1},
          {"frame 10", 1, 50.0f},
          {"frame 50", 1, 0.0f},
          {"frame 0.1", 2, 60.0f}}},
        {"a wreck inside the radius is taken away before the next object",
         jeep,
         {{"frame 0.1", 1, 60.0f},
          {"move 4.9/0/0", 1},
          {"wreck", 1},
          {"frame 1", 1, 60.0f},
          {"frame 1", 1, 59.0f},  // a wreck does not stop the clock
          {"frame 59", 1, 0.0f},
          {"frame 0.1", 2, 60.0f, "jeep", {"destroy jeep first"}}}},
        {"a wreck outside the radius is left",
         jeep,
         {{"frame 0.1", 1},
          {"move 6/0/0", 1},
          {"wreck", 1},
          {"frame 1", 1},
          {"frame 60", 1, 0.0f},
          {"frame 0.1", 2, 60.0f}}},
        {"three slots fill one delay apart, each once the last made has left; full slots stop the clock",
         with({"ObjectTemplate.maxNrOfObjectSpawned 3"}),
         {{"frame 0.1", 1, 60.0f},
          {"move 10/0/0", 1},
          {"frame 60", 1, 0.0f},
          {"frame 0.1", 2, 60.0f},
          {"frame 30", 2, 60.0f},
          {"move 0/0/10", 2},
          {"frame 60", 2, 0.0f},
          {"frame 0.1", 3, 60.0f},
          {"move 0/0/-10", 3},
          {"frame 100", 3, 60.0f}}},
        {"two spawns in all stop the spawner, also once both are gone, until the map restarts",
         with({"ObjectTemplate.nrOfObjectToSpawn 2"}),
         {{"frame 0.1", 1},
          {"remove", 1},
          {"frame 1", 1},
          {"frame 60", 1, 0.0f},
          {"frame 0.1", 2, 60.0f},
          {"remove", 2},
          {"frame 1", 2},
          {"frame 100", 2, 60.0f},
          {"restart", 2, -1.0f},
          {"frame 0.1", 3, 60.0f}}},
        {"setTeam in pre-game spawns at once from the new team and makes it the start team",
         with({"ObjectTemplate.setObjectTemplate 2 tank", "ObjectTemplate.maxNrOfObjectSpawned 2"}),
         {{"frame 0.1", 1, 60.0f, "jeep"},
          {"status 3", 1},
          {"Object.setTeam 2", 1, -1.0f},
          {"frame 0.1", 2, 60.0f, "tank"},
          {"restart", 2, -1.0f},
          {"frame 0.1", 3, 60.0f, "tank"}}},
        {"setTeam in play changes only the current team",
         with({"ObjectTemplate.setObjectTemplate 2 tank", "ObjectTemplate.maxNrOfObjectSpawned 2"}),
         {{"frame 0.1", 1, 60.0f, "jeep"},
          {"Object.setTeam 2", 1, 60.0f},
          {"move 10/0/0", 1},
          {"frame 60", 1, 0.0f},
          {"frame 0.1", 2, 60.0f, "tank"},
          {"restart", 2, -1.0f},
          {"frame 0.1", 3, 60.0f, "jeep"}}},
        {"a team without a template makes nothing and keeps trying",
         jeep,
         {{"Object.team 1", 0, -1.0f}, {"frame 0.1", 0, -1.0f}, {"Object.team 0", 0}, {"frame 0.1", 1, 60.0f}}},
        {"a refused creation leaves the clock due and the spawns left, and is tried again next frame",
         with({"ObjectTemplate.nrOfObjectToSpawn 1"}),
         {{"refuse 1", 0}, {"frame 0.1", 0, -1.0f}, {"refuse 0", 0}, {"frame 0.1", 1, 60.0f}}},
        {"setActive restarts a running clock from the full delay and leaves a spawn at once alone",
         with({"ObjectTemplate.maxNrOfObjectSpawned 2"}),
         {{"Object.setActive 0", 0, -1.0f},
          {"frame 0.1", 0, -1.0f},  // an inactive spawner does nothing
          {"Object.setActive 1", 0, -1.0f},
          {"frame 0.1", 1, 60.0f},
          {"move 10/0/0", 1},
          {"frame 20", 1, 40.0f},
          {"Object.setActive 1", 1, 60.0f}}},
        {"a spawner used by a player makes its object only when triggered, and tells the clients",
         with({"ObjectTemplate.useButtonRadius 2", "ObjectTemplate.maxNrOfObjectSpawned 2"}),
         {{"frame 0.1", 0, -1.0f},
          {"trigger", 0},
          {"frame 0.1", 1, 60.0f, "jeep", {"trigger spawner"}},
          {"trigger", 1},
          {"frame 0.1", 1, 60.0f},  // the mark lasts one frame: by the time the clock is due it is gone
          {"move 10/0/0", 1},
          {"frame 60", 1, 0.0f},
          {"frame 0.1", 1, 0.0f}}},
    };
    for (const Scenario& scenario : scenarios) {
        // A scenario may have moved the round to pre-game, where setTeam behaves differently.
        g_status = 1;
        ObjectSpawner* spawner = makeSpawner(scenario.lines);
        // Starts the count at zero, so that the numbers in the steps hold for every scenario.
        game.made.clear();
        runScenario(*this, game, spawner, scenario);
        // Survivors go before the next scenario, so that no leftover vehicle stands near the spawn
        // point. Removed ones are null and are skipped.
        for (IObject* made : game.made)
            if (made) made->kill();
        game.made.clear();
        // Null when no spawner could be made; runScenario has then already failed on it.
        if (spawner) spawner->destroy();
        world.objects->deleteKilledObjects();
    }
}

// The delay from the share of players on the server: all of the longest when empty, the least when full, less
// beyond full; a server without a player limit waits the longest.
TEST_F(ObjectSpawnerTest, TheRespawnDelayShrinksAsTheServerFills) {
    // The delay is 60 - 30 * players / limit: 16 of 32 gives 45, 32 of 32 gives 30, and 40 of 32
    // gives 60 - 37.5 = 22.5, because the share is not capped at 1. A limit of zero or less is not
    // divided by.
    const struct {
        int32_t players;
        int32_t maxPlayers;
        float delay;
    } cases[] = {{0, 32, 60.0f}, {16, 32, 45.0f}, {32, 32, 30.0f}, {40, 32, 22.5f}, {3, 0, 60.0f}, {3, -4, 60.0f}};
    ObjectSpawner* spawner = makeSpawner({"ObjectTemplate.setObjectTemplate 0 jeep"});
    ASSERT_NE(spawner, nullptr);
    int32_t added = 0;
    for (const auto& c : cases) {
        // The rows add players up to their count. For the last two the difference is negative and
        // nobody is added or taken away; with no usable limit the number of players does not
        // matter.
        addPlayers(c.players - added);
        added = c.players;
        game.maxPlayers = c.maxPlayers;
        spawner->startRespawnClock();
        EXPECT_FLOAT_EQ(spawner->getRespawnTimer(), c.delay) << c.players << " of " << c.maxPlayers;
    }
    // Acts on the template makeSpawner created, which is still the active one. The spawner follows
    // without being rebuilt, so it reads the delays from the template each time the clock starts.
    run("ObjectTemplate.setSpawnDelay 20");
    spawner->startRespawnClock();
    EXPECT_FLOAT_EQ(spawner->getRespawnTimer(), 20.0f) << "the template's delays as they are now";
}

// What a new spawner takes from its template and the world: a clock due at once, or running with the delay at
// start; its slots; the templates of its teams listed for precaching, a name of no template skipped; off the
// server a spawner lists them too but never works.
TEST_F(ObjectSpawnerTest, ConstructionResolvesTheTeamsAndWorksOnlyOnTheServer) {
    // The teams are given out of order and one has an unknown name, so the expected list shows
    // both the sorting and the skipping.
    const std::vector<std::string> lines = {"ObjectTemplate.setObjectTemplate 2 tank",
                                            "ObjectTemplate.setObjectTemplate 1 nothing_of_that_name",
                                            "ObjectTemplate.setObjectTemplate 0 jeep",
                                            "ObjectTemplate.maxNrOfObjectSpawned 3", "ObjectTemplate.team 2"};
    ObjectSpawner* spawner = makeSpawner(lines);
    ASSERT_NE(spawner, nullptr);
    // One entry of -1 for each free slot.
    EXPECT_EQ(spawner->getSpawnedIds(), std::vector<int32_t>(3, -1));
    EXPECT_FLOAT_EQ(spawner->getRespawnTimer(), -1.0f);
    EXPECT_EQ(spawner->getTeamValue(), 2u);
    // This flag asks for the per-frame call; the spawner itself is not drawn.
    EXPECT_NE(spawner->m_flags & hasSecondUpdate, 0u);
    EXPECT_EQ(spawner->m_flags & visible, 0u);
    EXPECT_EQ(world.objects->getObjectSpawnerById(spawner->m_id), spawner);
    std::vector<std::string> listed;
    for (IObjectTemplate* t : world.objects->getSpawnerList()) listed.push_back(t->getName());
    EXPECT_EQ(listed, (std::vector<std::string>{"jeep", "tank"})) << "by ascending team, unknown names left out";
    spawner->frameUpdate(0.1f);
    ASSERT_EQ(game.made.size(), 1u);
    // The template's team 2 decides, not the first name in the list.
    EXPECT_EQ(templateName(game.made[0]), "tank");

    ObjectSpawner* delayed = makeSpawner({"ObjectTemplate.objectTemplate jeep", "ObjectTemplate.spawnDelayAtStart 1"});
    ASSERT_NE(delayed, nullptr);
    // With no players on the server the delay is the longest one, 60.
    EXPECT_FLOAT_EQ(delayed->getRespawnTimer(), 60.0f);
    delayed->frameUpdate(0.1f);
    EXPECT_EQ(game.made.size(), 1u) << "the first spawn waits for a full delay";

    // Must be switched before the spawner is built, since what it takes up then decides whether it
    // ever works.
    game.networked = false;
    ObjectSpawner* client = makeSpawner({"ObjectTemplate.objectTemplate jeep"});
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->m_flags & hasSecondUpdate, 0u) << "no frame update off the server";
    EXPECT_FALSE(client->isKilled()) << "the kill does not mark it";
    // Jeep and tank from the first spawner and one jeep each from the next two: a template is
    // listed again for each spawner that names it.
    EXPECT_EQ(world.objects->getSpawnerList().size(), 4u) << "its template is listed all the same";
    client->frameUpdate(0.1f);
    EXPECT_EQ(game.made.size(), 1u);
    // Back to being the server, as the holding spawner below has to make something.
    game.networked = true;

    // Killing a spawner unregisters it; the object it made is no longer held.
    run("ObjectTemplate.create ObjectSpawner holding\nObjectTemplate.objectTemplate truck\n"
        "ObjectTemplate.holdObject 1");
    // Built straight from the template without makeSpawner, so it is not placed and sits where
    // init leaves it; the position plays no part here.
    auto* holder = dynamic_cast<ObjectSpawner*>(world.templates->getTemplate("holding")->createObject());
    ASSERT_NE(holder, nullptr);
    holder->init();
    // The one frame both makes the truck and takes hold of it.
    holder->frameUpdate(0.1f);
    auto* truck = dynamic_cast<TestVehicle*>(game.made.back());
    ASSERT_NE(truck, nullptr);
    EXPECT_TRUE(truck->heldBySpawner);
    // Without letting go on a kill, the truck would go on believing that a spawner holds it.
    holder->kill();
    EXPECT_FALSE(truck->heldBySpawner);
    EXPECT_EQ(world.objects->getObjectSpawnerById(holder->m_id), nullptr);
    EXPECT_FALSE(holder->isKilled());
}

// A template asking for more slots than a spawner keeps gets the most it keeps, not a list of billions.
TEST_F(ObjectSpawnerTest, AnOversizedSlotCountIsCapped) {
    ObjectSpawner* spawner = makeSpawner({"ObjectTemplate.objectTemplate jeep",
                                          "ObjectTemplate.maxNrOfObjectSpawned 4000000000"});
    ASSERT_NE(spawner, nullptr);
    // Compared with the constant, so a change of the cap needs no change here.
    EXPECT_EQ(spawner->getSpawnedIds().size(), c_maxSpawnerSlots);
}

// What a spawned vehicle is told: its spawner, its time to live, the spawner's team with teamOnVehicle; held, it
// ignores the object its spawner is mounted on and is put back on the spawn point every frame, moving with that
// object and carrying its team, until an engine input of 0.1 lets it go.
TEST_F(ObjectSpawnerTest, AHeldVehicleStaysAtTheSpawnPointAndMovesWithItsCarrierUntilDriven) {
    // The spawner's team is 1 and the ship's will be 2, so the checks can tell whose team the
    // truck is given: 1 as the occupant's, 2 as the held one.
    run("ObjectTemplate.create ObjectSpawner deck\nObjectTemplate.objectTemplate truck\n"
        "ObjectTemplate.setObjectTemplate 1 truck\nObjectTemplate.holdObject 1\nObjectTemplate.teamOnVehicle 1\n"
        "ObjectTemplate.team 1\nObjectTemplate.timeToLive 45\nObjectTemplate.spawnOffset 0/0/3");
    const struct {
        const char* name;
        bool carried;
    } cases[] = {{"on the ground", false}, {"on a moving ship", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.made.clear();
        // Each case builds its own spawner from the shared template, so a hold from the first case
        // cannot reach the second.
        auto* spawner = dynamic_cast<ObjectSpawner*>(world.templates->getTemplate("deck")->createObject());
        ASSERT_NE(spawner, nullptr);
        spawner->init();
        TestVehicle* ship = nullptr;
        Vec3 carrierVelocity;
        if (c.carried) {
            ship = dynamic_cast<TestVehicle*>(world.place("ship", Vec3(200.0f, 20.0f, 200.0f)));
            ASSERT_NE(ship, nullptr);
            ship->occupantTeam = 2;
            // Mounted before it is positioned, because the position that follows is relative to
            // the ship.
            ship->addChild(spawner);
            spawner->setRelativePosition(Vec3(0.0f, 5.0f, 0.0f));
            // Stays zero on the ground, so the same velocity checks serve both cases.
            carrierVelocity = Vec3(3.0f, 0.0f, 0.0f);
            nodeOf(ship)->setVelocity(carrierVelocity);
        } else {
            spawner->setPosition(c_spawnerAt);
        }
        spawner->frameUpdate(0.1f);
        ASSERT_EQ(game.made.size(), 1u);
        auto* truck = dynamic_cast<TestVehicle*>(game.made[0]);
        ASSERT_NE(truck, nullptr);
        EXPECT_EQ(truck->spawnerId, static_cast<int32_t>(spawner->m_id));
        EXPECT_FLOAT_EQ(truck->timeToLive, 45.0f);
        EXPECT_EQ(truck->occupantTeam, 1);
        EXPECT_TRUE(truck->heldBySpawner);
        EXPECT_EQ(spawner->getHeldObjectId(), static_cast<int32_t>(truck->m_id));
        // On the ground there is no carrier to take a team from, so the state is 0 although the
        // occupant's team is 1.
        EXPECT_EQ(truck->getSpawnerState(), c.carried ? 2 : 0) << "the held team is the carrier's";
        if (ship) {
            // Standing on the deck would otherwise be a collision in every frame of the hold.
            EXPECT_FALSE(truck->handleCollision(ship, Vec3(), Vec3(), Vec3(), 1, 2)) << "held, it ignores its ship";
        }

        PhysicsEngine* engine = engineOf(truck);
        // All are smaller than 0.1 in size, the last just barely and in reverse, so the hold must
        // survive each.
        for (float input : {0.0f, 0.05f, -0.099f}) {
            if (ship) ship->setPosition(add(worldPositionOf(ship), Vec3(1.0f, 0.0f, 0.0f)));
            // Thrown far off and falling, so that the frame has to restore both the place and the
            // velocity for the checks to pass.
            truck->setPosition(Vec3(300.0f, 20.0f, 300.0f));
            nodeOf(truck)->setVelocity(Vec3(0.0f, -7.0f, 0.0f));
            engine->m_throttle = input;
            spawner->frameUpdate(0.1f);
            // The spawn offset is added to the spawner's place of this frame. On the ship the
            // first round gives x 201, y 20 + 5 and z 200 + 3, as the ship has moved by 1.
            const Vec3 spot = add(worldPositionOf(spawner), Vec3(0.0f, 0.0f, 3.0f));
            EXPECT_LT(distance(worldPositionOf(truck), spot), 1e-4f) << input;
            EXPECT_EQ(nodeOf(truck)->getVelocity(), carrierVelocity) << input;
            EXPECT_TRUE(truck->heldBySpawner) << input;
        }
        EXPECT_EQ(truck->getSpawnerState(), c.carried ? 2 : 0);

        truck->setPosition(Vec3(300.0f, 20.0f, 300.0f));
        // A non-zero counter, to show that letting go resets it and the truck does not stay
        // asleep.
        nodeOf(truck)->setSleepCounter(50);
        // Exactly the limit and backwards: the size of the input counts, and 0.1 itself is enough.
        engine->m_throttle = -0.1f;
        spawner->frameUpdate(0.1f);
        EXPECT_EQ(worldPositionOf(truck), Vec3(300.0f, 20.0f, 300.0f)) << "let go where it is";
        // The truck leaves with its carrier's speed even in the frame that lets it go, so it does
        // not drop back from a moving ship.
        EXPECT_EQ(nodeOf(truck)->getVelocity(), carrierVelocity);
        EXPECT_EQ(nodeOf(truck)->getSleepCounter(), 0);
        EXPECT_FALSE(truck->heldBySpawner);
        EXPECT_EQ(truck->getSpawnerState(), 0);
        EXPECT_EQ(spawner->getHeldObjectId(), -1);
        EXPECT_FALSE(spawner->isHolding());
        if (ship) {
            // Once released it collides with the ship like other objects.
            EXPECT_TRUE(truck->handleCollision(ship, Vec3(), Vec3(), Vec3(), 1, 2));
        }

        // The truck is no child of anything here and goes by itself. The mounted spawner hangs on
        // the ship, so the ship is what is destroyed in that case.
        truck->kill();
        if (ship) {
            ship->destroy();
        } else {
            spawner->destroy();
        }
        world.objects->deleteKilledObjects();
    }
}

// A held vehicle whose armour is destroyed, or that has no engine, is let go at once; a bot's release ends the hold
// with nothing else.
TEST_F(ObjectSpawnerTest, AHoldEndsWithoutAnEngineOnAWreckOrOnRelease) {
    // The jeep has no engine part and the truck has one; the flags say what is done to the truck
    // after its first frame.
    const struct {
        const char* name;
        const char* vehicle;
        bool wreck;
        bool release;
    } cases[] = {
        {"no engine part", "jeep", false, false},
        {"a wreck", "truck", true, false},
        {"released by a bot", "truck", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.made.clear();
        ObjectSpawner* spawner = makeSpawner({std::string("ObjectTemplate.objectTemplate ") + c.vehicle,
                                              "ObjectTemplate.holdObject 1", "ObjectTemplate.maxNrOfObjectSpawned 2"});
        ASSERT_NE(spawner, nullptr);
        spawner->frameUpdate(0.1f);
        ASSERT_EQ(game.made.size(), 1u);
        IObject* made = game.made[0];
        if (c.wreck) {
            // The truck is wrecked after the spawn's frame, so the hold is still on at the next
            // check and ends in the following frame.
            armorOf(made)->setHitPoints(0.0f);
            armorOf(made)->addDamage(1.0f);
        }
        // The spawn's own frame ran the hold step: a vehicle without an engine was let go there.
        EXPECT_EQ(spawner->isHolding(), std::string(c.vehicle) == "truck");
        // Takes effect at once, without waiting for a frame.
        if (c.release) spawner->releaseHold();
        // Moved away before the frame: a hold still running would bring the object back to the
        // spawn point.
        made->setPosition(Vec3(300.0f, 20.0f, 300.0f));
        spawner->frameUpdate(0.1f);
        EXPECT_FALSE(spawner->isHolding());
        EXPECT_EQ(worldPositionOf(made), Vec3(300.0f, 20.0f, 300.0f)) << "not put back";
        made->kill();
        spawner->destroy();
        world.objects->deleteKilledObjects();
    }
}

// The six commands on the active spawner, its group list and its save lines; off a spawner they are not there.
TEST_F(ObjectSpawnerTest, TheObjectCommandsGroupsAndSaveLines) {
    constexpr const char* c_unknown = "Unknown object or method!";
    // Covers setters and getters: with no active object even a reading gives the error text.
    for (const char* line : {"Object.setOSId 3", "Object.getOSId", "Object.spawnOffset", "Object.team 1"})
        EXPECT_EQ(run(line), c_unknown) << "no active object: " << line;
    // An active object of another kind must not be taken for a spawner.
    IObject* jeep = world.place("jeep", Vec3());
    world.objects->setActiveObject(jeep);
    EXPECT_EQ(run("Object.getOSId"), c_unknown) << "the active object is no spawner";

    ObjectSpawner* a = makeSpawner({"ObjectTemplate.objectTemplate jeep"});
    ObjectSpawner* b = makeSpawner({"ObjectTemplate.objectTemplate jeep"});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Joins everything written and keeps the text from the position line on, as what precedes it
    // differs from spawner to spawner.
    const auto saved = [](ObjectSpawner* spawner) {
        RecordingStream out;
        EXPECT_TRUE(spawner->saveAsScript(&out));
        std::string all;
        for (const std::string& w : out.writes) all += w;
        return all.substr(all.find("Object.absolutePosition"));
    };
    const std::string placed = "Object.absolutePosition 100/20/100\n";
    EXPECT_EQ(saved(a), placed) << "group -1 and team 0 write nothing";

    world.objects->setActiveObject(a);
    EXPECT_EQ(run("Object.getOSId"), "-1");
    EXPECT_EQ(run("Object.setOSId 3"), "");
    EXPECT_EQ(run("Object.getOSId"), "3");
    EXPECT_EQ(run("Object.team 1"), "");
    EXPECT_EQ(run("Object.team"), "1");
    // Differs from setTeam in pre-game, which makes the clock due; here it was due already and
    // stays so.
    EXPECT_FLOAT_EQ(a->getRespawnTimer(), -1.0f) << "team leaves the clock alone";
    EXPECT_EQ(run("Object.setTeam 2"), "");
    // Object.team reads the start team, while setTeam during a round changes the current one. The
    // save below writes the start team too, hence setTeam 1 and not 2.
    EXPECT_EQ(run("Object.team"), "1") << "in play setTeam leaves the start team";
    EXPECT_EQ(run("Object.spawnOffset 0/4/0"), "");
    EXPECT_EQ(run("Object.spawnOffset"), "0/4/0");
    EXPECT_EQ(saved(a), placed + "Object.setOSId 3\nObject.setTeam 1\n") << "the offset is not saved";
    // The command changes this spawner's own copy and not the template, so another spawner is
    // untouched.
    EXPECT_EQ(b->m_spawnOffset, Vec3()) << "the offset is the one spawner's";
    // Setting the group id put the spawner into the manager's list for group 3.
    const std::list<IObjectSpawner*>* listed = spawns->getObjectSpawners(3);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(*listed, std::list<IObjectSpawner*>{a});

    world.objects->setActiveObject(b);
    // Group 0 is stored and saved like another id, unlike the -1 of a new spawner, but the manager
    // makes no list for it.
    EXPECT_EQ(run("Object.setOSId 0"), "");
    EXPECT_EQ(run("Object.getOSId"), "0");
    EXPECT_EQ(spawns->getObjectSpawners(0), nullptr) << "group 0 joins no list";
    EXPECT_EQ(saved(b), placed + "Object.setOSId 0\n");

    // A control point reaches the listed spawners through the group: its owner's team, and on or off.
    for (IObjectSpawner* listedSpawner : *spawns->getObjectSpawners(3)) {
        listedSpawner->setTeam(2);
        listedSpawner->setActive(false);
    }
    EXPECT_EQ(a->getTeamValue(), 2u);
    EXPECT_FALSE(a->isActive());
    // No object stays active while the spawners are taken away.
    world.objects->setActiveObject(nullptr);
    a->destroy();
    // The list itself remains and is empty, so the pointer may still be followed.
    EXPECT_TRUE(spawns->getObjectSpawners(3)->empty()) << "a spawner that goes leaves its group";
    world.objects->deleteKilledObjects();
}

}  // namespace
}  // namespace objectspawnertest
}  // namespace worldtest
