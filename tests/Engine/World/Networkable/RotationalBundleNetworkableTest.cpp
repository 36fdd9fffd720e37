/*
 * Checks how a turning part of a hull is replicated, by snapshot, write and read, to another part
 * of the same template. A seven-bit field mask runs through the tests: 0x01, 0x02 and 0x04 are the
 * yaw, pitch and roll angles, 0x08, 0x10 and 0x20 their speeds, and 0x40 the remembered input. A
 * snapshot puts a record in the sender's ring, a write sends fields of it and a read fills the
 * receiver's ring. The receiving part itself turns on a resetting read, such as its first, or on a
 * later predict.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "../ArmorFakes.h"
#include "../SimpleObjectFakes.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/RotationalBundleNetworkable.h"
#include "Engine/World/RotationalBundle.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace rotationalbundlenetworkabletest {
namespace {

using N = RotationalBundleNetworkable;

// The expected matrix is built from the angles the part ended up with. Comparing against it shows
// that the transform was updated along with the angles, and says nothing about the angles
// themselves.
Mat4 turnedBy(const Vec3& angles) {
    Mat4 m = Mat4::identity();
    m.setYawPitchRoll(angles);
    return m;
}

// One part per side on a hull of its own, both of one template, each with its networkable.
class RotationalBundleNetworkableTest : public SimpleObjectFixture {
protected:
    // Inputs on all three axes, remembered input and maximum speeds above zero enable all seven
    // fields; tests that need fewer change the template before they make and bind a part. The
    // maximum of 10 also sets the range of a sent speed, 16 x 10 = 160 either way.
    RotationalBundleNetworkableTest() {
        turret = dynamic_cast<RotationalBundleTemplate*>(create("RotationalBundle", "Turret"));
        hullTemplate = dynamic_cast<BundleTemplate*>(create("Bundle", "Hull"));
        hullTemplate->addTemplate("Turret");
        turret->setInputToYaw(0);
        turret->setInputToPitch(1);
        turret->setInputToRoll(2);
        turret->setRememberExcessInput(true);
        turret->m_maxSpeed = Vec3(10.0f, 10.0f, 10.0f);
    }
    // Networkables go first, while the parts they are bound to still stand.
    ~RotationalBundleNetworkableTest() override {
        for (N* n : networkables) n->release();
        for (IObject* hull : hulls) hull->destroy();
    }

    // The turret is the one template added to the hull's, so a new hull's first child is the part.
    // The unchecked cast relies on that.
    RotationalBundle* part() {
        IObject* hull = hullTemplate->createObject();
        hull->init();
        hulls.push_back(hull);
        return static_cast<RotationalBundle*>(hull->getFirstChild());
    }
    // The networkable is listed for release before init is tried, so a failed init leaks nothing.
    N* attach(RotationalBundle* p) {
        N* n = static_cast<N*>(static_cast<INetworkable*>(N::create(IID_INetworkable, 0)));
        networkables.push_back(n);
        EXPECT_TRUE(n->init(p));
        return n;
    }
    // What `from` writes of `mask` after a snapshot, read by `to` at `time`.
    static void send(N* from, N* to, uint32_t mask, float time, bool reset = false) {
        // The snapshot's own answer is dropped: the caller's mask decides what is sent, so a test
        // can send fields that did not change or hold back some that did.
        uint32_t changed = 0;
        from->snapshot(changed);
        io::BitStream stream(64);
        ASSERT_TRUE(from->write(stream, nullptr, mask, 0, false));
        stream.setMode(io::BitStream::ModeRead);
        to->read(stream, time, reset, nullptr, false);
    }

    ScopedPhysicsFakes physics;
    ScopedArmorPool armors;
    RotationalBundleTemplate* turret = nullptr;
    BundleTemplate* hullTemplate = nullptr;
    std::vector<IObject*> hulls;
    std::vector<N*> networkables;
};

TEST_F(RotationalBundleNetworkableTest, OnlyTheFieldsTheTemplateDrivesAreWritten) {
    struct Case {
        const char* what;
        int32_t yaw, pitch, roll;
        bool automaticReset, remember;
        Vec3 maxSpeed;
        uint32_t fields;
    };
    // An input of 55 leaves its axis unbound. Yaw in speed mode gives 0x01 + 0x08 = 0x09, and
    // automatic reset takes the speed away again. Pitch and roll give 0x02 + 0x04 + 0x10 + 0x20 =
    // 0x36.
    const Case cases[] = {
        {"nothing bound", 55, 55, 55, false, false, Vec3(1, 1, 1), 0x00},
        {"yaw in speed mode", 0, 55, 55, false, false, Vec3(1, 1, 1), 0x09},
        {"yaw in automatic-reset mode", 0, 55, 55, true, false, Vec3(1, 1, 1), 0x01},
        {"pitch and roll", 55, 4, 5, false, false, Vec3(1, 1, 1), 0x36},
        {"a yaw that cannot turn has no speed", 0, 55, 55, false, false, Vec3(0, 1, 1), 0x01},
        {"remembered input", 0, 55, 55, true, true, Vec3(1, 1, 1), 0x41},
    };
    for (const Case& c : cases) {
        turret->setInputToYaw(c.yaw);
        turret->setInputToPitch(c.pitch);
        turret->setInputToRoll(c.roll);
        turret->m_automaticReset = c.automaticReset;
        turret->setRememberExcessInput(c.remember);
        turret->m_maxSpeed = c.maxSpeed;
        EXPECT_EQ(N::enabledFieldsOf(turret), c.fields) << c.what;
        N* n = attach(part());
        // No snapshot is taken: the record made when the part was bound is enough to write from.
        io::BitStream stream(64);
        ASSERT_TRUE(n->write(stream, nullptr, 0x7F, 0, false)) << c.what;
        // Each enabled field costs 16 bits after the 7-bit mask, so 0x36 with its four bits takes
        // 7 + 64 = 71. All seven fields are asked for, but the mask that goes out names just the
        // enabled ones, which tells the reader what follows.
        EXPECT_EQ(stream.getSizeInBits(), 7u + 16u * static_cast<uint32_t>(std::popcount(c.fields))) << c.what;
        stream.setMode(io::BitStream::ModeRead);
        EXPECT_EQ(stream.readBits(7), c.fields) << c.what;
    }
    // The template still stands as the last case left it, with 0x41 enabled. The full mask is
    // therefore not narrowed to the enabled fields, and it leaves out 0x40 even while input is
    // remembered.
    EXPECT_EQ(attach(part())->fullUpdateMask(), 0x3Fu) << "the remembered input goes to the controller only";
}

TEST_F(RotationalBundleNetworkableTest, SnapshotsMarkChangesAndKeepAnglesWithinAHalfTurn) {
    RotationalBundle* p = part();
    N* n = attach(p);
    uint32_t mask = 0;
    n->snapshot(mask);
    EXPECT_EQ(mask, 0u) << "nothing moved since init";

    // The record holds the same directions within half a turn: 190 - 360 = -170 and -900 + 720 =
    // -180. The changes are yaw 0x01, roll 0x04, pitch speed 0x10 and remembered input 0x40,
    // together 0x55.
    p->m_rotation = Vec3(190.0f, 0.0f, -900.0f);
    p->m_rotationSpeed.y = 2.0f;
    p->m_excessInput.x = 3.0f;
    n->snapshot(mask);
    EXPECT_EQ(mask, 0x55u);
    const RotationalBundleRecord* r = n->getRingEntry(n->getNewestIndex());
    EXPECT_FLOAT_EQ(r->rotation.x, -170.0f);
    EXPECT_FLOAT_EQ(r->rotation.z, -180.0f);
    EXPECT_EQ(r->speed, Vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(r->excessInput, 3.0f);

    // The first of these snapshots takes up the speed and input going back to zero, and only the
    // second sees a part at rest. The part's yaw is still 190 against a recorded -170, so a
    // comparison of unwrapped angles would report a change each time.
    mask = 0;
    p->m_rotationSpeed.y = 0.0f;
    p->m_excessInput.x = 0.0f;
    n->snapshot(mask);
    mask = 0;
    n->snapshot(mask);
    EXPECT_EQ(mask, 0u) << "an angle past half a turn that stands still is not sent again";

    const uint32_t newest = n->getNewestIndex();
    p->m_flags |= disabled;
    mask = 0;
    // On an enabled part this would answer 0x02, so the empty mask comes from the flag.
    p->m_rotation.y = 5.0f;
    n->snapshot(mask);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(n->getNewestIndex(), newest) << "a disabled part takes no snapshot";
}

TEST_F(RotationalBundleNetworkableTest, AResetPlacesTheReceivingPart) {
    // A pitch range of 1.6 degrees a second resolves below the 0.001 that counts as none.
    turret->m_maxSpeed.y = 0.1f;
    RotationalBundle* from = part();
    RotationalBundle* to = part();
    N* sender = attach(from);
    N* receiver = attach(to);
    from->m_rotation = Vec3(20.0f, 0.0f, -45.0f);
    from->m_rotationSpeed = Vec3(3.0f, 0.0004f, -1.0f);
    from->m_excessInput.x = 2.5f;
    // Input is set here so that its clearing can be seen.
    to->m_input = Vec3(1.0f, 1.0f, 1.0f);
    // The receiver's first read places the part even though no reset is asked for.
    send(sender, receiver, 0x7F, 1000.0f);

    EXPECT_NEAR(to->m_rotation.x, 20.0f, 0.01f);
    EXPECT_NEAR(to->m_rotation.y, 0.0f, 0.003f) << "within a step of the angle's 16 bits";
    EXPECT_EQ(to->m_rotationSpeed.y, 0.0f) << "a received 0.0004 is 0";
    EXPECT_NEAR(to->m_rotation.z, -45.0f, 0.01f);
    EXPECT_NEAR(to->m_rotationSpeed.x, 3.0f, 0.01f);
    EXPECT_NEAR(to->m_rotationSpeed.z, -1.0f, 0.01f);
    EXPECT_NEAR(to->m_excessInput.x, 2.5f, 0.01f);
    EXPECT_EQ(to->m_input, Vec3()) << "the reset drops the input";
    EXPECT_FALSE(to->m_firstUpdate);
    EXPECT_EQ(receiver->getPredictionOutcome(), -1);
    const Mat4 expected = turnedBy(to->m_rotation);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(to->getRelativeTransform().m[r][c], expected.m[r][c], 1e-5f);

    // A later read only fills the ring; the part waits for the prediction.
    from->m_rotation.x = 40.0f;
    // Mask 0x01 carries the yaw angle alone, so the new record has to take its yaw speed of 3 from
    // the record before it.
    send(sender, receiver, 0x01, 1100.0f);
    EXPECT_NEAR(to->m_rotation.x, 20.0f, 0.01f);
    EXPECT_NEAR(receiver->getRingEntry(receiver->getNewestIndex())->rotation.x, 40.0f, 0.01f);
    EXPECT_NEAR(receiver->getRingEntry(receiver->getNewestIndex())->speed.x, 3.0f, 0.01f) << "kept from before";
}

TEST_F(RotationalBundleNetworkableTest, ValuesBeyondTheirRangeFailTheWrite) {
    struct Case {
        const char* what;
        Vec3 speed;
        float excess;
    };
    // With a maximum of 10 the speed range ends at 160, so 161 just leaves it on either side. The
    // remembered input has a range of its own, which ends at 41.
    const Case cases[] = {
        {"a speed above 16 x the maximum", Vec3(0.0f, 161.0f, 0.0f), 0.0f},
        {"a negative one", Vec3(-161.0f, 0.0f, 0.0f), 0.0f},
        {"remembered input beyond 41", Vec3(), 41.5f},
    };
    for (const Case& c : cases) {
        RotationalBundle* p = part();
        N* n = attach(p);
        p->m_rotationSpeed = c.speed;
        p->m_excessInput.x = c.excess;
        uint32_t mask = 0;
        n->snapshot(mask);
        io::BitStream stream(64);
        EXPECT_FALSE(n->write(stream, nullptr, 0x7F, 0, false)) << c.what;
        EXPECT_FALSE(stream.m_errorFlag) << c.what << ": the error is cleared";
        // The same networkable now writes values exactly on the limits: they belong to the range,
        // and the failed write has no lasting effect. The snapshot comes first because a write
        // sends recorded values, not the part's present ones.
        p->m_rotationSpeed = Vec3(160.0f, -160.0f, 0.0f);
        p->m_excessInput.x = -41.0f;
        n->snapshot(mask);
        io::BitStream again(64);
        EXPECT_TRUE(n->write(again, nullptr, 0x7F, 0, false)) << c.what << ": at the range's ends";
    }
}

TEST_F(RotationalBundleNetworkableTest, AShortReadIsReportedAndLeavesThePart) {
    RotationalBundle* p = part();
    N* n = attach(p);
    p->m_rotation = Vec3(5.0f, 6.0f, 7.0f);
    uint8_t bytes[2] = {0x7F, 0x00};
    // Two bytes hold the 7-bit mask and 9 more bits, too few for even one 16-bit field.
    io::BitStream stream(bytes, sizeof bytes);
    stream.setMode(io::BitStream::ModeRead);
    vdtest::LogCapture log;
    // With a reset asked for, a complete read would place the part at once. The unchanged angles
    // therefore show that nothing of a broken read is applied.
    n->read(stream, 0.0f, true, nullptr, false);
    EXPECT_TRUE(log.contains("error reading data"));
    EXPECT_EQ(log.count(c_DTError), 0u) << "a peer's bytes never end the server";
    EXPECT_FALSE(stream.m_errorFlag);
    EXPECT_EQ(p->m_rotation, Vec3(5.0f, 6.0f, 7.0f));
}

// A receiver fed yaw records at the given times, predicted in one mode; the interpolation time is 100 ms.
class RotationalBundlePredictTest : public RotationalBundleNetworkableTest {
protected:
    // The info gets a reference of the fixture's own before the manager is released, so it
    // outlives the manager that created it.
    RotationalBundlePredictTest() {
        auto* infos = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
            createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        info = infos->createInfo("turning");
        info->addRef();
        infos->release();
    }
    ~RotationalBundlePredictTest() override { info->release(); }

    // Times are in milliseconds, yaw in degrees and its speed in degrees per second.
    struct Sent {
        float time;
        float yaw;
        float yawSpeed;
    };
    // Each call makes a fresh pair, so no record of an earlier case is left in the ring. The mode
    // sits in the shared info, where a test can still change it after the records are in.
    RotationalBundle* receive(const std::vector<Sent>& records, PredictionMode mode) {
        RotationalBundle* from = part();
        RotationalBundle* to = part();
        N* sender = attach(from);
        receiver = attach(to);
        info->setPredictionMode(mode);
        receiver->setInfo(info);
        for (const Sent& s : records) {
            from->m_rotation.x = s.yaw;
            from->m_rotationSpeed.x = s.yawSpeed;
            send(sender, receiver, 0x7F, s.time);
        }
        return to;
    }

    NetworkableInfo* info = nullptr;
    N* receiver = nullptr;
};

TEST_F(RotationalBundlePredictTest, LinearPredictionInterpolatesAcrossTheSeamAndExtrapolates) {
    struct Case {
        const char* what;
        std::vector<Sent> records;
        float now;
        float yaw;
        int32_t outcome;
    };
    // The time shown is `now` less the 100 ms. At 150 that is 50, halfway from 10 to 30 degrees,
    // so 20. At 250 it is 150, which is 50 ms past the newest record, and 10 degrees per 100 ms
    // give 20 + 5 = 25. From 170 to -170 the short way is 20 degrees, so 10 ms more add 2 and give
    // -168. Outcome 2 means interpolated, 1 extrapolated and 0 the newest record as it is.
    const Case cases[] = {
        {"halfway between two records", {{0, 10, 0}, {100, 30, 0}}, 150, 20, 2},
        {"across the seam", {{0, 170, 0}, {100, -170, 0}}, 150, 180, 2},
        {"records 500 ms apart show the newest", {{0, 10, 0}, {500, 30, 0}}, 350, 30, 0},
        {"one record turns by its speed", {{0, 10, 20}}, 700, 20, 1},
        {"two records go on as they went", {{0, 10, 0}, {100, 20, 0}}, 250, 25, 1},
        {"going on across the seam takes the short way", {{0, 170, 0}, {100, -170, 0}}, 210, -168, 1},
        {"too far ahead shows the newest", {{0, 10, 20}}, 1400, 10, 0},
        {"before every record shows the newest", {{100, 10, 0}, {200, 30, 0}}, 150, 30, 0},
    };
    for (const Case& c : cases) {
        RotationalBundle* to = receive(c.records, io::PMLinear);
        receiver->predict(c.now);
        EXPECT_NEAR(to->m_rotation.x, c.yaw, 0.02f) << c.what;
        EXPECT_EQ(receiver->getPredictionOutcome(), c.outcome) << c.what;
        const Mat4 expected = turnedBy(to->m_rotation);
        EXPECT_NEAR(to->getRelativeTransform().m[0][0], expected.m[0][0], 1e-5f) << c.what << ": placed";
    }
}

TEST_F(RotationalBundlePredictTest, OtherModes) {
    RotationalBundle* to = receive({{0, 10, 0}, {100, 30, 0}}, io::PMNone);
    // The time shown lies between the two records, yet this mode does not interpolate.
    receiver->predict(150.0f);
    EXPECT_NEAR(to->m_rotation.x, 30.0f, 0.02f) << "the newest record";
    for (PredictionMode mode : {io::PMCubic, io::PMUsePhysics}) {
        to = receive({{0, 10, 0}}, io::PMLinear);
        info->setPredictionMode(mode);
        // No record holds 99, so placing the part in any way would overwrite it.
        to->m_rotation.x = 99.0f;
        receiver->predict(50.0f);
        EXPECT_EQ(to->m_rotation.x, 99.0f) << mode;
    }
}

TEST_F(RotationalBundleNetworkableTest, SaveStateKeepsSpeedsThenAnglesAndWriteLeavesTheCursor) {
    RotationalBundle* p = part();
    N* n = attach(p);
    // The values are numbered in the order they are saved, so float `i` has to read back as i + 1.
    p->m_rotationSpeed = Vec3(1.0f, 2.0f, 3.0f);
    p->m_rotation = Vec3(4.0f, 5.0f, 6.0f);
    uint32_t mask = 0;
    n->snapshot(mask);
    StateBuffer buffer;
    buffer.cursor = 10;
    ASSERT_TRUE(n->saveState(buffer));
    // Six floats of 4 bytes move the cursor by 24.
    EXPECT_EQ(buffer.cursor, 34);
    for (int i = 0; i < 6; ++i) {
        // A float lies in two words, its low half first.
        const uint32_t bits = uint32_t{buffer.words[10 + 2 * i]} | (uint32_t{buffer.words[11 + 2 * i]} << 16);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        EXPECT_EQ(value, float(i + 1)) << i;
    }
    io::BitStream stream(64);
    ASSERT_TRUE(n->write(stream, &buffer, 0x7F, 0, false));
    EXPECT_EQ(buffer.cursor, 34) << "a baseline is not used";
    // The cursor may reach 512 and no further: 488 + 24 is exactly 512, while 489 would end at
    // 513, so it is refused and the cursor stays.
    buffer.cursor = 489;
    EXPECT_FALSE(n->saveState(buffer));
    EXPECT_EQ(buffer.cursor, 489);
    buffer.cursor = 488;
    EXPECT_TRUE(n->saveState(buffer));
}

TEST_F(RotationalBundleNetworkableTest, OnlyARotationalBundleIsBound) {
    SimpleObjectTemplate* crate = simple("Crate");
    IObject* object = make(crate);
    // The networkable is made by hand because attach expects init to succeed.
    N* n = static_cast<N*>(static_cast<INetworkable*>(N::create(IID_INetworkable, 0)));
    networkables.push_back(n);
    EXPECT_FALSE(n->init(object));
    EXPECT_FALSE(n->init(nullptr));
    // A networkable without an object still has to take these calls: the snapshot and the
    // prediction pass without effect, and the write answers false.
    uint32_t mask = 0;
    n->snapshot(mask);
    n->predict(0.0f);
    io::BitStream stream(64);
    EXPECT_FALSE(n->write(stream, nullptr, 0x7F, 0, false));
    destroy(object);
}

}  // namespace
}  // namespace rotationalbundlenetworkabletest
}  // namespace worldtest
