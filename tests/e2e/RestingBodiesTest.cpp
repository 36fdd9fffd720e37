#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/MeshFileBytes.h"
#include "support/NetTestClient.h"
#include "support/PhysicsNodeFake.h"

// Bodies of a hosted level that fall and come to rest, on the level's ground and on each other, cars that stand
// on their wheels and drive off, boats that float, move off or sink, and an aircraft that takes off, as a joined
// client decodes them from their ghosts. The start-up script pauses the
// game, so the client holds every body where it was placed before the administrator lets the world run.
namespace restingbodiestest {
namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;

// The packed level's ground lies flat at this height.
constexpr float c_ground = 10.0f;
constexpr uint32_t c_mapSide = 64;
constexpr uint32_t c_simpleObject = kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId;

// A 16-bit height map at a y scale of 1: the ground's height, and from the height map's row `seaFrom` on (z of 16
// x the row and more) the sea floor's.
std::string heightMap(uint32_t seaFrom = c_mapSide, float seaFloor = c_ground) {
    std::string bytes;
    for (uint32_t z = 0; z < c_mapSide; ++z)
        for (uint32_t x = 0; x < c_mapSide; ++x) {
            const auto sample = static_cast<uint16_t>((z >= seaFrom ? seaFloor : c_ground) * 256.0f);
            bytes += static_cast<char>(sample & 0xFF);
            bytes += static_cast<char>(sample >> 8);
        }
    return bytes;
}

std::string bytesOf(const vdtest::Bytes& b) { return std::string(b.data().begin(), b.data().end()); }

// Where a ghost showed its body, at one pass of the client.
struct Sample {
    Clock::time_point at;
    Vec3 position;
    Vec3 forward;
};
using Track = std::vector<Sample>;

float lowest(const Track& track) {
    float low = track.front().position.y;
    for (const Sample& s : track) low = std::min(low, s.position.y);
    return low;
}

// How far the body moved over the last second of the track.
float lastSecondMovement(const Track& track) {
    float most = 0.0f;
    for (const Sample& s : track)
        if (s.at >= track.back().at - 1s)
            most = std::max(most, kesk::orn2::distance(s.position, track.back().position));
    return most;
}

class RestingBodiesTest : public vdtest::HostedServerTest {
protected:
    // Packs the level "flat" (its ground, the spectator camera, the sample mod's crate mesh, a car hull's and a
    // wheel's box meshes, the object scripts and placements given) and makes it the map list's one level. Its
    // materials are declared, as a level's own are: ground 0, meshes 1. The round starts as the level loads and is
    // played, with tickets on both sides: a round without tickets is over at its first tick, and a round that is
    // over takes no pause (nor deals damage). The terrain lines follow the level's terrain template; the ground is
    // flat unless a height map is given.
    void packLevel(const std::string& objects, const std::string& placements, const std::string& terrain = "",
                   const std::string& ground = heightMap()) {
        install.write("stage/init.con",
                      "GeometryTemplate.create PatchTerrain Terrain\nGeometryTemplate.file heightmap\n"
                      "GeometryTemplate.worldSize 1024\nGeometryTemplate.yScale 1\n" + terrain);
        install.write("stage/heightmap.raw", ground);
        install.write("stage/conquest.con", "game.setNumberOfTickets 1 100\ngame.setNumberOfTickets 2 100\n");
        install.write("stage/objects/bodies.con",
                      "MaterialManager.material 0\nMaterialManager.material 1\n"
                      "NetworkableInfo.createNewInfo LevelBodyInfo\nNetworkableInfo.setBasePriority -1\n"
                      "NetworkableInfo.setForceNetworkableId 1\nNetworkableInfo.createNewInfo BodyInfo\n"
                      "NetworkableInfo.createNewInfo FreeCameraInfo\n"
                      "ObjectTemplate.create FreeCamera MultiPlayerFreeCamera\n"
                      "ObjectTemplate.networkableInfo FreeCameraInfo\n"
                      "ObjectTemplate.create SimpleObject carrier\nObjectTemplate.geometry Terrain\n" +
                          objects);
        install.write("stage/staticobjects.con", "Object.create carrier\n" + placements);
        namespace sm = vdtest::sm;
        for (const auto& [name, half] : {std::pair<const char*, Vec3>("hull", Vec3(1.2f, 0.4f, 2.2f)),
                                         std::pair<const char*, Vec3>("wheel", Vec3(0.2f, 0.4f, 0.4f))})
            install.write(std::string("stage/standardmesh/") + name + ".sm", bytesOf(sm::boxFile(half)));
        const std::string stage = (install.root() / "stage").string();
#if defined(VD_MKMESH) && defined(VD_OKRPACK)
        const std::string mesh = std::string(VD_MKMESH) + " '" + stage + "/standardmesh/crate.sm'";
        ASSERT_EQ(std::system((mesh + " > /dev/null").c_str()), 0) << mesh;
        const std::string pack = std::string(VD_OKRPACK) + " -z '" +
                                 (install.root() / "mods/vd2740/archives").string() + "' vd2740/levels/flat.okr '" +
                                 stage + "'";
        ASSERT_EQ(std::system((pack + " > /dev/null").c_str()), 0) << pack;
#else
        FAIL() << "built without the mesh tool and the packer";
#endif
        install.write("mods/vd2740/settings/maplist.con",
                      "game.addLevel flat GPM_CQ vd2740\ngame.setCurrentLevel flat GPM_CQ vd2740\n");
        install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    }

