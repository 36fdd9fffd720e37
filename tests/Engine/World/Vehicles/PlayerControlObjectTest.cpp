#include "Engine/World/Vehicles/PlayerControlObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/LayeredSimpleObjectGame.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/EntryPoint.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/Camera.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/PlayerControlExit.h"
#include "Engine/World/Soldier/SoldierFixture.h"
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"
#include "Engine/World/Vehicles/SoldiersOnFoot.h"
#include "Engine/World/VehicleFinder.h"
#include "Engine/World/Weapons/FireArms.h"
#include "support/RecordingSimpleObjectGame.h"
#include "support/TestTerrain.h"
#include "Engine/World/RecordingObjectManager.h"

namespace worldtest {
namespace playercontrolobjecttest {
namespace {

// A player that takes what it is given to control unless told to refuse vehicle positions.
class SeatingPlayer : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return controlled; }
    IObject* getDefaultVehicle() override { return home; }
    bool setVehicle(IObject* object, int32_t newInputId) override {
        if (refusePositions && object != home) return false;
        controlled = object;
        inputId = newInputId;
        return true;
    }
    int32_t getVehicleInputId() const override { return inputId; }

    IObject* controlled = nullptr;
    IObject* home = nullptr;
    int32_t inputId = -1;
    bool refusePositions = false;
};

// The damage the vehicles deal through the game's damage road, by object.
class DamageLog final : public testsupport::LayeredSimpleObjectGame {
public:
    bool hasServerPart() override { return true; }
    bool damageObject(IObject* object, float amount, int32_t, int32_t, int32_t, const Vec3&, int32_t, bool,
                      bool) override {
        hits.emplace_back(object, amount);
        if (onHit) onHit(object);
        return true;
    }
    void handleExplosion(const Vec3&, float, int32_t, float, int32_t, int32_t, int32_t, int32_t, float, IObject*,
                         float, bool, int32_t) override {}
    float totalOn(IObject* object) const {
        float sum = 0.0f;
        for (const auto& [at, amount] : hits)
            if (at == object) sum += amount;
        return sum;
    }
    std::vector<std::pair<IObject*, float>> hits;
    // What else the game does with the hit.
    std::function<void(IObject*)> onHit;
};

// The combat area and damaging ground the game server would answer.
class AreaGame final : public testsupport::LayeredSimpleObjectGame {
public:
    bool hasServerPart() override { return true; }
    bool getActiveCombatArea(float& x, float& z, float& width, float& depth) override {
        x = area[0];
        z = area[1];
        width = area[2];
        depth = area[3];
        return true;
    }
    int32_t getMaterialToGiveDamage() override { return damagingMaterial; }
    float area[4] = {0.0f, 0.0f, 100.0f, 100.0f};
    int32_t damagingMaterial = 7;
};

// The players the vehicles see near them, in a real manager of their own.
class Players {
public:
    Players() : m_saved(playerManager), m_manager(new PlayerManager()) { playerManager = m_manager; }
    ~Players() {
        clear();
        m_manager->release();
        playerManager = m_saved;
    }
    Players(const Players&) = delete;
    Players& operator=(const Players&) = delete;
    void add(IPlayer* player) {
        m_manager->addPlayer(player);
        m_added.push_back(player);
    }
    void clear() {
        for (IPlayer* player : m_added) m_manager->removePlayer(player);
        m_added.clear();
    }

private:
    IPlayerManager* m_saved;
    PlayerManager* m_manager;
    std::vector<IPlayer*> m_added;
};

class PlayerControlObjectTest : public SoldierFixture {
protected:
    PlayerControlObjectTest() {
        states.addSoldierStates();
        soldiers = soldierTemplate("S");
    }
    // The objects go while their players still exist: a position hands its player back as it goes.
    ~PlayerControlObjectTest() override { destroyAll(); }
    void destroyAll() {
        for (IObject* object : m_made) object->destroy();
        m_made.clear();
    }

    SeatingPlayer& newPlayer(int32_t id, const std::string& name, int32_t team) {
        m_players.push_back(std::make_unique<SeatingPlayer>(id, name, team));
        return *m_players.back();
    }

    PlayerControlObjectTemplate* position(const std::string& name, const std::vector<std::string>& lines = {}) {
        return dynamic_cast<PlayerControlObjectTemplate*>(plain("PlayerControlObject", name, lines));
    }
    PlayerControlObject* make(const std::string& name) {
        IObjectTemplate* t = manager->getTemplate(name);
        return t ? dynamic_cast<PlayerControlObject*>(adopt(t->createObject())) : nullptr;
    }
    // A soldier standing at the place, controlled by the player.
    VDSoldier* soldierFor(SeatingPlayer& player, const Vec3& at = Vec3()) {
        VDSoldier* made = soldier(soldiers);
        made->setPosition(at);
        player.home = made;
        made->enter(&player, false);
        return made;
    }
    // The parts of the tree of that class, breadth first.
    template <class Part>
    static std::vector<Part*> partsOf(IObject* root) {
        std::vector<Part*> all;
        std::vector<IObject*> level{root};
        while (!level.empty()) {
            std::vector<IObject*> next;
            for (IObject* at : level) {
                if (auto* p = dynamic_cast<Part*>(at)) all.push_back(p);
                for (IObject* c = at->getFirstChild(); c; c = c->m_nextSibling) next.push_back(c);
            }
            level.swap(next);
        }
        return all;
    }
    static std::vector<PlayerControlObject*> positionsOf(PlayerControlObject* root) {
        return partsOf<PlayerControlObject>(root);
    }

