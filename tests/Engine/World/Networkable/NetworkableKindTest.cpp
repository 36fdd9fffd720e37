/*
 * Checks how a networkable records, sends, receives and predicts state, using a small test kind
 * with seven fields. State flows from the sender's object and the shared testLive values through
 * snapshot() and write() into a bit stream, then through read() into the receiver's ring of 16
 * entries, and from there by predict() onto the receiver's object. Most tests drive that path with
 * the fixture's send() and look at the ring or at the object's position. testLive is one global
 * serving both ends and has to be reset for each test. The first read of a fresh networkable
 * counts as a reset, so tests that need a clean ring build a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../WorldFakes.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Object.h"
#include "support/LogCapture.h"
#include "support/TestNetworkable.h"

namespace networkablekindtest {
namespace {

using namespace nettest;

using worldtest::ScopedObjectPool;
using vdtest::LogCapture;

// Builds a pure translation: the rotation stays identity and the position goes into row 3, where
// shown() reads it back.
Mat4 at(const Vec3& p) {
    Mat4 m = Mat4::identity();
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

class NetworkableKindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values set by an earlier test would otherwise reach this one's snapshots.
        testLive = TestLiveState{};
        io::networkManager = &m_networkManager;
        m_senderObject = new Object(nullptr);
        m_receiverObject = new Object(nullptr);
        m_sender = newTestNetworkable(m_senderObject);
        m_receiver = newTestNetworkable(m_receiverObject);
        // Only the receiver gets an info, since its prediction mode is what the tests vary; the
        // sender runs without one.
        m_receiver->setInfo(m_info);
    }
    // The networkables go before the objects they were made for, and the info goes last, after the
    // receiver that uses it.
    void TearDown() override {
        m_sender->release();
        m_receiver->release();
        m_senderObject->release();
        m_receiverObject->release();
        io::networkManager = nullptr;
        m_info->release();
    }

    // The sender's object moves to `p`; one snapshot, a full write and a read on the receiver stamped `time`.
    void send(float time, const Vec3& p, const Vec3& velocity = {}, bool reset = false) {
        m_senderObject->setTransform(at(p));
        // Overwrites the live velocity on every call, with zero unless the caller passes one; the
        // other live values are sent as the test left them.
        testLive.velocity = velocity;
        // The change mask is thrown away, because the write below asks for every field whether it
        // changed or not.
        uint32_t mask = 0;
        m_sender->snapshot(mask);
        io::BitStream stream(256);
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_TRUE(m_sender->write(stream, nullptr, 0xFFFFFFFF, 3, true));
        stream.setMode(io::BitStream::ModeRead);
        m_receiver->read(stream, time, reset, nullptr, true);
    }

    Vec3 shown() const {
        const Mat4& m = m_receiverObject->getTransform();
        return Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
    }

    // Declared first and so destroyed last, after the other members.
    ScopedObjectPool m_pool;
    io::NetworkManager m_networkManager;
    Object* m_senderObject = nullptr;
    Object* m_receiverObject = nullptr;
    TestNetworkable* m_sender = nullptr;
    TestNetworkable* m_receiver = nullptr;
    // The info is made by a manager that does not outlive this initialiser. The extra reference,
    // taken before the manager is released, keeps the info alive until TearDown.
    NetworkableInfo* m_info = [] {
        auto* manager = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
            createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        NetworkableInfo* info = manager->createInfo("test");
        info->addRef();
        manager->release();
        return info;
    }();
};

TEST_F(NetworkableKindTest, FreshNetworkableHasTheBaseDefaults) {
    EXPECT_EQ(m_sender->getNetworkId(), 0);
    EXPECT_EQ(m_sender->getInfo(), nullptr);
    EXPECT_TRUE(m_sender->getGhostFlag());
    EXPECT_EQ(m_sender->getBasePriority(), 1.0f);
    EXPECT_TRUE(m_sender->getApplyLock());
    // This pending reset is what turns the first read into a reset, even when the caller passes
    // false.
    EXPECT_TRUE(m_sender->isResetPending());
    EXPECT_EQ(m_sender->getRingCount(), 0u);
    EXPECT_EQ(m_sender->getControllingPlayer(), -1);
    EXPECT_EQ(m_sender->getObject(), m_senderObject);
    EXPECT_FALSE(m_sender->getHoldAsleep());
    EXPECT_EQ(m_sender->getPredictionOutcome(), -1);
    EXPECT_EQ(m_sender->getObjectInterface(), m_sender->queryInterface(IID_INetworkableObject));
    EXPECT_NE(m_sender->queryInterface(IID_INetworkableObject), m_sender->queryInterface(IID_INetworkable))
        << "the object interface is the NetworkableObjectBase part";
    EXPECT_EQ(m_sender->queryInterface(IID_IObject), nullptr);
}

TEST_F(NetworkableKindTest, RingInsertionByNumberOfReads) {
    // Entry number n lands in slot n % 16, counting from 0. After 17 reads the newest is in slot 0
    // and has replaced the first, so the oldest is slot 1; after 20 reads the newest is 19 % 16 =
    // 3 and the oldest 4.
    const struct {
        int reads;
        uint32_t count, oldest, newest;
    } cases[] = {{1, 1, 0, 0}, {2, 2, 0, 1}, {16, 16, 0, 15}, {17, 16, 1, 0}, {20, 16, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.reads) + " reads");
        TestNetworkable* n = newTestNetworkable(m_receiverObject);
        for (int i = 0; i < c.reads; ++i) {
            io::BitStream stream(16);
            // An empty change mask: seven zero bits, one for each field, and no values after them.
            // Such a read still adds an entry, with its own time stamp.
            stream.writeBits(0, 7);
            stream.setMode(io::BitStream::ModeRead);
            n->read(stream, float(i * 10), false, nullptr, true);
            EXPECT_FALSE(n->isResetPending());
        }
        EXPECT_EQ(n->getRingCount(), c.count);
        EXPECT_EQ(n->getOldestIndex(), c.oldest);
        EXPECT_EQ(n->getNewestIndex(), c.newest);
        EXPECT_EQ(n->getRingEntry(c.newest)->timeStamp, float((c.reads - 1) * 10));
        n->release();
    }
}

TEST_F(NetworkableKindTest, FirstReadIsAResetAndAppliesAtOnce) {
    send(0.0f, {3.0f, 4.0f, 5.0f});
    EXPECT_EQ(m_receiver->getRingCount(), 1u);
    EXPECT_EQ(shown(), Vec3(3.0f, 4.0f, 5.0f));
    // -1 means prediction has not run; the position came straight from the read.
    EXPECT_EQ(m_receiver->getPredictionOutcome(), -1);
}

// A networkable of no object, as a manager's or a receiver's before its object is made, keeps what it reads and
// shows it nowhere.
TEST_F(NetworkableKindTest, WithoutAnObjectAReadIsKeptInTheRingOnly) {
    TestNetworkable* alone = newTestNetworkable(nullptr);
    ASSERT_NE(alone, nullptr);
    m_senderObject->setTransform(at({3.0f, 4.0f, 5.0f}));
    uint32_t mask = 0;
    m_sender->snapshot(mask);
    // The first round passes reset as true and the second as false, so both ways through read()
    // meet the missing object, and predict() meets it after each.
    for (float time : {0.0f, 100.0f}) {
        io::BitStream stream(256);
        ASSERT_TRUE(m_sender->write(stream, nullptr, 0xFFFFFFFF, 3, true));
        stream.setMode(io::BitStream::ModeRead);
        alone->read(stream, time, time == 0.0f, nullptr, true);
        alone->predict(time);
    }
    EXPECT_EQ(alone->getRingCount(), 2u);
    const TestRecord* newest = alone->getRingEntry(alone->getNewestIndex());
    ASSERT_NE(newest, nullptr);
    EXPECT_NEAR(newest->position.x, 3.0f, 0.01f);
    EXPECT_NEAR(newest->position.z, 5.0f, 0.01f);
    alone->release();
}

TEST_F(NetworkableKindTest, LocalClockIsStampedOnlyWhileDebugStatsAreOn) {
    send(1.0f, {});
    m_receiver->ringEntry(0)->localClock = -1.0f;  // no clock reads below zero
    send(2.0f, {});
    EXPECT_EQ(m_receiver->getRingEntry(1)->localClock, -1.0f) << "copied from the previous entry";
    m_networkManager.setDumpNetworkDebugStats(true);
    // The clock is read before and after the send, so the stamp has to lie between the two without
    // the test knowing its value. The bounds are narrowed to float like the stamp, because an
    // unrounded double could fall on the wrong side of it.
    const double before = io::getSystemTime();
    send(3.0f, {});
    const double after = io::getSystemTime();
    const float stamped = m_receiver->getRingEntry(2)->localClock;
    EXPECT_GE(stamped, static_cast<float>(before));
    EXPECT_LE(stamped, static_cast<float>(after));
    EXPECT_EQ(m_receiver->getRingEntry(2)->timeStamp, 3.0f);
}

TEST_F(NetworkableKindTest, PredictBeforeTheFirstReadLeavesTheObjectAlone) {
    m_receiverObject->setTransform(at({9.0f, 9.0f, 9.0f}));
    m_info->setPredictionMode(io::PMNone);
    // The ring is empty, so there is nothing to show even under PMNone, which otherwise shows the
    // newest entry.
    m_receiver->predict(1000.0f);
    EXPECT_EQ(shown(), Vec3(9.0f, 9.0f, 9.0f));
}

TEST_F(NetworkableKindTest, ResetKeepsWhatEntryZeroHeldForFieldsLeftOut) {
    // Entry 0 gets 40, and entries 1 to 9 get 51 to 59. The reset below would show 59 if it copied
    // the newest entry, so 40 proves that it did not.
    testLive.hitPoints = 40;
    send(0.0f, {});
    for (int i = 1; i < 10; ++i) {
        testLive.hitPoints = 50 + i;
        send(float(i), {});
    }
    ASSERT_EQ(m_receiver->getRingEntry(0)->hitPoints, 40);
    // A reset carrying only the position.
    io::BitStream stream(64);
    m_senderObject->setTransform(at({1.0f, 0.0f, 0.0f}));
    uint32_t mask = 0;
    m_sender->snapshot(mask);
    // Mask 0x1 sends the position alone, so the hit points in the receiver's entry can only be
    // what was there before.
    ASSERT_TRUE(m_sender->write(stream, nullptr, 0x1, 3, true));
    stream.setMode(io::BitStream::ModeRead);
    m_receiver->read(stream, 10.0f, true, nullptr, true);
    EXPECT_EQ(m_receiver->getRingCount(), 1u);
    EXPECT_EQ(m_receiver->getNewestIndex(), 0u);
    EXPECT_EQ(m_receiver->getOldestIndex(), 0u);
    EXPECT_EQ(m_receiver->getRingEntry(0)->hitPoints, 40) << "entry 0 is reused as it was, not copied";
    EXPECT_EQ(m_receiver->getRingEntry(0)->position, Vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(NetworkableKindTest, ChangeMasksAreExact) {
    // The smallest float above 1: a comparison with any tolerance would miss the change.
    const float nextToOne = std::nextafter(1.0f, 2.0f);
    // The position is bit 0x1 and the angle 0x8, so both together give 0x9. Bytes are compared,
    // not values, which is why 0.0 against -0.0 counts as a change although the two are equal as
    // floats.
    const struct {
        const char* name;
        Vec3 before, after;
        float angleBefore, angleAfter;
        uint32_t expected;
    } cases[] = {
        {"nothing changed", {1, 2, 3}, {1, 2, 3}, 5.0f, 5.0f, 0},
        {"0.0 against -0.0", {0, 0, 0}, {-0.0f, 0, 0}, 0.0f, 0.0f, 0x1},
        {"one ulp", {1, 0, 0}, {nextToOne, 0, 0}, 0.0f, 0.0f, 0x1},
        {"angle -0.0", {}, {}, 0.0f, -0.0f, 0x8},
        {"both", {}, {0, 0, 1}, 1.0f, 2.0f, 0x9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t mask = 0;
        m_senderObject->setTransform(at(c.before));
        testLive.angle = c.angleBefore;
        // This snapshot only lays down the "before" state, so that the case does not depend on the
        // one ahead of it; its mask is overwritten next.
        m_sender->snapshot(mask);
        mask = 0x40;  // bits of an earlier snapshot stay
        m_senderObject->setTransform(at(c.after));
        testLive.angle = c.angleAfter;
        m_sender->snapshot(mask);
        // Changes are or-ed into the caller's mask: the case that changes both fields ends at 0x9
        // | 0x40 = 0x49.
        EXPECT_EQ(mask, c.expected | 0x40);
    }
}

TEST(NetworkableRecordTest, EveryCodingComparesItsBytes) {
    // Covers the fields directly on two records, without objects or snapshots. Each change touches
    // one member of a copy, so exactly one bit may come up, and none for the time stamp, which is
    // not in the field table.
    const struct {
        const char* name;
        void (*change)(TestRecord&);
        uint32_t expected;
    } cases[] = {
        {"rotation w -0.0", [](TestRecord& r) { r.rotation = Quat(0, 0, 0, 1); r.rotation.x = -0.0f; }, 0x2},
        {"velocity", [](TestRecord& r) { r.velocity.z = 1e-30f; }, 0x4},
        {"hit points", [](TestRecord& r) { r.hitPoints = 1; }, 0x10},
        {"bool", [](TestRecord& r) { r.sleeping = true; }, 0x20},
        {"bits", [](TestRecord& r) { r.state = 1; }, 0x40},
        {"time stamp is no field", [](TestRecord& r) { r.timeStamp = 5.0f; }, 0x0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecord before;
        TestRecord after = before;
        c.change(after);
        uint32_t mask = 0;
        compareFields(TestNetworkableTraits::c_fields, &before, &after, mask);
        EXPECT_EQ(mask, c.expected);
    }
}

TEST_F(NetworkableKindTest, DisabledObjectSnapshotTouchesNothing) {
    // While the object is disabled, snapshot() neither reports changes nor moves on in the ring,
    // so entry 0 keeps its default position although the object has moved.
    m_senderObject->setFlags(disabled, 0);
    m_senderObject->setTransform(at({5.0f, 0.0f, 0.0f}));
    uint32_t mask = 0;
    m_sender->snapshot(mask);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(m_sender->getNewestIndex(), 0u);
    EXPECT_EQ(m_sender->getRingEntry(0)->position, Vec3());
}

TEST_F(NetworkableKindTest, WriteAndReadRoundTripEveryCoding) {
    testLive = TestLiveState{{1.5f, -2.0f, 0.25f}, 90.0f, 75, true, 5, -1};
    // The velocity is passed explicitly because send() would otherwise reset it to zero.
    send(0.0f, {10.0f, 20.0f, -30.0f}, testLive.velocity);
    const TestRecord& r = *m_receiver->getRingEntry(0);
    EXPECT_NEAR(r.position.x, 10.0f, 0.01f);
    EXPECT_NEAR(r.position.z, -30.0f, 0.01f);
    EXPECT_NEAR(r.velocity.x, 1.5f, 0.01f);
    EXPECT_NEAR(r.velocity.y, -2.0f, 0.01f);
    EXPECT_NEAR(r.angle, 90.0f, 0.1f);
    EXPECT_EQ(r.hitPoints, 75);
    EXPECT_TRUE(r.sleeping);
    EXPECT_EQ(r.state, 5u);
    // The lock holds back only the applying: the record above already has the 75. Once the lock is
    // off, the next read passes the value on to the object.
    EXPECT_EQ(testLive.appliedHitPoints, -1) << "the apply lock starts set";
    m_receiver->setApplyLock(false);
    send(1.0f, {10.0f, 20.0f, -30.0f});
    EXPECT_EQ(testLive.appliedHitPoints, 75);
}

TEST_F(NetworkableKindTest, WriteWithMaskZeroWritesTheMaskOnly) {
    io::BitStream stream(16);
    EXPECT_TRUE(m_sender->write(stream, nullptr, 0, 2, false));
    // Seven bits for the mask, one per field, and nothing else.
    EXPECT_EQ(stream.getSizeInBits(), 7u);
}

TEST_F(NetworkableKindTest, OverflowingWriteFailsAndClearsTheStreamError) {
    io::BitStream stream(2);
    EXPECT_FALSE(m_sender->write(stream, nullptr, 0xFFFFFFFF, 3, true));
    // The failed write clears the stream's error itself, so the caller learns of the overflow only
    // from the return value.
    EXPECT_FALSE(stream.m_errorFlag);
    EXPECT_EQ(stream.m_errorCode, io::BitStream::ErrorNone);
}

TEST_F(NetworkableKindTest, ShortReadLogsAndAppliesNothing) {
    send(0.0f, {1.0f, 1.0f, 1.0f});
    m_receiver->setApplyLock(false);
    LogCapture log;
    io::BitStream stream(4);
    // 0x11 is 0x1 for the position plus 0x10 for the hit points.
    stream.writeBits(0x11, 7);  // position and hit points announced, nothing follows
    stream.setMode(io::BitStream::ModeRead);
    // Even a read that asks for a reset, with the apply lock off, must leave the object at its
    // earlier position and apply no hit points when the data runs out.
    m_receiver->read(stream, 5.0f, true, nullptr, true);
    EXPECT_FALSE(stream.m_errorFlag);
    EXPECT_EQ(stream.m_errorCode, io::BitStream::ErrorNone);
    EXPECT_EQ(log.count(c_DTWarning), 1u);
    EXPECT_EQ(log.texts(c_DTWarning).front(), "error reading data");
    EXPECT_EQ(shown(), Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(testLive.appliedHitPoints, -1);
}

TEST_F(NetworkableKindTest, OutOfRangeValuesAreSentClampedAndLoggedOncePerTemplate) {
    worldtest::FakeTemplate templ("Tank");
    Object* object = new Object(&templ);
    TestNetworkable* n = newTestNetworkable(object);
    LogCapture log;
    // The angle is limited to -180 ... 180 and the hit points to 0 ... 100, so 500 arrives as 180,
    // 250 as 100 and -3 as 0.
    const struct {
        float angle;
        int32_t hitPoints;
        float angleSeen;
        int32_t hitPointsSeen;
    } cases[] = {{500.0f, 50, 180.0f, 50}, {-500.0f, 250, -180.0f, 100}, {0.0f, -3, 0.0f, 0}};
    for (const auto& c : cases) {
        testLive.angle = c.angle;
        testLive.hitPoints = c.hitPoints;
        uint32_t mask = 0;
        n->snapshot(mask);
        io::BitStream stream(64);
        // 0x18 is the angle (0x8) and the hit points (0x10).
        ASSERT_TRUE(n->write(stream, nullptr, 0x18, 3, true));
        stream.setMode(io::BitStream::ModeRead);
        m_receiver->read(stream, 0.0f, false, nullptr, true);
        const TestRecord& r = *m_receiver->getRingEntry(m_receiver->getNewestIndex());
        EXPECT_NEAR(r.angle, c.angleSeen, 0.1f);
        EXPECT_EQ(r.hitPoints, c.hitPointsSeen);
    }
    // Four values were out of range, in two different fields, yet the template gets a single
    // warning.
    EXPECT_EQ(log.count(c_DTWarning), 1u);
    n->release();
    object->release();
}

TEST_F(NetworkableKindTest, BaselineSavesAndCodesAgainstItsRecord) {
    send(0.0f, {});
    StateBuffer buffer;
    // A saved state moves the cursor by 12 and the buffer ends at 512, so 500 is the last start
    // that fits. At 501 it would end at 513 and is refused. A refused save leaves the cursor where
    // it was.
    buffer.cursor = 500;
    EXPECT_TRUE(m_sender->saveState(buffer));
    EXPECT_EQ(buffer.cursor, 512);
    EXPECT_FALSE(m_sender->saveState(buffer));
    EXPECT_EQ(buffer.cursor, 512);
    buffer.cursor = 501;
    EXPECT_FALSE(m_sender->saveState(buffer));

    // Baseline on both sides at the same position; the delta is written against it.
    m_senderObject->setTransform(at({100.0f, 0.0f, 0.0f}));
    testLive.velocity = {2.0f, 0.0f, 0.0f};
    uint32_t mask = 0;
    m_sender->snapshot(mask);
    StateBuffer sent;
    sent.cursor = 4;
    ASSERT_TRUE(m_sender->saveState(sent));
    EXPECT_EQ(sent.cursor, 16);
    m_senderObject->setTransform(at({100.5f, 0.0f, 0.0f}));
    m_sender->snapshot(mask);
    // saveState() left the cursor at 16. It goes back to 4, where the baseline starts, because
    // write() takes the baseline at the cursor and moves past it.
    sent.cursor = 4;
    io::BitStream stream(64);
    ASSERT_TRUE(m_sender->write(stream, &sent, 0x5, 3, true));
    EXPECT_EQ(sent.cursor, 16);
    stream.setMode(io::BitStream::ModeRead);
    // Rewound again so that read() decodes against the same baseline the writer used. With another
    // one the 0.5 step from 100 would be added to the wrong position.
    sent.cursor = 4;
    m_receiver->read(stream, 1.0f, false, &sent, true);
    EXPECT_EQ(sent.cursor, 16);
    const TestRecord& r = *m_receiver->getRingEntry(m_receiver->getNewestIndex());
    EXPECT_NEAR(r.position.x, 100.5f, 0.01f);
    EXPECT_NEAR(r.velocity.x, 2.0f, 0.01f);
}

TEST_F(NetworkableKindTest, BaselinePastTheBufferIsRefused) {
    StateBuffer buffer;
    // 505 + 12 = 517 is past the end at 512.
    buffer.cursor = 505;
    io::BitStream stream(64);
    EXPECT_FALSE(m_sender->write(stream, &buffer, 0x1, 3, true));
    // The baseline is checked before anything is written, so not even the mask gets into the
    // stream.
    EXPECT_EQ(stream.getSizeInBits(), 0u);
    LogCapture log;
    stream.setMode(io::BitStream::ModeRead);
    m_receiver->read(stream, 0.0f, false, &buffer, true);
    EXPECT_EQ(log.count(c_DTWarning), 1u);
    // The refused read adds no entry, not even an empty one.
    EXPECT_EQ(m_receiver->getRingCount(), 0u);
}

TEST_F(NetworkableKindTest, UsePhysicsMakesEveryReadAResetAndPredictMovesNothing) {
    m_info->setPredictionMode(io::PMUsePhysics);
    send(0.0f, {1.0f, 0.0f, 0.0f});
    send(100.0f, {2.0f, 0.0f, 0.0f});
    // Two reads leave one entry, since each reset starts the ring again; under the other modes
    // there would be two.
    EXPECT_EQ(m_receiver->getRingCount(), 1u);
    EXPECT_EQ(shown(), Vec3(2.0f, 0.0f, 0.0f));
    // Moved away from the last position read, so the check below would notice if predict() put it
    // back.
    m_receiverObject->setTransform(at({7.0f, 0.0f, 0.0f}));
    m_receiver->predict(150.0f);
    EXPECT_EQ(shown(), Vec3(7.0f, 0.0f, 0.0f));
}

// Display time t = now - 100. Snapshots given as (time, x, velocity x).
TEST_F(NetworkableKindTest, PredictionByModeAndDisplayTime) {
    struct Snap {
        float time, x, vx;
    };
    const std::vector<Snap> line = {{0, 0, 0}, {100, 10, 0}, {200, 20, 0}, {300, 40, 0}, {400, 80, 50}};
    // Hermite between 100 and 200 at f = 0.5, tangents 10 and 20.
    const float hermite = 0.5f * 10 + 0.5f * 20 + 0.125f * 10 - 0.125f * 20;
    // Outcome 2 is interpolation, 1 extrapolation, 0 a fall back to the newest snapshot, and -1 no
    // prediction at all. For now = 250 the display time is 150, halfway between 100 and 200, so
    // linear shows 15. For now = 600 it is 500, which is 100 ms past the newest, so linear adds 50
    // * 0.1. Linear scales the velocity by seconds, but cubic by the 1200 ms limit: 600 ms past
    // the newest gives a factor of 0.5.
    const struct {
        const char* name;
        io::PredictionMode mode;
        io::PredictionMode global;
        std::vector<Snap> snaps;
        float now;
        float x;
        int32_t outcome;
    } cases[] = {
        {"none shows the newest", io::PMNone, io::PMLinear, line, 250, 80, -1},
        {"linear interpolates", io::PMLinear, io::PMLinear, line, 250, 15, 2},
        {"linear on a snapshot time", io::PMLinear, io::PMLinear, line, 300, 20, 2},
        {"linear gap of 500 ms", io::PMLinear, io::PMLinear, {{0, 0, 0}, {500, 50, 0}}, 350, 50, 0},
        {"linear gap just under 500 ms", io::PMLinear, io::PMLinear, {{0, 0, 0}, {499, 49.9f, 0}}, 349.5f, 24.95f, 2},
        {"linear extrapolates per second", io::PMLinear, io::PMLinear, line, 600, 80 + 50 * 0.1f, 1},
        {"linear at the extrapolation limit", io::PMLinear, io::PMLinear, line, 1700, 80 + 50 * 1.2f, 1},
        {"linear past the extrapolation limit", io::PMLinear, io::PMLinear, line, 1701, 80, 0},
        {"linear before the oldest", io::PMLinear, io::PMLinear, {{100, 10, 0}, {200, 20, 0}}, 150, 20, 0},
        {"cubic uses the Hermite curve", io::PMCubic, io::PMLinear, line, 250, hermite, 2},
        {"cubic with three snapshots", io::PMCubic, io::PMLinear, {{0, 0, 0}, {100, 10, 0}, {200, 20, 0}}, 250, 20,
         0},
        {"cubic needs an entry after b", io::PMCubic, io::PMLinear, line, 450, 80, 0},
        {"cubic extrapolates per extrapolationTime", io::PMCubic, io::PMLinear, line, 1100, 80 + 50 * 0.5f, 1},
        {"linear turns cubic under a global cubic", io::PMLinear, io::PMCubic, line, 250, hermite, 2},
        {"cubic stays cubic under a global linear", io::PMCubic, io::PMLinear, line, 250, hermite, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh receiver starts with an empty ring, a pending reset and an outcome of -1, so
        // nothing carries over from the case before.
        m_receiver->release();
        m_receiver = newTestNetworkable(m_receiverObject);
        m_receiver->setInfo(m_info);
        // The ring is filled under the same mode in each case, and the mode under test is set only
        // afterwards, so only predict() sees it.
        m_info->setPredictionMode(io::PMNone);
        for (const Snap& s : c.snaps) send(s.time, {s.x, 1.0f, 0.0f}, {s.vx, 0.0f, 0.0f});
        m_info->setPredictionMode(c.mode);
        m_networkManager.setGlobalPredictionMode(c.global);
        // A position no case expects: both coordinates checked below have to come from predict(),
        // not from the reads.
        m_receiverObject->setTransform(at({-1.0f, -1.0f, -1.0f}));
        m_receiver->predict(c.now);
        EXPECT_NEAR(shown().x, c.x, 0.02f);
        EXPECT_NEAR(shown().y, 1.0f, 0.01f);
        EXPECT_EQ(m_receiver->getPredictionOutcome(), c.outcome);
    }
}

TEST_F(NetworkableKindTest, BracketSearches) {
    m_info->setPredictionMode(io::PMNone);
    // Read i sits in slot i % 16, so time 40 is in slot 4, 150 in slot 15, 160 in slot 0 and 190
    // in slot 3.
    for (int i = 0; i < 20; ++i) send(float(i * 10), {});  // ring holds 40 ... 190, oldest index 4
    uint32_t a = 99;
    uint32_t b = 99;
    EXPECT_FALSE(m_receiver->findBracket(39.0f, a, b)) << "before the oldest";
    ASSERT_TRUE(m_receiver->findBracket(40.0f, a, b));
    EXPECT_EQ(b, 5u) << "the walk starts after the oldest";
    ASSERT_TRUE(m_receiver->findBracket(145.0f, a, b));
    EXPECT_EQ(a, 14u);
    EXPECT_EQ(b, 15u);
    ASSERT_TRUE(m_receiver->findBracket(155.0f, a, b));
    EXPECT_EQ(a, 15u);
    EXPECT_EQ(b, 0u) << "wraps";
    EXPECT_FALSE(m_receiver->findBracket(191.0f, a, b));
    uint32_t p[4];
    // The four slots are the bracket and one neighbour on each side: 14, 15, 0 and 1 for the times
    // 140 to 170. At 45 there is no entry before the bracket, and at 185 none after it, so both
    // searches fail.
    ASSERT_TRUE(m_receiver->findBracket4(155.0f, p));
    EXPECT_EQ(p[0], 14u);
    EXPECT_EQ(p[3], 1u);
    EXPECT_FALSE(m_receiver->findBracket4(45.0f, p)) << "a is the oldest";
    EXPECT_FALSE(m_receiver->findBracket4(185.0f, p)) << "b is the newest";
}

}  // namespace
}  // namespace networkablekindtest
