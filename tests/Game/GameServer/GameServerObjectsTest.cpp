// The game server's replicated objects as its clients see them: creation with network ids and announcement, the
// placement rule near soldiers, the objects of a joining client's world, removal, and the per-player queries.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/FreeCameraNetworkable.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/SimpleObjectFakes.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/GameServerAddress.h"
#include "Game/GameServer/GameTemplateTypes.h"
#include "Game/GameServer/HostedGameServer.h"
#include "Game/Players/VDPlayer.h"
#include "Game/Ghosts/GhostFakes.h"
#include "support/LogCapture.h"

namespace gameserverobjectstest {
namespace {

using namespace kesk;

using orn2::Vec3;
using orn2::world::IObject;
using vdtest::GameTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

constexpr float c_tolerance = 1e-4f;

// A template of the test's: it makes plain objects, with a networkable when asked, placed where its template
// puts them, and answers the vehicle template interface when it has a vehicle category.
class SpawnTemplate : public nettest::ReplicatedTemplate {
public:
    SpawnTemplate(const std::string& name, uint32_t id, uint32_t classId = 37999)
        : ReplicatedTemplate(name, id, classId),
          m_settings(dynamic_cast<orn2::world::PlayerControlObjectTemplate*>(
              orn2::world::PlayerControlObjectTemplate::create(orn2::world::IID_IObjectTemplate, 0))) {}
    ~SpawnTemplate() override { m_settings->release(); }

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // A real vehicle template's settings, of the category and tool tip the test names.
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == orn2::world::IID_IPlayerControlObjectTemplate && vehicle) {
            m_settings->setVehicleCategory(category);
            m_settings->setToolTipType(toolTip);
            return m_settings->queryInterface(iid);
        }
        return ReplicatedTemplate::queryInterface(iid);
    }

    IObject* createObject() override {
        made.push_back(std::make_unique<nettest::ReplicatedObject>(this));
        IObject* object = made.back().get();
        object->setPosition(placement);
        if (networked) {
            networkables.push_back(std::make_unique<ghosttest::FakeNetworkable>(object));
            object->m_networkable = static_cast<orn2::world::INetworkable*>(networkables.back().get());
        }
        return object;
    }

    bool vehicle = false;
    orn2::world::VehicleCategory category = orn2::world::VCLand;
    orn2::world::ToolTipType toolTip = orn2::world::TTHeavyTank;
    bool networked = true;
    Vec3 placement{7.0f, 8.0f, 9.0f};
    // The objects go before their networkables, which they hold.
    std::vector<std::unique_ptr<ghosttest::FakeNetworkable>> networkables;
    std::vector<std::unique_ptr<nettest::ReplicatedObject>> made;

private:
    orn2::world::PlayerControlObjectTemplate* m_settings;
};

// A player whose soldier and current vehicle the test names.
class GamePlayer : public worldtest::TestGamePlayer {
public:
    GamePlayer(int32_t playerId, const std::string& playerName) : TestGamePlayer(playerId, playerName) {}
    IObject* getVehicle() override { return vehicle; }
    IObject* getDefaultVehicle() override { return soldier; }
    IObject* vehicle = nullptr;
    IObject* soldier = nullptr;
};

// A vehicle whose driving position holds a soldier; leaving it is recorded.
class VehicleObject : public nettest::ReplicatedObject {
public:
    explicit VehicleObject(orn2::world::IObjectTemplate* objectTemplate) : ReplicatedObject(objectTemplate, true) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    bool isOccupied() override { return driver != nullptr; }
    IObject* getPlayerObject() override { return driver; }
    bool exit(bool) override {
        ++exits;
        return true;
    }
    IObject* driver = nullptr;
    int32_t exits = 0;
};

// The engine's spawn point manager answers no networkable; the game's replicated one does.
class NetworkedSpawnPoints final : public orn2::world::ISpawnPointManager {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == orn2::world::IID_INetworkable) return static_cast<orn2::world::INetworkable*>(&networkable);
        return iid == orn2::IID_IBase ? this : nullptr;
    }
    bool addSpawnPoint(orn2::world::ISpawnPoint*) override { return false; }
    orn2::world::ISpawnPoint* removeSpawnPoint(orn2::world::ISpawnPoint*) override { return nullptr; }
    void clear() override {}
    ghosttest::FakeNetworkable networkable;
};

class GameServerObjectsTest : public vdtest::HostedGameServerTest {
protected:
    void SetUp() override {
        HostedGameServerTest::SetUp();
        m_savedNetworkManager = orn2::io::networkManager;
        orn2::io::networkManager = &net;
        net.setGame(&m_game->getGhostRefresh());
        players = m_world->players;
    }
    void TearDown() override {
        // The game goes first: it lets go of its players, and their network ids, while this manager is in place.
        HostedGameServerTest::TearDown();
        net.setGame(nullptr);
        orn2::io::networkManager = m_savedNetworkManager;
    }

    // A client that has its world, and everything the server sent it on the way.
    bool join(GameTestClient& client, Events& received) { return connect(client) && client.join({}, received); }

