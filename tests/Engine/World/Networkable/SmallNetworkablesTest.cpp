/*
 * Puts the spring, objective and player-control networkables on fake objects with plain fields,
 * then compares either the raw bits written or the fields a receiver ends up with. A scene
 * attaches a networkable, changes the fake behind it, and writes a stream by hand or lets the
 * fixture's send carry the state to a second object. Scenes run one after another on the same
 * fixture object, so the templates and the global enableSpringFix are shared between them, while
 * the fakes are locals of a scene. The last test takes the route through the network manager,
 * whose descriptor gathers the networkables of a vehicle and its child.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/World/IObjectiveReplication.h"
#include "Engine/World/ISpringReplication.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/ObjTemplNetworkModule.h"
#include "ReplicationFakes.h"
#include "support/LogCapture.h"

// The spring, the objective and the vehicle root on the wire.
namespace smallnetworkablestest {
namespace {

using namespace nettest;

using vdtest::LogCapture;

// A wheel whose suspension node may be missing.
class FakeSpring : public ReplicatedObject, public ISpringReplication {
public:
    using ReplicatedObject::ReplicatedObject;
    bool hasSpringNode() override { return node; }
    Vec3 getSpringVector() override { return vector; }
    void setSpringVector(const Vec3& v) override { vector = v; }
    // Overwrites the translation row alone, so a rotation the wheel already has relative to its
    // parent survives being placed.
    void setRelativePosition(const Vec3& p) override {
        Mat4 m = getRelativeTransform();
        m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z;
        setRelativeTransform(m);
    }

    // Reported by hasSpringNode. Clearing it leaves transform and vector in place, so a test can
    // tell that the networkable ignores them rather than that they are empty.
    bool node = true;
    Vec3 vector;
};

class FakeObjective : public ReplicatedObject, public IObjectiveReplication {
public:
    using ReplicatedObject::ReplicatedObject;
    float getProgress() override { return progress; }
    void setProgress(float p) override { progress = p; }

    float progress = 0.0f;
};

class SmallNetworkablesTest : public NetworkablesFixture {
public:
    // The switch is global and one of the scenes below turns it off. Setting it on both sides of a
    // test keeps that from reaching other tests.
    SmallNetworkablesTest() { enableSpringFix = true; }
    ~SmallNetworkablesTest() override { enableSpringFix = true; }

    ReplicatedTemplate wheelTemplate{"wheel", 1, 38017};
    ReplicatedTemplate hullTemplate{"hull", 2, 50370};
    ReplicatedTemplate goalTemplate{"goal", 3, 38075};
};

TEST_F(SmallNetworkablesTest, TheKindsAreRegisteredWithTheirConstants) {
    expectRegistered({{39004, "kesk.orn2.world.Networkable.Spring", 0, 0},
                      {39007, "kesk.orn2.world.Networkable.PlayerControlObject", 0xFFFFFFFF, 0},
                      {39012, "kesk.orn2.world.Networkable.Objective", 0xFFFFFFFF, 7}});
}

// The edge cases of the three kinds, each a small scene of a sender and a receiver.
TEST_F(SmallNetworkablesTest, EdgeCasesOfSpringsObjectivesAndVehicleRoots) {
    const struct {
        const char* name;
        // The lambdas capture nothing and get the fixture as an argument, through which they reach
        // its templates, attach and send.
        std::function<void(SmallNetworkablesTest&)> scene;
    } cases[] = {
        {"a spring ghost for another client writes only its mask bit, 0",
         [](SmallNetworkablesTest& t) {
             FakeSpring wheel(&t.wheelTemplate);
             wheel.setTransform(placed(0, Vec3(1, -0.5f, 1.5f)));
             wheel.vector = Vec3(0, 0.25f, 0);
             auto* n = t.attach<SpringNetworkable>(&wheel);
             uint32_t mask = 0;
             n->snapshot(mask);
             io::BitStream stream(16);
             // A full update mask for a spring leaves bit 0 clear, so neither place nor
             // displacement follows and the whole spring costs one bit.
             ASSERT_TRUE(n->write(stream, nullptr, n->fullUpdateMask() & 0xFFFFFFFF, 2, false));
             EXPECT_EQ(stream.getSizeInBits(), 1u);
             stream.setMode(io::BitStream::ModeRead);
             EXPECT_FALSE(stream.readBool());
         }},
        {"a spring with its bit: the mask, then place and displacement in small deltas at 0.002",
         [](SmallNetworkablesTest& t) {
             FakeSpring wheel(&t.wheelTemplate);
             wheel.setTransform(placed(0, Vec3(1, -0.5f, 1.5f)));
             wheel.vector = Vec3(0, 0.25f, -0.01f);
             auto* n = t.attach<SpringNetworkable>(&wheel);
             io::BitStream stream(32);
             ASSERT_TRUE(n->write(stream, nullptr, 1, 3, true));
             // Built with the stream's own writers, so the scene pins the order, the precision and
             // the zero base of the deltas, and leaves the encoding itself to the stream's tests.
             // The base is zero because the write above gets no baseline.
             io::BitStream expected(32);
             expected.writeBits(1, 1);
             expected.writeSmallDeltaVec3(Vec3(1, -0.5f, 1.5f), Vec3(), 0.002f);
             expected.writeSmallDeltaVec3(Vec3(0, 0.25f, -0.01f), Vec3(), 0.002f);
             // Bits are compared before bytes: two streams that differ by a few bits can still
             // fill the same number of bytes, and the buffers below should not be compared at
             // different lengths.
             ASSERT_EQ(stream.getSizeInBits(), expected.getSizeInBits());
             EXPECT_EQ(std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSizeInBytes()),
                       std::vector<uint8_t>(expected.getBuffer(), expected.getBuffer() + expected.getSizeInBytes()));
         }},
        {"the first spring read puts the wheel where the sender has it; later ones and the fix switched off do not",
         [](SmallNetworkablesTest& t) {
             FakeSpring sent(&t.wheelTemplate), shown(&t.wheelTemplate), unfixed(&t.wheelTemplate);
             sent.setTransform(placed(0, Vec3(1, -0.5f, 1.5f)));
             sent.vector = Vec3(0, 0.3f, 0);
             auto* from = t.attach<SpringNetworkable>(&sent);
             auto* to = t.attach<SpringNetworkable>(&shown);
             t.send(from, to, 1);
             EXPECT_NEAR(shown.getRelativeTransform().m[3][1], -0.5f, 0.002f);
             EXPECT_NEAR(shown.vector.y, 0.3f, 0.002f);
             // The caller's reset is not the spring's: only the pending one, or the physics mode, is.
             sent.setTransform(placed(0, Vec3(1, -0.8f, 1.5f)));
             // Moving from -0.5 to -0.8 does raise the spring's bit. The place that stays at -0.5
             // after the next send is therefore the receiver's decision and not a change the
             // sender missed.
             uint32_t mask = 0;
             from->snapshot(mask);
             EXPECT_EQ(mask, 1u);
             t.send(from, to, 1, 0.0f, true);
             EXPECT_NEAR(shown.getRelativeTransform().m[3][1], -0.5f, 0.002f);
             // The second place went into the ring although it was not applied, and the reset
             // passed by the caller did not empty the ring.
             EXPECT_EQ(to->getRingCount(), 2u);
             enableSpringFix = false;
             // This wheel has not read anything yet, so its first read would place it like the one
             // above; the switch alone keeps it at the origin with no displacement.
             auto* off = t.attach<SpringNetworkable>(&unfixed);
             t.send(from, off, 1);
             EXPECT_EQ(unfixed.getRelativeTransform().row(3), Vec3());
             EXPECT_EQ(unfixed.vector, Vec3());
         }},
        {"a wheel without its node is neither recorded nor placed",
         [](SmallNetworkablesTest& t) {
             FakeSpring sent(&t.wheelTemplate), shown(&t.wheelTemplate);
             sent.node = shown.node = false;
             sent.setTransform(placed(0, Vec3(1, 2, 3)));
             auto* from = t.attach<SpringNetworkable>(&sent);
             // Attaching already records once. Without the node that record holds zeros instead of
             // the sender's 1/2/3.
             EXPECT_EQ(from->getRingEntry(from->getNewestIndex())->position, Vec3());
             t.send(from, t.attach<SpringNetworkable>(&shown), 1);
             EXPECT_EQ(shown.getRelativeTransform().row(3), Vec3());
         }},
        {"the displacement changes every tick and raises no bit; a disabled spring is still recorded",
         [](SmallNetworkablesTest& t) {
             FakeSpring wheel(&t.wheelTemplate);
             auto* n = t.attach<SpringNetworkable>(&wheel);
             EXPECT_EQ(n->getNewestIndex(), 1u) << "init takes a snapshot";
             wheel.vector = Vec3(0, 1, 0);
             wheel.setFlags(disabled, 0);
             uint32_t mask = 0;
             // The displacement went from 0 to 1, yet the mask stays 0: such a change is recorded
             // at index 2 but does not by itself ask to be sent. The disabled flag does not stop
             // the record either, unlike for a soldier, whose snapshot is skipped.
             n->snapshot(mask);
             EXPECT_EQ(mask, 0u);
             EXPECT_EQ(n->getNewestIndex(), 2u);
             EXPECT_EQ(n->getRingEntry(2)->springVector, Vec3(0, 1, 0));
         }},
        {"an objective's progress of 0.5 goes as 23 in 5 bits and arrives as 15/31",
         [](SmallNetworkablesTest& t) {
             FakeObjective sent(&t.goalTemplate), shown(&t.goalTemplate);
             sent.progress = 0.5f;
             auto* from = t.attach<ObjectiveNetworkable>(&sent);
             io::BitStream stream(16);
             ASSERT_TRUE(from->write(stream, nullptr, 2, 2, false));
             EXPECT_EQ(stream.getSizeInBits(), 7u);
             stream.setMode(io::BitStream::ModeRead);
             EXPECT_EQ(stream.readBits(2), 2u);
             // The five bits span -1 to 1, not 0 to 1: (0.5 + 1) / 2 * 31 is 23.25 and goes as 23,
             // which decodes to 23 * 2 / 31 - 1 = 15/31. With the two mask bits that makes the 7
             // bits counted above.
             EXPECT_EQ(stream.readBits(5), 23u);
             EXPECT_EQ(t.send(from, t.attach<ObjectiveNetworkable>(&shown), 2), 7u);
             EXPECT_FLOAT_EQ(shown.progress, 15.0f / 31.0f);
         }},
        {"an objective's received position moves it without turning it, raw floats",
         [](SmallNetworkablesTest& t) {
             FakeObjective sent(&t.goalTemplate), shown(&t.goalTemplate);
             sent.setTransform(placed(0, Vec3(100.123456f, 20, -3)));
             // The receiver starts turned by 45 degrees while the sender is not turned, so a read
             // that copied the whole matrix would show in the rows compared below.
             shown.setTransform(placed(45.0f, Vec3()));
             auto* from = t.attach<ObjectiveNetworkable>(&sent);
             // Two mask bits and three floats of 32 bits. The position is compared exactly
             // afterwards, which a rounded code for 100.123456 would not pass.
             EXPECT_EQ(t.send(from, t.attach<ObjectiveNetworkable>(&shown), 1), 2u + 96u);
             EXPECT_EQ(shown.getTransform().row(3), Vec3(100.123456f, 20, -3));
             const Mat4 turned = placed(45.0f, Vec3());
             EXPECT_EQ(shown.getTransform().row(0), turned.row(0));
             EXPECT_EQ(shown.getTransform().row(2), turned.row(2));
         }},
        {"an objective's progress beyond its code goes clamped",
         [](SmallNetworkablesTest& t) {
             FakeObjective sent(&t.goalTemplate), shown(&t.goalTemplate);
             sent.progress = 1.5f;
             // 1.5 lies past the top of the range and goes as the highest code, 31, which decodes
             // to 31 * 2 / 31 - 1 = 1.
             t.send(t.attach<ObjectiveNetworkable>(&sent), t.attach<ObjectiveNetworkable>(&shown), 2);
             EXPECT_FLOAT_EQ(shown.progress, 1.0f);
         }},
        {"an objective applies what it read even after a read error, and knows no physics mode",
         [](SmallNetworkablesTest& t) {
             LogCapture log({c_DTWarning});
             FakeObjective shown(&t.goalTemplate);
             auto* to = t.attach<ObjectiveNetworkable>(&shown);
             auto* infos = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
                 createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
             NetworkableInfo* physics = infos->createInfo("physics");
             // This reference keeps the info usable after its manager is released on the next
             // line. It is given back at the end of the scene, once the networkable has been told
             // to let go of the info.
             physics->addRef();
             infos->release();
             physics->setPredictionMode(io::PMUsePhysics);
             to->setInfo(physics);
             // Mask 3, the position 7/8/9 and no progress after it.
             io::BitStream cut(16);
             cut.writeBits(3, 2);
             cut.writeRawVec3(Vec3(7, 8, 9));
             cut.setMode(io::BitStream::ModeRead);
             to->read(cut, 0.0f, false, nullptr, false);
             EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>{"error reading data"});
             // The failure is reported in the log and the stream's flag is clear again afterwards.
             // The position read before the cut still reaches the object, whereas a soldier gets
             // nothing from such a read.
             EXPECT_FALSE(cut.m_errorFlag);
             EXPECT_EQ(shown.getTransform().row(3), Vec3(7, 8, 9));
             EXPECT_EQ(shown.progress, to->getRingEntry(to->getNewestIndex())->progress);
             io::BitStream next(16);
             next.writeBits(0, 2);
             next.setMode(io::BitStream::ModeRead);
             // A mask of 0 carries no fields but still makes a record. Had the physics mode caused
             // a reset here, the ring would not count both reads.
             to->read(next, 1.0f, false, nullptr, false);
             EXPECT_EQ(to->getRingCount(), 2u) << "no reset";
             to->setInfo(nullptr);
             physics->release();
         }},
        {"a vehicle root writes nothing into a full stream and never fails",
         [](SmallNetworkablesTest& t) {
             ReplicatedObject hull(&t.hullTemplate, true);
             auto* n = t.attach<PlayerControlObjectNetworkable>(&hull);
             // The stream holds one byte and these 8 bits use it up, so a single further bit could
             // not be written without showing in the size or the error flag.
             io::BitStream full(1);
             full.writeBits(0xFF, 8);
             StateBuffer baseline;
             EXPECT_TRUE(n->write(full, nullptr, 0xFFFFFFFF, 3, true));
             EXPECT_TRUE(n->write(full, &baseline, 0, 2, false));
             EXPECT_EQ(full.getSizeInBits(), 8u);
             EXPECT_FALSE(full.m_errorFlag);
             EXPECT_TRUE(n->saveState(baseline));
             // Saving succeeds without taking any words, so whatever is saved after a vehicle root
             // starts where the root would have.
             EXPECT_EQ(baseline.cursor, 0);
             uint32_t mask = 0;
             n->snapshot(mask);
             EXPECT_EQ(mask, 0u);
             full.setMode(io::BitStream::ModeRead);
             n->read(full, 0.0f, true, nullptr, false);
             // Even a read with reset takes no bits, which matches the empty write; otherwise
             // sender and receiver would lose step on the objects that follow.
             EXPECT_EQ(full.getBitPosition(), 0u);
             EXPECT_EQ(n->getRingCount(), 0u) << "it keeps no ring";
         }},
    };
    // An ASSERT in a scene returns from that lambda alone, so the scenes after it still run, and
    // the trace names the one that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.scene(*this);
    }
}

// A vehicle's descriptor carries its pco id; a vehicle root's networkable adds no bits to it.
TEST_F(SmallNetworkablesTest, AVehiclesDescriptorTakesItsPcoIdAndTheRootAddsNoBits) {
    ReplicatedObject hull(&hullTemplate, true);
    hull.pcoId = 7;
    auto* root = makeNetworkable<PlayerControlObjectNetworkable>(&hull);
    hull.setComponent(IID_INetworkable, static_cast<INetworkable*>(root));
    // The reference from creation is dropped once the networkable is the hull's component; the
    // manager finds it through the object from there on.
    root->release();
    FakeSpring wheel(&wheelTemplate);
    auto* spring = makeNetworkable<SpringNetworkable>(&wheel);
    wheel.setComponent(IID_INetworkable, static_cast<INetworkable*>(spring));
    spring->release();
    // The wheel has to hang on the hull before the hull is added: it is not given to the manager
    // itself, yet its spring is written as part of the vehicle's descriptor below.
    hull.addChild(&wheel);
    ReplicatedTemplate crateTemplate{"crate", 4, 38014};
    ReplicatedObject crate(&crateTemplate);
    auto* plain = makeNetworkable<SimpleObjectNetworkable>(&crate);
    crate.setComponent(IID_INetworkable, static_cast<INetworkable*>(plain));
    plain->release();

    const uint16_t vehicleId = m_manager.addObject(&hull);
    const uint16_t crateId = m_manager.addObject(&crate);
    io::NetworkableDescriptor* vehicle = m_manager.getDescriptor(vehicleId);
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->controlNumber, 7);
    EXPECT_EQ(vehicle->minimumBits, 0u);
    EXPECT_EQ(m_manager.getDescriptor(crateId)->controlNumber, -1) << "no player-control object";
    io::BitStream stream(64);
    ASSERT_TRUE(m_manager.writeDescriptor(stream, vehicle, nullptr, 2, true));
    EXPECT_EQ(stream.getSizeInBits(), 1u) << "the spring's mask bit alone";
    // Both ids are taken back while the objects behind them still exist, since hull, wheel and
    // crate are locals of this test.
    m_manager.unregister(vehicleId);
    m_manager.unregister(crateId);
    // The wheel's link to its parent is cut by hand before the two locals are destroyed.
    wheel.m_parent = nullptr;
}

}  // namespace
}  // namespace smallnetworkablestest
