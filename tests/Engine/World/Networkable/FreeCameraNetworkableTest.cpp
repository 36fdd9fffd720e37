/*
 * Checks how a free camera's state travels from a sending networkable to a receiving one. On the
 * sender, snapshot records the camera and reports changes as mask bits, and write puts the masked
 * fields into a bit stream. On the receiver, read applies the followed player and the free-flight
 * switch at once, but the transform only on a reset; otherwise predict moves the camera. The
 * switch is a static of FreeCamera that both ends share, so tests that follow it set it again
 * between sending and receiving.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../SimpleObjectFakes.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/Networkable/FreeCameraNetworkable.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "ReplicationFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace freecameranetworkabletest {
namespace {

using vdtest::LogCapture;

using nettest::placed;

// The bits a write takes, measured on the stream's own writers.
template <typename Write>
uint32_t bitsOf(Write write) {
    io::BitStream s(64);
    write(s);
    return s.getSizeInBits();
}

// Free cameras on the sending and the receiving side, each with its networkable.
class FreeCameraNetworkableTest : public SimpleObjectFixture {
protected:
    FreeCameraNetworkableTest() {
        io::networkManager = &m_network;
        FreeCamera::m_enableFreeCamera = false;
        cameraTemplate = create("FreeCamera", "MultiPlayerFreeCamera");
        auto* infos = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
            createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        m_info = infos->createInfo("camera");
        // The reference is taken before the manager that made the info is released, because the
        // networkables go on using the info.
        m_info->addRef();
        infos->release();
    }
    // Networkables go before the cameras they were attached to, and the info goes after its users.
    // The global pointer is cleared while m_network still exists, since members are destroyed
    // after this body.
    ~FreeCameraNetworkableTest() override {
        for (FreeCameraNetworkable* n : m_networkables) n->release();
        for (FreeCamera* c : m_cameras) c->destroy();
        m_info->release();
        io::networkManager = nullptr;
        FreeCamera::m_enableFreeCamera = false;
    }

    // The snapshot cases rely on this default place, (10, 20, 30) without rotation, when they
    // change just the angle or just x. The fixture keeps the camera and destroys it.
    FreeCamera* camera(const Mat4& transform = placed(0, Vec3(10, 20, 30))) {
        auto* made = static_cast<FreeCamera*>(cameraTemplate->createObject());
        made->init();
        made->setTransform(transform);
        m_cameras.push_back(made);
        return made;
    }
    FreeCameraNetworkable* attach(FreeCamera* object) {
        auto* n = static_cast<FreeCameraNetworkable*>(
            static_cast<INetworkable*>(FreeCameraNetworkable::create(IID_INetworkable, 0)));
        n->init(object);
        n->setInfo(m_info);
        m_networkables.push_back(n);
        return n;
    }
    // What the sender holds now, written with `mask` and read by the receiver at `timeStamp`.
    void send(FreeCameraNetworkable* sender, FreeCameraNetworkable* receiver, uint32_t mask, float timeStamp,
              bool reset) {
        // The mask that snapshot reports is thrown away: the caller's `mask` decides what is
        // written, whether or not it changed.
        uint32_t changed = 0;
        sender->snapshot(changed);
        io::BitStream stream(64);
        ASSERT_TRUE(sender->write(stream, nullptr, mask, 2, false));
        stream.setMode(io::BitStream::ModeRead);
        receiver->read(stream, timeStamp, reset, nullptr, false);
        EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits()) << "read as much as was written";
    }

    IObjectTemplate* cameraTemplate;
    NetworkableInfo* m_info = nullptr;

private:
    io::NetworkManager m_network;
    std::vector<FreeCamera*> m_cameras;
    std::vector<FreeCameraNetworkable*> m_networkables;
};

TEST_F(FreeCameraNetworkableTest, TheKindIsRegisteredUnderItsClass) {
    std::vector<ClassInfo> classes;
    getNetworkableClasses(classes);
    bool found = false;
    for (const ClassInfo& c : classes)
        if (c.classId == 39002) {
            found = true;
            EXPECT_EQ(c.className, "kesk.orn2.world.Networkable.FreeCamera");
        }
    EXPECT_TRUE(found);
    FreeCameraNetworkable* n = attach(camera());
    EXPECT_EQ(n->fullUpdateMask(), 0xFFFFFFFFu);
    EXPECT_EQ(n->minimumBits(), 0u);
    // Attached to no camera and without a snapshot, this networkable shows what an unfilled record
    // holds: the identity rotation, with w = 1, and zero vectors.
    const FreeCameraRecord* fresh = attach(nullptr)->getRingEntry(5);
    EXPECT_EQ(fresh->rotation.w, 1.0f);
    EXPECT_EQ(fresh->position, Vec3());
    EXPECT_EQ(fresh->velocity, Vec3());
}

TEST_F(FreeCameraNetworkableTest, PositionGoesBeforeTheAlwaysFullRotation) {
    const Vec3 p(12.5f, 3.0f, -40.25f);
    FreeCamera* sent = camera(placed(30.0f, p));
    sent->setFollowedPlayerId(-5);
    FreeCamera::m_enableFreeCamera = true;
    FreeCameraNetworkable* n = attach(sent);
    const uint32_t position = bitsOf([&](io::BitStream& s) { s.writeVec3(p, 0.0005f); });
    const uint32_t rotation = bitsOf([&](io::BitStream& s) { s.writeQuaternion(Quat(), 32); });
    // A record starts with four mask bits, so the followed player alone takes 4 + 8 = 12 bits and
    // the switch alone 4 + 1 = 5. Higher mask bits add nothing: 0xF0 leaves just the four-bit
    // header.
    const struct {
        uint32_t mask, bits;
    } cases[] = {{0xF, 4 + position + rotation + 8 + 1}, {0x1, 4 + rotation}, {0x2, 4 + position},
                 {0x4, 4 + 8}, {0x8, 4 + 1}, {0xF0, 4}};
    for (const auto& c : cases) {
        io::BitStream stream(64);
        ASSERT_TRUE(n->write(stream, nullptr, c.mask, 2, false)) << c.mask;
        EXPECT_EQ(stream.getSizeInBits(), c.bits) << c.mask;
    }
    io::BitStream stream(64);
    ASSERT_TRUE(n->write(stream, nullptr, 0xF, 2, false));
    stream.setMode(io::BitStream::ModeRead);
    // Decoded by hand in the order of writing: mask, position, rotation, followed player, switch.
    // The position comes first although its bit, 0x2, is above the rotation's 0x1.
    EXPECT_EQ(stream.readBits(4), 0xFu);
    const Vec3 read = stream.readVec3(0.0005f);
    EXPECT_NEAR(read.x, p.x, 0.001f);
    EXPECT_NEAR(read.z, p.z, 0.001f);
    Quat expected;
    matrixToQuaternion(expected, placed(30.0f, p));
    EXPECT_EQ(stream.readQuaternion(32).y, expected.y) << "32 bits a component without full precision";
    EXPECT_EQ(stream.readSignedInt(8), -5);
    EXPECT_TRUE(stream.readBool());
}

TEST_F(FreeCameraNetworkableTest, SnapshotMasksFollowTheCamera) {
    const struct {
        const char* name;
        std::function<void(FreeCamera*)> change;
        uint32_t mask;
    } cases[] = {
        {"nothing", [](FreeCamera*) {}, 0},
        {"turned", [](FreeCamera* c) { c->setTransform(placed(20.0f, Vec3(10, 20, 30))); }, 0x1},
        {"moved", [](FreeCamera* c) { c->setTransform(placed(0, Vec3(11, 20, 30))); }, 0x2},
        {"another player followed", [](FreeCamera* c) { c->setFollowedPlayerId(3); }, 0x4},
        {"free flight switched", [](FreeCamera*) { FreeCamera::m_enableFreeCamera = true; }, 0x8},
        {"disabled: no snapshot", [](FreeCamera* c) {
             // The followed player changes as well, so a snapshot taken in spite of the flag would
             // report 0x4.
             c->setFlags(disabled, 0);
             c->setFollowedPlayerId(3);
         }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeCamera::m_enableFreeCamera = false;
        FreeCamera* object = camera();
        FreeCameraNetworkable* n = attach(object);
        uint32_t mask = 0;
        // This snapshot is only the baseline; its mask is discarded so that the second one shows
        // the change alone.
        n->snapshot(mask);
        const uint32_t newest = n->getNewestIndex();
        mask = 0;
        c.change(object);
        n->snapshot(mask);
        EXPECT_EQ(mask, c.mask);
        // A zero mask could also mean that nothing had changed; the unmoved index shows that no
        // record was added.
        if (object->m_flags & disabled) {
            EXPECT_EQ(n->getNewestIndex(), newest);
        }
    }
}

TEST_F(FreeCameraNetworkableTest, TheReceiverTakesTheViewTheFollowedPlayerAndTheFreeFlightSetting) {
    for (bool freeFlight : {true, false}) {
        SCOPED_TRACE(freeFlight);
        FreeCamera* sent = camera(placed(35.0f, Vec3(100.25f, 20.5f, -300.75f)));
        sent->setFollowedPlayerId(17);
        FreeCamera* shown = camera(placed(0, Vec3()));
        FreeCameraNetworkable* sender = attach(sent);
        FreeCameraNetworkable* receiver = attach(shown);
        FreeCamera::m_enableFreeCamera = freeFlight;
        uint32_t mask = 0;
        sender->snapshot(mask);
        // The receiving side's setting starts the other way; the record turns it.
        FreeCamera::m_enableFreeCamera = !freeFlight;
        io::BitStream stream(64);
        // Written after the switch was flipped, so the value in the stream has to come from the
        // snapshot and not from the live static.
        ASSERT_TRUE(sender->write(stream, nullptr, 0xF, 2, false));
        stream.setMode(io::BitStream::ModeRead);
        receiver->read(stream, 0.0f, true, nullptr, false);
        const Mat4& m = shown->getTransform();
        const Mat4 expected = placed(35.0f, Vec3(100.25f, 20.5f, -300.75f));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-3f) << r << c;
        EXPECT_EQ(shown->getFollowedPlayerId(), 17);
        EXPECT_EQ(FreeCamera::m_enableFreeCamera, freeFlight);
    }
}

TEST_F(FreeCameraNetworkableTest, AnUpdateThatIsNoResetLeavesTheTransformToThePrediction) {
    FreeCamera* sent = camera(placed(0, Vec3(5, 5, 5)));
    FreeCamera* shown = camera(placed(0, Vec3(1, 1, 1)));
    FreeCameraNetworkable* sender = attach(sent);
    FreeCameraNetworkable* receiver = attach(shown);
    send(sender, receiver, 0xF, 0.0f, true);
    sent->setTransform(placed(0, Vec3(9, 9, 9)));
    sent->setFollowedPlayerId(4);
    // Undoes what the reset applied, so that a transform set by the next read would be noticed.
    shown->setTransform(placed(0, Vec3(1, 1, 1)));
    // 0x6 is position (0x2) plus followed player (0x4). The player arrives at once, while the
    // position waits for predict, which is not called here.
    send(sender, receiver, 0x6, 100.0f, false);
    EXPECT_EQ(shown->getPosition(), Vec3(1, 1, 1));
    EXPECT_EQ(shown->getFollowedPlayerId(), 4);
}

TEST_F(FreeCameraNetworkableTest, AFollowedPlayerBeyondItsCodeLosesItsHighBits) {
    // The eight bits act as a sign and a seven-bit size, not as two's complement. 200 is 128 + 72,
    // so 72 arrives; -130 keeps its sign and 130 - 128 = 2, which gives -2. Values from -127 to
    // 127 fit.
    const struct {
        int32_t sent, received;
    } cases[] = {{127, 127}, {-1, -1}, {-127, -127}, {200, 72}, {-130, -2}};
    for (const auto& c : cases) {
        FreeCamera* sent = camera();
        sent->setFollowedPlayerId(c.sent);
        FreeCamera* shown = camera();
        send(attach(sent), attach(shown), 0x4, 0.0f, false);
        EXPECT_EQ(shown->getFollowedPlayerId(), c.received) << c.sent;
    }
}

TEST_F(FreeCameraNetworkableTest, ACutRecordIsReportedAndNothingOfItApplied) {
    LogCapture log({c_DTWarning, c_DTError});
    FreeCamera* sent = camera(placed(0, Vec3(50, 60, 70)));
    sent->setFollowedPlayerId(9);
    FreeCamera::m_enableFreeCamera = true;
    FreeCameraNetworkable* sender = attach(sent);
    uint32_t mask = 0;
    sender->snapshot(mask);
    io::BitStream full(64);
    ASSERT_TRUE(sender->write(full, nullptr, 0xF, 2, false));
    // Everything but the last bit, the free-flight flag.
    io::BitStream cut(64);
    full.setMode(io::BitStream::ModeRead);
    // Position, rotation and followed player are still complete in the cut stream, so the
    // unchanged camera below shows that read holds everything back until the whole record has been
    // decoded.
    cut.writeBitsFrom(full.getBuffer(), full.getSizeInBits() - 1);
    cut.setMode(io::BitStream::ModeRead);
    FreeCamera::m_enableFreeCamera = false;
    FreeCamera* shown = camera(placed(0, Vec3(1, 2, 3)));
    FreeCameraNetworkable* receiver = attach(shown);
    receiver->read(cut, 0.0f, true, nullptr, false);
    EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>{"error reading data"});
    EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{}) << "received data never ends the server";
    EXPECT_EQ(shown->getPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(shown->getFollowedPlayerId(), -1);
    EXPECT_FALSE(FreeCamera::m_enableFreeCamera);
    EXPECT_FALSE(cut.m_errorFlag) << "the error is cleared";
}

TEST_F(FreeCameraNetworkableTest, ThePredictionGlidesWhateverTheMode) {
    // The expected values match a view 100 ms behind `now`. At 250 it looks at 150, halfway
    // between x = 2 and x = 4, which gives 3; at 600 it looks at 500, 100 ms past the last record,
    // which gives 8 + 2 = 10. With a gap of 600 the camera shows the newest x = 8 at 1750,
    // although the records on either side of that time hold 4 and 6.
    const struct {
        const char* name;
        PredictionMode mode;
        float gap;  // ms between the records
        float now;
        float x;
    } cases[] = {
        {"none still interpolates", io::PMNone, 100.0f, 250.0f, 3.0f},
        {"none still extrapolates", io::PMNone, 100.0f, 600.0f, 10.0f},
        {"records too far apart: the newest", io::PMLinear, 600.0f, 1750.0f, 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_info->setPredictionMode(c.mode);
        FreeCamera* sent = camera(placed(0, Vec3()));
        FreeCamera* shown = camera(placed(0, Vec3()));
        FreeCameraNetworkable* sender = attach(sent);
        FreeCameraNetworkable* receiver = attach(shown);
        // x = 0, 2, 4, 6, 8 at 0, gap, 2 gap ...
        for (int i = 0; i < 5; ++i) {
            sent->setTransform(placed(0, Vec3(float(i) * 2.0f, 0, 0)));
            // None of these updates is a reset, so the shown camera is moved by predict and not by
            // read.
            send(sender, receiver, 0xF, float(i) * c.gap, false);
        }
        receiver->predict(c.now);
        EXPECT_NEAR(shown->getPosition().x, c.x, 1e-3f);
    }
}

}  // namespace
}  // namespace freecameranetworkabletest
}  // namespace worldtest