    // Starts the server, whose start-up script pauses the game and runs the lines, and joins a client that holds
    // the level's replicating objects (their count, in the level's order) and every object made at run time, all
    // of mobile templates. Once it holds each of them where it stands, the administrator lets the world run.
    void startJoinAndRun(const std::string& autoexec, size_t levelObjects) {
        // The spectator camera within the range the server scopes ghosts in around it (its view distance of 1
        // and the margin of 20).
        install.write(c_autoexec, "game.setBeforeSpawnCameraPosition 1 500/20/490\nadmin.toggleGamePause\n" + autoexec);
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
        ASSERT_TRUE(client.open(gamePort));
        ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
        vdtest::GameTestClient::JoinRequest request;
        for (size_t i = 0; i < levelObjects; ++i)
            request.levelGhosts.push_back(vdtest::GameTestClient::LevelGhost([this] { return mobileReplica(); }));
        Events received;
        request.whileLoading = [&] {
            for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(received)) {
                if (created->m_networkId < 512) continue;
                if (client.holdGhostTree(created->m_networkId, [this] { return mobileReplica(); })) {
                    m_ids.push_back(created->m_networkId);
                    createdAt.push_back(created->m_position);
                }
            }
        };
        ASSERT_TRUE(client.join(request, received)) << server.err();
        ASSERT_EQ(client.levelGhostIds().size(), levelObjects);
        m_ids.insert(m_ids.begin(), client.levelGhostIds().begin(), client.levelGhostIds().end());
        const auto decoded = [&] {
            for (uint16_t id : m_ids)
                if (!shown(id)) return false;
            return true;
        };
        ASSERT_TRUE(client.runUntil(decoded, 10s)) << server.err();
        for (uint16_t id : m_ids) placed.push_back(shown(id)->getPosition());
        ASSERT_EQ(ask("admin.toggleGamePause"), "");
    }

    // The level's bodies, then those made at run time, as the client shows them while it runs for the time.
    std::vector<Track> watch(std::chrono::milliseconds time) {
        std::vector<Track> tracks(m_ids.size());
        client.runUntil(
            [&] {
                for (size_t i = 0; i < m_ids.size(); ++i)
                    if (IObject* object = shown(m_ids[i]))
                        tracks[i].push_back({Clock::now(), object->getPosition(), object->getTransform().row(2)});
                return false;
            },
            time);
        return tracks;
    }