    // Runs the clients until each holds as many events of the type as wanted, or the deadline passes.
    static size_t countOf(const Events& events, vd::GameEventType type) {
        size_t n = 0;
        for (const auto& event : events) n += event->getType() == type;
        return n;
    }
    void await(GameTestClient& client, Events& received, vd::GameEventType type, size_t count) {
        client.runUntil([&] { return client.takeEvents(received), countOf(received, type) >= count; }, c_deadline);
    }
    // A short while of traffic, for the events that must not come.
    void settle(GameTestClient& client, Events& received) {
        client.runUntil([&] { return client.takeEvents(received), false; }, std::chrono::milliseconds(300));
    }

    GamePlayer& addPlayer(int32_t id, bool alive = true) {
        m_players.push_back(std::make_unique<GamePlayer>(id, "player" + std::to_string(id)));
        GamePlayer& player = *m_players.back();
        player.alive = alive;
        players->addPlayer(&player);
        return player;
    }
    // A soldier standing at the position, the player's own object and current vehicle.
    IObject* soldierAt(GamePlayer& player, const Vec3& position) {
        m_soldiers.push_back(std::make_unique<nettest::ReplicatedObject>(&soldierTemplate));
        IObject* soldier = m_soldiers.back().get();
        soldier->setPosition(position);
        player.soldier = player.vehicle = soldier;
        return soldier;
    }
    static uint16_t networkIdOf(IObject* object) {
        return static_cast<orn2::world::NetworkableBase*>(static_cast<orn2::world::INetworkable*>(
                                                              object->m_networkable->queryInterface(
                                                                  orn2::world::IID_INetworkable)))
            ->getNetworkId();
    }

    orn2::io::NetworkManager net;
    orn2::world::PlayerManager* players = nullptr;
    nettest::ReplicatedTemplate soldierTemplate{"soldier", 90, orn2::world::CID_VDSoldierTemplate};
    SpawnTemplate crate{"crate", 1};
    std::vector<std::unique_ptr<GamePlayer>> m_players;
    std::vector<std::unique_ptr<nettest::ReplicatedObject>> m_soldiers;
    orn2::io::NetworkManager* m_savedNetworkManager = nullptr;
};

// A vehicle is not placed on top of a living human on foot: land vehicles and aircraft (but the ramp-launched
// kind) closer than 2 units are refused. Bots, the dead and those in a vehicle never block; boats never are.
TEST_F(GameServerObjectsTest, VehiclesAreNotPlacedOnSoldiers) {
    using orn2::world::VehicleCategory;
    using orn2::world::ToolTipType;
    enum Blocker { Human, Bot, Dead, InVehicle };
    struct Case {
        const char* what;
        bool vehicle;
        VehicleCategory category;
        ToolTipType toolTip;
        Blocker blocker;
        float distance;
        bool created;
    };
    const Case cases[] = {
        {"land vehicle 1.5 from a soldier", true, orn2::world::VCLand, orn2::world::TTHeavyTank, Human, 1.5f, false},
        {"land vehicle 2.0 from a soldier", true, orn2::world::VCLand, orn2::world::TTHeavyTank, Human, 2.0f, true},
        {"next to a bot's soldier", true, orn2::world::VCLand, orn2::world::TTHeavyTank, Bot, 1.5f, true},
        {"next to a dead player's soldier", true, orn2::world::VCLand, orn2::world::TTHeavyTank, Dead, 1.5f, true},
        {"next to a player in a vehicle", true, orn2::world::VCLand, orn2::world::TTHeavyTank, InVehicle, 1.5f, true},
        {"aircraft of tool-tip type 36", true, orn2::world::VCAir, orn2::world::TTWasserfall, Human, 1.5f, true},
        {"any other aircraft", true, orn2::world::VCAir, orn2::world::TTFighter, Human, 1.5f, false},
        {"a boat", true, orn2::world::VCSea, orn2::world::TTPTBoat, Human, 0.0f, true},
        {"no vehicle at all", false, orn2::world::VCLand, orn2::world::TTHeavyTank, Human, 0.0f, true},
    };
    const Vec3 at(100.0f, 10.0f, 100.0f);
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& player : m_players) players->removePlayer(player.get());
        GamePlayer& player = addPlayer(id++, c.blocker != Dead);
        player.ai = c.blocker == Bot;
        soldierAt(player, Vec3(at.x + c.distance, at.y, at.z));
        VehicleObject seat(&crate);
        seat.setPosition(Vec3(at.x + c.distance, at.y, at.z));
        if (c.blocker == InVehicle) player.vehicle = &seat;
        SpawnTemplate vehicle("vehicle" + std::to_string(id), uint32_t(100 + id));
        vehicle.vehicle = c.vehicle;
        vehicle.category = c.category;
        vehicle.toolTip = c.toolTip;
        IObject* made = m_game->createNetworkedObject(&vehicle, at.x, at.y, at.z, 0, 0, 0, true, 0);
        EXPECT_EQ(made != nullptr, c.created);
        EXPECT_EQ(vehicle.made.size(), c.created ? 1u : 0u) << "a refused vehicle is never made";
        if (made) net.unregister(networkIdOf(made));
    }
}