    VDSoldierTemplate* soldiers = nullptr;
    testsupport::RecordingSimpleObjectGame game;
    std::vector<std::unique_ptr<SeatingPlayer>> m_players;
};

// Ids given in a template stay; the others take the lowest free ids in breadth-first order, and the root's map
// holds every position by its id.
TEST_F(PlayerControlObjectTest, PositionsWithoutAnIdTakeTheLowestFreeOnesBreadthFirst) {
    struct Case {
        const char* what;
        std::vector<int32_t> given;  // root, its two children, the first child's child
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"2 then none", {2, -1, -1, -1}, {2, 0, 1, 3}},
        {"none at all", {-1, -1, -1, -1}, {0, 1, 2, 3}},
        {"gaps filled", {0, -1, 1, -1}, {0, 2, 1, 3}},
        {"only the deepest given", {-1, -1, -1, 0}, {1, 2, 3, 0}},
        {"given ones met out of order", {3, 1, -1, -1}, {3, 1, 0, 2}},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string n = std::to_string(++made);
        auto idLine = [](int32_t id) {
            if (id == -1) return std::vector<std::string>{};
            return std::vector<std::string>{"ObjectTemplate.setPcoId " + std::to_string(id)};
        };
        position("deep" + n, idLine(c.given[3]));
        std::vector<std::string> gunner = idLine(c.given[1]);
        gunner.push_back("ObjectTemplate.addTemplate deep" + n);
        position("gunner" + n, gunner);
        position("rear" + n, idLine(c.given[2]));
        std::vector<std::string> root = idLine(c.given[0]);
        root.push_back("ObjectTemplate.addTemplate gunner" + n);
        root.push_back("ObjectTemplate.addTemplate rear" + n);
        position("car" + n, root);

        PlayerControlObject* car = make("car" + n);
        ASSERT_NE(car, nullptr);
        std::vector<int32_t> ids;
        for (PlayerControlObject* p : positionsOf(car)) ids.push_back(p->getPcoId());
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(car->getControlParts().size(), 4u);
        for (PlayerControlObject* p : positionsOf(car))
            EXPECT_EQ(car->getControlParts().at(p->getPcoId()), static_cast<IPlayerControlObject*>(p));
        car->setPcoId(9);
        EXPECT_EQ(car->getPcoId(), c.expected[0]) << "an id, once fixed, stays";
    }
}

// Each position looks through the cameras of its own id, ordered by camera id; a nested position's cameras are
// its own, and the parts a position steers stop at nested positions.
TEST_F(PlayerControlObjectTest, CamerasAndSteeredPartsBelongToTheirOwnPosition) {
    plain("Camera", "far", {"ObjectTemplate.cameraId 5"});
    plain("Camera", "near", {"ObjectTemplate.cameraId 1"});
    plain("Camera", "sight", {"ObjectTemplate.cameraId 2"});
    plain("RotationalBundle", "turret");
    position("gunner", {"ObjectTemplate.addTemplate sight", "ObjectTemplate.addTemplate turret"});
    position("car", {"ObjectTemplate.addTemplate far", "ObjectTemplate.addTemplate gunner",
                     "ObjectTemplate.addTemplate near"});
    PlayerControlObject* car = make("car");
    ASSERT_NE(car, nullptr);
    auto* gunner = dynamic_cast<PlayerControlObject*>(car->getFirstChild()->m_nextSibling);
    ASSERT_NE(gunner, nullptr);

    ASSERT_EQ(car->getCameras().size(), 2u);
    EXPECT_EQ(car->getCameras()[0]->getCameraId(), 1);
    EXPECT_EQ(car->getCameras()[1]->getCameraId(), 5);
    ASSERT_EQ(gunner->getCameras().size(), 1u);
    EXPECT_EQ(gunner->getCameras()[0]->getCameraId(), 2);

    // Cameras steer too: the car's two, never the gunner's sight or turret.
    EXPECT_EQ(car->getSteeredParts().size(), 2u);
    for (IObject* part : car->getSteeredParts()) EXPECT_EQ(findControlObjectAbove(part), car);
    EXPECT_EQ(gunner->getSteeredParts().size(), 2u);
    EXPECT_EQ(car->getSteeredPartIds().size(), 2u);
    EXPECT_EQ(car->getSteeredPartIds()[0], car->getSteeredParts()[0]->m_id);

    // The camera index wraps from the last camera to the first; one camera is always the current one.
    EXPECT_EQ(car->getCamera()->getCameraId(), 1);
    car->nextCamera();
    EXPECT_EQ(car->getCamera()->getCameraId(), 5);
    car->nextCamera();
    EXPECT_EQ(car->getCamera()->getCameraId(), 1);
    gunner->nextCamera();
    EXPECT_EQ(gunner->getCamera()->getCameraId(), 2);
}

// Entering hides the soldier inside and makes the position the player's; leaving puts him at the exit point in
// the vehicle's frame and gives the player back his soldier.
TEST_F(PlayerControlObjectTest, EnteringHidesTheSoldierAndLeavingPutsHimAtTheExitPoint) {
    position("car", {"ObjectTemplate.setSoldierExitLocation 2/0/0 0/0/0"});
    PlayerControlObject* car = make("car");
    ASSERT_NE(car, nullptr);
    car->setPosition(Vec3(50.0f, 0.0f, 10.0f));
    SeatingPlayer& player = newPlayer(3, "driver", 2);
    VDSoldier* soldier = soldierFor(player, Vec3(49.0f, 0.0f, 10.0f));
    game.time = 12.5;

    ASSERT_TRUE(car->enter(&player, false));
    EXPECT_TRUE(car->isOccupied());
    EXPECT_EQ(car->getPlayer(), &player);
    EXPECT_EQ(car->getPlayerObject(), soldier);
    EXPECT_EQ(player.getVehicle(), car);
    EXPECT_EQ(soldier->m_parent, car);
    EXPECT_TRUE(soldier->m_flags & disabled);
    EXPECT_EQ(car->getTeam(), 2);
    auto* node = queryAs<IPhysicsNode>(soldier->m_physicsNode, IID_IPhysicsNode);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getAttachedFlag(), 1) << "riding inside";

    ASSERT_TRUE(car->exit(false));
    EXPECT_FALSE(car->isOccupied());
    EXPECT_EQ(car->getPlayer(), nullptr);
    EXPECT_EQ(car->getPlayerObject(), nullptr);
    EXPECT_EQ(player.getVehicle(), soldier);
    EXPECT_EQ(soldier->m_parent, nullptr);
    EXPECT_FALSE(soldier->m_flags & disabled);
    EXPECT_FLOAT_EQ(soldier->getPosition().x, 52.0f) << "two metres to the car's right";
    EXPECT_FLOAT_EQ(soldier->getPosition().z, 10.0f);
    EXPECT_EQ(car->getLastPlayerId(), 3);
    EXPECT_EQ(car->getLastExitTime(), 12.5);
    EXPECT_EQ(car->getTeam(), 0) << "the last occupant out clears the team";
    EXPECT_EQ(node->getAttachedFlag(), 0);
}

