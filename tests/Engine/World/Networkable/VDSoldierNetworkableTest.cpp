/*
 * Replicates soldiers between two Sides and checks which bits go out, what a read records and what
 * it hands to the receiving soldier. A snapshot copies the fake's fields into the newest record of
 * a ring, a write encodes that record, and a read fills a record in the receiver's ring. Whether
 * the read then touches the soldier depends on reset, blast, apply lock and vehicle; predict later
 * works from the ring. A first read counts as a reset, so many tests send an empty mask before the
 * read they are about. The fixture sets the global network manager and the animation state machine
 * for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../ArmorFakes.h"
#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "SoldierReplicationFakes.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"

namespace vdsoldiernetworkabletest {
namespace {

using namespace nettest;

using T = VDSoldierNetworkableTraits;
using animationTools::AnimationStateMachine;
using testsupport::PhysicsNodeFake;
using vdtest::LogCapture;

// The width of a body state on the wire follows from this number. Changing it means revisiting the
// 4 bits per state reckoned and written below, and it must stay above 5, the highest valid state
// the tests use.
constexpr uint32_t c_states = 8;

Vec3 positionOf(IObject* o) { return o->getTransform().row(3); }

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The bits a write takes, measured on the stream's own writers.
template <typename Write>
uint32_t bitsOf(Write write) {
    // The scratch stream has no reference point, like the streams it is compared with, so a
    // position is encoded the same way on both.
    io::BitStream s(64);
    write(s);
    return s.getSizeInBits();
}

// One side of the replication: a soldier with, on request, an armour of 100 and a mobile physics node.
struct Side {
    // Without an armour the soldier has no hit points to send, and armor stays null, which busy
    // has to allow for.
    explicit Side(bool withArmor = true, bool withNode = true) : soldier(&soldierTemplate) {
        if (withNode) soldier.setComponent(IID_IPhysicsNode, &node);
        if (withArmor) armor = worldtest::fitArmor(soldier, 100.0f);
    }
    // The networkable goes first, while the soldier, node and template it works with are still
    // alive: members are destroyed after this body has run.
    ~Side() {
        if (networkable) networkable->release();
    }
    // Attaching takes the first record from the soldier as it stands. Fields set before this call
    // are in that record; fields set afterwards need another snapshot to be written.
    VDSoldierNetworkable* attach(NetworkableInfo* info = nullptr) {
        networkable = static_cast<VDSoldierNetworkable*>(
            static_cast<INetworkable*>(VDSoldierNetworkable::create(IID_INetworkable, 0)));
        networkable->init(&soldier);
        networkable->setInfo(info);
        return networkable;
    }
    // A reference into the ring, not a copy. After a further snapshot or read another entry is the
    // newest, so it has to be fetched again.
    const VDSoldierRecord& newest() const { return *networkable->getRingEntry(networkable->getNewestIndex()); }

    // The order of the members matters: the soldier is built from the template and is given the
    // node's address, so both are declared before it and outlive it.
    ReplicatedTemplate soldierTemplate{"soldier", 1, 38035};
    PhysicsNodeFake node;
    FakeSoldier soldier;
    Armor* armor = nullptr;
    VDSoldierNetworkable* networkable = nullptr;
};

class VDSoldierNetworkableTest : public ::testing::Test {
protected:
    VDSoldierNetworkableTest() {
        // The global manager is in place before a test can attach a networkable, and is cleared in
        // the destructor, where the Sides, being locals of the test, are already gone.
        io::networkManager = &m_manager;
        AnimationStateMachine::init();
        for (uint32_t i = 0; i < c_states; ++i) AnimationStateMachine::getInstance()->createState("S" + std::to_string(i));
        auto* manager = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
            createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        m_info = manager->createInfo("soldier");
        // The fixture holds its own reference because the manager that created the info is
        // released right after.
        m_info->addRef();
        manager->release();
    }
    ~VDSoldierNetworkableTest() override {
        AnimationStateMachine::destroy();
        m_info->release();
        io::networkManager = nullptr;
    }

    // The sender's soldier as it stands, snapshotted, written with `mask` and read by the receiver.
    static void send(Side& from, Side& to, uint32_t mask, float timeStamp = 0.0f, bool reset = false,
                     bool fullPrecision = true) {
        // The reported bits are dropped and the caller's mask decides, so a test can send fields
        // that did not change and hold back ones that did.
        uint32_t changed = 0;
        from.networkable->snapshot(changed);
        io::BitStream stream(256);
        ASSERT_TRUE(from.networkable->write(stream, nullptr, mask, 3, fullPrecision));
        stream.setMode(io::BitStream::ModeRead);
        to.networkable->read(stream, timeStamp, reset, nullptr, fullPrecision);
        // Catches a field whose width differs between write and read even when the values happen
        // to look right.
        EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits()) << "read as much as was written";
    }

    // A soldier that has every field of its record set to something other than its start.
    static void busy(Side& s) {
        s.soldier.setTransform(placed(30.0f, Vec3(12.5f, 3.0f, -40.25f)));
        s.node.velocity = Vec3(1.5f, -2.0f, 3.25f);
        s.node.acceleration = Vec3(0.5f, 0.25f, -0.125f);
        s.node.frictionAcceleration = Vec3(-0.75f, 0.0f, 0.5f);
        // Both angles lie inside the fake's limits, and the values further down fit their codes as
        // well, so what arrives differs from these by rounding only. Clamping has its own test.
        s.soldier.turnAngle = -33.0f;
        s.soldier.pointAngle = 47.5f;
        s.soldier.input[0] = 100;
        s.soldier.input[1] = -20;
        s.soldier.lower.setState(5);
        s.soldier.upper.setState(2);
        if (s.armor) s.armor->setHitPoints(37.2f);
        s.soldier.activeItem = 3;
        s.soldier.stateBits = 0x1041;
        s.soldier.hasKitPart = true;
        // The first record goes by kitPartState instead, which stays 1 here, so the flag itself
        // takes a second snapshot to show.
        s.soldier.kitPartFlag = true;
    }

    worldtest::ScopedArmorPool m_armors;
    io::NetworkManager m_manager;
    NetworkableInfo* m_info = nullptr;
};

TEST_F(VDSoldierNetworkableTest, TheKindIsRegisteredWithItsConstants) {
    std::vector<ClassInfo> classes;
    getNetworkableClasses(classes);
    bool found = false;
    for (const ClassInfo& c : classes)
        if (c.classId == 39003) {
            found = true;
            EXPECT_EQ(c.className, "kesk.orn2.world.Networkable.VDSoldier");
        }
    EXPECT_TRUE(found);
    Side side;
    VDSoldierNetworkable* n = side.attach();
    // The fourteen bits without velocity, 0x2, and the two accelerations, 0x200 and 0x400: 0x3FFF
    // - 0x602 = 0x39FD.
    EXPECT_EQ(n->fullUpdateMask(), 0x39FDu);
    EXPECT_EQ(n->minimumBits(), 40u);
    // An entry no snapshot has reached yet. It starts with the identity rotation, not with four
    // zeros, which would be no rotation at all.
    const VDSoldierRecord* fresh = n->getRingEntry(9);
    EXPECT_EQ(fresh->rotation.w, 1.0f);
    EXPECT_EQ(fresh->velocity, Vec3());
}

// The bits of each mask, field by field, and the explosion bit after the mask, which only the acceleration's bit
// lets through.
TEST_F(VDSoldierNetworkableTest, WhatAWriteCarries) {
    // Positions, rotations and deltas vary in size with their values. The probe gets the same busy
    // state as the Sides in the loop, so the sizes measured from its record hold for theirs.
    Side probe;
    busy(probe);
    probe.attach();
    const VDSoldierRecord& r = probe.newest();
    const uint32_t position = bitsOf([&](io::BitStream& s) { s.writeVec3(r.position, 0.001f); });
    const uint32_t rotation16 = bitsOf([&](io::BitStream& s) { s.writeQuaternion(r.rotation, 16); });
    const uint32_t rotation32 = bitsOf([&](io::BitStream& s) { s.writeQuaternion(r.rotation, 32); });
    // Without a baseline the velocity is written as a delta to zero, and the measurement has to do
    // the same.
    const uint32_t velocity = bitsOf([&](io::BitStream& s) { s.writeDeltaVec3(r.velocity, Vec3(), 0.001f); });
    const uint32_t accelerations = bitsOf([&](io::BitStream& s) {
        s.writeDeltaVec3(r.acceleration, Vec3(), 0.0001f);
        s.writeDeltaVec3(r.secondAcceleration, Vec3(), 0.0001f);
    });
    // 8 states take 4 bits each, 101 possible hit points 7.
    const uint32_t ghostFields = position + rotation16 + 16 + 16 + 4 + 4 + 16 + 7 + 32 + 15 + 1;
    // Each total starts from 15, the 14 mask bits and the explosion bit, which goes out even when
    // the mask is empty. The last row swaps the 16-bit rotation for the 32-bit one and adds the
    // three motion vectors that a ghost update leaves out.
    const struct {
        const char* name;
        bool armor;
        uint32_t mask;
        bool fullPrecision;
        uint32_t bits;
    } cases[] = {
        {"nothing: the mask and the explosion bit", true, 0, false, 15},
        {"position", true, 0x1, false, 15 + position},
        {"rotation in 16 bits", true, 0x4, false, 15 + rotation16},
        {"rotation in 32 bits at full precision", true, 0x4, true, 15 + rotation32},
        {"both angles", true, 0x18, false, 15 + 32},
        {"both states of eight", true, 0x60, false, 15 + 8},
        {"hit points up to 100", true, 0x80, false, 15 + 7},
        {"hit points without an armour", false, 0x80, false, 15},
        {"item, state bits, input and kit flag", true, 0x3900, false, 15 + 32 + 15 + 16 + 1},
        {"a ghost update", true, 0x39FD, false, 15 + ghostFields},
        {"every field", true, 0xFFFFFFFF, true,
         15 + ghostFields - rotation16 + rotation32 + velocity + accelerations},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side side(c.armor);
        busy(side);
        side.attach();
        io::BitStream stream(256);
        ASSERT_TRUE(side.networkable->write(stream, nullptr, c.mask, 2, c.fullPrecision));
        EXPECT_EQ(stream.getSizeInBits(), c.bits);
        stream.setMode(io::BitStream::ModeRead);
        // The mask goes out as asked for, cut to 14 bits. It keeps the hit points' bit even for
        // the soldier without an armour, where no hit points follow.
        EXPECT_EQ(stream.readBits(14), c.mask & 0x3FFF);
    }

    const struct {
        bool exploding;
        uint32_t mask;
        bool bit;
    } explosion[] = {{true, 0x39FD, false}, {true, 0x200, true}, {false, 0x200, false}, {true, 0xFFFFFFFF, true}};
    for (const auto& c : explosion) {
        Side side;
        // Set before attaching, because the write below sends the record taken there.
        side.soldier.exploding = c.exploding;
        side.attach();
        io::BitStream stream(256);
        ASSERT_TRUE(side.networkable->write(stream, nullptr, c.mask, 2, false));
        stream.setMode(io::BitStream::ModeRead);
        stream.readBits(14);
        EXPECT_EQ(stream.readBool(), c.bit) << c.exploding << " " << std::hex << c.mask;
    }
}

// The fixed sizes decide before a bit is written: 40 bits left cannot take the 14 + 36 a position is reckoned at.
TEST_F(VDSoldierNetworkableTest, TheAssumedSizeRefusesAWriteBeforeItStarts) {
    // Hit points mark the exact border: 22 bits are enough and 21 are not, and 22 is also what
    // such a write really takes, 14 for the mask, 1 for the explosion and 7 for the value. The
    // full mask is reckoned at 375 bits, so 374 are refused although the fields might take fewer.
    const struct {
        uint32_t mask;
        uint32_t bitsLeft;
        bool written;
    } cases[] = {{0x1, 40, false}, {0x1, 49, false}, {0x80, 21, false}, {0x80, 22, true}, {0x3FFF, 374, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " with " << c.bitsLeft);
        Side side;
        side.attach();
        io::BitStream stream(64);
        // Of the 512 bits in the stream all but bitsLeft are used up, for example 472 to leave 40.
        // They go in bit by bit because the number need not be whole bytes.
        const uint32_t filler = 64 * 8 - c.bitsLeft;
        for (uint32_t i = 0; i < filler; ++i) stream.writeBool(true);
        ASSERT_EQ(stream.getBitsLeft(), c.bitsLeft);
        EXPECT_EQ(side.networkable->write(stream, nullptr, c.mask, 2, false), c.written);
        if (!c.written) {
            EXPECT_EQ(stream.getSizeInBits(), filler) << "the stream is untouched";
        }
        // A refusal is an answer, not a stream error, so the stream can still take a smaller
        // write.
        EXPECT_FALSE(stream.m_errorFlag);
    }
    EXPECT_EQ(T::assumedBits(0x3FFF), 375u);
}

TEST_F(VDSoldierNetworkableTest, TheBaselineRecordHoldsEighteenFloatsInItsSeventyTwoWords) {
    Side side;
    busy(side);
    side.attach();
    const VDSoldierRecord& r = side.newest();
    StateBuffer buffer;
    // The last start from which a record fits: 440 + 72 = 512. The second half of the test starts
    // one word later, is refused, and finds cursor and words unchanged.
    buffer.cursor = 440;
    ASSERT_TRUE(side.networkable->saveState(buffer));
    EXPECT_EQ(buffer.cursor, 512);
    // A float spans two words, so a vector takes 6 and the rotation 8. The offsets below follow:
    // 0, 6, 12 and 18 for the vectors, 24 for the rotation, 32 and 34 for the angles, which ends
    // the eighteen floats at word 36.
    const auto word = [&](uint32_t at) {
        float v = 0.0f;
        std::memcpy(&v, &buffer.words[440 + at], sizeof v);
        return v;
    };
    EXPECT_EQ(word(0), r.position.x);
    EXPECT_EQ(word(6), r.velocity.x);
    EXPECT_EQ(word(12), r.acceleration.x);
    EXPECT_EQ(word(22), r.secondAcceleration.z);
    EXPECT_EQ(word(24), r.rotation.x);
    EXPECT_EQ(word(30), r.rotation.w);
    EXPECT_EQ(word(32), r.pointAngle);
    EXPECT_EQ(word(34), r.turnAngle);
    EXPECT_EQ(buffer.words[440 + 36], 0) << "the second half is reserved";

    StateBuffer full;
    full.cursor = 441;
    EXPECT_FALSE(side.networkable->saveState(full));
    EXPECT_EQ(full.cursor, 441);
    EXPECT_EQ(full.words[441], 0);
}

// Two soldiers one after the other in one stream, plain and against baselines, with and without a reference
// point: each arrives as sent within its precision, and a baseline's cursor moves on by 72 words a soldier.
TEST_F(VDSoldierNetworkableTest, SoldiersRoundTripThroughOneStream) {
    for (const bool withBaseline : {false, true})
        for (const bool withReference : {false, true}) {
            SCOPED_TRACE(testing::Message() << "baseline " << withBaseline << ", reference " << withReference);
            Side senders[2], receivers[2];
            StateBuffer baseline;
            for (int i = 0; i < 2; ++i) {
                busy(senders[i]);
                senders[i].attach();
                receivers[i].attach()->setApplyLock(false);
                // Both soldiers save into the same buffer, one behind the other, which leaves the
                // cursor at 144. Writes and reads have to visit the soldiers in this same order.
                ASSERT_TRUE(senders[i].networkable->saveState(baseline));
            }
            // The receiving end needs the same words but a cursor of its own, so the copy is taken
            // before the writes move anything.
            StateBuffer received = baseline;
            io::BitStream stream(512);
            if (withReference) stream.setReference(Vec3(10.0f, 0.0f, -35.0f));
            // Saving left the cursor behind the last record; writing starts again from the first.
            baseline.cursor = 0;
            for (int i = 0; i < 2; ++i) {
                // What the baseline was taken from moves on before the write against it.
                senders[i].soldier.setTransform(placed(31.0f + float(i), Vec3(13.0f + float(i), 2.5f, -41.0f)));
                senders[i].node.velocity = Vec3(-1.0f, 0.5f, 2.0f);
                uint32_t mask = 0;
                senders[i].networkable->snapshot(mask);
                ASSERT_TRUE(senders[i].networkable->write(stream, withBaseline ? &baseline : nullptr, 0xFFFFFFFF, 3,
                                                          true));
            }
            // Each write against the baseline steps over its soldier's 72 words. Without a
            // baseline the cursor is not touched.
            EXPECT_EQ(baseline.cursor, withBaseline ? 144 : 0);
            stream.setMode(io::BitStream::ModeRead);
            received.cursor = 0;
            for (int i = 0; i < 2; ++i)
                receivers[i].networkable->read(stream, 0.0f, true, withBaseline ? &received : nullptr, true);
            EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits());
            EXPECT_EQ(received.cursor, withBaseline ? 144 : 0);
            for (int i = 0; i < 2; ++i) {
                const VDSoldierRecord& s = senders[i].newest();
                const VDSoldierRecord& r = receivers[i].newest();
                // Within a step of each precision.
                expectNear(r.position, s.position, 0.0015f, "position");
                expectNear(r.velocity, s.velocity, 0.0015f, "velocity");
                expectNear(r.acceleration, s.acceleration, 0.00015f, "acceleration");
                expectNear(r.secondAcceleration, s.secondAcceleration, 0.00015f, "second acceleration");
                EXPECT_NEAR(r.rotation.y, s.rotation.y, 1e-4f);
                EXPECT_NEAR(r.rotation.w, s.rotation.w, 1e-4f);
                // A 16-bit code spread over the larger turn limit on both sides of zero gives a
                // step of 90 / 32767, about 0.0027 degrees. The point angle has 80 as its larger
                // limit.
                EXPECT_NEAR(r.turnAngle, s.turnAngle, 90.0f / 32767);
                EXPECT_NEAR(r.pointAngle, s.pointAngle, 80.0f / 32767);
                EXPECT_EQ(r.lowerBodyState, 5);
                EXPECT_EQ(r.upperBodyState, 2);
                EXPECT_EQ(r.hitPoints, 38) << "37.2 rounded up";
                EXPECT_EQ(r.activeItem, 3u);
                EXPECT_EQ(r.stateBits, 0x1041u);
                EXPECT_EQ(r.movementInput, s.movementInput);
                EXPECT_TRUE(r.kitPartFlag);
                expectNear(positionOf(&receivers[i].soldier), positionOf(&senders[i].soldier), 0.0015f, "placed");
                // The reads were resets, so the record also reached the soldier itself: its place
                // above, and its input here.
                EXPECT_EQ(receivers[i].soldier.input[1], -20);
            }
        }
}

// Every field raises its own bit; a soldier in a vehicle records neither place nor motion; a disabled one is not
// snapshotted at all.
TEST_F(VDSoldierNetworkableTest, SnapshotsRaiseTheBitsOfWhatChanged) {
    using Change = std::function<void(Side&)>;
    const struct {
        const char* name;
        bool inVehicle;
        Change change;
        uint32_t mask;
    } cases[] = {
        {"nothing", false, [](Side&) {}, 0},
        {"moved", false, [](Side& s) { s.soldier.setTransform(placed(0, Vec3(1, 0, 0))); }, 0x1},
        {"turned", false, [](Side& s) { s.soldier.setTransform(placed(10.0f, Vec3())); }, 0x4},
        {"velocity", false, [](Side& s) { s.node.velocity = Vec3(1, 0, 0); }, 0x2},
        {"acceleration", false, [](Side& s) { s.node.acceleration = Vec3(1, 0, 0); }, 0x200},
        {"second acceleration", false, [](Side& s) { s.node.frictionAcceleration = Vec3(1, 0, 0); }, 0x400},
        {"turn angle", false, [](Side& s) { s.soldier.turnAngle = 5.0f; }, 0x8},
        {"point angle", false, [](Side& s) { s.soldier.pointAngle = -5.0f; }, 0x10},
        {"lower body", false, [](Side& s) { s.soldier.lower.setState(1); }, 0x20},
        {"upper body", false, [](Side& s) { s.soldier.upper.setState(1); }, 0x40},
        {"hit points down to 99", false, [](Side& s) { s.armor->setHitPoints(99.0f); }, 0x80},
        {"hit points down to 99.5: 100 rounded up", false, [](Side& s) { s.armor->setHitPoints(99.5f); }, 0},
        {"item", false, [](Side& s) { s.soldier.activeItem = 2; }, 0x100},
        {"state bits", false, [](Side& s) { s.soldier.stateBits = 0x40; }, 0x800},
        {"movement input", false, [](Side& s) { s.soldier.input[1] = 20; }, 0x1000},
        {"kit part flag", false, [](Side& s) { s.soldier.hasKitPart = s.soldier.kitPartFlag = true; }, 0x2000},
        {"thrown by a blast: no bit of its own", false, [](Side& s) { s.soldier.exploding = true; }, 0},
        {"in a vehicle: moved, turned, pushed", true,
         [](Side& s) {
             // The relative transform is changed, since the vehicle is the parent. Place, turn and
             // both motion vectors differ from before, and still no bit is raised.
             s.soldier.setRelativeTransform(placed(10.0f, Vec3(1, 0, 0)));
             s.node.velocity = Vec3(1, 0, 0);
             s.node.acceleration = Vec3(1, 0, 0);
         },
         0},
        {"in a vehicle: aimed", true, [](Side& s) { s.soldier.turnAngle = 5.0f; }, 0x8},
        {"disabled", false,
         [](Side& s) {
             // The angle changes as well, so a mask of 0 shows that the snapshot was skipped and
             // not that there was nothing to find.
             s.soldier.setFlags(disabled, 0);
             s.soldier.turnAngle = 5.0f;
         },
         0},
    };
    ReplicatedTemplate vehicleTemplate{"jeep", 2, 50370};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplicatedObject vehicle(&vehicleTemplate, true);
        Side side;
        // The soldier is seated before attaching, so already its first record is one taken in a
        // vehicle.
        if (c.inVehicle) vehicle.addChild(&side.soldier);
        side.attach();
        uint32_t mask = 0;
        // A plain snapshot comes before the change, so that the second one is not compared with
        // the record from attaching, which takes the kit part from its state. The mask is cleared
        // in between to leave the bits of the change alone.
        side.networkable->snapshot(mask);
        const uint32_t newest = side.networkable->getNewestIndex();
        mask = 0;
        c.change(side);
        side.networkable->snapshot(mask);
        EXPECT_EQ(mask, c.mask);
        if (side.soldier.m_flags & disabled) {
            EXPECT_EQ(side.networkable->getNewestIndex(), newest);
        }
        // The seat is given up by hand before soldier and vehicle are destroyed; for the free
        // soldier this changes nothing.
        side.soldier.m_parent = nullptr;
    }
}

// A reset, and an explosion without one, apply place, aim, input and motion at once; every read with the apply lock
// clear hands over the upper body (not with the acceleration's bit), the hit points, the item and the state bits.
TEST_F(VDSoldierNetworkableTest, AReadAppliesAsTheSoldierExpects) {
    // The reset rows add 0x402, velocity and second acceleration, but not 0x200, which would keep
    // the upper body from being handed over. A blast cannot do without 0x200, since the explosion
    // bit depends on it, so its rows show the lower body alone. The lock holds back states, item
    // and state bits, but not the placing.
    const struct {
        const char* name;
        bool reset, exploding, locked;
        uint32_t mask;
        bool placed;
        std::vector<std::pair<int32_t, int32_t>> statesById;
        bool itemAndBits;
    } cases[] = {
        {"reset", true, false, false, 0x39FD | 0x402, true, {{0, 5}, {1, 2}}, true},
        {"reset, locked", true, false, true, 0x39FD | 0x402, true, {}, false},
        {"update", false, false, false, 0x39FD, false, {{1, 2}}, true},
        {"update with the acceleration", false, false, false, 0x39FD | 0x200, false, {}, true},
        {"blast", false, true, false, 0x39FD | 0x602, true, {{0, 5}}, true},
        {"blast, locked", false, true, true, 0x39FD | 0x602, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side from, to;
        busy(from);
        from.soldier.exploding = c.exploding;
        from.attach();
        to.attach()->setApplyLock(false);
        // The first read resets whatever the caller says; what follows is the case's read.
        send(from, to, 0);
        // The empty first read was a reset and handed over body states. It selected no item, so
        // that list needs no clearing.
        to.soldier.statesById.clear();
        // Place and angular velocity get values that are not in the record, so an untouched
        // soldier can be told from one that was placed.
        to.soldier.setTransform(placed(0, Vec3(1, 1, 1)));
        to.node.angularVelocity = Vec3(9, 9, 9);
        to.networkable->setApplyLock(c.locked);
        send(from, to, c.mask, 100.0f, c.reset);
        EXPECT_EQ(to.newest().explosionReaction, c.exploding);
        if (c.placed) {
            expectNear(positionOf(&to.soldier), Vec3(12.5f, 3.0f, -40.25f), 0.0015f, "placed");
            EXPECT_NEAR(to.soldier.turnAngle, -33.0f, 0.01f);
            EXPECT_EQ(to.soldier.input[0], 100);
            expectNear(to.node.velocity, Vec3(1.5f, -2.0f, 3.25f), 0.001f, "velocity");
            expectNear(to.node.frictionAcceleration, Vec3(-0.75f, 0.0f, 0.5f), 0.0001f, "second acceleration");
            // Angular velocity is not sent. Placing the soldier sets it to zero, so a spin from
            // before does not go on from the new place.
            EXPECT_EQ(to.node.angularVelocity, Vec3());
        } else {
            EXPECT_EQ(positionOf(&to.soldier), Vec3(1, 1, 1)) << "left to the prediction";
            EXPECT_EQ(to.soldier.input[0], 0);
            EXPECT_EQ(to.node.angularVelocity, Vec3(9, 9, 9));
        }
        EXPECT_EQ(to.soldier.statesById, c.statesById);
        EXPECT_EQ(to.soldier.selected, c.itemAndBits ? std::vector<int8_t>{3} : std::vector<int8_t>{});
        EXPECT_EQ(to.soldier.stateBits, c.itemAndBits ? 0x1041 : 0);
        EXPECT_EQ(to.soldier.kitPartStates, std::vector<int32_t>{}) << "the receiver has no kit part";
    }
}

TEST_F(VDSoldierNetworkableTest, ReceivedHitPointsGoThroughTheSoldiersDamage) {
    // The damage is what the receiver holds less what arrives, 40 - 38 = 2. Healing is therefore a
    // negative damage, 30 - 38 = -8, and equal values make no call.
    const struct {
        const char* name;
        float sent, held;
        bool locked;
        std::vector<float> damage;
        float after;
        bool dead;
    } cases[] = {
        {"37.2 arrives as 38 at 40: two of damage", 37.2f, 40.0f, false, {2.0f}, 38.0f, false},
        {"already at 38", 37.2f, 38.0f, false, {}, 38.0f, false},
        {"healed from 30", 38.0f, 30.0f, false, {-8.0f}, 38.0f, false},
        {"none left: dead", 0.0f, 10.0f, false, {10.0f}, 0.0f, true},
        {"locked", 20.0f, 40.0f, true, {}, 40.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side from, to;
        from.armor->setHitPoints(c.sent);
        from.attach();
        to.attach();
        // Uses up the reset of a first read with no fields in it, so the hit points set below are
        // still there when the real read comes.
        send(from, to, 0);
        to.armor->setHitPoints(c.held);
        to.networkable->setApplyLock(c.locked);
        send(from, to, 0x80, 100.0f);
        // The fake only notes the damage and leaves the armour alone, so the value checked next
        // was put there by the networkable.
        EXPECT_EQ(to.soldier.damage, c.damage);
        EXPECT_EQ(to.armor->getHitPoints(), c.after);
        EXPECT_EQ(to.soldier.dead, c.dead);
    }
}

TEST_F(VDSoldierNetworkableTest, TheItemGoesAsASignedByteAndTheStateBitsAsTheirLowFifteen) {
    Side from, to;
    // 200 does not fit a signed byte and reaches selectItem as 200 - 256 = -56. The state bits
    // lose their top bit, since 15 are sent: 0xFFFF arrives as 0x7FFF.
    from.soldier.activeItem = 200;
    from.soldier.stateBits = 0xFFFF;
    from.attach();
    to.attach()->setApplyLock(false);
    send(from, to, 0x900);
    EXPECT_EQ(to.soldier.selected, std::vector<int8_t>{-56});
    EXPECT_EQ(to.soldier.stateBits, 0x7FFF);
}

// Lock or not, every good read sets the first kit part: 0 only for the flag's bit with a true flag.
TEST_F(VDSoldierNetworkableTest, EveryGoodReadSetsTheFirstKitPart) {
    // The third row has a true flag on the sender but not its bit in the mask, so the receiver
    // still sets 1. The last row has no kit part on the receiver and expects no call at all.
    const struct {
        uint32_t mask;
        bool flag, locked, hasPart;
        std::vector<int32_t> states;
    } cases[] = {
        {0x2000, true, true, true, {0}},   {0x2000, true, false, true, {0}}, {0x0001, true, true, true, {1}},
        {0x2000, false, true, true, {1}}, {0x2000, true, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " flag " << c.flag << " locked " << c.locked);
        Side from, to;
        from.soldier.hasKitPart = true;
        from.soldier.kitPartFlag = c.flag;
        from.attach();
        to.soldier.hasKitPart = c.hasPart;
        to.attach()->setApplyLock(c.locked);
        send(from, to, c.mask);
        EXPECT_EQ(to.soldier.kitPartStates, c.states);
    }
    // The first record takes the part's state; later snapshots its flag.
    Side side;
    side.soldier.hasKitPart = true;
    side.soldier.kitPartState = 0;
    side.soldier.kitPartFlag = false;
    side.attach();
    // Attaching went by the state 0 and recorded a true flag although kitPartFlag is false; the
    // next snapshot replaces that with the flag itself.
    EXPECT_TRUE(side.newest().kitPartFlag);
    uint32_t mask = 0;
    side.networkable->snapshot(mask);
    EXPECT_FALSE(side.newest().kitPartFlag);
}

// A soldier in a vehicle moves with it: neither a reset nor the prediction places it, whatever it was sent.
TEST_F(VDSoldierNetworkableTest, ASoldierInAVehicleIsNeverPlacedByItsNetworkable) {
    ReplicatedTemplate vehicleTemplate{"jeep", 2, 50370};
    ReplicatedObject vehicle(&vehicleTemplate, true);
    Side from, to;
    busy(from);
    from.attach();
    // Seated before attaching and given a relative place of its own, which has to come through
    // resets and predictions unchanged while the sender stands at 12.5/3/-40.25.
    vehicle.addChild(&to.soldier);
    to.soldier.setRelativeTransform(placed(0, Vec3(0, 1, 0)));
    to.attach(m_info);
    send(from, to, 0xFFFFFFFF, 0.0f, true);
    for (PredictionMode mode : {io::PMNone, io::PMLinear, io::PMCubic}) {
        m_info->setPredictionMode(mode);
        send(from, to, 0xFFFFFFFF, 100.0f);
        // The outcome stays at -1 even in linear mode, where a soldier on foot gets 0, 1 or 2, so
        // the prediction stops before it looks for records to use.
        to.networkable->predict(150.0f);
        EXPECT_EQ(to.soldier.getRelativeTransform().row(3), Vec3(0, 1, 0)) << mode;
        EXPECT_EQ(to.networkable->getPredictionOutcome(), -1) << mode;
    }
    to.soldier.m_parent = nullptr;
}

TEST_F(VDSoldierNetworkableTest, ACutReadIsReportedAndHandsNothingToTheSoldier) {
    // 10 bits end inside the 14-bit mask. 60 bits leave 45 behind the mask and the explosion bit,
    // so the read breaks off among the fields.
    for (const uint32_t keep : {10u, 60u}) {
        SCOPED_TRACE(keep);
        LogCapture log({c_DTWarning, c_DTError});
        Side from, to;
        busy(from);
        from.attach();
        to.attach()->setApplyLock(false);
        to.soldier.hasKitPart = true;
        // A whole read first, so that the cut one is neither the first nor a reset. Since a good
        // read sets the kit part, that list is emptied afterwards along with the log.
        send(from, to, 0);
        log.clear();
        to.soldier.kitPartStates.clear();
        const uint32_t ringCount = to.networkable->getRingCount();
        uint32_t mask = 0;
        from.networkable->snapshot(mask);
        io::BitStream full(256);
        ASSERT_TRUE(from.networkable->write(full, nullptr, 0xFFFFFFFF, 3, true));
        io::BitStream cut(256);
        // Takes the first bits of a valid write, so up to the cut the receiver sees exactly what
        // it would get from a complete stream.
        cut.writeBitsFrom(full.getBuffer(), keep);
        cut.setMode(io::BitStream::ModeRead);
        to.networkable->read(cut, 100.0f, false, nullptr, true);
        EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>{"error reading data"});
        EXPECT_EQ(log.count(c_DTError), 0u) << "received data never ends the server";
        // The flag is cleared after the warning, so the failure is settled within this read and
        // does not stay on the stream.
        EXPECT_FALSE(cut.m_errorFlag);
        EXPECT_EQ(positionOf(&to.soldier), Vec3());
        EXPECT_EQ(to.soldier.selected, std::vector<int8_t>{});
        EXPECT_EQ(to.soldier.kitPartStates, std::vector<int32_t>{});
        // Cut inside the mask the ring stays as it was; later the new record stays with what was read.
        EXPECT_EQ(to.networkable->getRingCount(), keep < 15 ? ringCount : ringCount + 1);
    }
}

// Values beyond their codes go out clamped, with one warning for the template, rather than failing every write.
TEST_F(VDSoldierNetworkableTest, ValuesBeyondTheirCodesAreSentClamped) {
    LogCapture log({c_DTWarning});
    Side from, to;
    from.armor->setMaxHitPoints(150.0f);
    from.armor->setHitPoints(150.0f);
    from.soldier.turnAngle = 200.0f;
    from.soldier.pointAngle = -100.0f;
    // 8 + 3 = 11, past the states the machine has.
    from.soldier.lower.setState(int32_t(c_states) + 3);
    from.attach();
    to.attach();
    // The first record holds 150; written against a maximum of 100, as the receiver's.
    from.armor->setMaxHitPoints(100.0f);
    // Writes directly and not through send, whose snapshot would take a new record and with it
    // lose the 150 hit points. The second pass repeats the same clamping, and the warning count
    // must not grow.
    for (int i = 0; i < 2; ++i) {
        io::BitStream stream(256);
        ASSERT_TRUE(from.networkable->write(stream, nullptr, 0x39FD, 2, false));
        stream.setMode(io::BitStream::ModeRead);
        to.networkable->read(stream, float(i), false, nullptr, false);
    }
    const VDSoldierRecord& r = to.newest();
    EXPECT_EQ(r.hitPoints, 100);
    EXPECT_NEAR(r.turnAngle, 90.0f, 0.01f);
    // Clamped to -80 and not to the lower limit of -45: the code reaches as far down as the larger
    // limit reaches up.
    EXPECT_NEAR(r.pointAngle, -80.0f, 0.01f);
    EXPECT_EQ(r.lowerBodyState, 0) << "a state the machine does not have is none, -1";
    EXPECT_EQ(r.upperBodyState, 0) << "an instance without a state";
    EXPECT_EQ(log.count(c_DTWarning), 1u) << "once for the template";

    // A template without limits leaves the aim one value: 0.
    Side still, shown;
    // With both limits at zero there is no range to scale 12 degrees by. The receiver gets the
    // same limits so that both ends treat the angle alike.
    still.soldier.turnLimits[0] = still.soldier.turnLimits[1] = 0.0f;
    still.soldier.turnAngle = 12.0f;
    still.attach();
    shown.soldier.turnLimits[0] = shown.soldier.turnLimits[1] = 0.0f;
    shown.attach();
    send(still, shown, 0x8);
    EXPECT_EQ(shown.newest().turnAngle, 0.0f);
}

// Received states past the machine's count are no state of it: the read fails and nothing is applied.
TEST_F(VDSoldierNetworkableTest, AReceivedStateTheMachineDoesNotHaveIsRefused) {
    LogCapture log({c_DTWarning, c_DTError});
    Side to;
    to.attach()->setApplyLock(false);
    io::BitStream stream(64);
    stream.writeBits(0x20, 14);
    stream.writeBool(false);
    // 10 fits the four bits but not the eight states, so the width lets it through and the check
    // against the machine's count has to catch it. The mask names the lower body alone, and the
    // explosion bit before this is clear.
    stream.writeBits(c_states + 2, 4);
    stream.setMode(io::BitStream::ModeRead);
    // Even a reset, which would hand the lower body over at once, applies nothing after a refused
    // state.
    to.networkable->read(stream, 0.0f, true, nullptr, false);
    EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>{"error reading data"});
    EXPECT_EQ(log.count(c_DTError), 0u);
    EXPECT_EQ(to.soldier.statesById, (std::vector<std::pair<int32_t, int32_t>>{}));
}

// Mod data whose soldiers have states but no machine ends the server; without the states' bits nothing is missing.
TEST_F(VDSoldierNetworkableTest, WithoutTheStateMachineTheStatesEndTheServer) {
    Side from, to;
    from.attach();
    to.attach();
    // Destroyed after both sides are attached, so the missing machine is met by the write and the
    // read and not by the setup.
    AnimationStateMachine::destroy();
    LogCapture log({c_DTError});
    io::BitStream stream(64);
    EXPECT_FALSE(from.networkable->write(stream, nullptr, 0x20, 2, false));
    // The check comes before the mask is written, so the failed write leaves no bits behind. The
    // write after it carries position and angles, needs no machine, and adds no second error.
    EXPECT_EQ(stream.getSizeInBits(), 0u);
    EXPECT_TRUE(from.networkable->write(stream, nullptr, 0x19, 2, false));
    EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{"No animstatemachine found"});
    log.clear();
    io::BitStream states(64);
    states.writeBits(0x40, 14);
    states.writeBool(false);
    // One more bit behind mask and explosion bit, so the stream is not already at its end where
    // the upper body's state would begin.
    states.writeBits(0, 1);
    states.setMode(io::BitStream::ModeRead);
    to.networkable->read(states, 0.0f, false, nullptr, false);
    EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{"No animstatemachine found"});
    // The failed read leaves no record behind, although its mask was complete.
    EXPECT_EQ(to.networkable->getRingCount(), 0u);
    // Puts a machine back, now without states, because the fixture's destructor destroys one.
    AnimationStateMachine::init();
}

// Records at x = 0, 2, 4, 6, 8 and turn angles 0, 10, 20, 30, 40, `gap` ms apart, from a sender whose node moves at
// 5 a second; the receiver predicts at `now`.
TEST_F(VDSoldierNetworkableTest, ThePredictionByMode) {
    // Marks the rows in which the prediction stores no outcome; the check below turns it into the
    // initial -1.
    constexpr int c_unchanged = -9;
    // The prediction shows the soldier 100 ms behind now: 250 means 150, halfway between x = 2 and
    // x = 4, hence 3. In the same way 1699 lies 1199 ms past the newest record at 400, just inside
    // the limit of 1200, and 1701 just outside. Outcome 2 stands for a place between records, 1
    // for one beyond the newest, and 0 for none usable, where the newest record is shown and the
    // kit part set to 1.
    const struct {
        const char* name;
        PredictionMode mode;
        bool globalCubic;
        float gap;
        float now;
        bool exploding;
        float x;
        float turn;
        int outcome;
        bool kitPartReset;
    } cases[] = {
        {"linear: between the records", io::PMLinear, false, 100.0f, 250.0f, false, 3.0f, 15.0f, 2, false},
        // Estimated from the last two records: 20 a second.
        {"linear: 1199 ms past the newest", io::PMLinear, false, 100.0f, 1699.0f, false, 8.0f + 20.0f * 1.199f,
         40.0f, 1, false},
        {"linear: 1201 ms past the newest", io::PMLinear, false, 100.0f, 1701.0f, false, 8.0f, 40.0f, 0, true},
        {"linear: records 500 ms apart", io::PMLinear, false, 500.0f, 850.0f, false, 8.0f, 40.0f, 0, true},
        {"linear: before the oldest", io::PMLinear, false, 100.0f, 50.0f, false, 8.0f, 40.0f, 0, true},
        // Hermite over evenly spaced records is the line; t keeps its fraction.
        {"cubic: between the records", io::PMCubic, false, 100.0f, 250.5f, false, 3.01f, 15.05f, c_unchanged,
         false},
        {"linear under a cubic setting", io::PMLinear, true, 100.0f, 250.5f, false, 3.01f, 15.05f, c_unchanged,
         false},
        // The received velocity over the extrapolation time.
        {"cubic: past the newest", io::PMCubic, false, 100.0f, 1100.0f, false, 8.0f + 5.0f * 600.0f / 1200.0f,
         40.0f, c_unchanged, false},
        {"cubic: too far past", io::PMCubic, false, 100.0f, 1800.0f, false, 8.0f, 40.0f, c_unchanged, true},
        {"none: the newest", io::PMNone, false, 100.0f, 250.0f, false, 8.0f, 40.0f, c_unchanged, false},
        {"physics: nothing", io::PMUsePhysics, false, 100.0f, 250.0f, false, -1.0f, -1.0f, c_unchanged, false},
        {"blast: only the position moves", io::PMLinear, false, 100.0f, 250.0f, true, 3.0f, -1.0f, c_unchanged,
         false},
        {"blast: past the newest", io::PMNone, false, 100.0f, 1000.0f, true, 8.0f + 20.0f * 0.5f, -1.0f,
         c_unchanged, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_info->setPredictionMode(c.mode);
        // With the cubic setting even a soldier whose own mode is linear takes the cubic path,
        // which shows in the outcome staying at -1.
        m_manager.setGlobalPredictionMode(c.globalCubic ? io::PMCubic : io::PMLinear);
        Side from, to;
        from.soldier.exploding = c.exploding;
        from.node.velocity = Vec3(5, 0, 0);
        from.attach();
        to.soldier.hasKitPart = true;
        to.attach(m_info);
        for (int i = 0; i < 5; ++i) {
            from.soldier.setTransform(placed(0, Vec3(2.0f * float(i), 0, 0)));
            from.soldier.turnAngle = 10.0f * float(i);
            from.soldier.lower.setState(i);
            // The first of the five reads is a reset and the blast reads place the soldier at
            // once, so the receiver is moved before any prediction. That is why its fields are
            // overwritten below.
            send(from, to, 0xFFFFFFFF, c.gap * float(i));
        }
        // What the reads left, so that the prediction's own steps show.
        to.soldier.setTransform(placed(0, Vec3(-1, 0, 0)));
        to.soldier.turnAngle = -1.0f;
        // A prediction that takes the soldier over clears the acceleration, so this value is left
        // standing where physics or a blast keeps control of the motion.
        to.node.acceleration = Vec3(7, 7, 7);
        // Each of the reads has already set the kit part, so the prediction's own call is found by
        // comparing sizes.
        const size_t kitStates = to.soldier.kitPartStates.size();
        to.networkable->predict(c.now);
        EXPECT_NEAR(positionOf(&to.soldier).x, c.x, 1e-3f);
        // A step of 16 bits over 90 degrees.
        EXPECT_NEAR(to.soldier.turnAngle, c.turn, 0.003f);
        EXPECT_EQ(to.networkable->getPredictionOutcome(), c.outcome == c_unchanged ? -1 : c.outcome);
        EXPECT_EQ(to.soldier.kitPartStates.size(), kitStates + (c.kitPartReset ? 1 : 0));
        if (c.kitPartReset) {
            EXPECT_EQ(to.soldier.kitPartStates.back(), 1);
        }
        const bool moved = c.mode != io::PMUsePhysics && !c.exploding;
        EXPECT_EQ(to.node.acceleration, moved ? Vec3() : Vec3(7, 7, 7));
        if (c.mode == io::PMNone && !c.exploding) {
            // The fake ignores states set by id, so index 4, the newest record's, can only have
            // been set on the instance itself.
            EXPECT_EQ(to.soldier.lower.getStateIndex(), 4);
        }
    }
    m_manager.setGlobalPredictionMode(io::PMLinear);
}

TEST_F(VDSoldierNetworkableTest, RecordsOfOneTimeEstimateNoVelocity) {
    m_info->setPredictionMode(io::PMLinear);
    Side from, to;
    from.node.velocity = Vec3(5, 0, 0);
    // A blast moves the position by the velocity estimated from the last two records and not by
    // the 5 a second that was sent, which makes the estimate visible.
    from.soldier.exploding = true;
    from.attach();
    to.attach(m_info);
    send(from, to, 0xFFFFFFFF, 100.0f);
    from.soldier.setTransform(placed(0, Vec3(4, 0, 0)));
    // Same time as the first record but 4 units further on. Distance over time would divide by
    // zero here.
    send(from, to, 0xFFFFFFFF, 100.0f);
    to.networkable->predict(700.0f);
    // The estimate takes the place of the received 5 in the record, and is zero when no time has
    // passed.
    EXPECT_EQ(to.newest().velocity, Vec3());
    EXPECT_EQ(positionOf(&to.soldier).x, 4.0f) << "nothing to extrapolate by";
}

}  // namespace
}  // namespace vdsoldiernetworkabletest
