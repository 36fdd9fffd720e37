// The game server's ghost refresh: the changes gathered once a frame for every client, which objects each client
// ghosts and how urgently, and what a joined client's due packet does to its ghosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/PlayerManager.h"
#include "Game/GameServer/GhostScopeFakes.h"
#include "Game/GameServer/HostedGameServer.h"
#include "Game/Ghosts/GhostFakes.h"
#include "Game/Ghosts/GhostManager.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"

namespace ghostrefreshtest {
namespace {

using namespace kesk;

using orn2::Vec3;
using orn2::io::NetworkableDescriptor;
using scopetest::lookingAlongZ;
using scopetest::ScopedPlayer;
using vdtest::GameTestClient;

TEST(GhostPriorityTest, AheadNearFastAndProjectilesComeFirst) {
    // Destroyed after the world, whose objects hold them.
    std::vector<std::unique_ptr<testsupport::PhysicsNodeFake>> nodes;
    ghosttest::World world;
    nettest::ReplicatedTemplate shell("shell", 1, orn2::world::CID_ProjectileTemplate);
    auto* game = new vd::GameServer();
    ScopedPlayer viewer(3, 1);
    const orn2::Mat4 camera = lookingAlongZ({0, 0, 0});
    struct Case {
        const char* what;
        Vec3 at;
        Vec3 velocity;
        bool projectile;
        int32_t controller;
        float basePriority;
        float expected;
    };
    const Case cases[] = {
        {"straight ahead at half range", {0, 0, 50}, {}, false, -1, 1.0f, 1.5f},
        {"behind at half range", {0, 0, -50}, {}, false, -1, 1.0f, 0.5f},
        {"a projectile ahead", {0, 0, 50}, {}, true, -1, 1.0f, 1.8f},
        {"a quarter of the top speed", {0, 0, 50}, {20, 0, 0}, false, -1, 1.0f, 1.75f},
        {"the speed counts at most 1", {0, 0, 50}, {50, 0, 0}, false, -1, 1.0f, 2.5f},
        {"the networkable's own priority", {0, 0, 50}, {}, false, -1, 2.0f, 3.0f},
        {"at the camera itself", {0, 0, 0}, {}, false, -1, 1.0f, 1.0f},
        {"just out of range", {0, 0, 100.5f}, {}, false, -1, 1.0f, 0.0f},
        {"what the viewer itself controls", {0, 0, 50}, {}, false, 3, 1.0f, 0.0f},
        {"what another player controls", {0, 0, 50}, {}, false, 4, 1.0f, 1.5f},
    };
    uint16_t id = 600;
    for (const Case& c : cases) {
        NetworkableDescriptor* descriptor = world.add(id, 1, true);
        orn2::world::IObject* object = world.object(id);
        object->setPosition(c.at);
        if (c.projectile) object->m_template = &shell;
        if (c.velocity.x != 0.0f) {
            nodes.push_back(std::make_unique<testsupport::PhysicsNodeFake>());
            nodes.back()->velocity = c.velocity;
            object->m_physicsNode = nodes.back().get();
        }
        world.first(id).setControllingPlayer(c.controller);
        world.first(id).setBasePriority(c.basePriority);
        EXPECT_NEAR(game->getGhostRefresh().computePriority(descriptor, 0.5f, &viewer, camera, 100.0f, 10000.0f),
                    c.expected, 1e-4f)
            << c.what;
        ++id;
    }
    // A part is measured where its tree's root is.
    nettest::ReplicatedObject part(&world.objectTemplate);
    ghosttest::FakeNetworkable partNetworkable(&part);
    static_cast<nettest::ReplicatedObject*>(world.object(600))->addChild(&part);
    part.setPosition({0, 0, -500});
    NetworkableDescriptor partDescriptor;
    partDescriptor.slots = {{&partNetworkable}};
    EXPECT_NEAR(game->getGhostRefresh().computePriority(&partDescriptor, 0.5f, &viewer, camera, 100.0f, 10000.0f), 1.5f,
                1e-4f);
    // A view distance at or below the margin leaves nothing in range, and divides by nothing.
    EXPECT_EQ(game->getGhostRefresh().computePriority(world.net.getDescriptor(606), 0.5f, &viewer, camera, 0.0f, 0.0f),
              0.0f);
    game->release();
}

class GhostRefreshTest : public vdtest::HostedGameServerTest {
protected:
    void SetUp() override {
        HostedGameServerTest::SetUp();
        m_savedNetworkManager = orn2::io::networkManager;
        orn2::io::networkManager = &world.net;
        world.net.setGame(&m_game->getGhostRefresh());
        m_savedPlayers = orn2::world::playerManager;
        m_players = new orn2::world::PlayerManager();
        orn2::world::playerManager = m_players;
        // The scope reaches 50 ahead, and a newly made object is given to the clients that see it within 80.
        m_owner.viewDistance = 30.0f;
    }
    void TearDown() override {
        world.net.setGame(nullptr);
        orn2::io::networkManager = m_savedNetworkManager;
        orn2::world::playerManager = m_savedPlayers;
        HostedGameServerTest::TearDown();
        m_players->release();
    }
    // The test's scoped players stand in for the clients' own.
    static GameTestClient::JoinRequest withOwnPlayer() {
        GameTestClient::JoinRequest request;
        request.askForPlayer = false;
        return request;
    }
    static vd::GhostManager* ghostsOf(vd::ClientConnection* connection) {
        return connection ? dynamic_cast<vd::GhostManager*>(&connection->getGhostManager()) : nullptr;
    }
    vd::ClientConnection* joined(GameTestClient& client) {
        vd::ClientConnection* remote = connect(client);
        std::vector<std::unique_ptr<vd::GameEvent>> received;
        if (!remote || !client.join(withOwnPlayer(), received)) return nullptr;
        return remote;
    }
    ScopedPlayer& player(int32_t id, int32_t team) {
        m_scopedPlayers.push_back(std::make_unique<ScopedPlayer>(id, team));
        m_players->addPlayer(m_scopedPlayers.back().get());
        return *m_scopedPlayers.back();
    }
    // The connection's player, on team 1, looking along z from the origin.
    ScopedPlayer& viewerOf(const vd::ClientConnection& remote) {
        ScopedPlayer& me = player(remote.getConnectionId(), 1);
        me.camera.transform = lookingAlongZ({0, 0, 0});
        return me;
    }
    NetworkableDescriptor* scopedAt(uint16_t id, const Vec3& at) {
        NetworkableDescriptor* descriptor = world.add(id, 1, true);
        world.object(id)->setPosition(at);
        return descriptor;
    }
    bool isCandidate(uint16_t id) const {
        for (NetworkableDescriptor* d : m_game->getGhostRefresh().getScopeCandidates())
            if (d->networkId == id) return true;
        return false;
    }
    // A round of a weapon's reserve, made at rest (disabled) as the reserve makes it; its networkable tells, as a
    // round's does, that only its own steps change it while it rests.
    NetworkableDescriptor* restingRound(uint16_t id, const Vec3& at) {
        world.objects.push_back(std::make_unique<nettest::ReplicatedObject>(&roundTemplate));
        orn2::world::IObject* round = world.objects.back().get();
        round->setPosition(at);
        round->setFlags(orn2::world::disabled, 0);
        world.networkables.push_back(std::make_unique<ghosttest::FakeNetworkable>(round));
        world.networkables.back()->onlyWhenMarked = true;
        auto* descriptor = new NetworkableDescriptor();
        descriptor->slots.push_back({world.networkables.back().get()});
        round->m_networkable = static_cast<orn2::world::INetworkable*>(world.networkables.back().get());
        world.net.createDescriptor(descriptor, id);
        return world.net.getDescriptor(id);
    }
    const vd::DescriptorChange* changeOf(uint16_t id) const {
        for (const vd::DescriptorChange& c : m_game->getGhostRefresh().getChanges())
            if (c.m_descriptor->networkId == id) return &c;
        return nullptr;
    }