// All six values 0 keep the template's placement and say so; any one set places and turns the object.
TEST_F(GameServerObjectsTest, ThePlacementAndTheAnnouncementAgree) {
    GameTestClient client;
    Events received;
    ASSERT_TRUE(join(client, received));
    received.clear();

    IObject* kept = m_game->createNetworkedObject(&crate, 0, 0, 0, 0, 0, 0, true, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getPosition(), crate.placement);
    IObject* turned = m_game->createNetworkedObject(&crate, 0, 0, 0, 90, 0, 0, true, 0);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getPosition(), Vec3(0, 0, 0));
    const Vec3 forward = turned->getTransform().row(2);
    EXPECT_NEAR(forward.x, 1.0f, c_tolerance);
    EXPECT_NEAR(forward.z, 0.0f, c_tolerance);
    EXPECT_TRUE(kept->m_flags & orn2::world::saveable);

    await(client, received, vd::GECreateObject, 2);
    const auto created = GameTestClient::objectsCreated(received);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]->m_templateId, crate.getId());
    EXPECT_EQ(created[0]->m_networkId, networkIdOf(kept));
    EXPECT_FALSE(created[0]->m_hasTransform);
    EXPECT_EQ(created[1]->m_networkId, networkIdOf(turned));
    EXPECT_TRUE(created[1]->m_hasTransform);
    EXPECT_EQ(created[1]->m_rotation, Vec3(90, 0, 0));
    EXPECT_GE(networkIdOf(kept), orn2::io::NetworkManager::c_firstAutomaticId);
    EXPECT_NE(networkIdOf(kept), networkIdOf(turned));
}

// Admitted-only creation skips a client still before its world, which the snapshot will carry; otherwise every
// connection hears of it. A forced network id is used as given, and an object without networkable is told to none.
TEST_F(GameServerObjectsTest, WhoHearsOfANewObject) {
    GameTestClient admitted, waiting;
    Events atAdmitted, atWaiting;
    ASSERT_TRUE(join(admitted, atAdmitted));
    ASSERT_NE(connect(waiting), nullptr);
    atAdmitted.clear();

    IObject* quiet = m_game->createNetworkedObject(&crate, 1, 2, 3, 0, 0, 0, true, 0);
    IObject* loud = m_game->createNetworkedObject(&crate, 1, 2, 3, 0, 0, 0, false, 0x10000 + 4000);
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ(networkIdOf(loud), 4000) << "the low 16 bits of the id asked for";
    SpawnTemplate plain("plain", 2);
    plain.networked = false;
    EXPECT_NE(m_game->createNetworkedObject(&plain, 1, 2, 3, 0, 0, 0, false, 0), nullptr);

    await(admitted, atAdmitted, vd::GECreateObject, 2);
    await(waiting, atWaiting, vd::GECreateObject, 1);
    settle(waiting, atWaiting);
    const auto toAdmitted = GameTestClient::objectsCreated(atAdmitted);
    const auto toWaiting = GameTestClient::objectsCreated(atWaiting);
    ASSERT_EQ(toAdmitted.size(), 2u);
    ASSERT_EQ(toWaiting.size(), 1u);
    EXPECT_EQ(toWaiting[0]->m_networkId, 4000);
    EXPECT_EQ(toAdmitted[0]->m_position, Vec3(1, 2, 3));
    EXPECT_EQ(m_game->createNetworkedObject(nullptr, 1, 2, 3, 0, 0, 0, false, 0), nullptr);
}

// A script that makes 5,000 objects at once while a client is joined: their announcements are the server's own
// burst, not a client that stops reading, so the client stays and hears of every one, in the order they were made.
TEST_F(GameServerObjectsTest, ThousandsMadeAtOnceAllReachAJoinedClient) {
    GameTestClient client;
    Events received;
    ASSERT_TRUE(join(client, received));
    received.clear();
    std::vector<uint16_t> made;
    for (int i = 0; i < 5000; ++i) {
        IObject* object = m_game->createNetworkedObject(&crate, 0, 0, 0, 0, 0, 0, true, 0);
        ASSERT_NE(object, nullptr);
        made.push_back(networkIdOf(object));
    }
    const int32_t connectionId = client.transport().connectionId();
    client.runUntil(
        [&] {
            client.takeEvents(received);
            return countOf(received, vd::GECreateObject) >= made.size() || !find(connectionId);
        },
        std::chrono::seconds(60));
    EXPECT_NE(find(connectionId), nullptr) << "the client was dropped";
    std::vector<uint16_t> told;
    for (const auto* created : GameTestClient::objectsCreated(received)) told.push_back(created->m_networkId);
    EXPECT_EQ(told, made);
}