// The soldier's next fall counts from where he leaves the vehicle: a soldier who got in high up (or was carried
// up while inside, where nothing touches him) does not land as if he had fallen from there.
TEST_F(PlayerControlObjectTest, LeavingMeasuresTheSoldiersNextFallFromTheExitPoint) {
    ScopedArmorPool armorPool;
    position("plane", {"ObjectTemplate.setSoldierExitLocation 2/1.5/0 0/0/0"});
    PlayerControlObject* plane = make("plane");
    ASSERT_NE(plane, nullptr);
    plane->setPosition(Vec3(50.0f, 80.0f, 10.0f));
    SeatingPlayer& player = newPlayer(3, "pilot", 2);
    VDSoldier* soldier = soldierFor(player, Vec3(49.0f, 80.0f, 10.0f));
    Armor* armor = fitArmor(*soldier, 100.0f);
    armor->setHighestPointSinceContact(80.0f);
    ASSERT_TRUE(plane->enter(&player, false));
    // Landed far below where he got in.
    plane->setPosition(Vec3(50.0f, 4.0f, 10.0f));
    ASSERT_TRUE(plane->exit(false));
    EXPECT_FLOAT_EQ(soldier->getPosition().y, 5.5f);
    EXPECT_FLOAT_EQ(armor->getHighestPointSinceContact(), 5.5f);
    // Before the armours' pool goes.
    destroyAll();
}

// A taken position refuses another player unless forced; keepPlayer takes the soldier out but keeps the
// position the player's; a refusing player leaves the soldier as he was.
TEST_F(PlayerControlObjectTest, ForceKeepPlayerAndARefusalEachLeaveTheirOwnState) {
    position("car");
    PlayerControlObject* car = make("car");
    ASSERT_NE(car, nullptr);
    SeatingPlayer& first = newPlayer(1, "first", 1);
    SeatingPlayer& second = newPlayer(2, "second", 2);
    VDSoldier* firstSoldier = soldierFor(first);
    VDSoldier* secondSoldier = soldierFor(second);

    EXPECT_FALSE(car->enter(nullptr, true));
    ASSERT_TRUE(car->enter(&first, false));
    EXPECT_FALSE(car->enter(&second, false));
    EXPECT_EQ(car->getPlayer(), &first);
    ASSERT_TRUE(car->enter(&second, true)) << "forced, without leaving first";
    EXPECT_EQ(car->getPlayer(), &second);
    EXPECT_EQ(car->getPlayerObject(), secondSoldier);
    EXPECT_EQ(car->getTeam(), 2) << "each occupant overwrites the team";
    EXPECT_EQ(firstSoldier->m_parent, car) << "the game server takes a replaced body out, not the position";
    forget(firstSoldier);

    ASSERT_TRUE(car->exit(true));
    EXPECT_TRUE(car->isOccupied());
    EXPECT_EQ(car->getPlayer(), &second);
    EXPECT_EQ(car->getPlayerObject(), nullptr);
    EXPECT_EQ(second.getVehicle(), secondSoldier);

    position("jeep");
    PlayerControlObject* jeep = make("jeep");
    SeatingPlayer& refusing = newPlayer(4, "refusing", 1);
    VDSoldier* refusingSoldier = soldierFor(refusing);
    refusing.refusePositions = true;
    EXPECT_FALSE(jeep->enter(&refusing, false));
    EXPECT_FALSE(jeep->isOccupied());
    EXPECT_EQ(jeep->getPlayer(), nullptr);
    EXPECT_EQ(refusingSoldier->m_parent, nullptr);
    EXPECT_FALSE(refusingSoldier->m_flags & disabled) << "not left disabled in a vehicle he does not occupy";
    EXPECT_EQ(jeep->getTeam(), 0);
}

// The vehicle's team follows its occupants: the last one out clears it unless the template keeps it.
TEST_F(PlayerControlObjectTest, TheLastOccupantOutClearsTheTeamUnlessTheTemplateKeepsIt) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "cleared");
        const std::string n = keep ? "k" : "c";
        position("gun" + n);
        position("tank" + n, {"ObjectTemplate.dontClearTeamOnExit " + std::string(keep ? "1" : "0"),
                              "ObjectTemplate.addTemplate gun" + n});
        PlayerControlObject* tank = make("tank" + n);
        ASSERT_NE(tank, nullptr);
        auto* gun = dynamic_cast<PlayerControlObject*>(tank->getFirstChild());
        ASSERT_NE(gun, nullptr);
        SeatingPlayer& driver = newPlayer(1, "driver" + n, 1);
        SeatingPlayer& gunner = newPlayer(2, "gunner" + n, 2);
        soldierFor(driver);
        soldierFor(gunner);
        ASSERT_TRUE(tank->enter(&driver, false));
        ASSERT_TRUE(gun->enter(&gunner, false));
        EXPECT_EQ(tank->getTeam(), 2);
        EXPECT_EQ(tank->getOccupiedPositions().size(), 2u);
        ASSERT_TRUE(gun->exit(false));
        EXPECT_EQ(tank->getTeam(), 2) << "one still inside";
        ASSERT_TRUE(tank->exit(false));
        EXPECT_EQ(tank->getTeam(), keep ? 2 : 0);
        EXPECT_TRUE(tank->getOccupiedPositions().empty());
    }
}

// A soldier may not leave a submarine under water; the test mirrors a blocked restricted exit.
TEST_F(PlayerControlObjectTest, NoOneLeavesASubmarineUnderWater) {
    position("sub", {"ObjectTemplate.subPos 1", "ObjectTemplate.setSoldierExitLocation 0/1/0 0/0/0"});
    PlayerControlObject* sub = make("sub");
    ASSERT_NE(sub, nullptr);
    testsupport::TestTerrain water;
    geom::ITerrain* saved = geom::terrain;
    geom::terrain = &water;
    struct Case {
        float depth;  // of the hull under the surface at 0
        bool canExit;
    };
    for (const Case& c : {Case{-10.0f, false}, Case{-1.6f, false}, Case{-1.4f, true}, Case{5.0f, true}}) {
        water.waterLevel = 0.0f;
        sub->setPosition(Vec3(10.0f, c.depth, 10.0f));
        EXPECT_EQ(sub->canExit(), c.canExit) << c.depth;
        EXPECT_EQ(canExitPosition(sub), c.canExit) << "the game's question";
    }
    geom::terrain = saved;
}