    ghosttest::World world;
    nettest::ReplicatedTemplate kitTemplate{"kit", 2, orn2::world::CID_KitTemplate};
    nettest::ReplicatedTemplate roundTemplate{"round", 3, orn2::world::CID_ProjectileTemplate};
    orn2::io::NetworkManager* m_savedNetworkManager = nullptr;
    orn2::world::IPlayerManager* m_savedPlayers = nullptr;
    orn2::world::PlayerManager* m_players = nullptr;
    std::vector<std::unique_ptr<ScopedPlayer>> m_scopedPlayers;
};

TEST_F(GhostRefreshTest, EachFrameGathersTheChangesOnceForAllClientsAndTheScopeCandidates) {
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    struct Case {
        const char* what;
        uint16_t id;
        bool object;
        bool disabled;
        bool kit;
        float priority;
        bool scopeFlag;
        uint32_t changes;
        bool record;
        bool candidate;
    };
    const Case cases[] = {
        {"a manager every client ghosts", 100, false, false, false, -1.0f, true, 0x3, true, false},
        {"a manager without changes", 101, false, false, false, -1.0f, true, 0x0, false, false},
        {"a scoped object", 600, true, false, false, 1.0f, true, 0x5, true, true},
        {"a scoped object without changes", 601, true, false, false, 1.0f, true, 0x0, false, true},
        {"a disabled object", 602, true, true, false, 1.0f, true, 0x5, false, false},
        {"a disabled kit", 603, true, true, true, 1.0f, true, 0x5, true, true},
        {"an object of priority 0", 604, true, false, false, 0.0f, true, 0x5, true, false},
        {"an object whose scope flag is clear", 605, true, false, false, 1.0f, false, 0x5, true, false},
    };
    for (const Case& c : cases) {
        world.add(c.id, 1, c.object);
        ghosttest::FakeNetworkable& first = world.first(c.id);
        first.setBasePriority(c.priority);
        first.setGhostFlag(c.scopeFlag);
        first.changes = c.changes;
        if (c.disabled) world.object(c.id)->setFlags(orn2::world::disabled, 0);
        if (c.kit) world.object(c.id)->m_template = &kitTemplate;
    }
    vd::GhostRecord* manager = ghosts->findByNetworkId(100);
    ASSERT_NE(manager, nullptr);
    // The manager's first state goes out, so that its ghost has nothing left to send.
    ghosts->refresh(1);
    orn2::io::BitStream drained(1400);
    drained.setMode(orn2::io::BitStream::ModeWrite);
    vd::PacketRecord record;
    ASSERT_GT(ghosts->writePacket(drained, record, 0), 0);
    ghosts->packetNotify(record, true);
    ASSERT_EQ(ghosts->getStateMasks(*manager)[0], 0u);

    m_game->getGhostRefresh().refresh();
    for (const Case& c : cases) {
        const vd::DescriptorChange* change = changeOf(c.id);
        EXPECT_EQ(change != nullptr, c.record) << c.what;
        if (change) {
            EXPECT_EQ(change->m_masks[0], c.changes) << c.what;
        }
        EXPECT_EQ(isCandidate(c.id), c.candidate) << c.what;
    }
    // The client's ghost took the changes; the disabled object's wait for it to be enabled.
    EXPECT_EQ(ghosts->getStateMasks(*manager)[0], 0x3u);
    EXPECT_EQ(world.first(602).changes, 0x5u);
    EXPECT_EQ(world.first(602).snapshots, 0);

    // The frame update refreshes even when no tick is due.
    world.first(600).changes = 0x1;
    frame(0);
    EXPECT_EQ(world.first(600).changes, 0u);
    ASSERT_NE(changeOf(600), nullptr);

    // Without connections nothing is taken, and the lists stay as they were.
    const size_t changes = m_game->getGhostRefresh().getChanges().size();
    const size_t candidates = m_game->getGhostRefresh().getScopeCandidates().size();
    m_game->getPacketPump()->dropConnection(remote->getConnectionId(), 0, std::string());
    world.first(600).changes = 0x2;
    const int32_t snapshots = world.first(600).snapshots;
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(world.first(600).snapshots, snapshots);
    EXPECT_EQ(world.first(600).changes, 0x2u);
    EXPECT_EQ(m_game->getGhostRefresh().getChanges().size(), changes);
    EXPECT_EQ(m_game->getGhostRefresh().getScopeCandidates().size(), candidates);
}

// A still object's networkable says when it changed: the refresh snapshots it when it is new and when marked,
// and its mark waits while the object is disabled; so is one every client holds for good. The others are
// snapshotted every frame; the scope weighs both.
TEST_F(GhostRefreshTest, AnObjectThatSaysWhenItChangedIsSnapshottedOnlyThen) {
    GameTestClient client;
    ASSERT_NE(joined(client), nullptr);
    world.add(600, 1, true);
    world.add(601, 1, true);
    ghosttest::FakeNetworkable& still = world.first(600);
    ghosttest::FakeNetworkable& busy = world.first(601);
    still.onlyWhenMarked = true;
    // Always replicated ones alike, every client's for good.
    world.add(602, 1, true);
    world.add(100);
    world.first(602).setBasePriority(-1.0f);
    world.first(602).onlyWhenMarked = true;
    world.first(100).onlyWhenMarked = true;
    for (int frame = 0; frame < 5; ++frame) m_game->getGhostRefresh().refresh();
    EXPECT_EQ(still.snapshots, 1);
    EXPECT_EQ(busy.snapshots, 5);
    EXPECT_TRUE(isCandidate(600));
    for (uint16_t always : {602, 100}) {
        ghosttest::FakeNetworkable& permanent = world.first(always);
        EXPECT_EQ(permanent.snapshots, 1) << always;
        permanent.changes = 0x8;
        permanent.markChanged();
        m_game->getGhostRefresh().refresh();
        EXPECT_EQ(permanent.snapshots, 2) << always;
        ASSERT_NE(changeOf(always), nullptr) << always;
        EXPECT_EQ(changeOf(always)->m_masks[0], 0x8u);
        EXPECT_FALSE(isCandidate(always));
        m_game->getGhostRefresh().refresh();
        EXPECT_EQ(permanent.snapshots, 2) << always;
    }
    EXPECT_EQ(still.snapshots, 1);

    still.changes = 0x2;
    still.markChanged();
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(still.snapshots, 2);
    ASSERT_NE(changeOf(600), nullptr);
    EXPECT_EQ(changeOf(600)->m_masks[0], 0x2u);

    world.object(600)->setFlags(orn2::world::disabled, 0);
    still.changes = 0x4;
    still.markChanged();
    m_game->getGhostRefresh().refresh();
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(still.snapshots, 2);
    EXPECT_FALSE(isCandidate(600));
    world.object(600)->setFlags(0, orn2::world::disabled);
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(still.snapshots, 3) << "the mark waited";
    ASSERT_NE(changeOf(600), nullptr);
    EXPECT_EQ(changeOf(600)->m_masks[0], 0x4u);
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(still.snapshots, 3);
}

// The scope finds a still object where the refresh last saw it, which is where its mark put it, and none of a
// level the network manager has forgotten. A still part goes where its root goes, unmarked.
TEST_F(GhostRefreshTest, AStillObjectIsScopedWhereItsLastMarkLeftIt) {
    scopedAt(600, {0, 0, 500});
    world.first(600).onlyWhenMarked = true;
    nettest::ReplicatedObject carrier(&world.objectTemplate);
    carrier.setPosition({0, 0, 500});
    scopedAt(601, {0, 0, 0});
    world.first(601).onlyWhenMarked = true;
    carrier.addChild(world.object(601));
    // The carrier goes before the world's objects.
    const std::unique_ptr<orn2::world::IObject, void (*)(orn2::world::IObject*)> detach(
        world.object(601), [](orn2::world::IObject* part) { part->m_parent = nullptr; });
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    viewerOf(*remote);
    m_game->getGhostRefresh().refresh();
    m_game->getGhostRefresh().scopeConnection(*remote);
    EXPECT_EQ(ghosts->findByNetworkId(600), nullptr) << "out of range";
    EXPECT_EQ(ghosts->findByNetworkId(601), nullptr) << "its root out of range";

    world.object(600)->setPosition({0, 0, 10});
    carrier.setPosition({0, 0, 20});
    m_game->getGhostRefresh().refresh();
    m_game->getGhostRefresh().scopeConnection(*remote);
    ASSERT_NE(ghosts->findByNetworkId(600), nullptr);
    EXPECT_EQ(ghosts->findByNetworkId(600)->m_state, vd::c_ghostLive);
    EXPECT_EQ(world.first(600).snapshots, 2) << "when new, and when moved";
    ASSERT_NE(ghosts->findByNetworkId(601), nullptr);
    EXPECT_EQ(world.first(601).snapshots, 1) << "only when new";

    world.net.clear();
    m_game->getGhostRefresh().scopeConnection(*remote);
    EXPECT_EQ(ghosts->findByNetworkId(600)->m_state, vd::c_ghostRemoved);
}

// What a frame without connections leaves alone waits for the first client: objects made, moved or left at rest
// while nobody was connected are in the scope of a client that joins later, where they stand now, and once the client
// holds them their whole state goes out in its next packet.
TEST_F(GhostRefreshTest, WhatRestedOrMovedWhileNobodyWasConnectedIsInTheFirstClientsScope) {
    struct Case {
        const char* what;
        uint16_t id;
        bool still;
        Vec3 madeAt;
        Vec3 restsAt;  // where it is moved to, frames after it was made, before anybody connects
        bool inScope;
    };
    const Case cases[] = {
        {"a still object at rest since it was made", 600, true, {0, 0, 10}, {0, 0, 10}, true},
        {"a still object moved into view", 601, true, {0, 0, 500}, {0, 0, 20}, true},
        {"a still object moved out of view", 602, true, {0, 0, 30}, {0, 0, 500}, false},
        {"an object snapshotted every frame, moved into view", 603, false, {0, 0, 500}, {0, 0, 40}, true},
    };
    for (const Case& c : cases) {
        scopedAt(c.id, c.madeAt);
        world.first(c.id).onlyWhenMarked = c.still;
    }
    for (int frame = 0; frame < 3; ++frame) m_game->getGhostRefresh().refresh();
    for (const Case& c : cases)
        if (!(c.restsAt == c.madeAt)) world.object(c.id)->setPosition(c.restsAt);
    for (int frame = 0; frame < 3; ++frame) m_game->getGhostRefresh().refresh();

    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    viewerOf(*remote);
    m_game->getGhostRefresh().refresh();
    // A new ghost comes first whatever its priority; the second pass weighs where it stands.
    m_game->getGhostRefresh().scopeConnection(*remote);
    m_game->getGhostRefresh().scopeConnection(*remote);
    for (const Case& c : cases) {
        vd::GhostRecord* ghost = ghosts->findByNetworkId(c.id);
        const bool live = ghost && ghost->m_state == vd::c_ghostLive;
        EXPECT_EQ(live, c.inScope) << c.what;
        if (!live) continue;
        // The range is the view distance of 30 and the margin of 20; straight ahead counts 1.
        EXPECT_NEAR(ghost->m_priority, 1.0f + (1.0f - c.restsAt.z / 50.0f), 1e-5f) << c.what;
        EXPECT_EQ(ghosts->getStateMasks(*ghost)[0], 0xFFFFFFFFu) << c.what << ": every field pending";
        m_game->getGhostRefresh().onObjectCreated(remote->getConnectionId(), c.id);
    }

    ghosts->refresh(1);
    orn2::io::BitStream packet(1400);
    packet.setMode(orn2::io::BitStream::ModeWrite);
    vd::PacketRecord record;
    ASSERT_GT(ghosts->writePacket(packet, record, 0), 0);
    const ghosttest::ParsedPart part = ghosttest::parsePart(packet, 0);
    ASSERT_TRUE(part.ok);
    for (const Case& c : cases) {
        const auto entry = std::find_if(part.entries.begin(), part.entries.end(),
                                        [&](const ghosttest::ParsedEntry& e) { return e.networkId == c.id; });
        EXPECT_EQ(entry != part.entries.end(), c.inScope) << c.what;
        if (entry == part.entries.end()) continue;
        EXPECT_EQ(entry->state, vd::c_ghostLive) << c.what;
        EXPECT_EQ(world.first(c.id).writes, 1) << c.what;
    }
}

TEST_F(GhostRefreshTest, OnlyACodingErrorReachesTheStateMaskLimit) {
    GameTestClient client;
    ASSERT_NE(joined(client), nullptr);
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    // A template with too many replicated parts is cut to the masks a ghost has.
    NetworkableDescriptor* cut = world.add(700, 13);
    ASSERT_EQ(cut->slots.size(), orn2::io::c_maxDescriptorSlots);
    world.first(700).changes = 0x1;
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
    ASSERT_NE(changeOf(700), nullptr);

    // A descriptor grown past the limit after the network manager made it is a fault of the code.
    NetworkableDescriptor* grown = world.add(701, 12);
    ghosttest::FakeNetworkable extra;
    grown->slots.push_back({&extra});
    world.first(701).changes = 0x1;
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(log.count(orn2::c_DTError), 1u);
    EXPECT_TRUE(log.contains("To many statemasks"));
    EXPECT_EQ(changeOf(701), nullptr);
    grown->slots.pop_back();
}

TEST_F(GhostRefreshTest, AClientsScopeIsWhatItsCameraSeesNearbyAndItsTeamMatesVehicles) {
    scopedAt(600, {0, 0, 25});
    scopedAt(601, {0, 0, -25});
    scopedAt(602, {0, 0, 51});
    world.add(100);
    struct Other {
        const char* what;
        int32_t team;
        bool alive;
        bool flagCarrier;
        float vehiclePriority;
        Vec3 vehicleAt;
        float expected;  // 0: no ghost
    };
    const Other others[] = {
        {"a team-mate far away", 1, true, false, 1.0f, {0, 0, 1000}, 0.03f},
        {"an enemy far away", 2, true, false, 1.0f, {0, 0, 1000}, 0.0f},
        {"an enemy ahead, by the view alone", 2, true, false, 1.0f, {0, 0, 10}, 1.8f},
        {"an enemy carrying the flag", 2, true, true, 1.0f, {0, 0, 1000}, 0.03f},
        {"a dead team-mate", 1, false, false, 1.0f, {0, 0, 1000}, 0.0f},
        {"a team-mate whose vehicle is not scoped", 1, true, false, 0.0f, {0, 0, 1000}, 0.0f},
    };
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    ScopedPlayer& me = viewerOf(*remote);
    for (size_t i = 0; i < std::size(others); ++i) {
        const Other& o = others[i];
        const uint16_t id = uint16_t(700 + i);
        ScopedPlayer& other = player(int32_t(200 + i), o.team);
        other.alive = o.alive;
        other.flagCarrier = o.flagCarrier;
        scopedAt(id, o.vehicleAt);
        world.first(id).setBasePriority(o.vehiclePriority);
        other.vehicle = world.object(id);
    }
    m_game->getGhostRefresh().refresh();
    // A new ghost comes first whatever its priority; the second pass shows the priorities of the rule.
    m_game->getGhostRefresh().scopeConnection(*remote);
    m_game->getGhostRefresh().scopeConnection(*remote);

    const auto priorityOf = [&](uint16_t id) {
        vd::GhostRecord* ghost = ghosts->findByNetworkId(id);
        return ghost && ghost->m_state == vd::c_ghostLive ? ghost->m_priority : 0.0f;
    };
    EXPECT_FLOAT_EQ(priorityOf(600), 1.5f);
    EXPECT_FLOAT_EQ(priorityOf(601), 0.5f);
    EXPECT_EQ(priorityOf(602), 0.0f);
    for (size_t i = 0; i < std::size(others); ++i)
        EXPECT_NEAR(priorityOf(uint16_t(700 + i)), others[i].expected, 1e-5f) << others[i].what;
    EXPECT_FLOAT_EQ(priorityOf(100), vd::GhostManager::c_permanentPriority);

    // Out of the camera's reach everything leaves scope but the permanent ghosts.
    me.camera.gives = false;
    m_game->getGhostRefresh().scopeConnection(*remote);
    EXPECT_EQ(priorityOf(600), 0.0f);
    EXPECT_EQ(priorityOf(700), 0.0f);
    EXPECT_FLOAT_EQ(priorityOf(100), vd::GhostManager::c_permanentPriority);
}

TEST_F(GhostRefreshTest, AnObjectMadeInAClientsViewGoesToItAtOnce) {
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    ScopedPlayer& me = player(remote->getConnectionId(), 1);
    // New objects stand at the origin; the reach is the view distance and 50.
    me.camera.transform = lookingAlongZ({0, 0, -79});
    world.add(600, 1, true);
    EXPECT_NE(ghosts->findByNetworkId(600), nullptr);
    me.camera.transform = lookingAlongZ({0, 0, -81});
    world.add(601, 1, true);
    EXPECT_EQ(ghosts->findByNetworkId(601), nullptr);
    me.camera.transform = lookingAlongZ({0, 0, -10});
    me.hasCamera = false;
    world.add(602, 1, true);
    EXPECT_EQ(ghosts->findByNetworkId(602), nullptr);
}

// A round resting in its weapon's reserve is no client's ghost and costs the refresh nothing; fired, it goes at once
// to the clients that see it; its flight's end is still snapshotted as it is disabled, and the next scope pass takes
// it off the clients.
TEST_F(GhostRefreshTest, ARoundIsAGhostOnlyInFlightAndCostsNothingAtRest) {
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    viewerOf(*remote);
    restingRound(600, {0, 0, 10});
    ghosttest::FakeNetworkable& round = world.first(600);
    EXPECT_EQ(ghosts->findByNetworkId(600), nullptr) << "not offered as it is made";
    for (int frame = 0; frame < 5; ++frame) m_game->getGhostRefresh().refresh();
    EXPECT_EQ(round.snapshots, 1) << "once, when new";
    EXPECT_FALSE(isCandidate(600));
    m_game->getGhostRefresh().scopeConnection(*remote);
    EXPECT_EQ(ghosts->findByNetworkId(600), nullptr);

    // Fired: in flight it moves every tick, and is snapshotted every frame.
    world.object(600)->setFlags(0, orn2::world::disabled);
    round.onlyWhenMarked = false;
    round.changes = 0x3;
    round.markChanged();
    m_game->getGhostRefresh().refresh();
    ASSERT_NE(ghosts->findByNetworkId(600), nullptr) << "before any scope pass";
    EXPECT_EQ(ghosts->findByNetworkId(600)->m_state, vd::c_ghostLive);
    EXPECT_TRUE(isCandidate(600));
    m_game->getGhostRefresh().refresh();
    EXPECT_EQ(round.snapshots, 3);

    // Its flight ends: the end is taken though it is disabled, then it rests again.
    world.object(600)->setFlags(orn2::world::disabled, 0);
    round.onlyWhenMarked = true;
    round.changes = 0x4;
    round.markChanged();
    m_game->getGhostRefresh().refresh();
    ASSERT_NE(changeOf(600), nullptr);
    EXPECT_EQ(changeOf(600)->m_masks[0], 0x4u);
    EXPECT_FALSE(isCandidate(600));
    for (int frame = 0; frame < 5; ++frame) m_game->getGhostRefresh().refresh();
    EXPECT_EQ(round.snapshots, 4);
    m_game->getGhostRefresh().scopeConnection(*remote);
    EXPECT_EQ(ghosts->findByNetworkId(600)->m_state, vd::c_ghostRemoved);
}

TEST_F(GhostRefreshTest, AJoinedClientsDuePacketNamesItsVehicleAndRescopesEveryTenthOfASecond) {
    scopedAt(600, {0, 0, 10});
    scopedAt(601, {0, 0, 500});
    GameTestClient client;
    vd::ClientConnection* remote = connect(client);
    ASSERT_NE(remote, nullptr);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ScopedPlayer& me = viewerOf(*remote);
    me.vehicle = world.object(600);

    // Before the first tick there is no input to name it with.
    EXPECT_FALSE(m_game->getGhostRefresh().updateControlledObject(*remote));
    frame(1);
    // A client that has not joined gets none of it.
    EXPECT_EQ(ghosts->getControlNetworkId(), 0);
    EXPECT_EQ(ghosts->findByNetworkId(600), nullptr);

    std::vector<std::unique_ptr<vd::GameEvent>> received;
    ASSERT_TRUE(client.join(withOwnPlayer(), received));
    // A packet every frame, and the scope is due.
    remote->setUpdateRate(100);
    remote->serviceTimer() = 0.0f;
    frame(0, 0.06);
    EXPECT_EQ(ghosts->getControlNetworkId(), 600);
    EXPECT_NE(ghosts->findByNetworkId(600), nullptr);
    EXPECT_FLOAT_EQ(remote->serviceTimer(), vd::GameServer::c_ghostScopePeriod);

    // An object that comes into view waits for the next scoping, 0.1 s after the last.
    world.object(601)->setPosition({0, 0, 45});
    frame(0, 0.06);
    EXPECT_EQ(ghosts->findByNetworkId(601), nullptr);
    frame(0, 0.06);
    ASSERT_NE(ghosts->findByNetworkId(601), nullptr);
    EXPECT_EQ(ghosts->findByNetworkId(601)->m_state, vd::c_ghostLive);

    // Without its player the connection has no control object to name.
    m_players->removePlayer(&me);
    EXPECT_FALSE(m_game->getGhostRefresh().updateControlledObject(*remote));
}

TEST_F(GhostRefreshTest, AWholeTreeIsMarkedCreatedOrNotForOneClient) {
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    NetworkableDescriptor* root = world.add(700, 1, true);
    nettest::ReplicatedObject part(&world.objectTemplate);
    ghosttest::FakeNetworkable partNetworkable(&part);
    partNetworkable.setNetworkId(701);
    part.m_networkable = static_cast<orn2::world::INetworkable*>(&partNetworkable);
    static_cast<nettest::ReplicatedObject*>(world.object(700))->addChild(&part);
    NetworkableDescriptor partDescriptor;
    partDescriptor.networkId = 701;
    partDescriptor.slots = {{&partNetworkable}};

    m_game->getGhostRefresh().setGhostsCreated(*remote, world.object(700), true);
    m_game->getGhostRefresh().setGhostsCreated(*remote, world.object(700), false);
    ghosts->addGhost(root, 1.0f, false);
    ghosts->addGhost(&partDescriptor, 1.0f, false);
    EXPECT_FALSE(ghosts->findByNetworkId(700)->m_sendable);
    EXPECT_FALSE(ghosts->findByNetworkId(701)->m_sendable);
    m_game->getGhostRefresh().setGhostsCreated(*remote, world.object(700), true);
    EXPECT_TRUE(ghosts->findByNetworkId(700)->m_sendable);
    EXPECT_TRUE(ghosts->findByNetworkId(701)->m_sendable);
    ghosts->reset();
    part.m_networkable = nullptr;
}

TEST_F(GhostRefreshTest, AnAcknowledgedMapResetMakesTheConnectionMapReady) {
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    ASSERT_NE(remote, nullptr);
    remote->setMapReady(false);
    m_game->getGhostRefresh().onResetMapDelivered(remote->getConnectionId() + 1);
    EXPECT_FALSE(remote->isMapReady());
    m_game->getGhostRefresh().onResetMapDelivered(remote->getConnectionId());
    EXPECT_TRUE(remote->isMapReady());
}

}  // namespace
}  // namespace ghostrefreshtest