    // The object a ghost shows its newest decoded state on, as a client shows it each frame; null until something
    // was decoded for it.
    IObject* shown(uint16_t id) {
        auto* held = static_cast<kesk::orn2::world::NetworkableBase*>(client.ghostOf(id));
        if (!held || held->getRingCount() == 0) return nullptr;
        if (kesk::orn2::IBase* part = held->queryInterface(kesk::orn2::world::IID_INetworkableObject))
            static_cast<kesk::orn2::world::INetworkableObject*>(part)->predict(0.0f);
        return client.ghostObject(id);
    }

    // Where each body stood while the game was paused.
    std::vector<Vec3> placed;
    // Where the server said it made each body it made at run time, in the order told.
    std::vector<Vec3> createdAt;

private:
    // The client's object of a mobile template: it holds a mobile node, as a client's own object of such a
    // template does, so its ghost reads the motion fields the server writes for it.
    IObject* mobileReplica() {
        IObject* object = new kesk::orn2::world::CompositeObject(nullptr);
        object->setComponent(kesk::orn2::world::IID_IPhysicsNode, &m_nodes.emplace_back());
        vdtest::GameTestClient::attachReplica(object, c_simpleObject);
        return object;
    }

    // The nodes outlive the client, which destroys the objects.
    std::deque<testsupport::PhysicsNodeFake> m_nodes;
    std::vector<uint16_t> m_ids;

protected:
    vdtest::GameTestClient client;
};

// Two cars: a mobile hull; below it an engine; below the engine four wheels on springs with engine grip. "runner"
// has an engine of type 18 (ground drive that starts itself), "parked" a car engine nobody starts. The hulls
// replicate by the networkable info; the lines `after` follow each hull, every "%" in them the hull's name.
std::string carTemplates(const std::string& hullInfo, const std::string& after) {
    using Car = std::tuple<const char*, const char*, const char*>;
    std::string objects =
        "ObjectTemplate.create Spring wheel\nObjectTemplate.hasMobilePhysics 1\n"
        "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.geometry StandardMesh:wheel\n"
        "ObjectTemplate.grip c_PGFEngineGrip\nObjectTemplate.strength 10\nObjectTemplate.damping 3\n";
    for (const auto& [engine, type, hull] : {Car("drive", "18", "runner"), Car("idle", "c_ETCar", "parked")}) {
        objects += std::string("ObjectTemplate.create Engine ") + engine + "\nObjectTemplate.setEngineType " + type +
                   "\nObjectTemplate.maxSpeed 0/0/0\n";
        for (const char* at : {"-1/-0.5/1.5", "1/-0.5/1.5", "-1/-0.5/-1.5", "1/-0.5/-1.5"})
            objects += std::string("ObjectTemplate.addTemplate wheel\nObjectTemplate.setPosition ") + at + "\n";
        objects += std::string("ObjectTemplate.create Bundle ") + hull + "\nObjectTemplate.networkableInfo " +
                   hullInfo +
                   "\nObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\n"
                   "ObjectTemplate.mass 1000\nObjectTemplate.geometry StandardMesh:hull\nObjectTemplate.addTemplate " +
                   engine + "\n";
        for (const char c : after) objects += c == '%' ? std::string(hull) : std::string(1, c);
    }
    return objects;
}

const std::string c_mobileCrate =
    "ObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\n"
    "ObjectTemplate.geometry StandardMesh:crate\n";