// The ground and walls a leaving soldier's way out meets, standing in for the world's segment test while the
// test asks: a way out toward +x (or toward -x) hits a wall; each asked predicator is kept.
class Walls final : public RecordingObjectManager {
public:
    explicit Walls(IObject* wall) : m_wall(wall) {}
    bool getNearestHit(IObject** hit, Vec3*, Vec3*, void*, const Vec3&, const Vec3& movement,
                       ObjectPredicator* p) override {
        ++asked;
        const bool blocked = (movement.x > 0.0f && right) || (movement.x < 0.0f && left);
        if (!blocked || (p && !p->accept(m_wall))) return false;
        *hit = m_wall;
        return true;
    }
    bool right = false;
    bool left = false;
    int asked = 0;

private:
    IObject* m_wall;
};

// A restricted exit blocked on its side is mirrored: free there, the soldier leaves on the other side, at the
// configured alternative exit or, without one, at the mirrored point; blocked on both sides he stays. An exit
// that is not restricted is never tested.
TEST_F(PlayerControlObjectTest, ABlockedRestrictedExitIsMirroredOnce) {
    struct Case {
        const char* what;
        bool restricted;
        const char* alternative;
        bool right, left;
        bool canExit;
        int tests;
        float exitX, exitZ;  // where the soldier is put when he can leave
    };
    const Case cases[] = {
        {"not restricted", false, "0/0/0", true, true, true, 0, 2.0f, 0.0f},
        {"restricted and free", true, "0/0/0", false, false, true, 1, 2.0f, 0.0f},
        {"blocked, mirrored free", true, "0/0/0", true, false, true, 2, -2.0f, 0.0f},
        {"blocked, alternative set", true, "0/0/-3", true, false, true, 2, 0.0f, -3.0f},
        {"blocked on both sides", true, "0/0/0", true, true, false, 2, 0.0f, 0.0f},
    };
    plain("SimpleObject", "wall");
    IObject* wall = adopt(manager->getTemplate("wall")->createObject());
    wall->setFlags(hasCollision, 0);
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string n = "jeep" + std::to_string(++made);
        position(n, {"ObjectTemplate.setSoldierExitLocation 2/0/0 0/0/0",
                     std::string("ObjectTemplate.hasRestrictedExit ") + (c.restricted ? "1" : "0"),
                     std::string("ObjectTemplate.altSoldierExitPosition ") + c.alternative});
        PlayerControlObject* jeep = make(n);
        ASSERT_NE(jeep, nullptr);
        jeep->setPosition(Vec3(100.0f, 0.0f, 100.0f));
        SeatingPlayer& driver = newPlayer(1, "driver" + n, 1);
        VDSoldier* soldier = soldierFor(driver);
        ASSERT_TRUE(jeep->enter(&driver, false));
        bool allowed = false;
        int tests = 0;
        {
            Walls walls(wall);
            walls.right = c.right;
            walls.left = c.left;
            allowed = jeep->canExit();
            tests = walls.asked;
        }
        EXPECT_EQ(allowed, c.canExit);
        EXPECT_EQ(tests, c.tests);
        if (!allowed) continue;
        ASSERT_TRUE(jeep->exit(false));
        EXPECT_FLOAT_EQ(soldier->getPosition().x, 100.0f + c.exitX);
        EXPECT_FLOAT_EQ(soldier->getPosition().z, 100.0f + c.exitZ);
        // The mirrored way is used once: the next exit goes out on the template's side again.
        ASSERT_TRUE(jeep->enter(&driver, false));
        ASSERT_TRUE(jeep->exit(false));
        EXPECT_FLOAT_EQ(soldier->getPosition().x, 102.0f);
    }
}

// The root's upkeep runs on gathered time, once at least half a second has gathered.
TEST_F(PlayerControlObjectTest, TheUpkeepRunsOnGatheredHalfSeconds) {
    DamageLog damage;
    AreaGame area;
    position("car", {"ObjectTemplate.damageForBeingOutSideWorld 10"});
    PlayerControlObject* car = make("car");
    ASSERT_NE(car, nullptr);
    car->setTimeToLive(0.0f);
    car->setPosition(Vec3(-5.0f, 0.0f, 50.0f));  // outside the area
    car->frameUpdate(0.3f);
    EXPECT_TRUE(damage.hits.empty()) << "0.3 s gathered";
    car->frameUpdate(0.3f);
    // Run out already: the abandoned damage of T, then the area's T x 10.
    EXPECT_FLOAT_EQ(damage.totalOn(car), 0.6f + 6.0f);
    damage.hits.clear();
    car->frameUpdate(0.3f);
    EXPECT_TRUE(damage.hits.empty()) << "gathering starts again from 0";
}