// A client joining later is told of every object the game made, where it is now; the level's own objects, the
// parts of trees and the managers it has already. Its world ends with the replicated managers' network ids.
TEST_F(GameServerObjectsTest, AJoiningClientsWorldHoldsTheObjectsMadeAtRunTime) {
    NetworkedSpawnPoints spawnPoints;
    orn2::world::ISpawnPointManager* savedSpawnPoints = orn2::world::spawnPointManager;
    orn2::world::spawnPointManager = &spawnPoints;
    const uint16_t spawnPointsId = net.assignNetworkId(&spawnPoints.networkable);
    ASSERT_NE(spawnPointsId, 0);

    IObject* made = m_game->createNetworkedObject(&crate, 10, 20, 30, 90, 0, 0, true, 0);
    ASSERT_NE(made, nullptr);
    made->setPosition(Vec3(11, 20, 30));
    SpawnTemplate level("level", 3);
    IObject* levelObject = level.createObject();
    net.addObject(levelObject);

    GameTestClient client;
    Events received;
    ASSERT_TRUE(join(client, received));
    orn2::world::spawnPointManager = savedSpawnPoints;

    size_t complete = received.size(), firstCreate = received.size();
    for (size_t i = 0; i < received.size(); ++i) {
        if (received[i]->getType() == vd::GEDatabaseComplete) complete = i;
        if (received[i]->getType() == vd::GECreateObject && firstCreate == received.size()) firstCreate = i;
    }
    const auto created = GameTestClient::objectsCreated(received);
    ASSERT_EQ(created.size(), 1u) << "only what the game made";
    EXPECT_EQ(created[0]->m_networkId, networkIdOf(made));
    EXPECT_EQ(created[0]->m_templateId, crate.getId());
    EXPECT_TRUE(created[0]->m_hasTransform);
    EXPECT_EQ(created[0]->m_position, Vec3(11, 20, 30));
    EXPECT_NEAR(created[0]->m_rotation.x, 90.0f, 1e-3f);
    ASSERT_LT(complete, received.size());
    EXPECT_LT(firstCreate, complete) << "objects come before the end of the world";
    const auto& end = static_cast<const vd::DataBaseCompleteEvent&>(*received[complete]);
    EXPECT_EQ(end.m_spawnPointManagerId, spawnPointsId);
    EXPECT_EQ(end.m_scoreManagerId, 0) << "no score manager here";
}

TEST_F(GameServerObjectsTest, TheScoreManagersIdEndsTheWorld) {
    auto* scores = static_cast<orn2::world::ScoreManager*>(static_cast<orn2::world::IScoreManager*>(
        orn2::createObject<orn2::world::ScoreManager>(orn2::world::IID_IScoreManager, 0)));
    ASSERT_NE(scores, nullptr);
    scores->init(nullptr);
    orn2::world::IScoreManager* saved = orn2::world::scoreManager;
    orn2::world::scoreManager = scores;
    const uint16_t id = net.assignNetworkId(scores);
    GameTestClient client;
    Events received;
    const bool joined = join(client, received);
    orn2::world::scoreManager = saved;
    net.unregister(id);
    scores->release();
    ASSERT_TRUE(joined);
    ASSERT_NE(id, 0);
    for (const auto& event : received) {
        if (event->getType() == vd::GEDatabaseComplete) {
            EXPECT_EQ(static_cast<const vd::DataBaseCompleteEvent&>(*event).m_scoreManagerId, id);
        }
    }
    EXPECT_EQ(countOf(received, vd::GEDatabaseComplete), 1u);
}

// Hosting the level gives its replicating objects of both object maps their network ids, once each, and makes
// the replicating managers permanent ghosts of no object; a killed object is gone first.
TEST_F(GameServerObjectsTest, HostingRegistersTheLevelsObjectsAndTheReplicatedManagers) {
    m_game->disconnect();
    auto* scores = static_cast<orn2::world::ScoreManager*>(static_cast<orn2::world::IScoreManager*>(
        orn2::createObject<orn2::world::ScoreManager>(orn2::world::IID_IScoreManager, 0)));
    ASSERT_NE(scores, nullptr);
    NetworkedSpawnPoints spawnPoints;
    orn2::world::IScoreManager* savedScores = orn2::world::scoreManager;
    orn2::world::ISpawnPointManager* savedSpawnPoints = orn2::world::spawnPointManager;
    orn2::world::scoreManager = scores;
    orn2::world::spawnPointManager = &spawnPoints;
    m_game->setGameLevelPath("levels/none/");

    const auto placed = [&](uint32_t flags, bool networked) {
        crate.networked = networked;
        IObject* object = crate.createObject();
        object->setFlags(orn2::world::root | flags, 0);
        object->setFlags(orn2::world::inGrid, 0);
        return object;
    };
    IObject* colliding = placed(orn2::world::hasCollision, true);
    IObject* apart = placed(0, true);
    IObject* registered = placed(orn2::world::hasCollision, true);
    placed(orn2::world::hasCollision, false);
    IObject* killed = placed(orn2::world::hasCollision | orn2::world::deleteWhenKilled, true);
    crate.networked = true;
    const uint16_t registeredId = net.addObject(registered);
    ASSERT_NE(registeredId, 0);
    killed->kill();
    ASSERT_EQ(m_world->objects->getCollidingObjects().size(), 4u);
    ASSERT_EQ(m_world->objects->getNonCollidingObjects().size(), 1u);

    m_port = vdtest::hostOnLoopback(*m_game);
    orn2::world::scoreManager = savedScores;
    orn2::world::spawnPointManager = savedSpawnPoints;
    ASSERT_NE(m_port, 0);

    for (IObject* object : {colliding, apart}) {
        const uint16_t id = networkIdOf(object);
        EXPECT_GE(id, orn2::io::NetworkManager::c_firstAutomaticId);
        EXPECT_EQ(net.getObject(id), object);
        EXPECT_EQ(net.getPrioritisedDescriptors().count(id), 1u) << "scoped by the networkable's own priority";
    }
    EXPECT_NE(networkIdOf(colliding), networkIdOf(apart));
    EXPECT_EQ(networkIdOf(registered), registeredId) << "one registered already keeps its one id";
    EXPECT_EQ(networkIdOf(killed), 0);
    orn2::IBase* const managers[] = {static_cast<orn2::world::IScoreManager*>(scores), &spawnPoints};
    for (orn2::IBase* manager : managers) {
        orn2::world::NetworkableBase* state = orn2::world::networkableOf(manager);
        ASSERT_NE(state, nullptr);
        EXPECT_NE(state->getNetworkId(), 0);
        EXPECT_EQ(state->getBasePriority(), -1.0f);
        EXPECT_EQ(net.getAlwaysReplicatedDescriptors().count(state->getNetworkId()), 1u);
    }
    EXPECT_NE(scores->getRingEntry(0), nullptr) << "initialised without an object";
    EXPECT_EQ(net.getDescriptors().size(), 5u) << "three objects and two managers";
    for (orn2::IBase* manager : managers)
        net.unregister(orn2::world::networkIdOf(manager));
    scores->release();
}

