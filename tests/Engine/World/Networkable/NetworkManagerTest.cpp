/*
 * Tests how the network manager hands out 16-bit ids, groups an object tree's networkables into
 * descriptors made of slots, and moves their state through bit streams, baselines and snapshot
 * masks. Recording fakes play the networkables and the game, so a test can compare the masks,
 * cursors and ghost calls that the manager produced. The base fixture publishes its manager
 * through a global and gives it the recording game. LayoutTest adds templates and builds vehicle
 * trees on top, while StateTransferTest registers one fixed descriptor of three slots. Automatic
 * ids start at 513 on a fresh manager and count upwards, so many expectations depend on the order
 * in which a test registers things.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../TestGamePlayer.h"
#include "Engine/World/IGameNetworked.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "ReplicationFakes.h"
#include "support/LogCapture.h"
#include "support/TestNetworkable.h"

namespace networkmanagertest {
namespace {

using namespace nettest;

using io::NetworkableDescriptor;
using io::NetworkManager;
using vdtest::LogCapture;

// Shared by the jeep and truck templates, so the layout cache has to tell the two apart by
// template and not by class.
constexpr uint32_t c_vehicleClass = 50370;

// A networkable without object that tells what it was asked to write and writes `bits` bits.
class RecordingNetworkable final : public NetworkableBase {
public:
    // The arguments of one write() call. The baseline is kept as a flag, which is enough to tell a
    // delta write from a full one.
    struct Write {
        uint32_t mask;
        int32_t kind;
        bool fullPrecision;
        bool baseline;
    };

    // Counts without deleting, because the tests hold these objects on the stack or as fixture
    // members.
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override { return --m_refs; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_INetworkable ? this : nullptr;
    }
    bool init(IObject*) override { return true; }
    // The manager ANDs this with a slot's mask when the full mask is applied, so 0x1111 comes out
    // as 0x0101.
    uint32_t fullUpdateMask() override { return 0x0F0F; }
    // Summed over a descriptor's slots into its minimumBits: three slots of 4 bits make the 12
    // bits a stream must have left before a write begins.
    uint32_t minimumBits() override { return minBits; }
    void snapshot(uint32_t& mask) override { mask |= changes; }
    bool write(io::BitStream& stream, StateBuffer* baseline, uint32_t mask, int32_t kind,
               bool fullPrecision) override {
        writes.push_back({mask, kind, fullPrecision, baseline != nullptr});
        // Ten words per record make the cursor show which slot is being handled: 0, 10, 20, and 30
        // at the end.
        if (baseline) baseline->cursor = static_cast<uint16_t>(baseline->cursor + 10);
        // The bits go out even when fail is set, so a failed write still leaves its data in the
        // stream.
        stream.writeBits(value, bits);
        return !fail;
    }
    void read(io::BitStream& stream, float, bool, StateBuffer* baseline, bool) override {
        if (baseline) {
            // The cursor is noted before it moves, so the list holds where each record began.
            cursors.push_back(baseline->cursor);
            baseline->cursor = static_cast<uint16_t>(baseline->cursor + 10);
        }
        reads.push_back(stream.readBits(bits));
    }
    bool saveState(StateBuffer& buffer) override {
        // Noted before the size check, so a refused record shows up as well.
        cursors.push_back(buffer.cursor);
        // With room for 512 words, records at 0 and 200 fit, but one at 400 would end at 600 and
        // is refused.
        if (buffer.cursor + 200u > StateBuffer::c_words) return false;
        buffer.cursor = static_cast<uint16_t>(buffer.cursor + 200);
        return true;
    }

    uint32_t minBits = 4;
    uint32_t bits = 4;
    uint32_t value = 0;
    // Bits that snapshot() ORs into the caller's mask; what the mask already held is kept.
    uint32_t changes = 0;
    bool fail = false;
    std::vector<Write> writes;
    std::vector<uint32_t> reads;
    std::vector<uint16_t> cursors;

private:
    uint32_t m_refs = 1;
};

// The game's side: which descriptors were handed out as ghosts, and how.
class RecordingGame final : public kesk::vd::IGameNetworked {
public:
    // The fixture holds the game as a member, so the counts are constants and a release frees
    // nothing.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == kesk::vd::IID_IGameNetworked ? this : nullptr;
    }
    // The id is turned into text during the call, so the log stays readable whatever becomes of
    // the descriptor later.
    void addGhostForAllClients(NetworkableDescriptor* d) override { log.push_back("always " + id(d)); }
    void addGhostForAllClientsByPriority(NetworkableDescriptor* d) override { log.push_back("priority " + id(d)); }
    void removeGhostForAllClients(NetworkableDescriptor* d) override { log.push_back("remove " + id(d)); }

    std::vector<std::string> log;

private:
    static std::string id(NetworkableDescriptor* d) { return std::to_string(d->networkId); }
};

// A player whose answer for IID_INetworkable is the pointer it was given. Null stands for a player
// that has no networkable; other interfaces are left to the base class.
class NetworkedPlayer : public worldtest::TestGamePlayer {
public:
    NetworkedPlayer(int32_t playerId, INetworkable* n) : TestGamePlayer(playerId, "p"), networkable(n) {}
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_INetworkable) return networkable;
        return TestGamePlayer::queryInterface(iid);
    }
    INetworkable* networkable;
};

class NetworkManagerTest : public ::testing::Test {
protected:
    // The three infos differ in one setting each. Networkables with the shared info can sit in one
    // slot together, unique ones take a slot apiece, and forced ones are left out of their tree's
    // descriptors and need an id of their own.
    NetworkManagerTest() {
        m_infos = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
            createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        shared = m_infos->createInfo("shared");
        unique = m_infos->createInfo("unique");
        unique->setIsUnique(true);
        forced = m_infos->createInfo("forced");
        forced->setForceNetworkableId(true);
        // Must be undone in the destructor, since the manager is a fixture member and the global
        // would outlive it.
        io::networkManager = &manager;
        manager.setGame(&game);
    }
    ~NetworkManagerTest() override {
        // The order matters. With the global cleared, nothing that runs while the objects go can
        // reach the manager through it. The objects go before the info manager because their
        // networkables were given its infos.
        io::networkManager = nullptr;
        m_objects.clear();
        m_infos->release();
    }

    // An object of the template, with a test networkable of that info unless the info is null.
    ReplicatedObject* make(IObjectTemplate* t, NetworkableInfo* info, bool playerControl = false,
                           IObject* parent = nullptr) {
        // The reference is good until the next make() grows the vector. The raw pointer returned
        // below stays good, because growth moves the unique_ptr and not the object.
        auto& object = m_objects.emplace_back(std::make_unique<ReplicatedObject>(t, playerControl));
        if (info) {
            TestNetworkable* n = newTestNetworkable(object.get());
            n->setInfo(info);
            // A starting value; a test can still set another priority on the networkable, as long
            // as it does so before addObject sorts the descriptor by it.
            n->setBasePriority(info->getBasePriority());
            object->setComponent(IID_INetworkable, static_cast<INetworkable*>(n));
            // Gives up the local reference, so from here the networkable lives through the
            // object's component.
            n->release();
        }
        // Children are attached in the order of the make() calls, and the slots of a descriptor
        // come out in that order too.
        if (parent) parent->addChild(object.get());
        return object.get();
    }
    static INetworkable* networkableOf(IObject* o) {
        return o->m_networkable ? static_cast<INetworkable*>(o->m_networkable->queryInterface(IID_INetworkable))
                                : nullptr;
    }
    // The object must have a networkable derived from NetworkableBase; one made without an info
    // must not be passed.
    static uint16_t idOf(IObject* o) { return static_cast<NetworkableBase*>(networkableOf(o))->getNetworkId(); }

    // The descriptor's slots as the objects of their networkables.
    static std::vector<std::vector<IObject*>> slotsOf(const NetworkableDescriptor* d) {
        std::vector<std::vector<IObject*>> out;
        for (const auto& slot : d->slots) {
            auto& s = out.emplace_back();
            // The cast holds for networkables that came from make(). Descriptors with recording or
            // marked networkables must not be passed to slotsOf.
            for (INetworkable* n : slot)
                s.push_back(static_cast<TestNetworkable*>(n)->getObject());
        }
        return out;
    }

    NetworkManager manager;
    RecordingGame game;
    NetworkableInfo* shared = nullptr;
    NetworkableInfo* unique = nullptr;
    NetworkableInfo* forced = nullptr;

private:
    NetworkableInfoManager* m_infos = nullptr;
    std::vector<std::unique_ptr<ReplicatedObject>> m_objects;
};

// Each case prepares a manager with `before`, asks for an id (0 means an automatic one) and checks
// both the id granted and the one that would come next. A fresh or cleared manager starts at 513,
// whereas a recomputed one starts one past the largest id in use but not below 512.
TEST_F(NetworkManagerTest, NetworkIds) {
    RecordingNetworkable a, b, c;
    const struct {
        const char* name;
        std::function<void(NetworkManager&)> before;
        uint16_t requested;
        uint16_t granted;
        uint16_t nextAfter;
    } cases[] = {
        {"first automatic id", [](NetworkManager&) {}, 0, 513, 514},
        {"after clear",
         [&](NetworkManager& m) {
             // Two grants move the next id to 515; clear() has to bring it back to 513.
             m.assignNetworkId(&a);
             m.assignNetworkId(&b);
             m.clear();
         },
         0, 513, 514},
        {"recomputed on an empty manager", [](NetworkManager& m) { m.recomputeNextNetworkId(); }, 0, 512, 513},
        {"recomputed with ids up to 700 in use",
         [&](NetworkManager& m) {
             // The larger id is registered first, so the result must come from the maximum, 700,
             // and not from the last id added.
             m.assignNetworkId(&a, 700);
             m.assignNetworkId(&b, 650);
             m.recomputeNextNetworkId();
         },
         0, 701, 702},
        {"a free id above the next", [&](NetworkManager& m) { m.assignNetworkId(&a, 599); }, 2000, 2000, 2001},
        {"a free id below the next", [&](NetworkManager& m) { m.assignNetworkId(&a, 599); }, 300, 300, 600},
        {"after 65535 they go on from 512", [&](NetworkManager& m) { m.assignNetworkId(&a, 65535); }, 0, 512, 513},
        {"past 65535 ids in use are skipped",
         [&](NetworkManager& m) {
             // Taking 512 leaves the next id at 513, and taking 65535 wraps it round to 512. That
             // one is in use, so the search moves on and grants 513.
             m.assignNetworkId(&a, 512);
             m.assignNetworkId(&b, 65535);
         },
         0, 513, 514},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // A manager per case keeps ids from carrying over. The networkables are reused, so a grant
        // must not depend on an id they may still hold from the case before.
        NetworkManager m;
        t.before(m);
        EXPECT_EQ(m.assignNetworkId(&c, t.requested), t.granted);
        EXPECT_EQ(m.getNextNetworkId(), t.nextAfter);
        ASSERT_NE(m.getDescriptor(t.granted), nullptr);
        EXPECT_EQ(m.getDescriptor(t.granted)->first(), &c);
    }
}

// The return value and the next id are separate results: with 40 in use the answer is 40, while
// the next id is raised from 41 to 512. An empty manager answers -1.
TEST_F(NetworkManagerTest, RecomputeAnswersTheLargestIdInUse) {
    RecordingNetworkable a;
    EXPECT_EQ(manager.recomputeNextNetworkId(), -1);
    manager.assignNetworkId(&a, 40);
    EXPECT_EQ(manager.recomputeNextNetworkId(), 40);
    EXPECT_EQ(manager.getNextNetworkId(), 512) << "players' ids below 512 do not pull automatic ids down";
}

// Player 7 gets 2 * 7 + 1 = 15, well below the automatic range. A null player, or one without a
// networkable, answers 0 and leaves no descriptor behind.
TEST_F(NetworkManagerTest, PlayersGetTwiceTheirIdPlusOne) {
    RecordingNetworkable n;
    NetworkedPlayer player(7, &n);
    EXPECT_EQ(manager.registerObject(&player), 15);
    EXPECT_EQ(manager.getDescriptor(15)->first(), &n);
    EXPECT_TRUE(manager.getDescriptor(15)->root);
    NetworkedPlayer without(8, nullptr);
    EXPECT_EQ(manager.registerObject(&without), 0);
    EXPECT_EQ(manager.registerObject(nullptr), 0);
    EXPECT_EQ(manager.getDescriptors().size(), 1u);
}

TEST_F(NetworkManagerTest, AutomaticIdsFailOnlyWhenEveryIdFrom512IsTaken) {
    LogCapture log({c_DTError});
    RecordingNetworkable n;
    // The counter is 32 bits wide because a uint16_t would wrap from 65535 to 0 and the loop would
    // not end. It fills 65024 ids.
    for (uint32_t id = 512; id <= 65535; ++id) {
        // The manager owns a descriptor once it has accepted it, so these are not deleted here.
        auto* d = new NetworkableDescriptor();
        d->slots.push_back({&n});
        manager.createDescriptor(d, static_cast<uint16_t>(id));
    }
    RecordingNetworkable low;
    EXPECT_EQ(manager.assignNetworkId(&low, 100), 100) << "an id below 512 can still be asked for";
    ASSERT_TRUE(log.empty());
    // Running out of ids is answered with 0 and no message; the single error checked below comes
    // from assignNetworkId.
    EXPECT_EQ(manager.allocateNetworkId(0), 0);
    RecordingNetworkable last;
    EXPECT_EQ(manager.assignNetworkId(&last), 0);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Failed to assign networkID"});
}

// Takes both ways to a duplicate, by assignNetworkId and by createDescriptor. In either case the
// first owner keeps the id and the number of descriptors stays at one.
TEST_F(NetworkManagerTest, DuplicateIdsAreFatalAndChangeNothing) {
    LogCapture log({c_DTError});
    RecordingNetworkable a, b;
    ASSERT_EQ(manager.assignNetworkId(&a, 900), 900);
    EXPECT_EQ(manager.assignNetworkId(&b, 900), 0);
    EXPECT_TRUE(log.contains("Duplicate descriptor detected error 900"));
    EXPECT_TRUE(log.contains("Failed to assign networkID"));
    auto* d = new NetworkableDescriptor();
    d->slots.push_back({&b});
    manager.createDescriptor(d, 900);
    EXPECT_TRUE(log.contains("Duplicate descriptor 900 detected error"));
    EXPECT_EQ(manager.getDescriptor(900)->first(), &a);
    EXPECT_EQ(a.getNetworkId(), 900);
    EXPECT_EQ(manager.getDescriptors().size(), 1u);
    // A refused descriptor still belongs to the caller.
    delete d;
}

// Calls each entry point with a null or with an id that was not registered. They must answer
// false, null or 0, write no bits and tell the game nothing.
TEST_F(NetworkManagerTest, NullAndUnknownAnswerFalseOrNull) {
    io::BitStream stream(64);
    StateBuffer buffer;
    uint32_t masks[io::c_maxDescriptorSlots] = {};
    // The braces make the argument a uint16_t, which selects the overload taking an id and not the
    // one taking a descriptor.
    EXPECT_FALSE(manager.writeDescriptor(stream, uint16_t{77}, nullptr, 2, true));
    EXPECT_FALSE(manager.writeDescriptorDelta(stream, uint16_t{77}, &buffer, nullptr, 2, true));
    EXPECT_FALSE(manager.readDescriptor(stream, uint16_t{77}, 0.0f, false, false));
    EXPECT_FALSE(manager.readDescriptorDelta(stream, uint16_t{77}, &buffer, 0.0f, false, false));
    EXPECT_FALSE(manager.saveStates(buffer, uint16_t{77}));
    EXPECT_FALSE(manager.snapshotDescriptor(nullptr, masks));
    EXPECT_EQ(manager.getDescriptor(77), nullptr);
    EXPECT_EQ(manager.getObject(77), nullptr);
    EXPECT_EQ(manager.assignNetworkId(nullptr), 0);
    EXPECT_EQ(manager.addObject(nullptr), 0);
    manager.createDescriptor(nullptr, 5);
    manager.unregister(77);
    EXPECT_EQ(stream.getSizeInBits(), 0u);
    EXPECT_TRUE(manager.getDescriptors().empty());
    EXPECT_TRUE(game.log.empty());
}

// A vehicle with a turret that is a player-control object of its own, four wheels of one template, a projectile
// and a kit that registers by itself.
struct Vehicle {
    ReplicatedObject* hull;
    ReplicatedObject* turret;
    ReplicatedObject* gun;
    ReplicatedObject* wheels[4];
    ReplicatedObject* shell;
    ReplicatedObject* kit;
    ReplicatedObject* bodywork;
};

class LayoutTest : public NetworkManagerTest {
protected:
    // Builds the tree from the root down. The hull template and the wheels' info vary between
    // tests, since these two decide which cached layout is used and whether the wheels share a
    // slot.
    Vehicle build(IObjectTemplate* hullTemplate, NetworkableInfo* wheelInfo) {
        Vehicle v{};
        v.hull = make(hullTemplate, shared, true);
        // Has no networkable, so the walk over the tree must pass it by without giving it a slot.
        v.bodywork = make(&m_bodywork, nullptr, false, v.hull);
        // The player-control flag gives the turret a descriptor of its own, and the gun below it
        // goes there and not to the hull's.
        v.turret = make(&m_turret, shared, true, v.hull);
        v.gun = make(&m_gun, shared, false, v.turret);
        for (auto*& w : v.wheels) w = make(&m_wheel, wheelInfo, false, v.hull);
        v.shell = make(&m_shell, shared, false, v.hull);
        v.kit = make(&m_kit, forced, false, v.hull);
        return v;
    }

    // The second argument is the template's id, which serves as key in the precache map: adding a
    // jeep gives {10, true}. Templates need different ids wherever a test expects different
    // layouts.
    ReplicatedTemplate m_jeep{"jeep", 10, c_vehicleClass};
    ReplicatedTemplate m_truck{"truck", 11, c_vehicleClass};
    ReplicatedTemplate m_turret{"turret", 20, 38001};
    ReplicatedTemplate m_gun{"gun", 21, 38001};
    ReplicatedTemplate m_wheel{"wheel", 22, 38001};
    // The projectile class is what keeps the shell out of the vehicle's descriptors, although it
    // has an ordinary shared networkable.
    ReplicatedTemplate m_shell{"shell", 23, io::CID_ProjectileTemplate};
    ReplicatedTemplate m_kit{"kit", 24, 38001};
    ReplicatedTemplate m_bodywork{"bodywork", 25, 38001};
    ReplicatedTemplate m_crate{"crate", 30, 38014};
};

TEST_F(LayoutTest, VehicleTreeGivesOneDescriptorPerPlayerControlObject) {
    const Vehicle v = build(&m_jeep, shared);
    // The hull comes first and takes 513, and the turret follows with 514. The return value is the
    // id of the tree's first descriptor.
    EXPECT_EQ(manager.addObject(v.hull, 0), 513);
    ASSERT_EQ(manager.getDescriptors().size(), 2u);
    const NetworkableDescriptor* hull = manager.getDescriptor(513);
    const NetworkableDescriptor* turret = manager.getDescriptor(514);
    using Slots = std::vector<std::vector<IObject*>>;
    EXPECT_EQ(slotsOf(hull), (Slots{{v.hull}, {v.wheels[0], v.wheels[1], v.wheels[2], v.wheels[3]}}))
        << "no projectile, no kit with its own id, nothing of the turret";
    EXPECT_EQ(slotsOf(turret), (Slots{{v.turret}, {v.gun}}));
    EXPECT_TRUE(hull->root);
    EXPECT_FALSE(turret->root);
    EXPECT_EQ(idOf(v.turret), 514);
    EXPECT_EQ(idOf(v.wheels[1]), 0) << "only a slot's first networkable carries the id";
    EXPECT_EQ(idOf(v.shell), 0);
    EXPECT_EQ(idOf(v.kit), 0);
    // Counted by slot and not by networkable: the hull and four wheels make five networkables but
    // two slots.
    EXPECT_EQ(hull->minimumBits, 2 * TestNetworkableTraits::c_minimumBits);
    EXPECT_EQ(manager.getObject(513), v.hull);
    EXPECT_EQ(manager.getObject(514), v.turret);
    // The root's template alone is noted for precaching, not those of the parts.
    EXPECT_EQ(manager.getPrecacheTemplates(), (std::map<int32_t, bool>{{10, true}}));
    EXPECT_EQ(game.log, (std::vector<std::string>{"priority 513", "priority 514"}));
}

// One slot for the hull and one for each of the four wheels make five, so the last wheel sits at
// index 4.
TEST_F(LayoutTest, UniqueWheelsGetASlotEach) {
    const Vehicle v = build(&m_truck, unique);
    manager.addObject(v.hull, 0);
    EXPECT_EQ(manager.getDescriptor(513)->slots.size(), 5u);
    EXPECT_EQ(slotsOf(manager.getDescriptor(513))[4], std::vector<IObject*>{v.wheels[3]});
}

TEST_F(LayoutTest, LayoutIsBuiltOncePerRootTemplate) {
    const Vehicle first = build(&m_jeep, shared);
    const Vehicle second = build(&m_jeep, shared);
    manager.addObject(first.hull, 0);
    // The second jeep's wheels are unique: its layout is the first jeep's all the same.
    for (ReplicatedObject* w : second.wheels) static_cast<TestNetworkable*>(networkableOf(w))->setInfo(unique);
    // The first jeep used 513 for its hull and 514 for its turret.
    EXPECT_EQ(manager.addObject(second.hull, 0), 515);
    EXPECT_EQ(manager.getLayoutBuildCount(), 1u);
    EXPECT_EQ(slotsOf(manager.getDescriptor(515)),
              (std::vector<std::vector<IObject*>>{
                  {second.hull}, {second.wheels[0], second.wheels[1], second.wheels[2], second.wheels[3]}}));
    // The truck has the jeep's class and the same parts but another template, so it needs a second
    // layout.
    const Vehicle truck = build(&m_truck, shared);
    manager.addObject(truck.hull, 0);
    EXPECT_EQ(manager.getLayoutBuildCount(), 2u);
    manager.clear();
    manager.addObject(build(&m_jeep, shared).hull, 0);
    EXPECT_EQ(manager.getLayoutBuildCount(), 2u) << "clear keeps the layouts";
    EXPECT_EQ(manager.getPrecacheTemplates().size(), 2u) << "and the precache templates";
}

// The turret gets 3001 because a granted request above the next id moves the next id to one past
// it.
TEST_F(LayoutTest, ARequestedIdGoesToTheFirstDescriptorOnly) {
    const Vehicle v = build(&m_jeep, shared);
    EXPECT_EQ(manager.addObject(v.hull, 3000), 3000);
    EXPECT_EQ(idOf(v.turret), 3001);
}

// With no player-control object in the tree, everything below the root joins the root's
// descriptor, parent before child. The parts take three slots because their templates differ.
TEST_F(LayoutTest, TreeWithoutPlayerControlObjectIsOneUnit) {
    ReplicatedObject* root = make(&m_crate, shared);
    ReplicatedObject* lid = make(&m_gun, shared, false, root);
    ReplicatedObject* hinge = make(&m_wheel, shared, false, lid);
    EXPECT_EQ(manager.addObject(root), 513);
    EXPECT_EQ(slotsOf(manager.getDescriptor(513)), (std::vector<std::vector<IObject*>>{{root}, {lid}, {hinge}}));
    ReplicatedObject* bare = make(&m_crate, nullptr);
    EXPECT_EQ(manager.addObject(bare), 0) << "a root without networkable";
    EXPECT_EQ(manager.getDescriptors().size(), 1u);
}

// Two different rotational templates may share a slot if their turning settings are equal. Two
// slots mean the root plus one shared bundle; three mean that the changed field kept left and
// right apart.
TEST_F(LayoutTest, RotationalBundlesShareASlotOnlyWhenTheyTurnAlike) {
    const struct {
        const char* name;
        std::function<void(RotationalTemplate&)> change;
        size_t slots;
    } cases[] = {
        {"alike", [](RotationalTemplate&) {}, 2},
        {"automaticReset", [](RotationalTemplate& t) { t.automaticReset = true; }, 3},
        {"inputToYaw", [](RotationalTemplate& t) { t.inputToYaw = 1; }, 3},
        {"inputToPitch", [](RotationalTemplate& t) { t.inputToPitch = 1; }, 3},
        {"inputToRoll", [](RotationalTemplate& t) { t.inputToRoll = 1; }, 3},
        {"maxRotation", [](RotationalTemplate& t) { t.maxRotation.y = 45; }, 3},
        {"minRotation", [](RotationalTemplate& t) { t.minRotation.z = -45; }, 3},
        {"maxSpeed", [](RotationalTemplate& t) { t.maxSpeed.x = 2; }, 3},
        {"acceleration", [](RotationalTemplate& t) { t.acceleration.x = 0.2f; }, 3},
    };
    // Every case needs a root template id of its own. Layouts are cached by root template, so with
    // a repeated id the later cases would get the first one's slots and test nothing.
    uint32_t rootId = 100;
    std::vector<std::unique_ptr<ReplicatedTemplate>> templates;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* root = templates.emplace_back(std::make_unique<ReplicatedTemplate>(c.name, rootId++, 38014)).get();
        auto left = std::make_unique<RotationalTemplate>("left", 40);
        auto right = std::make_unique<RotationalTemplate>("right", 41);
        // Only the right bundle is changed, so a difference in a single field decides the outcome.
        c.change(*right);
        ReplicatedObject* r = make(root, shared);
        make(left.get(), shared, false, r);
        make(right.get(), shared, false, r);
        templates.push_back(std::move(left));
        templates.push_back(std::move(right));
        const uint16_t id = manager.addObject(r);
        EXPECT_EQ(manager.getDescriptor(id)->slots.size(), c.slots);
    }
    // Two templates of one other class never share, however alike.
    ReplicatedObject* r = make(&m_crate, shared);
    // Gun and bodywork have the same class and equal settings apart from name and id, yet they
    // still take a slot each beside the root's.
    make(&m_gun, shared, false, r);
    make(&m_bodywork, shared, false, r);
    EXPECT_EQ(manager.getDescriptor(manager.addObject(r))->slots.size(), 3u);
}

TEST_F(LayoutTest, ThirteenthSlotIsRefusedWithAWarning) {
    LogCapture log({c_DTWarning, c_DTError});
    ReplicatedObject* r = make(&m_crate, shared);
    // The root and 13 unique wheels ask for 14 slots. Twelve are kept, and the two refused ones
    // give the two warnings counted below.
    for (int i = 0; i < 13; ++i) make(&m_wheel, unique, false, r);
    manager.addObject(r);
    EXPECT_EQ(manager.getDescriptor(513)->slots.size(), io::c_maxDescriptorSlots);
    EXPECT_EQ(log.count(c_DTWarning), 2u);
    EXPECT_EQ(log.count(c_DTError), 0u);
    // A descriptor built elsewhere is cut to twelve slots too.
    RecordingNetworkable n;
    auto* d = new NetworkableDescriptor();
    for (int i = 0; i < 14; ++i) d->slots.push_back({&n});
    // An empty slot at the end, beyond the limit, goes with the cut.
    d->slots.push_back({});
    manager.createDescriptor(d, 9000);
    EXPECT_EQ(d->slots.size(), io::c_maxDescriptorSlots);
    // The sum is taken after the cut: 12 slots of 4 bits give 48, not the 56 of the 14 filled
    // slots.
    EXPECT_EQ(d->minimumBits, 12 * n.minBits);
}

TEST_F(LayoutTest, LaterTreeWithFewerPartsUsesOnlyWhatItHas) {
    const Vehicle v = build(&m_jeep, shared);
    manager.addObject(v.hull);
    // A jeep without turret or wheels meets the layout stored for the full one. Parts it lacks
    // produce neither slots nor a second descriptor, so the total goes from two to three.
    ReplicatedObject* lone = make(&m_jeep, shared, true);
    EXPECT_EQ(manager.addObject(lone), 515);
    EXPECT_EQ(slotsOf(manager.getDescriptor(515)), (std::vector<std::vector<IObject*>>{{lone}}));
    EXPECT_EQ(manager.getDescriptors().size(), 3u);
}

TEST_F(LayoutTest, DescriptorOfAChildIsFatalUnlessItForcesItsId) {
    LogCapture log({c_DTError});
    const Vehicle v = build(&m_jeep, shared);
    // The kit is neither a root nor a player-control object; its info's forced id is what permits
    // this descriptor.
    manager.assignNetworkId(networkableOf(v.kit));
    EXPECT_TRUE(log.empty()) << "a forced id may sit below a root";
    EXPECT_EQ(idOf(v.kit), 513);
    // Attached below the hull with the shared info, so nothing entitles it to a descriptor of its
    // own.
    ReplicatedObject* lid = make(&m_gun, shared, false, v.hull);
    auto* d = new NetworkableDescriptor();
    d->slots.push_back({networkableOf(lid)});
    manager.createDescriptor(d, 800);
    EXPECT_EQ(log.texts(), std::vector<std::string>{
                               "Descriptors can only be assigned to PCO:s or RootObjects. RootObject = jeep Object = gun"});
}

// Negative priorities go to the always replicated list. Zero and positive ones go to the
// prioritised list, but for zero the game is not told. The ids here are 513 for scores, 3 for
// player, then 514, 515 and 516, and 515 is the one absent from the log.
TEST_F(LayoutTest, AlwaysReplicatedOrPrioritised) {
    RecordingNetworkable scores;
    scores.setBasePriority(-1.0f);
    manager.assignNetworkId(&scores);
    RecordingNetworkable player;
    manager.assignNetworkId(&player, 3);
    ReplicatedTemplate& crate = m_crate;
    ReplicatedObject* negative = make(&crate, shared);
    static_cast<NetworkableBase*>(networkableOf(negative))->setBasePriority(-0.5f);
    ReplicatedObject* zero = make(&crate, shared);
    static_cast<NetworkableBase*>(networkableOf(zero))->setBasePriority(0.0f);
    ReplicatedObject* positive = make(&crate, shared);
    manager.addObject(negative);
    manager.addObject(zero);
    manager.addObject(positive);
    EXPECT_EQ(manager.getAlwaysReplicatedDescriptors().size(), 3u);
    EXPECT_EQ(manager.getPrioritisedDescriptors().size(), 2u);
    EXPECT_EQ(manager.getObjects().size(), 3u);
    EXPECT_EQ(game.log, (std::vector<std::string>{"always 513", "always 3", "always 514", "priority 516"}))
        << "a priority of 0 is in scope for nobody";
    // Without a game the descriptor is still registered, which makes six, while the log stays at
    // four entries.
    manager.setGame(nullptr);
    manager.addObject(make(&crate, shared));
    EXPECT_EQ(game.log.size(), 4u);
    EXPECT_EQ(manager.getDescriptors().size(), 6u);
}

// Unregistering by the root's id takes the turret's descriptor along, removes the object from the
// object list and tells the game once per descriptor. The score belongs to no tree and stays until
// its own id, 515, is unregistered.
TEST_F(LayoutTest, UnregisterRemovesTheWholeTree) {
    const Vehicle v = build(&m_jeep, shared);
    manager.addObject(v.hull);
    RecordingNetworkable score;
    manager.assignNetworkId(&score);
    game.log.clear();
    manager.unregister(idOf(v.hull));
    EXPECT_EQ(game.log, (std::vector<std::string>{"remove 513", "remove 514"}));
    EXPECT_EQ(manager.getDescriptors().size(), 1u);
    EXPECT_TRUE(manager.getObjects().empty());
    EXPECT_TRUE(manager.getPrioritisedDescriptors().empty());
    manager.unregister(515);
    EXPECT_TRUE(manager.getDescriptors().empty());
    EXPECT_TRUE(manager.getAlwaysReplicatedDescriptors().empty());
    EXPECT_EQ(game.log.back(), "remove 515");
}

// A part replicated under an id of its own (a kit's weapon below a soldier) goes with its tree: its descriptor would
// otherwise name the networkable its destroyed object took with it.
TEST_F(LayoutTest, UnregisterForgetsAPartWithAnIdOfItsOwn) {
    const Vehicle v = build(&m_jeep, shared);
    manager.addObject(v.hull);
    // The kit was left out of the tree's descriptors, so it gets the next id, 515, as a third one.
    const uint16_t kit = manager.assignNetworkId(networkableOf(v.kit));
    ASSERT_NE(manager.getDescriptor(kit), nullptr);
    game.log.clear();
    manager.unregister(idOf(v.hull));
    EXPECT_EQ(manager.getDescriptor(kit), nullptr);
    EXPECT_TRUE(manager.getDescriptors().empty());
    EXPECT_EQ(std::count(game.log.begin(), game.log.end(), "remove " + std::to_string(kit)), 1) << "told once";
    // Hull, turret and kit, one removal each.
    EXPECT_EQ(game.log.size(), 3u);
}

// Removal works down the tree and not up: the turret's 514 goes while the vehicle's 513 remains.
TEST_F(LayoutTest, UnregisteringATurretLeavesItsVehicle) {
    const Vehicle v = build(&m_jeep, shared);
    manager.addObject(v.hull);
    manager.unregister(idOf(v.turret));
    EXPECT_NE(manager.getDescriptor(513), nullptr);
    EXPECT_EQ(manager.getDescriptor(514), nullptr);
}

TEST_F(LayoutTest, ClearForgetsDescriptorsButKeepsSettings) {
    manager.setInterpolationTime(250);
    manager.setGlobalPredictionMode(io::PMCubic);
    const Vehicle v = build(&m_jeep, shared);
    manager.addObject(v.hull);
    manager.clear();
    EXPECT_TRUE(manager.getDescriptors().empty());
    EXPECT_TRUE(manager.getObjects().empty());
    EXPECT_TRUE(manager.getPrioritisedDescriptors().empty());
    EXPECT_EQ(manager.getInterpolationTime(), 250u);
    EXPECT_EQ(manager.getGlobalPredictionMode(), io::PMCubic);
    manager.unregister(513);
    // The two entries are the additions of hull and turret. Neither clear() nor unregistering the
    // forgotten id sends the game a removal.
    EXPECT_EQ(game.log.size(), 2u) << "a cleared id is unknown";
}

// A world object's networkable that says whether a snapshot can wait for a mark.
class MarkedNetworkable final : public NetworkableBase, public NetworkableObjectBase {
public:
    // Hooks itself into the object, and the destructor unhooks it again. The object must therefore
    // outlive the networkable, so tests declare the objects first.
    MarkedNetworkable(IObject* object, bool onlyWhenMarked) : m_onlyWhenMarked(onlyWhenMarked) {
        m_object = object;
        object->m_networkable = static_cast<INetworkable*>(this);
    }
    ~MarkedNetworkable() override { m_object->m_networkable = nullptr; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        // The cast picks one interface first, because both base classes lead to IBase and their
        // pointers may differ.
        if (iid == IID_IBase || iid == IID_INetworkable) return static_cast<INetworkable*>(this);
        return iid == IID_INetworkableObject ? static_cast<INetworkableObject*>(this) : nullptr;
    }
    bool init(IObject*) override { return true; }
    bool write(io::BitStream&, StateBuffer*, uint32_t, int32_t, bool) override { return true; }
    void read(io::BitStream&, float, bool, StateBuffer*, bool) override {}
    void predict(float) override {}
    bool snapshotsOnlyWhenMarked() override { return m_onlyWhenMarked; }

private:
    bool m_onlyWhenMarked;
};

// Sorted, so that tests do not depend on the order of the queue. An entry the manager has set to
// null shows up as 0.
std::vector<uint16_t> idsOf(const std::vector<NetworkableDescriptor*>& due) {
    std::vector<uint16_t> out;
    for (const NetworkableDescriptor* d : due) out.push_back(d ? d->networkId : 0);
    std::sort(out.begin(), out.end());
    return out;
}

// What the ghost refresh snapshots: a new descriptor once, then one that can wait for marks only when marked, and
// the others whenever they are queued again; the always replicated ones alike.
TEST_F(LayoutTest, SnapshotsAreDueWhenNewMarkedOrQueuedAgain) {
    ReplicatedObject still(&m_crate);
    ReplicatedObject busy(&m_crate);
    ReplicatedObject gone(&m_crate);
    ReplicatedObject kept(&m_crate);
    MarkedNetworkable waits(&still, true), everyPass(&busy, false), leaving(&gone, true), keptForGood(&kept, true);
    keptForGood.setBasePriority(-1.0f);
    RecordingNetworkable scores;
    // A requested id below the next one leaves the automatic ids starting at 513.
    manager.assignNetworkId(&scores, 100);
    ASSERT_EQ(manager.addObject(&still), 513);
    ASSERT_EQ(manager.addObject(&busy), 514);
    ASSERT_EQ(manager.addObject(&gone), 515);
    ASSERT_EQ(manager.addObject(&kept), 516);
    ASSERT_EQ(manager.getAlwaysReplicatedDescriptors().size(), 2u);
    // Plays one round of the ghost refresh: takes what is due and queues again whatever does not
    // wait for marks. A networkable that does wait comes back after its next markChanged().
    const auto pass = [&] {
        // A copy, because the manager returns a reference to a list of its own and the loop queues
        // new entries while walking it.
        std::vector<NetworkableDescriptor*> due = manager.takeSnapshotsDue();
        for (NetworkableDescriptor* d : due)
            if (d && !NetworkManager::snapshotsOnlyWhenMarked(d)) manager.queueSnapshot(d);
        return idsOf(due);
    };
    EXPECT_EQ(pass(), (std::vector<uint16_t>{100, 513, 514, 515, 516}));
    EXPECT_EQ(pass(), (std::vector<uint16_t>{100, 514}));

    waits.markChanged();
    waits.markChanged();
    // Already queued again by the last pass, so the mark must not make it due a second time.
    scores.markChanged();
    // Being always replicated does not exempt it: it waits for its mark like 513 does.
    keptForGood.markChanged();
    EXPECT_TRUE(waits.isChangeMarked());
    EXPECT_EQ(pass(), (std::vector<uint16_t>{100, 513, 514, 516})) << "twice marked, due once";
    EXPECT_FALSE(waits.isChangeMarked());
    EXPECT_EQ(pass(), (std::vector<uint16_t>{100, 514}));

    leaving.markChanged();
    manager.unregister(515);
    EXPECT_EQ(pass(), (std::vector<uint16_t>{100, 514})) << "marked, then gone";
    waits.markChanged();
    // Held by reference and taken without pass(), to show that unregister() nulls an entry in the
    // list already handed out. Nothing is queued again here, so 100 and 514 drop out as well, and
    // the passes that follow are empty.
    const std::vector<NetworkableDescriptor*>& due = manager.takeSnapshotsDue();
    manager.unregister(513);
    EXPECT_EQ(idsOf(due), (std::vector<uint16_t>{0, 100, 514})) << "gone while due";

    // A part's networkable is no descriptor's first: its mark leads nowhere.
    ReplicatedObject part(&m_crate);
    MarkedNetworkable partOf(&part, true);
    partOf.markChanged();
    EXPECT_EQ(pass(), (std::vector<uint16_t>{}));
    // Queued by hand so that clear() has something pending to drop.
    manager.queueSnapshot(manager.getDescriptor(514));
    manager.clear();
    EXPECT_EQ(pass(), (std::vector<uint16_t>{}));
}

TEST_F(LayoutTest, OnlyAOneSlotDescriptorWhoseNetworkableSaysSoWaitsForMarks) {
    ReplicatedObject crate(&m_crate);
    MarkedNetworkable waits(&crate, true);
    manager.addObject(&crate);
    EXPECT_TRUE(NetworkManager::snapshotsOnlyWhenMarked(manager.getDescriptor(513)));
    // The mark of a later slot's networkable would name no descriptor.
    ReplicatedObject hull(&m_jeep), wheel(&m_wheel);
    // Both networkables wait for marks when asked, so the false answer below comes from the number
    // of slots alone.
    MarkedNetworkable first(&hull, true), second(&wheel, true);
    auto* twoSlots = new NetworkableDescriptor();
    twoSlots->slots = {{&first}, {&second}};
    manager.createDescriptor(twoSlots, 600);
    EXPECT_FALSE(NetworkManager::snapshotsOnlyWhenMarked(manager.getDescriptor(600)));
    EXPECT_FALSE(NetworkManager::snapshotsOnlyWhenMarked(nullptr));
}

// Uses no fixture, so nothing has touched the settings before they are read.
TEST(NetworkManagerSettings, StartValues) {
    NetworkManager m;
    EXPECT_EQ(m.getInterpolationTime(), 100u);
    EXPECT_EQ(m.getExtrapolationTime(), 1200u);
    EXPECT_FALSE(m.getDumpNetworkDebugStats());
    EXPECT_EQ(m.getGlobalPredictionMode(), io::PMLinear);
    EXPECT_EQ(m.getNextNetworkId(), 513);
}

// A descriptor of three slots of recording networkables; the second slot has two members.
class StateTransferTest : public NetworkManagerTest {
protected:
    // The values differ, so the data read back shows which slot it came from. Registering under
    // 600 also sets minimumBits to 12, which the stream tests rely on.
    StateTransferTest() {
        a.value = 0x5;
        b.value = 0xA;
        c.value = 0x3;
        d = new NetworkableDescriptor();
        d->slots = {{&a}, {&b, &b2}, {&c}};
        manager.createDescriptor(d, 600);
    }

    RecordingNetworkable a, b, b2, c;
    // Owned by the manager from the moment it is registered; the fixture keeps the pointer to call
    // the overloads that take a descriptor.
    NetworkableDescriptor* d;
};

// With the full mask applied, a slot's mask is ANDed with 0x0F0F: 0x00FF gives 0x000F, 0x1111
// gives 0x0101 and 0xF000 gives 0. A slot whose mask is 0 is still written. Missing masks count as
// all bits set. Without the full mask, the kind passed as 2 arrives as 3 and full precision is
// switched on.
TEST_F(StateTransferTest, WriteTable) {
    const uint32_t masks[io::c_maxDescriptorSlots] = {0x00FF, 0x1111, 0xF000};
    const struct {
        const char* name;
        const uint32_t* masks;
        bool applyFullMask;
        uint32_t mask[3];
        int32_t kind;
        bool fullPrecision;
    } cases[] = {
        {"masks, full mask", masks, true, {0x000F, 0x0101, 0x0000}, 2, false},
        {"masks only", masks, false, {0x00FF, 0x1111, 0xF000}, 3, true},
        {"full mask only", nullptr, true, {0x0F0F, 0x0F0F, 0x0F0F}, 2, false},
        {"neither", nullptr, false, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 3, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        for (auto* n : {&a, &b, &b2, &c}) n->writes.clear();
        io::BitStream stream(16);
        ASSERT_TRUE(manager.writeDescriptor(stream, uint16_t{600}, t.masks, 2, t.applyFullMask));
        // Three slots of 4 bits; the second member of the middle slot adds nothing.
        EXPECT_EQ(stream.getSizeInBits(), 12u);
        RecordingNetworkable* writers[] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(writers[i]->writes.size(), 1u);
            EXPECT_EQ(writers[i]->writes[0].mask, t.mask[i]) << "slot " << i;
            EXPECT_EQ(writers[i]->writes[0].kind, t.kind);
            EXPECT_EQ(writers[i]->writes[0].fullPrecision, t.fullPrecision);
            EXPECT_FALSE(writers[i]->writes[0].baseline);
        }
        EXPECT_TRUE(b2.writes.empty()) << "a slot is written once";
    }
}

TEST_F(StateTransferTest, TooFewBitsLeftWritesNothing) {
    uint8_t bytes[2] = {};
    io::BitStream stream(bytes, 2);
    // Uses 5 of the 16 bits, leaving 11, one short of the 12 needed. The check comes before the
    // first write, so the position stays at 5 and no networkable is called.
    stream.writeBits(0, 5);
    ASSERT_EQ(stream.getBitsLeft(), 11u);
    EXPECT_FALSE(manager.writeDescriptor(stream, d, nullptr, 2, true));
    EXPECT_EQ(stream.getBitPosition(), 5u);
    EXPECT_TRUE(a.writes.empty());
}

// The slots are written in order and the first failure ends the loop: a has been written by then,
// and c is not reached.
TEST_F(StateTransferTest, AFailedWriteStopsThere) {
    b.fail = true;
    io::BitStream stream(16);
    EXPECT_FALSE(manager.writeDescriptor(stream, d, nullptr, 2, true));
    EXPECT_EQ(a.writes.size(), 1u);
    EXPECT_TRUE(c.writes.empty());
}

TEST_F(StateTransferTest, EveryMemberOfASlotReadsTheSlotsData) {
    io::BitStream stream(16);
    ASSERT_TRUE(manager.writeDescriptor(stream, d, nullptr, 2, true));
    // Reading starts again at the first bit, so the slots must be read in the order they were
    // written.
    stream.setMode(io::BitStream::ModeRead);
    ASSERT_TRUE(manager.readDescriptor(stream, uint16_t{600}, 1.0f, false, false));
    EXPECT_EQ(a.reads, std::vector<uint32_t>{0x5});
    EXPECT_EQ(b.reads, std::vector<uint32_t>{0xA});
    // b2 wrote nothing and has a value of 0. It gets 0xA because the stream goes back to the start
    // of the slot for each further member.
    EXPECT_EQ(b2.reads, std::vector<uint32_t>{0xA});
    EXPECT_EQ(c.reads, std::vector<uint32_t>{0x3}) << "the stream goes on after the slot";
    // Four networkables read 16 bits between them, but the stream has moved by the 12 that were
    // written.
    EXPECT_EQ(stream.getBitPosition(), 12u);
}

TEST_F(StateTransferTest, DeltaFormsStartAtCursorZeroAndShareTheSlotsRecord) {
    StateBuffer baseline;
    // A leftover position. If it were not reset to 0, the cursor would end at 107 and not at 30.
    baseline.cursor = 77;
    io::BitStream stream(16);
    ASSERT_TRUE(manager.writeDescriptorDelta(stream, uint16_t{600}, &baseline, nullptr, 2, true));
    EXPECT_EQ(baseline.cursor, 30);
    EXPECT_TRUE(a.writes[0].baseline);
    stream.setMode(io::BitStream::ModeRead);
    baseline.cursor = 77;
    ASSERT_TRUE(manager.readDescriptorDelta(stream, uint16_t{600}, &baseline, 1.0f, false, false));
    EXPECT_EQ(a.cursors, std::vector<uint16_t>{0});
    EXPECT_EQ(b.cursors, std::vector<uint16_t>{10});
    // The baseline cursor goes back for the second member just as the stream does; otherwise b2
    // would start at 20, in c's record.
    EXPECT_EQ(b2.cursors, std::vector<uint16_t>{10}) << "the slot's record, not the next one";
    EXPECT_EQ(c.cursors, std::vector<uint16_t>{20});
    EXPECT_EQ(baseline.cursor, 30);
    EXPECT_EQ(b2.reads, std::vector<uint32_t>{0xA});
}

TEST_F(StateTransferTest, SaveStatesOneRecordPerSlotUntilOneDoesNotFit) {
    StateBuffer buffer;
    // Also a leftover that must be reset; starting from 300, the second record would already be
    // too large.
    buffer.cursor = 300;
    EXPECT_FALSE(manager.saveStates(buffer, uint16_t{600})) << "the third record would pass word 512";
    EXPECT_EQ(a.cursors, std::vector<uint16_t>{0});
    EXPECT_EQ(b.cursors, std::vector<uint16_t>{200});
    EXPECT_EQ(c.cursors, std::vector<uint16_t>{400});
    EXPECT_TRUE(b2.cursors.empty());
    // With two slots left the records end at word 400 and the save succeeds, again starting from
    // 0.
    d->slots.pop_back();
    EXPECT_TRUE(manager.saveStates(buffer, d));
    EXPECT_EQ(buffer.cursor, 400);
}

TEST_F(StateTransferTest, SnapshotOrsEachSlotIntoItsMask) {
    a.changes = 0x1;
    b.changes = 0x2;
    b2.changes = 0x80;
    c.changes = 0x4;
    // The entries already hold bits, which must survive: 0x10 with 0x1 gives 0x11. The fourth lies
    // beyond the three slots and must stay as it is.
    uint32_t masks[io::c_maxDescriptorSlots] = {0x10, 0, 0, 0x40};
    ASSERT_TRUE(manager.snapshotDescriptor(d, masks));
    EXPECT_EQ(masks[0], 0x11u);
    EXPECT_EQ(masks[1], 0x2u) << "only the slot's first snapshots";
    EXPECT_EQ(masks[2], 0x4u);
    EXPECT_EQ(masks[3], 0x40u);
    EXPECT_FALSE(manager.snapshotDescriptor(d, nullptr));
}

// Uses a descriptor that was not registered, which works because these calls take a pointer and
// need no id.
TEST_F(StateTransferTest, EmptySlotOfADescriptorBuiltElsewhereIsSkipped) {
    NetworkableDescriptor loose;
    loose.slots = {{&a}, {}, {&c}};
    // Set by hand, since createDescriptor is not called to sum it up: two filled slots of 4 bits.
    loose.minimumBits = 8;
    c.changes = 0x4;
    io::BitStream stream(16);
    ASSERT_TRUE(manager.writeDescriptor(stream, &loose, nullptr, 2, true));
    EXPECT_EQ(stream.getSizeInBits(), 8u);
    stream.setMode(io::BitStream::ModeRead);
    ASSERT_TRUE(manager.readDescriptor(stream, &loose, 1.0f, false, false));
    EXPECT_EQ(c.reads, std::vector<uint32_t>{0x3}) << "the empty slot does not rewind the stream";
    StateBuffer buffer;
    EXPECT_TRUE(manager.saveStates(buffer, &loose));
    uint32_t masks[io::c_maxDescriptorSlots] = {};
    ASSERT_TRUE(manager.snapshotDescriptor(&loose, masks));
    EXPECT_EQ(masks[1], 0u);
    // The empty slot keeps its place in the numbering, so c's bits go to index 2 and do not move
    // up to 1.
    EXPECT_EQ(masks[2], 0x4u);
}

}  // namespace
}  // namespace networkmanagertest