// Abandonment: at home by the spawner, near a soldier on foot or occupied the time to live is kept; counted down
// otherwise, and once run out the vehicle takes T x damageWhenLost each half second. -1 never counts.
TEST_F(PlayerControlObjectTest, AnAbandonedVehicleCountsDownAndThenTakesDamage) {
    DamageLog damage;
    AreaGame area;
    Players players;
    plain("Bundle", "bumper");
    plain("ObjectSpawner", "spawner", {"ObjectTemplate.distance 15", "ObjectTemplate.damageWhenLost 4"});
    IObject* spawner = adopt(manager->getTemplate("spawner")->createObject());
    ASSERT_NE(spawner, nullptr);
    spawner->setPosition(Vec3(50.0f, 0.0f, 50.0f));
    objects->addObjectSpawner(spawner);

    struct Case {
        const char* what;
        float distanceFromSpawner;
        float timeToLive;
        bool soldierNear;
        float expectedTimeToLive;  // after one update of 0.5 s
        float expectedDamage;
    };
    const Case cases[] = {
        {"at home", 10.0f, 2.0f, false, 2.0f, 0.0f},
        {"on the edge of home", 15.0f, 2.0f, false, 2.0f, 0.0f},
        {"away", 20.0f, 2.0f, false, 1.5f, 0.0f},
        {"away, nearly out", 20.0f, 0.2f, false, 0.0f, 0.0f},
        {"away and run out", 20.0f, 0.0f, false, 0.0f, 0.5f * 4.0f},
        {"away, a soldier by it", 20.0f, 0.0f, true, 0.0f, 0.0f},
        {"never abandoned", 20.0f, -1.0f, false, -1.0f, 0.0f},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string n = "car" + std::to_string(++made);
        position(n, {"ObjectTemplate.addTemplate bumper", "ObjectTemplate.setPosition 4/0/0"});
        PlayerControlObject* car = make(n);
        ASSERT_NE(car, nullptr);
        car->setSpawnerId(static_cast<int32_t>(spawner->m_id));
        car->setTimeToLive(2.0f);
        car->setTimeToLive(c.timeToLive);
        car->setPosition(Vec3(50.0f + c.distanceFromSpawner, 0.0f, 50.0f));
        SeatingPlayer& walker = newPlayer(7, "walker" + n, 1);
        walker.alive = true;
        players.clear();
        if (c.soldierNear) {
            soldierFor(walker, add(car->getPosition(), Vec3(1.0f, 0.0f, 0.0f)));
            players.add(&walker);
        }
        damage.hits.clear();
        car->frameUpdate(0.5f);
        EXPECT_FLOAT_EQ(car->getTimeToLive(), c.expectedTimeToLive);
        EXPECT_FLOAT_EQ(damage.totalOn(car), c.expectedDamage);        players.clear();
    }

    // Occupied, a vehicle far from home keeps its time.
    position("taken");
    PlayerControlObject* taken = make("taken");
    taken->setSpawnerId(static_cast<int32_t>(spawner->m_id));
    taken->setTimeToLive(2.0f);
    taken->setPosition(Vec3(90.0f, 0.0f, 50.0f));
    SeatingPlayer& driver = newPlayer(8, "driver", 1);
    soldierFor(driver);
    ASSERT_TRUE(taken->enter(&driver, false));
    taken->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(taken->getTimeToLive(), 2.0f);
}

// Who keeps an abandoned vehicle's time: a living player's soldier on foot strictly within its radius; the same
// whether the vehicle asks on its own or inside a frame pass that gathers the soldiers once.
TEST_F(PlayerControlObjectTest, OnlyALivingSoldierOnFootWithinTheRadiusKeepsTheTime) {
    DamageLog damage;
    AreaGame area;
    Players players;
    plain("Bundle", "bumper");
    position("car", {"ObjectTemplate.addTemplate bumper", "ObjectTemplate.setPosition 4/0/0"});
    IObject* otherCar = adopt(manager->getTemplate("bumper")->createObject());
    enum class By { nobody, soldier, deadSoldier, soldierAtTheRadius, playerInSomethingElse };
    struct Case {
        const char* what;
        By by;
        bool kept;
    };
    const Case cases[] = {
        {"nobody", By::nobody, false},
        {"a soldier by it", By::soldier, true},
        {"a dead soldier by it", By::deadSoldier, false},
        {"a soldier at exactly the radius", By::soldierAtTheRadius, false},
        {"a player in something else by it", By::playerInSomethingElse, false},
    };
    int made = 0;
    for (const bool inPass : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inPass ? ", in a frame pass" : ", on its own"));
            PlayerControlObject* car = make("car");
            ASSERT_NE(car, nullptr);
            car->setTimeToLive(2.0f);
            car->setPosition(Vec3());
            const float r = car->getRadius();
            ASSERT_GT(r, 1.0f);
            ++made;
            SeatingPlayer& walker = newPlayer(10 + made, "walker" + std::to_string(made), 1);
            walker.alive = c.by != By::deadSoldier;
            players.clear();
            if (c.by == By::playerInSomethingElse) {
                otherCar->setPosition(Vec3(1.0f, 0.0f, 0.0f));
                walker.controlled = otherCar;
            } else if (c.by != By::nobody) {
                soldierFor(walker, Vec3(c.by == By::soldierAtTheRadius ? r : 1.0f, 0.0f, 0.0f));
            }
            players.add(&walker);
            {
                std::optional<SoldiersOnFootPass> pass;
                if (inPass) pass.emplace();
                car->frameUpdate(0.5f);
            }
            EXPECT_FLOAT_EQ(car->getTimeToLive(), c.kept ? 2.0f : 1.5f);
            players.clear();
        }
}

// In a frame pass the vehicles share one gathering of the soldiers on foot. Damage that destroys a vehicle may
// end a soldier (its explosion here kills the walker): the vehicles after it read the players again. A new pass
// sees where the soldiers stand now.
TEST_F(PlayerControlObjectTest, AFramePassSeesTheSoldiersItsDamageEndsAndTheNextPassSeesThemMove) {
    ScopedArmorPool armors;
    DamageLog damage;
    AreaGame area;
    Players players;
    plain("Bundle", "bumper");
    position("car", {"ObjectTemplate.addTemplate bumper", "ObjectTemplate.setPosition 4/0/0"});
    PlayerControlObject* first = make("car");
    PlayerControlObject* wreck = make("car");
    PlayerControlObject* second = make("car");
    ASSERT_TRUE(first && wreck && second);
    first->setPosition(Vec3(60.0f, 0.0f, 60.0f));
    second->setPosition(Vec3(62.0f, 0.0f, 60.0f));
    wreck->setPosition(Vec3(10.0f, 0.0f, 10.0f));
    IArmor* wreckArmor = fitArmor(*wreck, 100.0f);
    SeatingPlayer& walker = newPlayer(7, "walker", 1);
    walker.alive = true;
    VDSoldier* soldier = soldierFor(walker, Vec3(61.0f, 0.0f, 60.0f));
    players.add(&walker);
    const auto frame = [&] {
        const SoldiersOnFootPass pass;
        for (PlayerControlObject* car : {first, wreck, second}) car->frameUpdate(0.5f);
    };
    const auto restart = [&] {
        for (PlayerControlObject* car : {first, second}) car->setTimeToLive(2.0f);
        wreck->setTimeToLive(0.0f);
    };

    restart();
    frame();
    EXPECT_FLOAT_EQ(first->getTimeToLive(), 2.0f);
    EXPECT_FLOAT_EQ(second->getTimeToLive(), 2.0f) << "the wreck's damage wore it down and changed nobody";
    EXPECT_GT(damage.totalOn(wreck), 0.0f);

    soldier->setPosition(Vec3(90.0f, 0.0f, 90.0f));
    restart();
    frame();
    EXPECT_FLOAT_EQ(first->getTimeToLive(), 1.5f) << "a new pass sees the walker gone";
    EXPECT_FLOAT_EQ(second->getTimeToLive(), 1.5f);

    soldier->setPosition(Vec3(61.0f, 0.0f, 60.0f));
    restart();
    damage.onHit = [&](IObject* hit) {
        if (hit != wreck) return;
        wreckArmor->addDamage(1000.0f);
        walker.alive = false;
    };
    frame();
    ASSERT_TRUE(wreckArmor->isDestroyed());
    EXPECT_FLOAT_EQ(first->getTimeToLive(), 2.0f) << "asked before the wreck went";
    EXPECT_FLOAT_EQ(second->getTimeToLive(), 1.5f) << "the walker died with the wreck";
    damage.onHit = nullptr;
    destroyAll();
}