// A destroyed object's driver leaves it first; admitted clients are told, its network id is free, and it dies once.
TEST_F(GameServerObjectsTest, DestroyingAnObject) {
    GameTestClient client;
    Events received;
    ASSERT_TRUE(join(client, received));
    received.clear();

    IObject* box = m_game->createNetworkedObject(&crate, 1, 2, 3, 0, 0, 0, true, 0);
    ASSERT_NE(box, nullptr);
    const uint16_t id = networkIdOf(box);
    EXPECT_TRUE(m_game->destroyObjectByNetworkId(id));
    EXPECT_TRUE(box->isKilled());
    EXPECT_EQ(net.getDescriptor(id), nullptr);
    EXPECT_FALSE(m_game->destroyObject(box)) << "dead already";
    EXPECT_FALSE(m_game->destroyObjectByNetworkId(id));
    await(client, received, vd::GEDestroyObject, 1);
    ASSERT_EQ(countOf(received, vd::GEDestroyObject), 1u);
    for (const auto& event : received) {
        if (event->getType() == vd::GEDestroyObject) {
            EXPECT_EQ(static_cast<const vd::DestroyObjectEvent&>(*event).m_networkId, id);
        }
    }

    // The soldier driving a vehicle: the vehicle is left; a passenger's object is not the driver.
    VehicleObject tank(&crate);
    nettest::ReplicatedObject driver(&soldierTemplate), passenger(&soldierTemplate);
    tank.addChild(&driver);
    tank.addChild(&passenger);
    tank.driver = &driver;
    EXPECT_TRUE(m_game->destroyObject(&passenger));
    EXPECT_EQ(tank.exits, 0);
    EXPECT_TRUE(m_game->destroyObject(&driver));
    EXPECT_EQ(tank.exits, 1);
}

// Batches: each object replicated and flagged, one announcement per batch to admitted clients; nothing at all
// for no count or no template, and an object without networkable is left out with a warning.
TEST_F(GameServerObjectsTest, ObjectsMadeInBatches) {
    GameTestClient client;
    Events received;
    ASSERT_TRUE(join(client, received));
    received.clear();

    EXPECT_TRUE(m_game->createMultipleObjects(&crate, 0).empty());
    EXPECT_TRUE(m_game->createMultipleObjects(nullptr, 3).empty());
    const std::vector<IObject*> batch = m_game->createMultipleObjects(&crate, 3);
    ASSERT_EQ(batch.size(), 3u);
    for (size_t i = 1; i < batch.size(); ++i) EXPECT_EQ(networkIdOf(batch[i]), networkIdOf(batch[0]) + i);
    EXPECT_TRUE(crate.networkables.back()->isMultiSpawned());

    SpawnTemplate plain("plain", 2);
    plain.networked = false;
    {
        vdtest::LogCapture log;
        EXPECT_TRUE(m_game->createMultipleObjects(&plain, 2).empty());
        EXPECT_TRUE(log.contains("MultiSpawned object without network component"));
        EXPECT_EQ(log.count(orn2::c_DTError), 0u);
    }
    EXPECT_TRUE(plain.made.front()->isKilled());

    await(client, received, vd::GECreateMultipleObjects, 1);
    settle(client, received);
    ASSERT_EQ(countOf(received, vd::GECreateMultipleObjects), 1u);
    for (const auto& event : received)
        if (event->getType() == vd::GECreateMultipleObjects) {
            const auto& made = static_cast<const vd::CreateMultipleObjectsEvent&>(*event);
            EXPECT_EQ(made.m_firstNetworkId, networkIdOf(batch[0]));
            EXPECT_EQ(made.m_count, 3);
            EXPECT_EQ(made.m_templateId, crate.getId());
        }

    // A joining client is told of each of them.
    GameTestClient later;
    Events atLater;
    ASSERT_TRUE(join(later, atLater));
    EXPECT_EQ(GameTestClient::objectsCreated(atLater).size(), 3u);
}

