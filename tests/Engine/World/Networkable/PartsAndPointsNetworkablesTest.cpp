/*
 * Checks what engines, control points, items and kits put on the wire and what a receiver makes of
 * it. Most tests take one path: a sending and a receiving fake each get a networkable through
 * attach, the sender's fields change, snap records them and returns the mask of changes, and send
 * carries the masked fields across. Plain fields feed the fakes' getters, while their setters
 * store or log what the receiver was told. Bit counts are compared exactly, so changing a field's
 * width or the mask's layout shows up here. Reads that end too early are built by hand in a bit
 * stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Engine/World/IControlPointReplication.h"
#include "Engine/World/IEngineReplication.h"
#include "Engine/World/IItemReplication.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "ReplicationFakes.h"
#include "support/LogCapture.h"

// Engines, control points, items and kits on the wire.
namespace partsandpointsnetworkablestest {
namespace {

using namespace nettest;

using vdtest::LogCapture;

// An engine part: its flags, its node's values, its turning part and its template's limits.
class FakeEngine : public ReplicatedObject, public IEngineReplication {
public:
    using ReplicatedObject::ReplicatedObject;
    bool isRunning() override { return running; }
    void setRunning(bool r) override { running = r; }
    bool isDisabledByMessage() override { return damaged; }
    // Kept apart from damaged, which isDisabledByMessage reports, so a test can tell what an
    // engine says of itself from what a read told it.
    void setEngineDisabled(bool d) override { engineDisabled = d; }
    // Returns false and leaves s untouched when hasNode is off; the setter refuses in the same
    // way. Clearing hasNode is how a scene builds an engine without its node.
    bool getEngineNodeState(EngineNodeState& s) override {
        if (!hasNode) return false;
        s = node;
        return true;
    }
    bool setEngineNodeState(const EngineNodeState& s) override {
        if (!hasNode) return false;
        node = s;
        return true;
    }
    Vec3 getEngineRotation() override { return rotation; }
    void setEngineRotation(const Vec3& r) override { rotation = r; }
    Vec3 getEngineRotationSpeed() override { return rotationSpeed; }
    void setEngineRotationSpeed(const Vec3& s) override { rotationSpeed = s; }
    int32_t getNumberOfGears() override { return gears; }
    Vec3 getMinRotationLimit() override { return minRotation; }
    Vec3 getMaxRotationLimit() override { return maxRotation; }

    bool running = false, damaged = false, engineDisabled = false, hasNode = true;
    EngineNodeState node;
    Vec3 rotation, rotationSpeed;
    // Gears 0 to 5 take 3 bits. Gear 6 would fit in 3 bits as well, so it is the clamp and not the
    // width that makes it arrive as 5.
    int32_t gears = 5;
    // The wire range is 1.25 times these limits, so x reaches 0.4 * 1.25 = 0.5, the bound that the
    // clamping cases probe. The limits on y are 0.
    Vec3 minRotation{-0.4f, 0, -1}, maxRotation{0.4f, 0, 1};
};

// A control point that logs its setter calls in order, so a test can see which setters a read
// called even where the value stayed the same.
class FakePoint : public ReplicatedObject, public IControlPointReplication {
public:
    using ReplicatedObject::ReplicatedObject;
    int32_t getTeam() override { return team; }
    bool isHeld() override { return held; }
    void setTeam(int32_t t) override {
        calls += "team ";
        // With keepsOwner set the call is still logged but the team stays. This lets a test tell
        // an owner that was delivered and ignored from one that never arrived.
        if (!keepsOwner) team = t;
    }
    void setHeld(bool h) override {
        calls += "held ";
        held = h;
    }

    int32_t team = 0;
    bool held = false, keepsOwner = false;
    std::string calls;
};

// Serves both items and kits; the template and the networkable attached to it decide which. The
// using-declaration keeps the inherited getTeam overloads visible, which the const one overridden
// here would otherwise hide.
class FakeItem : public ReplicatedObject, public IItemReplication {
public:
    using ReplicatedObject::ReplicatedObject;
    using IPlayerControlObject::getTeam;
    int32_t getOwnerId() override { return owner; }
    void setOwnerId(int32_t id) override {
        calls += "owner ";
        owner = id;
    }
    int32_t getItemType() override { return type; }
    void setItemType(int32_t t) override {
        calls += "type ";
        type = t;
    }
    bool isEnabled() const override { return enabled; }
    bool enable() override {
        calls += "enable ";
        const bool was = enabled;
        enabled = true;
        // True only if this call switched the item on: from disabled it returns true, and a second
        // call in a row returns false.
        return !was;
    }
    void disable() override {
        calls += "disable ";
        enabled = false;
    }
    int32_t getTeam() const override { return team; }
    void setTeam(int32_t t) override {
        calls += "team ";
        team = t;
    }

    int32_t owner = -1, type = 0, team = 0;
    bool enabled = true;
    std::string calls;
};

// Holds one template per kind. Fakes keep a pointer to the template they are built from, so the
// templates live in the fixture and outlast the fakes a test creates.
class PartsAndPointsNetworkablesTest : public NetworkablesFixture {
public:
    ReplicatedTemplate engineTemplate{"engine", 1, 38006};
    ReplicatedTemplate pointTemplate{"point", 2, 38065};
    ReplicatedTemplate itemTemplate{"item", 3, 38034};
    ReplicatedTemplate kitTemplate{"kit", 4, 38038};
};

TEST_F(PartsAndPointsNetworkablesTest, TheKindsAreRegisteredWithTheirConstants) {
    expectRegistered({{39011, "kesk.orn2.world.Networkable.Engine", 0xFFFFFFFF, 11},
                      {39010, "kesk.orn2.world.Networkable.ControlPoint", 0xFFFFFFFF, 4},
                      {39005, "kesk.orn2.world.Networkable.Item", 0xFFFFFFFF, 6},
                      {39006, "kesk.orn2.world.Networkable.Kit", 0xFFFFFFFF, 8}});
}

// An engine's fields, each in its code: the bits a write of the mask takes (always the mask and the write count)
// and what a receiver of the same template makes of them.
TEST_F(PartsAndPointsNetworkablesTest, AnEngineWritesEachFieldInItsCodeAndTheReceiverTakesIt) {
    const struct {
        const char* name;
        std::function<void(FakeEngine&)> set;
        // Passed straight to send, so a case chooses which fields go out whatever snap would
        // report as changed.
        uint32_t mask;
        // Only the bits of the fields themselves; the 10 mask bits and the 32 count bits are added
        // in the loop.
        uint32_t fieldBits;
        std::function<void(const FakeEngine&)> check;
    } cases[] = {
        {"nothing changed: the mask and the count", [](FakeEngine&) {}, 0, 0,
         [](const FakeEngine& e) { EXPECT_EQ(e.node.gear, 0); }},
        {"5 gears: the gear in 3 bits", [](FakeEngine& e) { e.node.gear = 4; }, 1u << 3, 3,
         [](const FakeEngine& e) { EXPECT_EQ(e.node.gear, 4); }},
        {"gear 6 of 5 goes clamped", [](FakeEngine& e) { e.node.gear = 6; }, 1u << 3, 3,
         [](const FakeEngine& e) { EXPECT_EQ(e.node.gear, 5); }},
        {"rotation x 0.5 fits limits of 0.4 (1.25 times)", [](FakeEngine& e) { e.rotation.x = 0.5f; }, 1u << 5, 16,
         [](const FakeEngine& e) { EXPECT_NEAR(e.rotation.x, 0.5f, 1e-4f); }},
        {"rotation x 0.6 goes clamped to 0.5", [](FakeEngine& e) { e.rotation.x = 0.6f; }, 1u << 5, 16,
         [](const FakeEngine& e) { EXPECT_NEAR(e.rotation.x, 0.5f, 1e-4f); }},
        {"the flags a bit each", [](FakeEngine& e) { e.running = e.damaged = e.node.flag = true; }, 0x7, 3,
         [](const FakeEngine& e) {
             EXPECT_TRUE(e.running);
             EXPECT_TRUE(e.engineDisabled) << "the sender's damage flag is the receiver's disabled flag";
             EXPECT_FALSE(e.damaged);
             EXPECT_TRUE(e.node.flag);
         }},
        {"the rotation speed and the node's values: 16 and 3 x 12 bits",
         [](FakeEngine& e) {
             // Only z of the rotation speed travels, in 16 bits. The x of 0.3 and y of 0.2 are set
             // to show that they arrive as 0.
             e.rotationSpeed = Vec3(0.3f, 0.2f, -0.75f);
             e.node.speed = 1.2f, e.node.factor = -0.5f, e.node.input = 2.0f;
         },
         0x3C0, 16 + 36,
         [](const FakeEngine& e) {
             EXPECT_EQ(e.rotationSpeed.x, 0.0f);
             EXPECT_EQ(e.rotationSpeed.y, 0.0f);
             EXPECT_NEAR(e.rotationSpeed.z, -0.75f, 1e-3f);
             EXPECT_NEAR(e.node.speed, 1.2f, 2e-3f);
             EXPECT_NEAR(e.node.factor, -0.5f, 2e-3f);
             EXPECT_NEAR(e.node.input, 1.25f, 2e-3f) << "clamped to the node's range";
         }},
        {"limits of 0 code every value as 0",
         [](FakeEngine& e) {
             // Limits of 0 leave no range to scale a value into. The two components still take 16
             // bits each, 32 in all, and come out as 0.
             e.minRotation = e.maxRotation = Vec3();
             e.rotation = Vec3(0.3f, 0, 0.2f);
         },
         0x30, 32,
         [](const FakeEngine& e) { EXPECT_EQ(e.rotation, Vec3()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine sent(&engineTemplate), shown(&engineTemplate);
        c.set(sent);
        // The receiver gets the sender's limits, as engines of one template would have, because
        // the last case changes them on the sender.
        shown.minRotation = sent.minRotation, shown.maxRotation = sent.maxRotation;
        auto* from = attach<EngineNetworkable>(&sent);
        snap(from);
        // For the speed and node case this is 10 + 52 + 32 = 94 bits; with an empty mask it is 42.
        EXPECT_EQ(send(from, attach<EngineNetworkable>(&shown), c.mask), 10u + c.fieldBits + 32u);
        c.check(shown);
    }
}

TEST_F(PartsAndPointsNetworkablesTest, AnEngineAppliesEveryReadAndItsNewestRecord) {
    const struct {
        const char* name;
        // Takes the fixture as an argument because the lambdas capture nothing and so have no this
        // through which to reach attach, snap and send.
        std::function<void(PartsAndPointsNetworkablesTest&)> scene;
    } cases[] = {
        {"two writes of an unchanged engine: 10 + 32 bits each, the count one further",
         [](PartsAndPointsNetworkablesTest& t) {
             FakeEngine sent(&t.engineTemplate);
             auto* from = t.attach<EngineNetworkable>(&sent);
             io::BitStream stream(32);
             ASSERT_TRUE(from->write(stream, nullptr, 0, 2, false));
             ASSERT_TRUE(from->write(stream, nullptr, 0, 2, false));
             // Twice 10 + 32 bits: an empty mask doesn't suppress the count.
             EXPECT_EQ(stream.getSizeInBits(), 84u);
             stream.setMode(io::BitStream::ModeRead);
             EXPECT_EQ(stream.readBits(10), 0u);
             const uint32_t first = stream.readBits(32);
             EXPECT_EQ(stream.readBits(10), 0u);
             // Compared with the first count rather than with a fixed number, so the scene doesn't
             // depend on where counting starts.
             EXPECT_EQ(stream.readBits(32), first + 1);
         }},
        {"bit 5 alone sets the whole rotation, z from the record before; y always 0",
         [](PartsAndPointsNetworkablesTest& t) {
             FakeEngine sent(&t.engineTemplate), shown(&t.engineTemplate);
             auto* from = t.attach<EngineNetworkable>(&sent);
             auto* to = t.attach<EngineNetworkable>(&shown);
             sent.rotation = Vec3(0, 0, 0.5f);
             // Only z has moved, which is bit 4. This first update leaves z = 0.5 in the
             // receiver's record for the next one to build on.
             EXPECT_EQ(snap(from), 1u << 4);
             t.send(from, to, 1u << 4);
             sent.rotation = Vec3(0.25f, 0, 0.5f);
             EXPECT_EQ(snap(from), 1u << 5);
             // Scrambles the receiving engine itself. If the read took the missing z from the
             // engine, it would stay -0.9; it comes from the receiver's previous record and is 0.5
             // again.
             shown.rotation = Vec3(-0.1f, 0.7f, -0.9f);
             t.send(from, to, 1u << 5);
             EXPECT_NEAR(shown.rotation.x, 0.25f, 1e-4f);
             EXPECT_EQ(shown.rotation.y, 0.0f);
             EXPECT_NEAR(shown.rotation.z, 0.5f, 1e-4f);
         }},
        {"reads after the first, apply lock set, still apply; predict shows the newest record but its input",
         [](PartsAndPointsNetworkablesTest& t) {
             FakeEngine sent(&t.engineTemplate), shown(&t.engineTemplate);
             auto* from = t.attach<EngineNetworkable>(&sent);
             auto* to = t.attach<EngineNetworkable>(&shown);
             to->predict(1000.0f);
             EXPECT_EQ(shown.rotation, Vec3()) << "nothing before the first read";
             t.send(from, to, 0);
             // The first read sets the lock. The update below must get through in spite of it.
             EXPECT_TRUE(to->getApplyLock());
             sent.running = true;
             sent.node.gear = 2;
             sent.node.input = 0.5f;
             sent.rotation = Vec3(0.1f, 0, 0.2f);
             // 0x239 is bits 0, 3, 4, 5 and 9: running, gear, rotation z, rotation x and input.
             EXPECT_EQ(snap(from), 0x239u);
             t.send(from, to, 0x239u);
             EXPECT_TRUE(shown.running);
             EXPECT_EQ(shown.node.gear, 2);
             EXPECT_NEAR(shown.node.input, 0.5f, 1e-3f);
             // Overwrites what the read applied, so whatever is right again after predict must
             // have come from the record. The input is set to 0 and has to stay there.
             shown.running = false;
             shown.node.gear = 1;
             shown.node.input = 0.0f;
             shown.rotation = Vec3(0, 0.3f, 0);
             to->predict(1000.0f);
             EXPECT_TRUE(shown.running);
             EXPECT_EQ(shown.node.gear, 2);
             EXPECT_EQ(shown.node.input, 0.0f) << "the engine's update consumes the input";
             EXPECT_EQ(shown.rotation.y, 0.0f);
             EXPECT_NEAR(shown.rotation.z, 0.2f, 1e-4f);
         }},
        {"a disabled engine is not recorded",
         [](PartsAndPointsNetworkablesTest& t) {
             FakeEngine sent(&t.engineTemplate);
             auto* from = t.attach<EngineNetworkable>(&sent);
             sent.setFlags(disabled, 0);
             sent.running = true;
             // Running did change, yet the mask is empty and the newest index stays at 0, so no
             // record was added.
             EXPECT_EQ(snap(from), 0u);
             EXPECT_EQ(from->getNewestIndex(), 0u);
         }},
        {"the saved record: four floats from the newest, 16 words, refused from word 497",
         [](PartsAndPointsNetworkablesTest& t) {
             FakeEngine sent(&t.engineTemplate);
             auto* from = t.attach<EngineNetworkable>(&sent);
             sent.rotationSpeed.z = 0.5f;
             sent.rotation.z = 0.25f;
             sent.node.speed = 1.0f;
             sent.node.factor = -1.0f;
             // saveState takes its values from the newest record, so the changes must be recorded
             // before it is called.
             snap(from);
             StateBuffer buffer;
             // The last position with room: 496 + 16 = 512. From 497 the record would end at 513,
             // so it is refused and the cursor stays where it was.
             buffer.cursor = 496;
             ASSERT_TRUE(from->saveState(buffer));
             EXPECT_EQ(buffer.cursor, 512);
             float saved[4];
             std::memcpy(saved, &buffer.words[496], sizeof saved);
             // Compared exactly, since these floats are saved as they are and not in the coarser
             // codes of the wire. The order is rotation speed z, rotation z, node speed, node
             // factor.
             EXPECT_EQ(saved[0], 0.5f);
             EXPECT_EQ(saved[1], 0.25f);
             EXPECT_EQ(saved[2], 1.0f);
             EXPECT_EQ(saved[3], -1.0f);
             buffer.cursor = 497;
             EXPECT_FALSE(from->saveState(buffer));
             EXPECT_EQ(buffer.cursor, 497);
         }},
        {"an engine without its engine node is broken mod data, and a read of it applies nothing",
         [](PartsAndPointsNetworkablesTest& t) {
             LogCapture log({c_DTError});
             FakeEngine sent(&t.engineTemplate), shown(&t.engineTemplate);
             auto* from = t.attach<EngineNetworkable>(&sent);
             auto* to = t.attach<EngineNetworkable>(&shown);
             sent.running = true;
             snap(from);
             // The node is removed only after attach and the sender's first record, so the first
             // error comes from the read on the receiving side. The second comes from the snap
             // once the sender has lost its node too.
             shown.hasNode = false;
             t.send(from, to, 1);
             sent.hasNode = false;
             snap(from);
             EXPECT_EQ(log.texts(c_DTError),
                       std::vector<std::string>(2, "An engine must hava a physics Engine"));
             // The running flag was in the mask and did arrive, but without a node the read
             // applies none of it, not even fields that don't belong to the node.
             EXPECT_FALSE(shown.running);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.scene(*this);
    }
}

// A control point's owner and held flag as (state, mask): the bits and what the receiving point is told.
TEST_F(PartsAndPointsNetworkablesTest, AControlPointSendsItsOwnerAndHeldFlag) {
    const struct {
        const char* name;
        int32_t team;
        bool held;
        bool receiverKeepsOwner;
        // What snap must return: bit 0 for the owner, bit 1 for the held flag.
        uint32_t expectedMask;
        // Two mask bits, plus 4 for the owner or 1 for the held flag. The owner's 4 bits are a
        // sign and three bits of magnitude: 9 is binary 1001, loses its top bit and arrives as 1,
        // while -2 fits and keeps its sign.
        uint32_t expectedBits;
        const char* calls;
        int32_t receivedTeam;
        bool receivedHeld;
    } cases[] = {
        {"recaptured from team 1 to 2: bit 0 only, and the receiver takes the owner", 2, false, false, 1, 2 + 4,
         "team ", 2, false},
        {"a receiver whose template keeps the owner ignores it", 2, false, true, 1, 2 + 4, "team ", 1, false},
        {"the held flag alone: bit 1 only", 1, true, false, 2, 2 + 1, "held ", 1, true},
        {"team 9 loses its high bit: it arrives as 1", 9, false, false, 1, 2 + 4, "team ", 1, false},
        {"team -2 keeps its sign", -2, false, false, 1, 2 + 4, "team ", -2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePoint sent(&pointTemplate), shown(&pointTemplate);
        // Set before attach so that both sides start from team 1; otherwise the held case would
        // report the owner as changed too.
        sent.team = shown.team = 1;
        auto* from = attach<ControlPointNetworkable>(&sent);
        auto* to = attach<ControlPointNetworkable>(&shown);
        // An empty update first, so the one under test is not the receiver's first read. The log
        // isn't cleared afterwards, so the comparison of calls also shows that this update called
        // no setter.
        send(from, to, 0);
        sent.team = c.team;
        sent.held = c.held;
        shown.keepsOwner = c.receiverKeepsOwner;
        const uint32_t mask = snap(from);
        EXPECT_EQ(mask, c.expectedMask);
        EXPECT_EQ(send(from, to, mask), c.expectedBits);
        EXPECT_EQ(shown.calls, c.calls);
        EXPECT_EQ(shown.team, c.receivedTeam);
        EXPECT_EQ(shown.held, c.receivedHeld);
    }
}

TEST_F(PartsAndPointsNetworkablesTest, AControlPointAppliesABrokenReadAndIsRecordedWhileDisabled) {
    LogCapture log({c_DTWarning});
    FakePoint sent(&pointTemplate), shown(&pointTemplate);
    auto* from = attach<ControlPointNetworkable>(&sent);
    sent.setFlags(disabled, 0);
    sent.team = 2;
    // Unlike an engine, a disabled control point is still recorded, and its new owner shows up as
    // bit 0.
    EXPECT_EQ(snap(from), 1u);
    auto* to = attach<ControlPointNetworkable>(&shown);
    // Both bits, the team, and no held flag after it.
    io::BitStream cut(8);
    // The mask promises both fields but only the team follows, so the read runs out of bits at the
    // held flag.
    cut.writeBits(3, 2);
    cut.writeSignedInt(2, 4);
    cut.setMode(io::BitStream::ModeRead);
    to->read(cut, 0.0f, false, nullptr, false);
    EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>{"read error"});
    // The read reports the failure in the log and leaves the stream's error flag clear, so a
    // caller can't learn of it from the stream.
    EXPECT_FALSE(cut.m_errorFlag);
    EXPECT_EQ(shown.team, 2);
    // Both setters are called even though the held flag could not be read. Its value isn't
    // checked, only that the call was made.
    EXPECT_EQ(shown.calls, "team held ");
}

// An item's and a kit's fields: the bits of a mask and what the receiving item is told.
TEST_F(PartsAndPointsNetworkablesTest, ItemsAndKitsSendTheirOwnerTypeFlagAndTeam) {
    const struct {
        const char* name;
        bool kit;
        std::function<void(FakeItem&)> change;
        uint32_t expectedMask;
        // An item's mask takes 5 bits and a kit's 4, because a kit sends no type. In both, bit 0
        // is the place and bit 1 the owner; a kit then has its flag in bit 2 and its team in bit
        // 3, so owner and team together give 0xA.
        uint32_t expectedBits;
        const char* calls;
        std::function<void(FakeItem&)> check;
    } cases[] = {
        {"an item's owner becomes player 7 in place: bit 1 only", false, [](FakeItem& i) { i.owner = 7; }, 2,
         5 + 32, "owner ", [](FakeItem& i) { EXPECT_EQ(i.owner, 7); }},
        {"an item that changes everything: 5 + 96 + 32 + 32 + 1 + 32 bits", false,
         [](FakeItem& i) {
             // The place costs 96 bits, three raw floats, and comes back exactly; it calls no
             // logged setter, so the calls begin with the owner.
             i.setTransform(placed(0, Vec3(1.5f, 2, 3)));
             i.owner = 3, i.type = 12, i.team = 2;
             i.enabled = false;
         },
         0x1F, 5 + 96 + 32 + 32 + 1 + 32, "owner type disable team ",
         [](FakeItem& i) {
             EXPECT_EQ(i.getTransform().row(3), Vec3(1.5f, 2, 3));
             EXPECT_EQ(i.type, 12);
             EXPECT_EQ(i.team, 2);
             EXPECT_FALSE(i.enabled);
         }},
        {"a kit's owner -1 goes as 0 in 9 bits, its team -1 as 0 in 4", true,
         [](FakeItem& i) { i.owner = -1, i.team = -1; }, 0xA, 4 + 9 + 4, "owner team ",
         [](FakeItem& i) {
             EXPECT_EQ(i.owner, -1);
             EXPECT_EQ(i.team, -1);
         }},
        {"a kit's owner in 9 bits, team in 4; no type", true,
         [](FakeItem& i) { i.owner = 255, i.team = 7, i.type = 9; }, 0xA, 4 + 9 + 4, "owner team ",
         [](FakeItem& i) {
             // The widths follow from having to carry -1 as well: owners -1 to 255 are 257 values,
             // one more than 8 bits hold, and teams -1 to 7 are nine, one more than 3 bits hold.
             EXPECT_EQ(i.owner, 255);
             EXPECT_EQ(i.team, 7);
             // The sender's type of 9 is neither in the mask nor sent, so the receiver keeps its
             // own 0.
             EXPECT_EQ(i.type, 0);
         }},
        {"a kit's owner 300 and team 9 go clamped", true, [](FakeItem& i) { i.owner = 300, i.team = 9; }, 0xA,
         4 + 9 + 4, "owner team ",
         [](FakeItem& i) {
             EXPECT_EQ(i.owner, 255);
             EXPECT_EQ(i.team, 7);
         }},
        {"a kit taken out: its flag", true, [](FakeItem& i) { i.enabled = false; }, 0x4, 4 + 1, "disable ",
         [](FakeItem& i) { EXPECT_FALSE(i.enabled); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeItem sent(c.kit ? &kitTemplate : &itemTemplate), shown(c.kit ? &kitTemplate : &itemTemplate);
        sent.team = shown.team = 1;
        // Owner 5 and team 1 differ from what the cases set, so each owner or team they change is
        // seen as a change. Both must be in place before attach, which takes the state that snap
        // compares with.
        sent.owner = shown.owner = 5;
        // Generic because item and kit networkables are different types. Its arguments are
        // evaluated first, so both sides are attached before the change is made.
        const auto run = [&](auto* from, auto* to) {
            c.change(sent);
            const uint32_t mask = snap(from);
            EXPECT_EQ(mask, c.expectedMask);
            shown.calls.clear();
            EXPECT_EQ(send(from, to, mask), c.expectedBits);
            EXPECT_EQ(shown.calls, c.calls);
            c.check(shown);
        };
        if (c.kit) run(attach<KitNetworkable>(&sent), attach<KitNetworkable>(&shown));
        else run(attach<ItemNetworkable>(&sent), attach<ItemNetworkable>(&shown));
    }
}

TEST_F(PartsAndPointsNetworkablesTest, AReceivedPlaceKeepsTheItemsRotationAndPhysicsModeRestartsTheRing) {
    FakeItem sent(&itemTemplate), shown(&itemTemplate);
    auto* from = attach<ItemNetworkable>(&sent);
    auto* to = attach<ItemNetworkable>(&shown);
    send(from, to, 0);
    // Turns only the receiver. The sender's place is unturned, so a read that copied the whole
    // transform would lose this rotation.
    shown.setTransform(placed(30.0f, Vec3()));
    sent.setTransform(placed(0, Vec3(4, 5, 6)));
    sent.owner = 7;
    EXPECT_EQ(snap(from), 3u);
    send(from, to, 3);
    const Mat4 turned = placed(30.0f, Vec3());
    EXPECT_EQ(shown.getTransform().row(3), Vec3(4, 5, 6));
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(shown.getTransform().m[r][k], turned.m[r][k], 1e-6f);
    EXPECT_EQ(shown.owner, 7);
    // Two reads so far, two entries: without an info in physics mode the ring grows with each
    // read.
    EXPECT_EQ(to->getRingCount(), 2u);

    // The pointer is first taken as the interface that was asked for and only then cast down to
    // the class, so that the second cast can adjust it to the class's layout.
    auto* infos = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
        createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
    NetworkableInfo* physics = infos->createInfo("physics");
    physics->setPredictionMode(io::PMUsePhysics);
    FakeItem kitShown(&kitTemplate);
    auto* kit = attach<KitNetworkable>(&kitShown);
    to->setInfo(physics);
    kit->setInfo(physics);
    // Three reads would leave at least three entries in a growing ring. In physics mode each read
    // starts it afresh, so one is left, even for the item, which already had two.
    for (int i = 0; i < 3; ++i) {
        send(from, to, 0);
        send(attach<KitNetworkable>(&sent), kit, 0);
    }
    EXPECT_EQ(to->getRingCount(), 1u);
    EXPECT_EQ(kit->getRingCount(), 1u);
    // Both networkables let go of the info before its manager is released, so neither is left
    // pointing at it.
    to->setInfo(nullptr);
    kit->setInfo(nullptr);
    infos->release();
}

// The item applies nothing of a broken read; the kit applies what it read.
TEST_F(PartsAndPointsNetworkablesTest, ABrokenReadIsAppliedByAKitAndNotByAnItem) {
    LogCapture log({c_DTWarning});
    FakeItem item(&itemTemplate), kit(&kitTemplate);
    auto* toItem = attach<ItemNetworkable>(&item);
    auto* toKit = attach<KitNetworkable>(&kit);
    io::BitStream cutItem(32);
    // Bits 0 and 1 promise a place and an owner, but the stream ends after the place.
    cutItem.writeBits(0x3, 5);
    cutItem.writeRawVec3(Vec3(1, 2, 3));
    cutItem.setMode(io::BitStream::ModeRead);
    toItem->read(cutItem, 0.0f, false, nullptr, false);
    // The place was read whole before the data ran out, yet the item drops it too: either the
    // whole update applies or nothing does.
    EXPECT_EQ(item.getTransform().row(3), Vec3());
    EXPECT_EQ(item.calls, "");
    io::BitStream cutKit(32);
    // The same cut for a kit, whose mask is one bit shorter.
    cutKit.writeBits(0x3, 4);
    cutKit.writeRawVec3(Vec3(1, 2, 3));
    cutKit.setMode(io::BitStream::ModeRead);
    toKit->read(cutKit, 0.0f, false, nullptr, false);
    EXPECT_EQ(kit.getTransform().row(3), Vec3(1, 2, 3));
    // The owner's setter is called although its bits were missing; the value it was given isn't
    // checked.
    EXPECT_EQ(kit.calls, "owner ");
    // One warning from each read, with the same text for both kinds, although only the kit went on
    // to apply its data.
    EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>(2, "error reading data"));
}

}  // namespace
}  // namespace partsandpointsnetworkablestest