// The playing area is inclusive at all four edges; inside it only the damaging ground hurts.
TEST_F(PlayerControlObjectTest, TheCombatAreaIncludesItsEdgesAndItsDamagingGroundHurts) {
    DamageLog damage;
    AreaGame area;
    area.area[0] = 10.0f;
    area.area[1] = 20.0f;
    area.area[2] = 30.0f;
    area.area[3] = 40.0f;
    testsupport::TestTerrain ground;
    geom::ITerrain* saved = geom::terrain;
    geom::terrain = &ground;
    struct Case {
        const char* what;
        float x, z;
        int material;
        bool damaged;
    };
    const Case cases[] = {
        {"inside", 20.0f, 30.0f, 0, false},
        {"on the near edge", 10.0f, 20.0f, 0, false},
        {"on the far edge (x = a + w)", 40.0f, 60.0f, 0, false},
        {"just past the far edge", 40.01f, 30.0f, 0, true},
        {"below the near edge", 20.0f, 19.99f, 0, true},
        {"inside on damaging ground", 20.0f, 30.0f, 7, true},
    };
    position("car", {"ObjectTemplate.damageForBeingOutSideWorld 3"});
    PlayerControlObject* car = make("car");
    ASSERT_NE(car, nullptr);
    car->setTimeToLive(5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ground.material = c.material;
        car->setPosition(Vec3(c.x, 0.0f, c.z));
        damage.hits.clear();
        car->frameUpdate(0.5f);
        EXPECT_FLOAT_EQ(damage.totalOn(car), c.damaged ? 0.5f * 3.0f : 0.0f);
    }
    geom::terrain = saved;
}

// A submarine refills at or above the periscope band's deep end, uses oxygen below it, and once out of oxygen
// damages its soldiers; below its maximum depth the hull takes damage too.
TEST_F(PlayerControlObjectTest, ASubmarineBreathesWithinTheBandAndSuffersBelowIt) {
    DamageLog damage;
    // usage 1, fill 0.5, oxygen damage 6, periscope 2..5, maximum 20, damage below it 8.
    position("sub", {"ObjectTemplate.hasMobilePhysics 1", "ObjectTemplate.submarineData 1 0.5 6 2 5 20 8"});
    PlayerControlObject* sub = make("sub");
    ASSERT_NE(sub, nullptr);
    auto* node = queryAs<IPhysicsNode>(sub->m_physicsNode, IID_IPhysicsNode);
    ASSERT_NE(node, nullptr);
    SeatingPlayer& captain = newPlayer(1, "captain", 1);
    VDSoldier* soldier = soldierFor(captain);
    ASSERT_TRUE(sub->enter(&captain, false));

    node->setWaterDepth(5.0f);
    sub->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(sub->getOxygen(), 1.0f) << "at the band's deep end: refilled, at most 1";
    node->setWaterDepth(6.0f);
    sub->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(sub->getOxygen(), 0.5f);
    sub->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(sub->getOxygen(), 0.0f);
    EXPECT_FLOAT_EQ(damage.totalOn(soldier), 0.0f) << "empty only now";
    sub->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(sub->getOxygen(), 0.0f);
    EXPECT_FLOAT_EQ(damage.totalOn(soldier), 0.5f * 6.0f);
    EXPECT_FLOAT_EQ(damage.totalOn(sub), 0.0f);
    node->setWaterDepth(21.0f);
    sub->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(damage.totalOn(sub), 0.5f * 8.0f);
    node->setWaterDepth(3.0f);
    sub->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(sub->getOxygen(), 0.25f);
}

// A position that is killed hands its player back to his soldier first, and one destroyed with its vehicle
// leaves no player pointing at it.
TEST_F(PlayerControlObjectTest, AKilledPositionHandsItsPlayerBack) {
    position("gun");
    position("tank", {"ObjectTemplate.addTemplate gun"});
    PlayerControlObject* tank = make("tank");
    ASSERT_NE(tank, nullptr);
    forget(tank);
    auto* gun = dynamic_cast<PlayerControlObject*>(tank->getFirstChild());
    SeatingPlayer& driver = newPlayer(1, "driver", 1);
    SeatingPlayer& gunner = newPlayer(2, "gunner", 1);
    VDSoldier* driverSoldier = soldierFor(driver);
    VDSoldier* gunnerSoldier = soldierFor(gunner);
    ASSERT_TRUE(tank->enter(&driver, false));
    ASSERT_TRUE(gun->enter(&gunner, false));

    tank->destroy();
    EXPECT_EQ(driver.getVehicle(), driverSoldier);
    EXPECT_EQ(gunner.getVehicle(), gunnerSoldier);
    EXPECT_FALSE(driverSoldier->isKilled()) << "taken out before the tree went";
    EXPECT_FALSE(gunnerSoldier->isKilled());
    EXPECT_EQ(driverSoldier->m_parent, nullptr);
}

