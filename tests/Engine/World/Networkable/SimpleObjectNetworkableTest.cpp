/*
 * Checks how a simple object's placement, motion, hit points, sleep and spawner byte reach another
 * object through a record, a bit stream and the receiver's prediction. Binding a networkable makes
 * its first record, a snapshot takes the next and answers which fields changed, and a write sends
 * the fields named by an 11-bit mask. Motion fields need a mobile node and hit points an armour,
 * on both sides alike, since the reader works out from its own object which fields follow. The
 * prediction tests feed timed records and check where each mode puts the object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../ArmorFakes.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "ReplicationFakes.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"

namespace simpleobjectnetworkabletest {
namespace {

using namespace nettest;

using T = SimpleObjectNetworkableTraits;
using testsupport::PhysicsNodeFake;
using vdtest::LogCapture;

Vec3 positionOf(IObject* o) {
    // The matrix keeps its translation in the fourth row.
    const Mat4& m = o->getTransform();
    return Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// One side of the replication: an object with, on request, a mobile or static physics node and an armour.
struct Side {
    // A static side has a node too; `mobile` decides whether the node's motion and sleep are
    // replicated. Node and armour are in place before attach binds the networkable.
    Side(bool mobile, bool withArmor) : object(&objectTemplate) {
        node.mobile = mobile;
        object.setComponent(IID_IPhysicsNode, &node);
        if (withArmor) armor = worldtest::fitArmor(object, 100.0f);
    }
    // A destructor's body runs before its members are destroyed, so the networkable is released
    // while the object it is bound to still stands.
    ~Side() {
        if (networkable) networkable->release();
    }
    // Binding records the object as it stands, except for the state byte. What a test sets before
    // this call can be written at once, and later changes need a snapshot.
    SimpleObjectNetworkable* attach() {
        networkable = static_cast<SimpleObjectNetworkable*>(
            static_cast<INetworkable*>(SimpleObjectNetworkable::create(IID_INetworkable, 0)));
        networkable->init(&object);
        return networkable;
    }

    // The template and the node are declared before the object and so destroyed after it, which
    // keeps the object's pointers to them valid for its whole life.
    ReplicatedTemplate objectTemplate{"crate", 1, 38014};
    PhysicsNodeFake node;
    ReplicatedObject object;
    Armor* armor = nullptr;
    SimpleObjectNetworkable* networkable = nullptr;
};

class SimpleObjectNetworkableTest : public ::testing::Test {
protected:
    // The global manager points into the fixture for the length of the test. The sides are locals
    // of the test body, so they are gone before the pointer is cleared.
    SimpleObjectNetworkableTest() { io::networkManager = &m_manager; }
    ~SimpleObjectNetworkableTest() override { io::networkManager = nullptr; }

    worldtest::ScopedArmorPool m_armors;
    io::NetworkManager m_manager;
};

// The bits each field takes, measured on the stream's own writers.
template <typename Write>
uint32_t bitsOf(Write write) {
    // Sizes are measured and not written down, so the tests below do not depend on how the stream
    // packs a vector or a rotation.
    io::BitStream s(64);
    write(s);
    return s.getSizeInBits();
}

TEST_F(SimpleObjectNetworkableTest, ConstantsOfTheKind) {
    Side side(true, false);
    SimpleObjectNetworkable* n = side.attach();
    // This is rotation 0x1, position 0x2, hit points 0x10, sleeping 0x80 and the state byte 0x400.
    // The six motion vectors are not part of a full update.
    EXPECT_EQ(n->fullUpdateMask(), 0x493u);
    EXPECT_EQ(n->minimumBits(), 10u);
    EXPECT_EQ(T::c_classId, 39000u);
}

TEST_F(SimpleObjectNetworkableTest, WhatAWriteCarries) {
    const Vec3 p(12.5f, 3.0f, -40.25f);
    // The position is measured with the very point the objects are placed at, and a motion vector
    // as zero against zero, because an encoded size may depend on the value.
    const uint32_t position = bitsOf([&](io::BitStream& s) { s.writeVec3(p, 0.0005f); });
    const uint32_t rotation = bitsOf([&](io::BitStream& s) { s.writeQuaternion(Quat(), 16); });
    const uint32_t zeroVector = bitsOf([&](io::BitStream& s) { s.writeDeltaVec3(Vec3(), Vec3(), 0.001f); });
    // After the 11-bit mask come the fields the side can fill: 7 bits of hit points for a maximum
    // of 100, 1 for sleeping and 2 for the state byte. Mask 0x36C names the six motion vectors,
    // and 0x3EC adds the sleeping flag. A static node has none of these, so only the 11 bits of
    // the mask remain.
    const struct {
        const char* name;
        bool mobile, armor;
        uint32_t mask;
        uint32_t bits;
    } cases[] = {
        {"static with armour: no sleeping flag", false, true, 0x493, 11 + position + rotation + 7 + 2},
        {"static without armour", false, false, 0x493, 11 + position + rotation + 2},
        {"mobile without armour", true, false, 0x493, 11 + position + rotation + 1 + 2},
        {"physics fields of a mobile node", true, false, 0x36C, 11 + 6 * zeroVector},
        {"physics fields of a static node", false, true, 0x3EC, 11},
        {"every field", true, true, 0xFFFFFFFF, 11 + position + rotation + 6 * zeroVector + 1 + 7 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side side(c.mobile, c.armor);
        // The object is placed before binding because the write below sends the first record,
        // without a snapshot.
        side.object.setTransform(placed(0.0f, p));
        SimpleObjectNetworkable* n = side.attach();
        io::BitStream stream(64);
        ASSERT_TRUE(n->write(stream, nullptr, c.mask, 2, false));
        EXPECT_EQ(stream.getSizeInBits(), c.bits);
        stream.setMode(io::BitStream::ModeRead);
        EXPECT_EQ(stream.readBits(11), c.mask & 0x7FF) << "the whole mask goes out, bits without fields too";
    }
}

TEST_F(SimpleObjectNetworkableTest, FirstRecordHasStateZeroAndTheFirstSnapshotSendsIt) {
    // The spawner's byte is 3 but the first record says 0, so the first snapshot finds a
    // difference and answers 0x400. Hit points and velocity are already recorded as they are and
    // add no bit.
    Side side(true, true);
    side.object.spawnerState = 3;
    side.armor->setHitPoints(41.2f);
    side.node.velocity = Vec3(1, 2, 3);
    SimpleObjectNetworkable* n = side.attach();
    const SimpleObjectRecord* first = n->getRingEntry(0);
    EXPECT_EQ(first->state, 0u);
    EXPECT_EQ(first->hitPoints, 42) << "rounded up";
    EXPECT_EQ(first->velocity, Vec3(1, 2, 3));
    uint32_t mask = 0;
    n->snapshot(mask);
    EXPECT_EQ(mask, 0x400u);
    EXPECT_EQ(n->getRingEntry(1)->state, 3u);
}

TEST_F(SimpleObjectNetworkableTest, SnapshotMasksFollowTheObject) {
    // Each row changes one thing and expects at most its one bit. The rows with mask 0 show what
    // is passed over: 99.5 hit points round up to the 100 already recorded, and a static node's
    // velocity is not looked at.
    const struct {
        const char* name;
        bool mobile;
        std::function<void(Side&)> change;
        uint32_t mask;
    } cases[] = {
        {"nothing", true, [](Side&) {}, 0},
        {"moved", true, [](Side& s) { s.object.setTransform(placed(0, {1, 0, 0})); }, 0x2},
        {"turned", true, [](Side& s) { s.object.setTransform(placed(30, {})); }, 0x1},
        {"velocity", true, [](Side& s) { s.node.velocity = Vec3(0, 1, 0); }, 0x4},
        {"angular velocity", true, [](Side& s) { s.node.angularVelocity = Vec3(0, 1, 0); }, 0x8},
        {"acceleration", true, [](Side& s) { s.node.acceleration = Vec3(0, 1, 0); }, 0x20},
        {"angular acceleration", true, [](Side& s) { s.node.angularAcceleration = Vec3(0, 1, 0); }, 0x40},
        {"fell asleep", true, [](Side& s) { s.node.sleepCounter = 0; }, 0x80},
        {"second acceleration", true, [](Side& s) { s.node.frictionAcceleration = Vec3(1, 0, 0); }, 0x100},
        {"second angular acceleration", true, [](Side& s) { s.node.frictionAngularAcceleration = Vec3(1, 0, 0); },
         0x200},
        {"hit points", true, [](Side& s) { s.armor->setHitPoints(50.0f); }, 0x10},
        {"a fraction off keeps the whole number", true, [](Side& s) { s.armor->setHitPoints(99.5f); }, 0},
        {"velocity of a static node", false, [](Side& s) { s.node.velocity = Vec3(0, 1, 0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side side(c.mobile, true);
        SimpleObjectNetworkable* n = side.attach();
        uint32_t mask = 0;
        // This snapshot brings the record up to the untouched object, and its answer is cleared so
        // that only the change below counts.
        n->snapshot(mask);
        mask = 0;
        c.change(side);
        n->snapshot(mask);
        EXPECT_EQ(mask, c.mask);
    }
}

// The record takes the object's transform as a rotation; the object keeps its own and is not moved again.
TEST_F(SimpleObjectNetworkableTest, SnapshotLeavesTheObjectAsItStands) {
    Side side(false, false);
    Mat4 skewed = placed(20.0f, {5, 6, 7});
    skewed.m[0][1] += 0.25f;  // not a rotation: the record cannot hold it
    side.object.setTransform(skewed);
    SimpleObjectNetworkable* n = side.attach();
    // The first argument sets flags and the second clears them. With `moved` cleared here, finding
    // it set afterwards could only be the snapshot's doing.
    side.object.setFlags(0, moved);
    uint32_t mask = 0;
    n->snapshot(mask);
    // The comparison is exact: writing the recorded rotation back to the object would lose the
    // added 0.25.
    const Mat4& now = side.object.getTransform();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(now.m[row][col], skewed.m[row][col]) << row << col;
    EXPECT_EQ(side.object.m_flags & moved, 0u);
    EXPECT_FALSE(n->isChangeMarked()) << "a snapshot is no change";
}

// A snapshot of an object with no mobile node and no parent finds only what its setters marked: the networkable
// is marked by every change of what it records, and by what makes it record more.
TEST_F(SimpleObjectNetworkableTest, EveryChangeOfAStillObjectMarksItsNetworkable) {
    // The last row attaches the armour the object already has, so attaching marks the networkable
    // even when the armour is the same.
    const struct {
        const char* name;
        std::function<void(Side&)> change;
        bool marked;
    } cases[] = {
        {"nothing", [](Side&) {}, false},
        {"moved", [](Side& s) { s.object.setPosition({1, 0, 0}); }, true},
        {"turned", [](Side& s) { s.object.setTransform(placed(30, {})); }, true},
        {"hit points", [](Side& s) { s.armor->setHitPoints(50.0f); }, true},
        {"damaged", [](Side& s) { s.armor->addDamage(5.0f); }, true},
        {"an armour attached", [](Side& s) { s.object.setComponent(IID_IArmor, s.armor); }, true},
    };
    std::vector<std::string> armorLog;
    worldtest::FakeArmorServer armorGame(&armorLog);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side side(false, false);
        // An armour of the object's own, as its template makes it.
        side.armor = new Armor(nullptr);
        side.armor->setOwner(&side.object);
        side.armor->setMaxHitPoints(100.0f);
        side.armor->setHitPoints(100.0f);
        side.object.setComponent(IID_IArmor, side.armor);
        // The object holds its own reference from setComponent, so this gives up the one from
        // `new` and leaves `side.armor` usable as long as the object keeps the armour.
        side.armor->release();
        SimpleObjectNetworkable* n = side.attach();
        // The object's setters reach the networkable through this component. Side::attach binds in
        // the other direction only, so without this line no change could mark it.
        side.object.setComponent(IID_INetworkable, static_cast<INetworkable*>(n));
        EXPECT_TRUE(n->snapshotsOnlyWhenMarked());
        uint32_t mask = 0;
        n->snapshot(mask);
        std::vector<NetworkableBase*> marked;
        // Marks left over from the setup are taken away, so that one found after the change comes
        // from the change.
        NetworkableBase::takeMarkedNetworkables(marked);
        c.change(side);
        EXPECT_EQ(n->isChangeMarked(), c.marked);
        // Taking the marks again keeps this side's networkable from staying listed when the side
        // is destroyed at the end of the case.
        NetworkableBase::takeMarkedNetworkables(marked);
    }
}
TEST_F(SimpleObjectNetworkableTest, DisabledObjectIsNotSnapshot) {
    Side side(true, false);
    SimpleObjectNetworkable* n = side.attach();
    side.object.setFlags(disabled, 0);
    // An enabled object would answer 0x2 for this move. The newest index stays at 0, the record
    // made by binding.
    side.object.setTransform(placed(0, {9, 9, 9}));
    uint32_t mask = 0;
    n->snapshot(mask);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(n->getNewestIndex(), 0u);
}

// Sender and receiver of one state: written full, read as a reset.
TEST_F(SimpleObjectNetworkableTest, RoundTrips) {
    const Vec3 p(100.25f, 20.5f, -300.75f);
    // A position sent on its own comes back exactly, hence the tolerance of 0. Sent as a
    // difference from a reference point or a baseline, it may be off by up to 0.001.
    const struct {
        const char* name;
        bool reference;
        bool baseline;
        float tolerance;
    } cases[] = {
        {"without a reference point", false, false, 0.0f},
        {"against a reference point", true, false, 0.001f},
        {"against a baseline", false, true, 0.001f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side from(true, true), to(true, true);
        from.object.setTransform(placed(35.0f, p));
        from.node.velocity = Vec3(4, -1, 0.5f);
        from.node.angularVelocity = Vec3(0, 0.75f, 0);
        from.node.acceleration = Vec3(0, -9.8f, 0);
        from.node.frictionAngularAcceleration = Vec3(0.5f, 0, 0);
        from.node.sleepCounter = 0;
        from.armor->setHitPoints(57.3f);
        from.object.spawnerState = 2;
        SimpleObjectNetworkable* sender = from.attach();
        uint32_t mask = 0;
        // Binding recorded state 0, so without this snapshot the spawner's 2 would not be sent.
        sender->snapshot(mask);
        SimpleObjectNetworkable* receiver = to.attach();
        // Hit points and the sleeping flag reach the object only once the lock is off.
        receiver->setApplyLock(false);

        StateBuffer baseline;
        if (c.baseline) {
            // Both sides hold the same earlier state; the cursor stands at the second record of a descriptor.
            Side earlier(true, true);
            earlier.object.setTransform(placed(0, Vec3(100, 20, -300)));
            earlier.node.velocity = Vec3(4, -1, 0);
            SimpleObjectNetworkable* e = earlier.attach();
            baseline.cursor = 100;
            ASSERT_TRUE(e->saveState(baseline));
            // saveState moved the cursor past its record. It goes back to 100 so that the write
            // takes its differences from the state just saved.
            baseline.cursor = 100;
        }
        io::BitStream stream(128);
        if (c.reference) stream.setReference(Vec3(100, 20, -300));
        ASSERT_TRUE(sender->write(stream, c.baseline ? &baseline : nullptr, 0xFFFFFFFF, 3, true));
        if (c.baseline) {
            // The write steps over the baseline record as it uses it: 25 floats of 4 bytes take
            // the cursor from 100 to 200.
            EXPECT_EQ(baseline.cursor, 200);
        }
        stream.setMode(io::BitStream::ModeRead);
        // The reader has to start at the same record as the writer, or it would add the
        // differences to other values.
        if (c.baseline) baseline.cursor = 100;
        receiver->read(stream, 0.0f, false, c.baseline ? &baseline : nullptr, true);
        EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits()) << "read as much as was written";

        // The receiver asked for no reset, but its first read counts as one, so the object is
        // placed at once without a prediction.
        expectNear(positionOf(&to.object), p, c.tolerance, "position");
        const Mat4& shown = to.object.getTransform();
        const Mat4 turned = placed(35.0f, p);
        EXPECT_NEAR(shown.m[0][0], turned.m[0][0], 1e-5f);
        EXPECT_NEAR(shown.m[2][0], turned.m[2][0], 1e-5f);
        expectNear(to.node.velocity, Vec3(4, -1, 0.5f), 0.001f, "velocity");
        expectNear(to.node.angularVelocity, Vec3(0, 0.75f, 0), 0.001f, "angular velocity");
        expectNear(to.node.acceleration, Vec3(0, -9.8f, 0), 0.0001f, "acceleration");
        expectNear(to.node.frictionAngularAcceleration, Vec3(0.5f, 0, 0), 0.0001f, "second angular");
        EXPECT_EQ(to.node.sleepCounter, -1) << "a sleeping record puts the node to sleep";
        // The sender's 57.3 was recorded rounded up to 58.
        EXPECT_EQ(to.armor->getHitPoints(), 58.0f);
        EXPECT_EQ(to.object.spawnerState, 2);
        EXPECT_EQ(receiver->getPredictionOutcome(), -1);
    }
}

TEST_F(SimpleObjectNetworkableTest, ApplyLockKeepsHitPointsAndSleepButNotTheStateByte) {
    // The receiver is left with the lock it has from the start. Its armour and node keep their
    // first values of 100, although the stream holds 30 hit points and a sleeping flag.
    Side from(true, true), to(true, true);
    from.armor->setHitPoints(30.0f);
    from.node.sleepCounter = 0;
    from.object.spawnerState = 1;
    SimpleObjectNetworkable* sender = from.attach();
    uint32_t mask = 0;
    sender->snapshot(mask);
    SimpleObjectNetworkable* receiver = to.attach();
    io::BitStream stream(128);
    ASSERT_TRUE(sender->write(stream, nullptr, 0xFFFFFFFF, 3, true));
    stream.setMode(io::BitStream::ModeRead);
    // Even a read that asks for a reset does not get round the lock.
    receiver->read(stream, 0.0f, true, nullptr, true);
    EXPECT_EQ(to.armor->getHitPoints(), 100.0f);
    EXPECT_EQ(to.node.sleepCounter, 100);
    EXPECT_EQ(to.object.spawnerState, 1);
}

TEST_F(SimpleObjectNetworkableTest, HitPointsGoInTheArmoursRange) {
    LogCapture log({c_DTWarning, c_DTError});
    // The range runs from 0 to the maximum rounded down, so 100 fits in 7 bits while 128 needs 129
    // values and an eighth. With 99.5 the hit points round up to 100 and the maximum down to 99,
    // so 99 goes out and the clamping is reported. A maximum of 0.5 rounds down to 0, and the
    // field still takes 1 bit.
    const struct {
        const char* name;
        float max, hitPoints;
        uint32_t bits;
        float received;
    } cases[] = {
        {"a maximum of 100 takes 7 bits", 100.0f, 64.0f, 7, 64.0f},
        {"a maximum of 128 takes 8 bits", 128.0f, 128.0f, 8, 128.0f},
        {"above the rounded-down maximum goes out clamped", 99.5f, 99.5f, 7, 99.0f},
        {"a maximum below 1 leaves one value", 0.5f, 0.0f, 1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Side from(false, true), to(false, true);
        from.armor->setMaxHitPoints(c.max);
        from.armor->setHitPoints(c.hitPoints);
        // Both sides need the same maximum, because the reader derives the width of the field from
        // its own armour.
        to.armor->setMaxHitPoints(c.max);
        SimpleObjectNetworkable* sender = from.attach();
        SimpleObjectNetworkable* receiver = to.attach();
        receiver->setApplyLock(false);
        io::BitStream stream(16);
        ASSERT_TRUE(sender->write(stream, nullptr, 0x10, 2, false));
        EXPECT_EQ(stream.getSizeInBits(), 11 + c.bits);
        stream.setMode(io::BitStream::ModeRead);
        receiver->read(stream, 0.0f, false, nullptr, false);
        EXPECT_EQ(to.armor->getHitPoints(), c.received);
    }
    EXPECT_EQ(log.count(c_DTWarning), 1u) << "one report for the template";
    EXPECT_EQ(log.count(c_DTError), 0u);
}

TEST_F(SimpleObjectNetworkableTest, SaveStateFillsTheBaselineRecord) {
    const struct {
        uint16_t cursor;
        bool fits;
        uint16_t after;
    } cases[] = {{0, true, 100}, {412, true, 512}, {413, false, 413}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        Side side(true, false);
        // The setup numbers the values 1 to 21 in the order they are saved, which is not the order
        // of the mask bits. The second angular acceleration comes before the second acceleration,
        // though its mask bit is the higher one.
        side.object.setTransform(placed(0, {1, 2, 3}));
        side.node.velocity = Vec3(4, 5, 6);
        side.node.acceleration = Vec3(7, 8, 9);
        side.node.angularVelocity = Vec3(10, 11, 12);
        side.node.angularAcceleration = Vec3(13, 14, 15);
        side.node.frictionAngularAcceleration = Vec3(16, 17, 18);
        side.node.frictionAcceleration = Vec3(19, 20, 21);
        SimpleObjectNetworkable* n = side.attach();
        StateBuffer buffer;
        buffer.cursor = c.cursor;
        EXPECT_EQ(n->saveState(buffer), c.fits);
        EXPECT_EQ(buffer.cursor, c.after);
        if (!c.fits) continue;
        float values[25];
        // The floats start at the index the cursor had before the call.
        std::memcpy(values, &buffer.words[c.cursor], sizeof(values));
        for (int i = 0; i < 21; ++i) EXPECT_EQ(values[i], float(i + 1)) << "value " << i;
        // The object is not turned, so its rotation is the identity with x = 0 and w = 1.
        EXPECT_EQ(values[21], 0.0f);
        EXPECT_EQ(values[24], 1.0f) << "rotation w last";
    }
}

// A receiver whose records arrive every 100 ms, predicted in one mode.
class SimpleObjectPredictTest : public SimpleObjectNetworkableTest {
protected:
    SimpleObjectPredictTest() {
        auto* infos = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
            createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        // The info belongs to the manager released below, so the fixture takes a reference of its
        // own to use it until the end of the test.
        m_info = infos->createInfo("moving");
        m_info->addRef();
        infos->release();
    }
    ~SimpleObjectPredictTest() override { m_info->release(); }

    static constexpr int c_records = 5;

    // Positions 0, 2, 4, 6, 8 along x at 0, 100, ... 400 ms; the newest record says `sleeping`.
    void receive(Side& to, bool sleeping = false) {
        // The sending side lives only for this call. The receiver works from the records it has
        // read and does not need it for the predictions that follow.
        Side from(true, false);
        SimpleObjectNetworkable* sender = from.attach();
        SimpleObjectNetworkable* receiver = to.attach();
        // The info comes before the reads, because its mode already matters there: under
        // use-physics each read is a reset and the ring does not fill up.
        receiver->setInfo(m_info);
        receiver->setApplyLock(false);
        for (int i = 0; i < c_records; ++i) {
            from.object.setTransform(placed(0, Vec3(float(i) * 2.0f, 0, 0)));
            // A counter of 0 is recorded as asleep and 100 as awake.
            from.node.sleepCounter = sleeping && i == c_records - 1 ? 0 : 100;
            uint32_t mask = 0;
            sender->snapshot(mask);
            io::BitStream stream(128);
            ASSERT_TRUE(sender->write(stream, nullptr, 0xFFFFFFFF, 3, true));
            stream.setMode(io::BitStream::ModeRead);
            receiver->read(stream, float(i) * 100.0f, false, nullptr, true);
        }
    }

    NetworkableInfo* m_info = nullptr;
};

TEST_F(SimpleObjectPredictTest, EveryMode) {
    // The time shown is 100 ms before `now`. At 250 that is 150 ms, halfway from 2 to 4, so x = 3.
    // At 600 it is 500 ms, 100 ms past the newest record at 8, and 2 units per 100 ms give 10; the
    // same estimate appears as a node velocity of 20 per second. In linear mode a static node
    // stays at 0, where the first read put it. Outcome -1 means that no record was interpolated or
    // extrapolated.
    const struct {
        const char* name;
        PredictionMode mode;
        bool mobile;
        float now;
        float x;
        Vec3 nodeVelocity;
        int32_t outcome;
    } cases[] = {
        {"none: the newest record, velocity left alone", io::PMNone, true, 250.0f, 8.0f, {3, 3, 3}, -1},
        {"linear, static node: stays where the reset put it", io::PMLinear, false, 250.0f, 0.0f, {}, -1},
        {"linear: interpolated", io::PMLinear, true, 250.0f, 3.0f, {20, 0, 0}, 2},
        {"linear: extrapolated at the estimate", io::PMLinear, true, 600.0f, 10.0f, {20, 0, 0}, 1},
        {"cubic, static node: interpolated all the same", io::PMCubic, false, 250.0f, 3.0f, {}, 2},
        {"cubic: the physics vectors cleared", io::PMCubic, true, 250.0f, 3.0f, {3, 3, 3}, 2},
        {"use physics: left to the node", io::PMUsePhysics, true, 250.0f, 4.0f, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set before the records are received, since it changes how they are read.
        m_info->setPredictionMode(c.mode);
        Side to(c.mobile, false);
        receive(to);
        // These values differ from anything the records give, so each vector shows whether the
        // prediction left it, cleared it or set it to the estimate.
        to.node.velocity = Vec3(3, 3, 3);
        to.node.angularVelocity = Vec3(1, 1, 1);
        to.node.acceleration = Vec3(1, 1, 1);
        if (c.mode == io::PMUsePhysics) {
            EXPECT_EQ(to.networkable->getRingCount(), 1u) << "every read is a reset";
            // The node's own movement is played by the test. The prediction has to leave the
            // object at 4, although the last record read says 8.
            to.object.setTransform(placed(0, {4.0f, 0, 0}));
        }
        to.networkable->predict(c.now);
        EXPECT_NEAR(positionOf(&to.object).x, c.x, 1e-3f);
        EXPECT_EQ(to.networkable->getPredictionOutcome(), c.outcome);
        // A static node's vectors are not checked, and neither are those of a node left to its own
        // physics.
        if (c.mobile && c.mode != io::PMUsePhysics) {
            expectNear(to.node.velocity, c.nodeVelocity, 1e-3f, "node velocity");
            EXPECT_EQ(to.node.angularVelocity, Vec3()) << "the other physics vectors are cleared";
            EXPECT_EQ(to.node.acceleration, Vec3());
        }
    }
}

TEST_F(SimpleObjectPredictTest, LinearEstimateIsZeroWithoutIncreasingTimes) {
    m_info->setPredictionMode(io::PMLinear);
    Side to(true, false);
    Side from(true, false);
    SimpleObjectNetworkable* sender = from.attach();
    SimpleObjectNetworkable* receiver = to.attach();
    receiver->setInfo(m_info);
    // Both records carry the time 50 and lie 1 apart. A velocity from them would divide by a time
    // step of zero, so the estimate has to be zero instead.
    for (int i = 0; i < 2; ++i) {
        from.object.setTransform(placed(0, Vec3(float(i), 0, 0)));
        uint32_t mask = 0;
        sender->snapshot(mask);
        io::BitStream stream(128);
        ASSERT_TRUE(sender->write(stream, nullptr, 0xFFFFFFFF, 3, true));
        stream.setMode(io::BitStream::ModeRead);
        receiver->read(stream, 50.0f, false, nullptr, true);
    }
    // The 5s have to give way to the zero estimate, which shows that the prediction wrote it and
    // did not merely skip the node.
    to.node.velocity = Vec3(5, 5, 5);
    receiver->predict(200.0f);
    EXPECT_EQ(to.node.velocity, Vec3());
}

TEST_F(SimpleObjectPredictTest, SleepFollowsTheNewestRecordOrTheHold) {
    // The hold wins over a newest record that says awake. A node put to sleep has a counter of -1,
    // and one kept awake is set back to 100.
    const struct {
        const char* name;
        bool sleeping, hold;
        int32_t counter;
    } cases[] = {{"awake", false, false, 100}, {"asleep", true, false, -1}, {"held asleep", false, true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Use-physics leaves the placement to the node, yet the prediction still sets its sleep.
        m_info->setPredictionMode(io::PMUsePhysics);
        Side to(true, false);
        receive(to, c.sleeping);
        to.networkable->setHoldAsleep(c.hold);
        // The 7 is none of the expected results, so in each case the prediction has to write the
        // counter.
        to.node.sleepCounter = 7;
        to.networkable->predict(250.0f);
        EXPECT_EQ(to.node.sleepCounter, c.counter);
    }
}

}  // namespace
}  // namespace simpleobjectnetworkabletest