TEST_F(GameServerObjectsTest, WhatAPlayerControlsIsTold) {
    GameTestClient client;
    Events received;
    ASSERT_TRUE(join(client, received));
    received.clear();
    const int32_t own = client.transport().connectionId();

    GamePlayer& player = addPlayer(7);
    soldierAt(player, Vec3(0, 0, 0));
    EXPECT_TRUE(m_game->sendSetVehicle(&player, -1)) << "in its own soldier: nothing to tell";
    IObject* jeep = m_game->createNetworkedObject(&crate, 5, 0, 5, 0, 0, 0, true, 0);
    ASSERT_NE(jeep, nullptr);
    nettest::ReplicatedObject unreplicated(&crate);
    player.vehicle = &unreplicated;
    EXPECT_TRUE(m_game->sendSetVehicle(&player, own)) << "in an object no client knows: nothing to tell";
    player.vehicle = jeep;
    EXPECT_FALSE(m_game->sendSetVehicle(&player, own + 40)) << "no such connection";
    EXPECT_TRUE(m_game->sendSetVehicle(&player, -1));
    EXPECT_TRUE(m_game->sendSetVehicle(&player, own));
    EXPECT_FALSE(m_game->sendSetVehicle(nullptr, -1));

    await(client, received, vd::GESetVehicle, 2);
    settle(client, received);
    ASSERT_EQ(countOf(received, vd::GESetVehicle), 2u);
    for (const auto& event : received)
        if (event->getType() == vd::GESetVehicle) {
            const auto& set = static_cast<const vd::SetVehicleEvent&>(*event);
            EXPECT_EQ(set.m_playerId, 7);
            EXPECT_EQ(set.m_networkId, networkIdOf(jeep));
        }
}

// The simulation event reaches every connection, admitted or not, with -1; an unknown connection gets false.
TEST_F(GameServerObjectsTest, SimulationStartsAndStopsForEveryConnection) {
    GameTestClient waiting;
    ASSERT_NE(connect(waiting), nullptr);
    Events received;
    EXPECT_FALSE(m_game->sendSimulationEvent(waiting.transport().connectionId() + 40, true));
    EXPECT_TRUE(m_game->sendSimulationEvent(-1, false));
    EXPECT_TRUE(m_game->sendSimulationEvent(waiting.transport().connectionId(), true));
    await(waiting, received, vd::GESimulation, 2);
    std::vector<bool> flags;
    for (const auto& event : received)
        if (event->getType() == vd::GESimulation)
            flags.push_back(static_cast<const vd::SimulationEvent&>(*event).m_flag);
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
}