// A contact with the destroying material destroys the vehicle only where the game has its server part; an
// obstacle is told of the touch and the contact goes no further.
TEST_F(PlayerControlObjectTest, TheDestroyingMaterialAndObstaclesEndTheContact) {
    position("car");
    plain("Obstacle", "barrier");
    PlayerControlObject* car = make("car");
    IObject* barrier = adopt(manager->getTemplate("barrier")->createObject());
    ASSERT_TRUE(car && barrier);
    const Vec3 none;
    {
        DamageLog server;
        EXPECT_TRUE(car->handleCollision(nullptr, none, none, none, 0, c_destroyingMaterial));
        EXPECT_FLOAT_EQ(server.totalOn(car), PlayerControlObject::c_destroyingDamage);
        server.hits.clear();
        EXPECT_FALSE(car->handleCollision(barrier, none, none, none, 0, 0)) << "not handled further";
        EXPECT_TRUE(server.hits.empty());
    }
    EXPECT_TRUE(car->handleCollision(nullptr, none, none, none, 0, c_destroyingMaterial)) << "no server: no damage";
}

// With a seat the soldier sits in it rather than hidden in the position, and leaves it enabled.
TEST_F(PlayerControlObjectTest, AFirstSeatSeatsTheSoldier) {
    plain("SeatObject", "seat");
    position("jeep", {"ObjectTemplate.addTemplate seat"});
    PlayerControlObject* jeep = make("jeep");
    ASSERT_NE(jeep, nullptr);
    SeatingPlayer& driver = newPlayer(1, "driver", 1);
    VDSoldier* soldier = soldierFor(driver);
    ASSERT_TRUE(jeep->enter(&driver, false));
    EXPECT_EQ(soldier->m_parent, jeep->getFirstChild());
    ASSERT_TRUE(jeep->exit(false));
    EXPECT_EQ(soldier->m_parent, nullptr);
    EXPECT_FALSE(soldier->m_flags & disabled);
    EXPECT_EQ(driver.getVehicle(), soldier);
}

// Entering lets every weapon of the vehicle launch its projectiles again: its own fire arms, and each fire arms of
// its fire-arms bundle.
TEST_F(PlayerControlObjectTest, EnteringLetsEveryWeaponLaunchAgain) {
    plain("FireArms", "cannon");
    plain("FireArms", "twin");
    plain("FireArmsBundle", "twins", {"ObjectTemplate.addTemplate twin", "ObjectTemplate.addTemplate twin"});
    position("tank", {"ObjectTemplate.addTemplate cannon", "ObjectTemplate.addTemplate twins"});
    PlayerControlObject* tank = make("tank");
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getWeaponCount(), 2) << "the cannon and the bundle";
    const std::vector<FireArms*> guns = partsOf<FireArms>(tank);
    ASSERT_EQ(guns.size(), 3u);
    for (FireArms* gun : guns) gun->setNoProjectiles(true);
    SeatingPlayer& player = newPlayer(3, "gunner", 1);
    soldierFor(player);
    ASSERT_TRUE(tank->enter(&player, false));
    for (FireArms* gun : guns) EXPECT_FALSE(gun->getNoProjectiles()) << gun->m_template->getName();
}