// A mobile crate (a cube of side 2 about its origin) that the level places 2 above the ground falls, lands on
// the ground and stays: over the last second it moves less than a hundredth.
TEST_F(RestingBodiesTest, ACrateDroppedOnTheGroundComesToRestAndStays) {
    packLevel("ObjectTemplate.create SimpleObject crate\nObjectTemplate.networkableInfo LevelBodyInfo\n" +
                  c_mobileCrate,
              "Object.create crate\nObject.absolutePosition 500/13/500\n");
    startJoinAndRun("", 1);
    if (HasFatalFailure()) return;
    // The start-up script's pause holds only once the round begins, and the world runs until then, so the crate
    // may be on its way down or landed when the client first shows it.
    EXPECT_GT(placed[0].y, c_ground + 1.0f - 0.05f);
    EXPECT_LT(placed[0].y, c_ground + 3.0f + 0.01f);

    const Track crate = watch(4s).front();
    ASSERT_GT(crate.size(), 20u);
    EXPECT_GT(lowest(crate), c_ground + 1.0f - 0.2f) << "it does not fall through";
    EXPECT_NEAR(crate.back().position.y, c_ground + 1.0f, 0.05f) << "it lies on the ground";
    EXPECT_LT(lastSecondMovement(crate), 0.01f) << "and stays";
    EXPECT_NEAR(crate.back().position.x, 500.0f, 0.05f);
    EXPECT_NEAR(crate.back().position.z, 500.0f, 0.05f);
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// A car a level script puts together: a mobile hull; below it an engine; below the engine four wheels on springs
// with engine grip. With the engine of type 18 (ground drive that starts itself) it settles on its wheels and
// drives off along its forward axis, here turned to the world's x; with a car engine nobody starts it stays where
// it settled.
TEST_F(RestingBodiesTest, ACarSettlesOnItsWheelsAndASelfStartingOneDrivesOff) {
    packLevel(carTemplates("LevelBodyInfo", ""),
              "Object.create runner\nObject.absolutePosition 480/11.2/500\nObject.rotation 90/0/0\n"
              "Object.create parked\nObject.absolutePosition 520/11.2/500\n");
    startJoinAndRun("", 2);
    if (HasFatalFailure()) return;

    // A second to settle, then three more.
    const std::vector<Track> tracks = watch(4s);
    const auto settledAt = [](const Track& track) {
        for (const Sample& s : track)
            if (s.at >= track.front().at + 1s) return s;
        return track.back();
    };
    for (const Track& car : tracks) {
        ASSERT_GT(car.size(), 20u);
        const Sample settled = settledAt(car);
        EXPECT_GT(settled.position.y - 0.4f, c_ground) << "on its wheels, the hull clear of the ground";
        EXPECT_LT(settled.position.y, c_ground + 0.9f) << "the springs carry its weight";
        EXPECT_GT(lowest(car), c_ground) << "the hull's centre never reaches the ground";
    }
    const Sample runnerSettled = settledAt(tracks[0]);
    const Sample& runnerEnd = tracks[0].back();
    const Vec3 moved = kesk::orn2::sub(runnerEnd.position, runnerSettled.position);
    EXPECT_GT(kesk::orn2::length(moved), 5.0f) << "type 18 drives off";
    EXPECT_NEAR(std::fabs(runnerSettled.forward.x), 1.0f, 0.01f) << "turned to the world's x";
    EXPECT_GT(kesk::orn2::dot(moved, runnerSettled.forward), 0.99f * kesk::orn2::length(moved))
        << "along its forward axis";
    EXPECT_LT(kesk::orn2::distance(tracks[1].back().position, settledAt(tracks[1]).position), 0.05f)
        << "the car engine's car stays";
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// Object spawners the level places, each for one of the cars above with two slots and a second's delay: each
// makes its car at its first frame, which the joined client is told of and decodes there. The self-driving car
// drives off, and once it is beyond the spawner's radius and the delay has run a second car comes at that spawner;
// the car nobody starts stays inside its spawner's radius, which makes no second one.
TEST_F(RestingBodiesTest, SpawnersMakeTheirCarsAndAnotherOnceTheFirstHasDrivenOff) {
    // Each car's spawner follows its hull, whose name is the line's last word.
    const std::string objects = carTemplates(
        "BodyInfo", "ObjectTemplate.create ObjectSpawner %_spawner\nObjectTemplate.setObjectTemplate 0 %\n"
                    "ObjectTemplate.maxNrOfObjectSpawned 2\nObjectTemplate.spawnDelay 1\n");
    const Vec3 runnerAt(485.0f, 11.2f, 500.0f);
    const Vec3 parkedAt(515.0f, 11.2f, 480.0f);
    packLevel(objects,
              "Object.create runner_spawner\nObject.absolutePosition 485/11.2/500\nObject.rotation 90/0/0\n"
              "Object.create parked_spawner\nObject.absolutePosition 515/11.2/480\n");
    startJoinAndRun("", 0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(placed.size(), 2u) << "each spawner's first car, made at run time";
    ASSERT_EQ(createdAt.size(), 2u);
    const auto near = [](const Vec3& a, const Vec3& b, float within) {
        return std::hypot(a.x - b.x, a.z - b.z) < within;
    };
    // The pause holds from the end of the frame whose tick began the round, so the runner may have driven for that
    // frame's later ticks (up to eight on a loaded machine) before the client was told of it: the server tells where
    // each car is when the client joins. The runner drives along the world's x.
    const size_t runner = std::fabs(createdAt[0].z - runnerAt.z) < 0.5f ? 0 : 1;
    EXPECT_TRUE(near(createdAt[runner], runnerAt, 5.0f)) << "a car made at the runner's spawner";
    EXPECT_TRUE(near(createdAt[1 - runner], parkedAt, 0.05f)) << "a car made at the parked car's spawner";
    EXPECT_TRUE(near(placed[runner], runnerAt, 5.0f)) << "shown within its spawner's radius";
    EXPECT_TRUE(near(placed[1 - runner], parkedAt, 0.05f)) << "shown at its spawner";

    Events later;
    const auto madeSince = [&] {
        std::vector<Vec3> at;
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(later))
            if (created->m_networkId >= 512) at.push_back(created->m_position);
        return at;
    };
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(later);
            return !madeSince().empty();
        },
        30s))
        << "no second car " << server.err();
    EXPECT_TRUE(near(madeSince()[0], runnerAt, 0.01f)) << "the second car comes at the runner's spawner";
    // The runner's two slots are full now; the parked car has not left its spawner.
    client.runUntil([&] { client.takeEvents(later); return false; }, 3s);
    EXPECT_EQ(madeSince().size(), 1u) << server.err();
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// A mobile crate of the crate mesh that the game places 5 above a crate on the ground falls onto it and rests on
// the mesh's top face: 2 above the placed crate.
TEST_F(RestingBodiesTest, ACrateSpawnedAboveAPlacedCrateRestsOnItsTopFace) {
    packLevel("ObjectTemplate.create SimpleObject crate\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.geometry StandardMesh:crate\n"
              "ObjectTemplate.create SimpleObject falling_crate\nObjectTemplate.networkableInfo BodyInfo\n" +
                  c_mobileCrate,
              "Object.create crate\nObject.absolutePosition 500/11/500\n");
    startJoinAndRun("game.spawnObjectAt falling_crate 500/16/500 0/0/0\n", 0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(placed.size(), 1u) << "the spawned crate";
    // As on the ground: it may have landed already when the client first shows it; it is never below the top face.
    EXPECT_GT(placed[0].y, c_ground + 3.0f - 0.05f);
    EXPECT_LT(placed[0].y, 16.0f + 0.01f);

    const Track crate = watch(4s).front();
    ASSERT_GT(crate.size(), 20u);
    EXPECT_GT(lowest(crate), c_ground + 3.0f - 0.2f) << "it does not fall into the placed crate";
    EXPECT_NEAR(crate.back().position.y, c_ground + 3.0f, 0.05f) << "it lies on the top face";
    EXPECT_LT(lastSecondMovement(crate), 0.01f);
    EXPECT_NEAR(crate.back().position.x, 500.0f, 0.05f);
    EXPECT_NEAR(crate.back().position.z, 500.0f, 0.05f);
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// The level's water stands at 8 over the sea floor at 2 from z 512 on; the land lies at 10. Two boats a level script
// builds: a mobile hull carrying an engine whose propeller hangs below the waterline and a deck with four floats at
// its bottom corners. "runner_boat" has a water engine that starts itself (type 25), "leaky_boat" a ship's engine
// nobody starts and a deck whose armour loses hit points in the water until it is critically damaged (the armour
// sits on the deck: the test client's replica of a hull has none). The runner floats at a steady height and moves
// off along its axis; the leaky one sinks under the surface.
TEST_F(RestingBodiesTest, ABoatFloatsAndMovesOffAndADamagedOneSinks) {
    std::string objects = "ObjectTemplate.create FloatingBundle float\n";
    const struct {
        const char *engine, *type, *hull, *armour;
    } boats[] = {
        {"screw", "25", "runner_boat", ""},
        {"idle_screw", "c_ETShip", "leaky_boat",
         "ObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 100\nObjectTemplate.hitPoints 100\n"
         "ObjectTemplate.criticalDamage 99\n"
         "ObjectTemplate.damageFromWater 1\nObjectTemplate.waterDamageDelay 1\n"
         "ObjectTemplate.hpLostWhileDamageFromWater 2\nObjectTemplate.deepWaterLevel 2\n"},
    };
    for (const auto& b : boats) {
        // A tenth of the usual differential: a gentle push, so the boat keeps an even keel.
        objects += std::string("ObjectTemplate.create Engine ") + b.engine + "\nObjectTemplate.setEngineType " + b.type +
                   "\nObjectTemplate.maxSpeed 0/0/0\nObjectTemplate.differential 1\n";
        const std::string deck = std::string(b.hull) + "_deck";
        // The floats damp by their parent's drag and size over its mass: the deck has the hull's.
        objects += "ObjectTemplate.create Bundle " + deck +
                   "\nObjectTemplate.hasMobilePhysics 1\nObjectTemplate.mass 1000\nObjectTemplate.drag 0.5\n"
                   "ObjectTemplate.geometry StandardMesh:hull\n" + b.armour;
        for (const char* at : {"-1.2/-0.4/2.2", "1.2/-0.4/2.2", "-1.2/-0.4/-2.2", "1.2/-0.4/-2.2"})
            objects += std::string("ObjectTemplate.addTemplate float\nObjectTemplate.setPosition ") + at + "\n";
        objects += std::string("ObjectTemplate.create Bundle ") + b.hull +
                   "\nObjectTemplate.networkableInfo LevelBodyInfo\nObjectTemplate.hasMobilePhysics 1\n"
                   "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.mass 1000\nObjectTemplate.drag 0.5\n"
                   "ObjectTemplate.geometry StandardMesh:hull\nObjectTemplate.addTemplate " +
                   b.engine + "\nObjectTemplate.setPosition 0/-1.4/-2\nObjectTemplate.addTemplate " + deck + "\n";
    }
    packLevel(objects,
              "Object.create runner_boat\nObject.absolutePosition 480/9/700\nObject.rotation 90/0/0\n"
              "Object.create leaky_boat\nObject.absolutePosition 520/9/700\n",
              "GeometryTemplate.waterLevel 8\n", heightMap(32, 2.0f));
    startJoinAndRun("", 2);
    if (HasFatalFailure()) return;

    constexpr float c_water = 8.0f;
    const std::vector<Track> tracks = watch(12s);
    ASSERT_GT(tracks[0].size(), 20u);
    ASSERT_GT(tracks[1].size(), 20u);
    const auto at = [](const Track& track, Clock::duration after) {
        for (const Sample& s : track)
            if (s.at >= track.front().at + after) return s;
        return track.back();
    };
    // Afloat: the hull's bottom (0.4 below its centre) near or above the surface, its floats (one hull height, 1,
    // below that) reaching into the water.
    const Sample settled = at(tracks[0], 2s);
    const Sample& runnerEnd = tracks[0].back();
    for (const Sample& s : {settled, runnerEnd}) {
        EXPECT_GT(s.position.y - 0.4f, c_water - 0.5f) << "afloat";
        EXPECT_LT(s.position.y - 1.4f, c_water) << "its floats in the water";
    }
    float low = settled.position.y, high = low;
    for (const Sample& s : tracks[0])
        if (s.at >= settled.at) {
            low = std::min(low, s.position.y);
            high = std::max(high, s.position.y);
        }
    EXPECT_LT(high - low, 0.3f) << "at a steady height";
    const Vec3 moved = kesk::orn2::sub(runnerEnd.position, settled.position);
    EXPECT_GT(kesk::orn2::length(moved), 5.0f) << "type 25 moves off";
    EXPECT_NEAR(std::fabs(settled.forward.x), 1.0f, 0.05f) << "turned to the world's x";
    EXPECT_GT(kesk::orn2::dot(moved, settled.forward), 0.95f * kesk::orn2::length(moved)) << "along its axis";

    const Track& leaky = tracks[1];
    EXPECT_GT(at(leaky, 1s).position.y - 0.4f, c_water - 0.5f) << "it floats at first";
    EXPECT_LT(leaky.back().position.y + 0.4f, c_water) << "the whole hull under the surface";
    EXPECT_GT(lowest(leaky), 2.0f) << "on the sea floor at most";
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// An aircraft a level script builds on flat ground: a mobile hull with two wings out at its sides, leaning back 10
// degrees, and a thrust engine that starts itself (type 17), below which a landing gear carries three wheels. It
// gathers speed along its axis and climbs above the terrain.
TEST_F(RestingBodiesTest, AnAircraftGathersSpeedAndClimbs) {
    const std::string objects =
        "ObjectTemplate.create Spring wheel\nObjectTemplate.hasMobilePhysics 1\n"
        "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.geometry StandardMesh:wheel\n"
        "ObjectTemplate.grip c_PGFRollGrip\nObjectTemplate.strength 10\nObjectTemplate.damping 3\n"
        "ObjectTemplate.create LandingGear gear\nObjectTemplate.maxSpeed 0/0/0\n"
        "ObjectTemplate.addTemplate wheel\nObjectTemplate.setPosition -1/-0.5/0.5\n"
        "ObjectTemplate.addTemplate wheel\nObjectTemplate.setPosition 1/-0.5/0.5\n"
        "ObjectTemplate.addTemplate wheel\nObjectTemplate.setPosition 0/-0.5/-1.5\n"
        "ObjectTemplate.create Engine jet\nObjectTemplate.setEngineType c_ETRocket\nObjectTemplate.maxSpeed 0/0/0\n"
        "ObjectTemplate.addTemplate gear\n"
        "ObjectTemplate.create Wing wing\nObjectTemplate.setWingLift 5\nObjectTemplate.setPitchOffset 10\n"
        "ObjectTemplate.create Bundle plane\nObjectTemplate.networkableInfo LevelBodyInfo\n"
        "ObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.mass 1000\n"
        "ObjectTemplate.geometry StandardMesh:hull\nObjectTemplate.addTemplate jet\n"
        "ObjectTemplate.addTemplate wing\nObjectTemplate.setPosition -2/0/0\n"
        "ObjectTemplate.addTemplate wing\nObjectTemplate.setPosition 2/0/0\n";
    packLevel(objects, "Object.create plane\nObject.absolutePosition 100/11.5/100\nObject.rotation 90/0/0\n",
              "GeometryTemplate.waterLevel 0\n");
    startJoinAndRun("", 1);
    if (HasFatalFailure()) return;

    const Track plane = watch(8s).front();
    ASSERT_GT(plane.size(), 20u);
    EXPECT_LT(plane.front().position.y, c_ground + 2.0f) << "it starts on its wheels";
    float highest = plane.front().position.y;
    for (const Sample& s : plane) highest = std::max(highest, s.position.y);
    EXPECT_GT(highest, c_ground + 20.0f) << "it climbs above the terrain";
    const Vec3 moved = kesk::orn2::sub(plane.back().position, plane.front().position);
    EXPECT_GT(moved.x, 50.0f) << "along its axis, turned to the world's x";
    EXPECT_LT(std::fabs(moved.z), 0.1f * moved.x);
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// A tree the level places on the ground, its trunk a box 3 wide and 4 high standing on the tree's origin (the
// sample mod's tree file, written by the tree tool), at the scale given, or at the random one a tree of its
// template takes when none is: a mobile crate that "game.spawnObjectAt" makes above the trunk falls onto it and
// rests on its top face, 4 times the height scale above the ground, its centre 1 higher.
class CrateOnATreeTest : public RestingBodiesTest {
protected:
    void dropOnTheTrunk(const std::string& scaleLine, float lowestTop, float highestTop) {
#ifdef VD_MKTREE
        const std::string tree =
            std::string(VD_MKTREE) + " '" + (install.root() / "stage/treemesh/tree.tm").string() + "'";
        ASSERT_EQ(std::system((tree + " > /dev/null").c_str()), 0) << tree;
#else
        FAIL() << "built without the tree tool";
#endif
        packLevel("GeometryTemplate.create TreeMesh tree\nGeometryTemplate.file tree\n"
                  "ObjectTemplate.create SimpleObject tree\nObjectTemplate.hasCollisionPhysics 1\n"
                  "ObjectTemplate.geometry tree\n"
                  "ObjectTemplate.create SimpleObject falling_crate\nObjectTemplate.networkableInfo BodyInfo\n" +
                      c_mobileCrate,
                  "Object.create tree\nObject.absolutePosition 500/10/500\n" + scaleLine);
        startJoinAndRun("game.spawnObjectAt falling_crate 500/20/500 0/0/0\n", 0);
        if (HasFatalFailure()) return;
        ASSERT_EQ(placed.size(), 1u) << "the spawned crate";
        EXPECT_GT(placed[0].y, c_ground + highestTop + 1.0f - 0.05f);
        EXPECT_LT(placed[0].y, 20.0f + 0.01f);

        const Track crate = watch(4s).front();
        ASSERT_GT(crate.size(), 20u);
        const float rest = crate.back().position.y - c_ground - 1.0f;
        EXPECT_GT(lowest(crate) - c_ground - 1.0f, lowestTop - 0.2f) << "it does not fall into the trunk";
        EXPECT_GT(rest, lowestTop - 0.05f) << "it lies on the trunk's top face";
        EXPECT_LT(rest, highestTop + 0.05f) << "it lies on the trunk's top face";
        EXPECT_LT(lastSecondMovement(crate), 0.01f);
        EXPECT_NEAR(crate.back().position.x, 500.0f, 0.05f);
        EXPECT_NEAR(crate.back().position.z, 500.0f, 0.05f);
        EXPECT_FALSE(client.readFailed());
        EXPECT_TRUE(server.running()) << server.err();
    }
};

// Each axis of a tree of a template of scale 1 is between 0.82 and 1.
TEST_F(CrateOnATreeTest, ACrateRestsOnTheTrunkOfATreeAtItsRandomScale) {
    dropOnTheTrunk("", 4.0f * 0.82f, 4.0f);
}

TEST_F(CrateOnATreeTest, ACrateRestsOnTheTrunkOfATreeScaledUnevenly) {
    dropOnTheTrunk("Object.geometry.scale 0.9/0.95/0.85\n", 4.0f * 0.95f, 4.0f * 0.95f);
}

}  // namespace
}  // namespace restingbodiestest