TEST_F(GameServerObjectsTest, PlayerAddressesAndJoinedState) {
    GameTestClient joined, waiting;
    Events received;
    ASSERT_TRUE(join(joined, received));
    ASSERT_NE(connect(waiting), nullptr);
    const int32_t joinedId = joined.transport().connectionId();
    const int32_t waitingId = waiting.transport().connectionId();

    GamePlayer& remote = addPlayer(joinedId);
    remote.network = true;
    GamePlayer& bot = addPlayer(200);
    bot.ai = true;
    addPlayer(201);
    GamePlayer& gone = addPlayer(202);
    gone.network = true;

    // The network server writes an address's numbers the other way round.
    std::string raw;
    ASSERT_TRUE(m_game->getNetServer()->getAddressText(joinedId, raw));
    const std::string address = m_game->getPlayerAddressText(joinedId);
    EXPECT_EQ(address, vd::reverseAddressText(raw));
    EXPECT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address;
    EXPECT_EQ(m_game->getPlayerAddressText(200), "bot");
    EXPECT_EQ(m_game->getPlayerAddressText(201), "localhost");
    EXPECT_EQ(m_game->getPlayerAddressText(202), "localhost") << "no connection, no address";
    EXPECT_EQ(m_game->getPlayerAddressText(99), "");

    EXPECT_TRUE(m_game->isPlayerJoined(joinedId));
    EXPECT_FALSE(m_game->isPlayerJoined(waitingId)) << "connected, not joined";
    EXPECT_FALSE(m_game->isPlayerJoined(99));
    EXPECT_EQ(m_game->getHostSettings().getServerAddressText(), m_game->getHostSettings().getLocalAddress());
    int32_t a = 5, b = 6;
    m_game->getHostSettings().getZeroPair(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// A kit made by the game: its weapons replicate under network ids of their own, beside the kit's, and go with
// the kit. The same weapon in a plain bundle gets none: only a kit hands its weapons ids.
class KitObjectsTest : public GameServerObjectsTest {
protected:
    // The networkables' classes.
    class NetworkableClasses final : public orn2::ModuleBase {
    public:
        void getClasses(std::vector<orn2::ClassInfo>& classes) override {
            orn2::world::getNetworkableClasses(classes);
        }
    };

    void SetUp() override {
        GameServerObjectsTest::SetUp();
        // After the player world, which takes the physics makers away.
        physics = std::make_unique<worldtest::ScopedPhysicsFakes>();
        EXPECT_TRUE(vdtest::installGameTemplateTypes());
        orn2::IModule* networkables = new NetworkableClasses();
        orn2::classManager->registerModule(networkables);
        networkables->release();
        m_infos = static_cast<orn2::world::NetworkableInfoManager*>(
            static_cast<orn2::world::INetworkableInfoManager*>(orn2::createObject<orn2::world::NetworkableInfoManager>(
                orn2::io::IID_INetworkableInfoManager, 0)));
        m_savedInfos = orn2::io::networkableInfoManager;
        orn2::io::networkableInfoManager = m_infos;
        ASSERT_NE(m_infos->createInfo("KitInfo"), nullptr);
        orn2::world::NetworkableInfo* weapon = m_infos->createInfo("WeaponInfo");
        ASSERT_NE(weapon, nullptr);
        weapon->setForceNetworkableId(true);

        IObjectTemplate* pistol = m_world->templates->createTemplateByTypeName("HandFireArms", "pistol");
        ASSERT_NE(pistol, nullptr);
        pistol->setNetworkableInfo("WeaponInfo");
        for (const auto& [type, name] : {std::pair{"Kit", "armed"}, std::pair{"Bundle", "rack"}}) {
            auto* holder = dynamic_cast<orn2::world::BundleTemplate*>(
                m_world->templates->createTemplateByTypeName(type, name));
            ASSERT_NE(holder, nullptr) << type;
            holder->setNetworkableInfo("KitInfo");
            holder->addTemplate("pistol");
        }
    }
    void TearDown() override {
        GameServerObjectsTest::TearDown();
        physics.reset();
        orn2::io::networkableInfoManager = m_savedInfos;
        m_infos->release();
    }
    // The pistol among the object's parts.
    static IObject* pistolOf(IObject* holder) {
        for (IObject* part = holder->getFirstChild(); part; part = part->m_nextSibling)
            if (part->m_template && part->m_template->getName() == "pistol") return part;
        return nullptr;
    }

    using IObjectTemplate = orn2::world::IObjectTemplate;
    // Bundles' parts hang on physics nodes.
    std::unique_ptr<worldtest::ScopedPhysicsFakes> physics;
    orn2::world::NetworkableInfoManager* m_infos = nullptr;
    orn2::io::INetworkableInfoManager* m_savedInfos = nullptr;
};

// A bot made before a client joins waits in its spectator camera, the first object made at run time, of the
// template of the client's own camera, which the client is told of only after the objects: the client holds the
// bot's camera as a camera, and the first class of its run-time list goes to the first object of another template.
TEST_F(KitObjectsTest, AJoiningClientHoldsABotsCameraAsACameraAndItsRunTimeClassesForTheOthers) {
    // The cameras replicate, as the sample mod's camera template does.
    ASSERT_NE(m_infos->createInfo("CameraInfo"), nullptr);
    IObjectTemplate* cameras = m_world->templates->getTemplate("MultiPlayerFreeCamera");
    ASSERT_NE(cameras, nullptr);
    cameras->setNetworkableInfo("CameraInfo");
    vd::ai::AIMain ai;
    const int32_t botId = m_game->createUnspawnedAIPlayer("bot", 1);
    vd::VDPlayer* bot = vd::toVDPlayer(players->getPlayer(botId));
    ASSERT_NE(bot, nullptr);
    ASSERT_NE(bot->getFreeCamera(), nullptr);
    const uint16_t cameraId = networkIdOf(bot->getFreeCamera());
    IObject* made = m_game->createNetworkedObject(&crate, 10, 20, 30, 90, 0, 0, true, 0);
    ASSERT_NE(made, nullptr);
    const uint16_t madeId = networkIdOf(made);
    ASSERT_LT(cameraId, madeId) << "the camera comes first";

    GameTestClient client;
    Events received;
    GameTestClient::JoinRequest request;
    request.runTimeClasses = {orn2::world::VDSoldierNetworkableTraits::c_classId};
    ASSERT_TRUE(connect(client) && client.join(request, received));
    EXPECT_EQ(GameTestClient::runTimeObjectIds(received), (std::vector<uint16_t>{cameraId, madeId}));
    EXPECT_NE(dynamic_cast<orn2::world::FreeCameraNetworkable*>(client.ghostOf(cameraId)), nullptr);
    EXPECT_NE(dynamic_cast<orn2::world::VDSoldierNetworkable*>(client.ghostOf(madeId)), nullptr);
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(m_game->destroyPlayer(bot));
}

TEST_F(KitObjectsTest, AKitsWeaponsGetNetworkIdsOfTheirOwnAndGoWithTheKit) {
    IObject* kit = m_game->createNetworkedObject(m_world->templates->getTemplate("armed"), 1, 2, 3, 0, 0, 0, true, 0);
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(dynamic_cast<orn2::world::Kit*>(kit), nullptr);
    IObject* pistol = pistolOf(kit);
    ASSERT_NE(pistol, nullptr);
    const uint16_t kitId = orn2::world::networkIdOf(kit);
    const uint16_t pistolId = orn2::world::networkIdOf(pistol);
    EXPECT_NE(kitId, 0);
    EXPECT_NE(pistolId, 0) << "the kit's weapon has an id of its own";
    EXPECT_NE(pistolId, kitId);
    EXPECT_EQ(net.getObject(pistolId), pistol);

    IObject* rack = m_game->createNetworkedObject(m_world->templates->getTemplate("rack"), 1, 2, 3, 0, 0, 0, true, 0);
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(pistolOf(rack), nullptr);
    EXPECT_NE(orn2::world::networkIdOf(rack), 0);
    EXPECT_EQ(orn2::world::networkIdOf(pistolOf(rack)), 0) << "a bundle's weapon stays a part of its descriptor";

    EXPECT_TRUE(m_game->destroyObject(kit));
    EXPECT_EQ(net.getDescriptor(kitId), nullptr);
    EXPECT_EQ(net.getDescriptor(pistolId), nullptr) << "the weapon's id goes with the kit";
    EXPECT_TRUE(m_game->destroyObject(rack));
}

TEST(GameServerAddressTest, TheFourNumbersAreReversed) {
    const struct {
        const char* address;
        const char* reversed;
    } cases[] = {
        {"4.3.2.1:14567", "1.2.3.4:14567"},
        {"127.0.0.1:23000", "1.0.0.127:23000"},
        {"4.3.2.1", ""},
        {"4.3.2.1:14567 and more", ""},
        {"host.example:80", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vd::reverseAddressText(c.address), c.reversed) << c.address;
}

// The client's ghost manager decodes the ghosts of the objects it holds into their networkables.
TEST_F(GameServerObjectsTest, AClientHoldsTheGhostsOfWhatItWasToldOf) {
    ghosttest::FakeNetworkable managerState;
    managerState.values[0] = 9;
    managerState.values[3] = 5;
    const uint16_t id = net.assignNetworkId(&managerState);
    ASSERT_NE(id, 0);

    // The client knows the manager before it joins: the first packets after the join carry its ghost.
    GameTestClient client;
    ghosttest::FakeNetworkable atClient;
    ASSERT_TRUE(client.holdGhost(id, &atClient));
    EXPECT_FALSE(client.holdGhost(id, &atClient)) << "held already";
    EXPECT_EQ(client.ghostOf(id), &atClient);
    EXPECT_EQ(client.ghostOf(uint16_t(id + 1)), nullptr);
    Events received;
    ASSERT_TRUE(join(client, received));
    client.runUntil([&] { return atClient.reads > 0; }, c_deadline);
    EXPECT_GT(atClient.reads, 0);
    EXPECT_EQ(atClient.values[0], 9u);
    EXPECT_EQ(atClient.values[3], 5u);
    EXPECT_TRUE(client.ghosts().isClientSide());
    EXPECT_FALSE(client.readFailed());
    net.unregister(id);
}

// A client counts live the replicas it holds less those whose ghost the server took away, and one again as the server
// ghosts its object anew.
TEST_F(GameServerObjectsTest, AClientCountsLiveTheReplicasItHoldsLessThoseWhoseGhostWasRemoved) {
    ghosttest::FakeNetworkable kept, taken;
    const uint16_t keptId = net.assignNetworkId(&kept);
    const uint16_t takenId = net.assignNetworkId(&taken);
    ASSERT_NE(keptId, 0);
    ASSERT_NE(takenId, 0);
    GameTestClient client;
    ghosttest::FakeNetworkable keptReplica, takenReplica;
    ASSERT_TRUE(client.holdGhost(keptId, &keptReplica));
    ASSERT_TRUE(client.holdGhost(takenId, &takenReplica));
    Events received;
    ASSERT_TRUE(join(client, received));
    const size_t before = client.liveReplicaCount();
    EXPECT_GE(before, 2u);
    ASSERT_TRUE(client.runUntil([&] { return takenReplica.reads > 0 && keptReplica.reads > 0; }, c_deadline));
    EXPECT_EQ(client.liveReplicaCount(), before);

    net.unregister(takenId);
    EXPECT_TRUE(client.runUntil([&] { return client.liveReplicaCount() == before - 1; }, c_deadline))
        << client.liveReplicaCount() << " live of " << before;
    EXPECT_FALSE(takenReplica.getGhostFlag());
    EXPECT_TRUE(keptReplica.getGhostFlag());

    ASSERT_EQ(net.assignNetworkId(&taken, takenId), takenId);
    EXPECT_TRUE(client.runUntil([&] { return client.liveReplicaCount() == before; }, c_deadline))
        << client.liveReplicaCount() << " live of " << before;
    EXPECT_TRUE(takenReplica.getGhostFlag());
    EXPECT_FALSE(client.readFailed());
    net.unregister(takenId);
    net.unregister(keptId);
}

}  // namespace
}  // namespace gameserverobjectstest