// A weapon index outside the list answers no weapon.
TEST_F(PlayerControlObjectTest, AWeaponOutsideTheListIsNone) {
    position("car");
    PlayerControlObject* car = make("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->getWeapon(-1), nullptr);
    EXPECT_EQ(car->getWeapon(0), nullptr);
    car->addWeapon(car);
    EXPECT_EQ(car->getWeapon(0), car);
    EXPECT_EQ(car->getWeapon(1), nullptr);
}

// The control target of a tank's gunner is the free hull; of anything else, the position itself.
TEST_F(PlayerControlObjectTest, ATanksFreeHullIsWhatItsGunnerDrives) {
    for (const char* type : {"VTLightTank", "VTApc"}) {
        SCOPED_TRACE(type);
        const std::string n(type);
        position("gun" + n, {std::string("ObjectTemplate.setVehicleType ") + type});
        position("hull" + n, {"ObjectTemplate.addTemplate gun" + n});
        PlayerControlObject* hull = make("hull" + n);
        ASSERT_NE(hull, nullptr);
        auto* gun = dynamic_cast<PlayerControlObject*>(hull->getFirstChild());
        ASSERT_NE(gun, nullptr);
        const bool tank = n == "VTLightTank";
        EXPECT_EQ(gun->getControlTarget(), tank ? static_cast<IPlayerControlObject*>(hull) : gun);
        SeatingPlayer& driver = newPlayer(1, "driver" + n, 1);
        soldierFor(driver);
        ASSERT_TRUE(hull->enter(&driver, false));
        EXPECT_EQ(gun->getControlTarget(), gun) << "the hull is taken";
        EXPECT_EQ(hull->getControlTarget(), hull);
    }
}

// ---- the vehicle finder

// Vehicles whose entry point sits where the vehicle stands; the grid's sphere query answers the vehicles the test
// names, in its order, and the finder measures and filters them itself.
class VehicleFinderTest : public PlayerControlObjectTest {
protected:
    VehicleFinderTest() {
        plain("EntryPoint", "door");
        position("gunner", {"ObjectTemplate.addTemplate door"});
        position("car", {"ObjectTemplate.addTemplate door"});
        position("tank", {"ObjectTemplate.addTemplate gunner"});
    }
    // Before the armours' pool goes.
    ~VehicleFinderTest() override { destroyAll(); }

    PlayerControlObject* placed(const std::string& name, const Vec3& at, bool armoured = true) {
        PlayerControlObject* made = make(name);
        if (!made) return nullptr;
        made->setPosition(at);
        if (armoured) fitArmor(*made, 100.0f);
        return made;
    }
    IPlayerControlObject* nearest(const std::vector<IObject*>& inGrid, const Vec3& at, float radius, int32_t team,
                                  bool useEntryRadius = false, IPlayerControlObject** occupied = nullptr) {
        FakeCuller::sphereAnswer = inGrid;
        return VehicleFinder::findNearest(at, radius, team, useEntryRadius, occupied);
    }

    ScopedArmorPool armors;
    DamageLog server;
};

// Distances are cut to hundredths, so 2.004 and 2.009 tie at 2.00: the later entry point met wins, unless the
// earlier one's position template is marked to keep it.
TEST_F(VehicleFinderTest, TiesAtTheSameHundredthGoToTheLaterUnlessTheEarlierIsPreferred) {
    position("marked", {"ObjectTemplate.addTemplate door"});
    manager->getTemplate("marked")->setFlags(saveInSeparateFile, 0);
    PlayerControlObject* a = placed("car", Vec3(2.004f, 0.0f, 0.0f));
    PlayerControlObject* b = placed("car", Vec3(0.0f, 0.0f, 2.009f));
    PlayerControlObject* m = placed("marked", Vec3(0.0f, 2.001f, 0.0f));
    PlayerControlObject* n = placed("car", Vec3(1.5f, 0.0f, 0.0f));
    ASSERT_TRUE(a && b && m && n);
    EXPECT_EQ(nearest({a, b}, Vec3(), 3.0f, 1), b);
    EXPECT_EQ(nearest({b, a}, Vec3(), 3.0f, 1), a);
    EXPECT_EQ(nearest({m, a, b}, Vec3(), 3.0f, 1), m) << "marked: kept against later ties";
    EXPECT_EQ(nearest({a, m, b}, Vec3(), 3.0f, 1), m) << "a marked later one still wins the tie";
    EXPECT_EQ(nearest({m, a, n}, Vec3(), 3.0f, 1), n) << "a clearly nearer one wins whatever the marks";
}

// The search radius, its square held against the distance itself, the entry radius, the team and the armour
// each decide whether a free vehicle is found; an occupied one is reported whatever its team.
TEST_F(VehicleFinderTest, AFreeVehicleIsFoundOnlyWithinReachOfTheTeamAndUndestroyed) {
    PlayerControlObject* car = placed("car", Vec3(0.7f, 0.0f, 0.0f));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(nearest({car}, Vec3(), 0.8f, 1), nullptr) << "0.7 is above 0.8 x 0.8";
    EXPECT_EQ(nearest({car}, Vec3(), 3.0f, 1), car);
    EXPECT_EQ(nearest({car}, Vec3(-1.0f, 0.0f, 0.0f), 1.5f, 1), nullptr) << "1.7 is beyond the search radius";
    auto* door = dynamic_cast<EntryPointTemplate*>(manager->getTemplate("door"));
    door->setEntryRadius(0.5f);
    EXPECT_EQ(nearest({car}, Vec3(), 3.0f, 1, true), nullptr) << "beyond the door's own reach";
    door->setEntryRadius(3.0f);
    EXPECT_EQ(nearest({car}, Vec3(), 3.0f, 1, true), car);

    car->addOccupant(2);  // the vehicle is the other side's, though nobody sits in this position
    EXPECT_EQ(nearest({car}, Vec3(), 3.0f, 1), nullptr);
    EXPECT_EQ(nearest({car}, Vec3(), 3.0f, 2), car);
    car->removeOccupant();

    SeatingPlayer& driver = newPlayer(1, "driver", 2);
    soldierFor(driver, Vec3(5.0f, 0.0f, 5.0f));
    ASSERT_TRUE(car->enter(&driver, false));
    IPlayerControlObject* occupied = nullptr;
    EXPECT_EQ(nearest({car}, Vec3(), 3.0f, 1, false, &occupied), nullptr);
    EXPECT_EQ(occupied, car) << "reported to the other side too";
    ASSERT_TRUE(car->exit(false));

    auto* armor = static_cast<IArmor*>(car->getComponent(IID_IArmor, IID_IArmor));
    ASSERT_NE(armor, nullptr);
    armor->addDamage(1000.0f);
    ASSERT_TRUE(armor->isDestroyed());
    EXPECT_EQ(nearest({car}, Vec3(), 3.0f, 1, false, &occupied), nullptr);
    EXPECT_EQ(occupied, nullptr);
}

// A position's entry point is its own, never a nested position's; the enterable test measures from the object's
// own centre and wants an armour, which the nearest search does not.
TEST_F(VehicleFinderTest, EntryPointsAndTheEnterableTestKeepToTheirPosition) {
    PlayerControlObject* tank = placed("tank", Vec3(10.0f, 0.0f, 0.0f));
    PlayerControlObject* car = placed("car", Vec3(0.0f, 0.0f, 0.0f));
    PlayerControlObject* bare = placed("car", Vec3(30.0f, 0.0f, 0.0f), false);
    ASSERT_TRUE(tank && car && bare);
    auto* gunner = dynamic_cast<PlayerControlObject*>(tank->getFirstChild());
    ASSERT_NE(gunner, nullptr);
    EXPECT_EQ(VehicleFinder::findEntryPoint(tank), nullptr);
    EXPECT_EQ(VehicleFinder::findEntryPoint(gunner), gunner->getFirstChild());
    EXPECT_EQ(VehicleFinder::findEntryPoint(car), car->getFirstChild());

    EXPECT_EQ(VehicleFinder::isEnterable(car, Vec3(1.0f, 0.0f, 0.0f), 1.5f, false), car);
    EXPECT_EQ(VehicleFinder::isEnterable(car, Vec3(2.0f, 0.0f, 0.0f), 1.5f, false), nullptr);
    EXPECT_EQ(VehicleFinder::isEnterable(tank, Vec3(10.0f, 0.0f, 0.0f), 1.5f, false), nullptr) << "no door of its own";
    EXPECT_EQ(VehicleFinder::isEnterable(bare, Vec3(30.0f, 0.0f, 0.0f), 1.5f, false), nullptr) << "no armour";
    EXPECT_EQ(nearest({bare}, Vec3(30.0f, 0.0f, 0.0f), 1.5f, 1), bare);
    // The spawn points' question answers the position found, whose root they take.
    FakeCuller::sphereAnswer = {tank};
    EXPECT_EQ(VehicleFinder::findNearest(Vec3(10.0f, 0.0f, 0.0f), 5.0f, 1, 0, nullptr), gunner);
}

}  // namespace
}  // namespace playercontrolobjecttest
}  // namespace worldtest
