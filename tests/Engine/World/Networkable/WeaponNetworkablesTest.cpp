/*
 * Sends projectiles and fire arms from one networkable to another inside a single process and
 * checks the bits, the change masks and what the receiving object is told to do. A test attaches a
 * networkable to a fake on both sides, changes the sender, takes a snapshot into the sender's ring
 * of records, writes the newest record under a mask and lets the other side read it. The fakes
 * keep a log of the calls made on them, which the tests clear between reads. Order matters: a
 * change made after the last snapshot is not part of what is sent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/World/IFireArmsReplication.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "ProjectileReplicationFakes.h"
#include "ReplicationFakes.h"
#include "support/LogCapture.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/PhysicsNodeFake.h"

// Projectiles and fire arms on the wire.
namespace weaponnetworkablestest {
namespace {

using namespace nettest;

using vdtest::LogCapture;

// A game that keeps its projectile list.
class ListingGame final : public testsupport::NeutralSimpleObjectGame {
public:
    // The game is reached through the global simpleObjectGame, so the constructor installs this
    // one there and the destructor takes it out again. Without that reset a later case would call
    // into a destroyed object. The list holds plain pointers and keeps no projectile alive.
    ListingGame() { simpleObjectGame = this; }
    ~ListingGame() override { simpleObjectGame = nullptr; }
    void addProjectile(IObject* projectile) override { listed.push_back(projectile); }
    std::vector<IObject*> listed;
};

// A weapon's magazines, and the flags its fire states would consume; `source` the weapon it fires from.
class FakeFireArms : public ReplicatedObject, public IFireArmsReplication {
public:
    using ReplicatedObject::ReplicatedObject;
    // With no source set the weapon is its own ammunition source, so the answer is never null.
    IFireArmsReplication* getAmmunitionSource() override { return source ? source : this; }
    int32_t getMagSize() const override { return magSize; }
    int32_t getNumOfMag() const override { return numOfMag; }
    int32_t getMagazineCount() const override { return static_cast<int32_t>(magazines.size()); }
    // An empty list answers 0 rounds, the same as an empty current magazine, which is why a weapon
    // without magazines raises the empty flag when written. The setter below has no such fallback:
    // at(0) throws on an empty list, so a receiver that has cut its list to nothing must leave the
    // rounds alone.
    int32_t getFirstMagazineRounds() const override { return magazines.empty() ? 0 : magazines[0]; }
    void setFirstMagazineRounds(int32_t rounds) override { magazines.at(0) = rounds; }
    void resizeMagazines(int32_t count, int32_t rounds) override {
        // Magazines that stay keep their rounds, and the second argument fills just the appended
        // ones: {5} resized to 3 with 30 becomes {5, 30, 30}. The count must not be negative,
        // since -1 would turn into a huge size_t and make resize throw.
        magazines.resize(static_cast<size_t>(count), rounds);
    }
    // Words are appended in call order, each with a trailing blank, so a match with "loaded " also
    // proves that the flag was raised once and the empty flag not at all.
    void raiseEmptyMagazineFlag() override { flags += "empty "; }
    void raiseLoadedMagazineFlag() override { flags += "loaded "; }

    IFireArmsReplication* source = nullptr;
    int32_t magSize = 30, numOfMag = 3;
    std::vector<int32_t> magazines;
    std::string flags;
};

// Covers whole bytes, so streams of 9 and of 16 bits both give two; compare the size in bits as
// well.
std::vector<uint8_t> bytesOf(const io::BitStream& s) {
    return std::vector<uint8_t>(s.getBuffer(), s.getBuffer() + s.getSizeInBytes());
}

class WeaponNetworkablesTest : public NetworkablesFixture {
public:
    // This body runs before the destructor of NetworkablesFixture, so the infos' manager is let go
    // first. A test that gives a networkable an info takes it back with setInfo(nullptr) before it
    // ends.
    ~WeaponNetworkablesTest() override {
        if (m_infos) m_infos->release();
    }
    // An info of its own with the mode; the manager keeps it while the test lasts.
    NetworkableInfo* info(io::PredictionMode mode) {
        // The manager is created on first demand, so a test that asks for no info has none. The
        // cast passes through INetworkableInfoManager, the interface the id asks for, before it
        // steps down to the class. The counter rises before each creation, giving info1, info2 and
        // so on, so no two infos of a test share a name.
        if (!m_infos)
            m_infos = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
                createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        NetworkableInfo* made = m_infos->createInfo("info" + std::to_string(++m_infoCount));
        made->setPredictionMode(mode);
        return made;
    }

    ReplicatedTemplate shellTemplate{"shell", 1, 38037};
    ReplicatedTemplate rifleTemplate{"rifle", 2, 38036};

private:
    NetworkableInfoManager* m_infos = nullptr;
    int m_infoCount = 0;
};

TEST_F(WeaponNetworkablesTest, TheKindsAreRegisteredWithTheirConstants) {
    // The closing 8 and 2 equal the number of mask bits the two kinds write at the head of a
    // stream in the tests below.
    expectRegistered({{39008, "kesk.orn2.world.Networkable.Projectile", 0xFFFFFFFF, 8},
                      {39009, "kesk.orn2.world.Networkable.FireArms", 0xFFFFFFFF, 2}});
}

TEST_F(WeaponNetworkablesTest, AProjectileWritesItsEnabledFieldsAndTheReceiverFollowsItsFlight) {
    // Made by the matrix conversion from a turn of 90 degrees, the same turn the sender gets, so
    // the expected bits do not hang on a quaternion typed by hand, whose sign or last digits could
    // differ.
    const Quat turned = [] {
        Quat q;
        matrixToQuaternion(q, placed(90.0f, Vec3()));
        return q;
    }();
    // Damage type 1 strips 0x10, the launch position, and 0x40, the shooter, which turns 0xFF into
    // 0xAF. The activation count takes 4 bits and the team 2. The shooter gets 8, so 300 arrives
    // as 300 - 256 = 44. Fields follow one another without gaps and one whose bit is off takes no
    // room, so an expected writer must keep exactly this order.
    const struct {
        const char* name;
        int32_t damageType;
        int32_t shooterId;
        uint32_t mask;
        std::function<void(io::BitStream&)> expected;
        const char* receiverCalls;
        int32_t receivedShooter;
    } cases[] = {
        {"damage type 1 never sends launch position or shooter, even with mask 0xFF", 1, 300, 0xFF,
         [&](io::BitStream& s) {
             s.writeBits(0xAF, 8);
             s.writeVec3(Vec3(10, 20, 30), 0.01f);
             s.writeQuaternion(turned, 12);
             s.writeBool(false);
             s.writeBool(false);
             s.writeBits(1, 4);
             s.writeBits(2, 2);
         },
         "activate ", -1},
        {"damage type 3 sends every field; shooter 300 arrives as 44", 3, 300, 0xFF,
         [&](io::BitStream& s) {
             s.writeBits(0xFF, 8);
             s.writeVec3(Vec3(10, 20, 30), 0.01f);
             s.writeQuaternion(turned, 12);
             s.writeBool(false);
             s.writeBool(false);
             s.writeVec3(Vec3(10, 20, 29), 0.01f);
             s.writeBits(1, 4);
             s.writeBits(44, 8);
             s.writeBits(2, 2);
         },
         "activate ", 44},
        {"a mask of 0 writes the mask alone: the receiver keeps its own flight, ended, and nobody's", 3, 5, 0,
         [](io::BitStream& s) { s.writeBits(0, 8); }, "detonate ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProjectile sent(&shellTemplate), shown(&shellTemplate);
        sent.damageType = shown.damageType = c.damageType;
        sent.setTransform(placed(90.0f, Vec3(10, 20, 30)));
        auto* from = attach<ProjectileNetworkable>(&sent);
        sent.activate();
        // The launch position differs from the current one in z alone, 29 against 30, so a write
        // that mixed up the two would show. Launch and shooter are set after attach, hence the
        // snapshot below: the newest record has to hold them before write runs.
        sent.launch = Vec3(10, 20, 29);
        sent.setShooter(c.shooterId, 2);
        uint32_t changed = 0;
        from->snapshot(changed);
        io::BitStream stream(64), expected(64);
        ASSERT_TRUE(from->write(stream, nullptr, c.mask, 2, true));
        c.expected(expected);
        // Bits first, then bytes: the padding of the last byte could hide a field that is a few
        // bits too short or too long.
        EXPECT_EQ(stream.getSizeInBits(), expected.getSizeInBits());
        EXPECT_EQ(bytesOf(stream), bytesOf(expected));
        stream.setMode(io::BitStream::ModeRead);
        auto* to = attach<ProjectileNetworkable>(&shown);
        to->read(stream, 0.0f, false, nullptr, false);
        // The reader must stop exactly at the end. A remainder would mean that the two sides
        // disagree about some field's width, and whatever followed in the same stream would be
        // misread.
        EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits());
        EXPECT_EQ(shown.calls, c.receiverCalls);
        EXPECT_EQ(shown.active, shown.calls == "activate ");
        EXPECT_EQ(shown.shooterId, c.receivedShooter);
    }
}

// What a snapshot marks and what the receiver does with a flight's change, read after read.
TEST_F(WeaponNetworkablesTest, AProjectilesFlightsEndsAndExplosionsReachTheReceiver) {
    // Scenes take the fixture as an argument because their lambdas capture nothing. The masks they
    // expect are sums of 0x02 for position, 0x04 for ended, 0x08 for exploded, 0x20 for the count
    // and 0x80 for the team: 0x0E is 2 + 4 + 8, and 0xA4 is 128 + 32 + 4.
    const struct {
        const char* name;
        std::function<void(WeaponNetworkablesTest&)> scene;
    } cases[] = {
        {"fired again, 5 to 6: the receiver ends the old flight and starts the new one in the same read",
         [](WeaponNetworkablesTest& t) {
             FakeProjectile sent(&t.shellTemplate), shown(&t.shellTemplate);
             // Starting from 4, this activation is number 5 and the one after the detonation
             // number 6. The sender is in flight at both snapshots, so the end in between leaves
             // no trace in the records except the count. From that alone the receiver has to tell
             // that the old flight is over.
             sent.counter = 4;
             sent.activate();
             auto* from = t.attach<ProjectileNetworkable>(&sent);
             auto* to = t.attach<ProjectileNetworkable>(&shown);
             t.snap(from);
             t.send(from, to, 0xFF);
             EXPECT_EQ(shown.calls, "activate ") << "the first read is a reset";
             sent.detonate();
             sent.activate();
             const uint32_t mask = t.snap(from);
             EXPECT_EQ(mask, 0x20u) << "a new flight: only its count changed";
             shown.calls.clear();
             t.send(from, to, mask);
             EXPECT_EQ(shown.calls, "detonate activate ");
             EXPECT_TRUE(shown.active);
             shown.calls.clear();
             t.send(from, to, 0);
             EXPECT_EQ(shown.calls, "activate ") << "the same flight: an activation that changes nothing";
         }},
        {"given anew after its ghost went (out of scope and back): the flight left under way ends, the new starts",
         [](WeaponNetworkablesTest& t) {
             FakeProjectile sent(&t.shellTemplate), shown(&t.shellTemplate);
             sent.activate();
             auto* from = t.attach<ProjectileNetworkable>(&sent);
             auto* to = t.attach<ProjectileNetworkable>(&shown);
             t.snap(from);
             t.send(from, to, 0xFF);
             ASSERT_TRUE(shown.active);
             // The ghost's removal reached the client mid-flight; the round flies again and comes back whole.
             sent.detonate();
             sent.activate();
             t.snap(from);
             shown.calls.clear();
             // The closing true makes this a read given anew. The receiver still shows flight 1
             // while the record holds flight 2, so the old one has to be ended first; an
             // activation alone would leave it without its end.
             t.send(from, to, 0xFF, 0.0f, true);
             EXPECT_EQ(shown.calls, "detonate activate ");
             EXPECT_TRUE(shown.active);
             // A reset of the flight it shows already, ended, starts nothing.
             sent.detonate();
             t.snap(from);
             shown.detonate();
             shown.calls.clear();
             t.send(from, to, 0xFF, 0.0f, true);
             EXPECT_EQ(shown.calls, "detonate ");
             EXPECT_FALSE(shown.active);
         }},
        {"activation 16 goes as 0, and 17 after it is a change",
         [](WeaponNetworkablesTest& t) {
             FakeProjectile sent(&t.shellTemplate);
             // The record keeps the count modulo 16, which fits the 4 bits on the wire: 15 + 1 =
             // 16 becomes 0, and 17 becomes 1. A change is any difference from the record before,
             // not a greater number, so the step from 15 to 0 counts like any other.
             sent.counter = 15;
             sent.activate();
             auto* from = t.attach<ProjectileNetworkable>(&sent);
             uint32_t mask = 0;
             from->snapshot(mask);
             EXPECT_EQ(from->getRingEntry(from->getNewestIndex())->activationCount, 0u);
             sent.detonate();
             sent.activate();
             mask = 0;
             from->snapshot(mask);
             EXPECT_TRUE(mask & 0x20u);
             EXPECT_EQ(from->getRingEntry(from->getNewestIndex())->activationCount, 1u);
         }},
        {"a received explosion puts the projectile at the record's place and explodes it",
         [](WeaponNetworkablesTest& t) {
             FakeProjectile sent(&t.shellTemplate), shown(&t.shellTemplate);
             sent.activate();
             auto* from = t.attach<ProjectileNetworkable>(&sent);
             auto* to = t.attach<ProjectileNetworkable>(&shown);
             t.snap(from);
             t.send(from, to, 0xFF);
             // Moved and exploded before one snapshot, so place, end and explosion travel in a
             // single record. The receiver logs the explosion alone, with no detonation before it.
             // Row 3 of the matrix holds the place.
             sent.setTransform(placed(0, Vec3(5, 6, 7)));
             sent.explode();
             const uint32_t mask = t.snap(from);
             EXPECT_EQ(mask, 0x0Eu) << "position, ended, exploded";
             shown.calls.clear();
             t.send(from, to, mask);
             EXPECT_EQ(shown.calls, "explode ");
             EXPECT_TRUE(shown.exploded);
             EXPECT_NEAR(shown.getTransform().m[3][0], 5.0f, 0.01f);
             EXPECT_NEAR(shown.getTransform().m[3][2], 7.0f, 0.01f);
         }},
        {"a type-3 projectile joins the game's list when a read activates it, once a flight",
         [](WeaponNetworkablesTest& t) {
             // Declared first and so destroyed last: the game is still installed while the
             // projectiles go. The sender is of type 3 and is activated too, yet the list holds
             // the receiver's projectile alone, so it is the read that lists and not the
             // activation. Two reads of one flight add one entry, and the next flight adds a
             // second.
             ListingGame game;
             FakeProjectile sent(&t.shellTemplate), shown(&t.shellTemplate), plain(&t.shellTemplate);
             sent.damageType = shown.damageType = 3;
             sent.activate();
             auto* from = t.attach<ProjectileNetworkable>(&sent);
             auto* to = t.attach<ProjectileNetworkable>(&shown);
             t.send(from, to, 0xFF);
             t.send(from, to, 0xFF);
             EXPECT_EQ(game.listed, std::vector<IObject*>{&shown});
             sent.detonate();
             sent.activate();
             uint32_t mask = 0;
             from->snapshot(mask);
             t.send(from, to, mask);
             EXPECT_EQ(game.listed.size(), 2u);
             t.send(from, t.attach<ProjectileNetworkable>(&plain), 0xFF);
             EXPECT_EQ(game.listed.size(), 2u) << "damage type 1 is not listed";
         }},
        {"a short read logs its own text and starts nothing",
         [](WeaponNetworkablesTest& t) {
             LogCapture log({c_DTWarning});
             FakeProjectile shown(&t.shellTemplate);
             auto* to = t.attach<ProjectileNetworkable>(&shown);
             io::BitStream cut(8);
             // The mask announces a position but just 2 bits follow, so the read runs off the end.
             // It must report that, leave the stream's error flag down and call nothing on the
             // object, neither activate nor detonate.
             cut.writeBits(0x02, 8);
             cut.writeBits(0, 2);
             cut.setMode(io::BitStream::ModeRead);
             to->read(cut, 0.0f, false, nullptr, false);
             EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>{"error READING data"});
             EXPECT_FALSE(cut.m_errorFlag);
             EXPECT_EQ(shown.calls, "");
         }},
        {"a projectile is recorded also while disabled",
         [](WeaponNetworkablesTest& t) {
             FakeProjectile sent(&t.shellTemplate);
             auto* from = t.attach<ProjectileNetworkable>(&sent);
             // The first argument holds the flags to raise, the second those to clear. The record
             // made at attach is older than the activation, so the mask shows the difference
             // between the two.
             sent.setFlags(disabled, 0);
             sent.activate();
             uint32_t mask = 0;
             from->snapshot(mask);
             EXPECT_EQ(mask, 0xA4u) << "ended, count, team";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.scene(*this);
    }
}

// The receiver's projectile between and beyond its records, by its info's mode.
// A round at rest changes only by its own steps, which mark it, so it is snapshotted only when marked; in flight it
// moves every tick. An object that is no projectile has no flight to tell of, at rest or not.
TEST_F(WeaponNetworkablesTest, AProjectileAtRestIsSnapshottedOnlyWhenMarked) {
    FakeProjectile round(&shellTemplate);
    ReplicatedObject plain(&shellTemplate);
    auto* roundNetworkable = attach<ProjectileNetworkable>(&round);
    auto* plainNetworkable = attach<ProjectileNetworkable>(&plain);
    struct Case {
        bool disabled;
        bool roundOnlyWhenMarked;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        // Both sets are worked out on each pass, one to raise and one to clear, so the second pass
        // undoes the first and the two objects can be used again.
        const uint32_t on = c.disabled ? uint32_t(disabled) : 0u;
        const uint32_t off = c.disabled ? 0u : uint32_t(disabled);
        round.setFlags(on, off);
        plain.setFlags(on, off);
        EXPECT_EQ(roundNetworkable->snapshotsOnlyWhenMarked(), c.roundOnlyWhenMarked) << c.disabled;
        EXPECT_FALSE(plainNetworkable->snapshotsOnlyWhenMarked()) << c.disabled;
    }
}

TEST_F(WeaponNetworkablesTest, AProjectileIsPredictedLinearlyOrNotAtAllAndAnEndedOneStays) {
    // Records at x 0 and 10, 200 ms apart, give a velocity of 10 / 200 = 0.05 per ms. At now 200
    // the display time is 100, giving 5. At now 500 it is 400, which is 200 past the newest,
    // giving 10 + 200 * 0.05 = 20. At now 1600 the same sum would reach 75, but the time limit
    // keeps the newest, 10. With 600 ms between the records, display time 300 would give 5 if they
    // were joined.
    const struct {
        const char* name;
        io::PredictionMode mode;
        bool mobile;
        bool ended;
        float secondTime;
        float now;
        float expectedX;
    } cases[] = {
        // Display time = now - 100 ms; records at x 0 (t 0) and x 10 (second time).
        {"linear between the records", io::PMLinear, true, false, 200.0f, 200.0f, 5.0f},
        {"linear beyond the newest, at the velocity of the last two", io::PMLinear, true, false, 200.0f, 500.0f,
         20.0f},
        {"without a mobile node nothing is estimated: the newest", io::PMLinear, false, false, 200.0f, 500.0f, 10.0f},
        {"records 600 ms apart are no bracket: the newest", io::PMLinear, true, false, 600.0f, 400.0f, 10.0f},
        {"beyond the extrapolation time: the newest", io::PMLinear, true, false, 200.0f, 1600.0f, 10.0f},
        {"none shows the newest", io::PMNone, true, false, 200.0f, 200.0f, 10.0f},
        {"cubic is no mode of a projectile's: it stays", io::PMCubic, true, false, 200.0f, 200.0f, -1.0f},
        {"an ended projectile stays where it is", io::PMLinear, true, true, 200.0f, 200.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProjectile sent(&shellTemplate), shown(&shellTemplate);
        sent.activate();
        testsupport::PhysicsNodeFake node;
        node.mobile = c.mobile;
        shown.setComponent(IID_IPhysicsNode, &node);
        auto* from = attach<ProjectileNetworkable>(&sent);
        auto* to = attach<ProjectileNetworkable>(&shown);
        NetworkableInfo* mode = info(c.mode);
        to->setInfo(mode);
        sent.setTransform(placed(0, Vec3(0, 0, 0)));
        uint32_t mask = 0;
        from->snapshot(mask);
        // The fourth argument is the time of the record on the receiver: 0 here and secondTime
        // below. The display time is later placed against these two.
        send(from, to, 0xFF, 0.0f);
        sent.setTransform(placed(0, Vec3(10, 0, 0)));
        from->snapshot(mask);
        send(from, to, 0xFF, c.secondTime);
        if (c.ended) shown.detonate();
        // Place and velocity get values that no estimate here yields. An x of -1 afterwards proves
        // that predict left the projectile where it was, and a zero velocity that predict itself
        // stopped the node.
        shown.setTransform(placed(0, Vec3(-1, 0, 0)));
        node.velocity = Vec3(9, 9, 9);
        to->predict(c.now);
        EXPECT_NEAR(shown.getTransform().m[3][0], c.expectedX, 0.02f);
        if (c.mode == io::PMNone) {
            EXPECT_EQ(node.velocity, Vec3()) << "none stops the node";
        }
        // Info and node are taken away while all are still alive. The node is declared after the
        // projectile and so is destroyed before it, which would leave the projectile with a
        // dangling component.
        to->setInfo(nullptr);
        shown.setComponent(IID_IPhysicsNode, nullptr);
    }
}

// A weapon's magazines written as (state, mask) and read by a receiver with its own list.
TEST_F(WeaponNetworkablesTest, FireArmsSendTheirMagazinesOneUpAndTheReceiverFitsItsList) {
    // Values go one up so that -1 fits as 0. Rounds run from -1 to magSize + 1, 33 values for a
    // size of 30; magazines run from -1 to numOfMag, 5 values for 3. With the mask a full write
    // takes 2 + 6 + 3 = 11 bits. The sender raises its empty or loaded flag whatever the mask,
    // while the receiver raises one just when rounds arrive and it has a magazine to put them in.
    const struct {
        const char* name;
        int32_t magSize, numOfMag;
        std::vector<int32_t> sent;
        uint32_t mask;
        uint32_t expectedBits;
        const char* senderFlags;
        std::vector<int32_t> received;
        std::vector<int32_t> expected;
        const char* receiverFlags;
    } cases[] = {
        // 31 + 2 values: 6 bits; 3 + 2 values: 3 bits.
        {"rounds and magazines", 30, 3, {12, 30, 30}, 3, 2 + 6 + 3, "loaded ", {30, 30, 30}, {12, 30, 30},
         "loaded "},
        {"an empty current magazine raises the empty flag; the receiver empties its own", 30, 3, {0, 30}, 3,
         2 + 6 + 3, "empty ", {30, 30}, {0, 30}, "empty "},
        {"numOfMag -1 sends magazines -1 as 0 in 1 bit, and the receiver's list stays", 30, -1, {30}, 2, 2 + 1,
         "loaded ", {30, 30, 30, 30}, {30, 30, 30, 30}, ""},
        {"three magazines read as one: the list is cut to the first", 30, 3, {20}, 2, 2 + 3, "loaded ",
         {30, 30, 30}, {30}, ""},
        {"read as three from one: full magazines are appended", 30, 3, {20, 30, 30}, 3, 2 + 6 + 3, "loaded ",
         {5}, {20, 30, 30}, "loaded "},
        {"no magazines: none loaded on the receiver either", 30, 3, {}, 3, 2 + 6 + 3, "empty ", {30}, {}, ""},
        {"rounds beyond the magazine go clamped", 30, 3, {45}, 3, 2 + 6 + 3, "loaded ", {10}, {30}, "loaded "},
        {"a mask of 0 writes and changes nothing, but the flag is raised", 30, 3, {0}, 0, 2, "empty ", {7}, {7},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFireArms sent(&rifleTemplate), shown(&rifleTemplate);
        sent.magSize = shown.magSize = c.magSize;
        sent.numOfMag = shown.numOfMag = c.numOfMag;
        auto* from = attach<FireArmsNetworkable>(&sent);
        sent.magazines = c.sent;
        uint32_t mask = 0;
        // The list was filled after attach, so this snapshot is what brings it into the newest
        // record.
        from->snapshot(mask);
        shown.magazines = c.received;
        auto* to = attach<FireArmsNetworkable>(&shown);
        EXPECT_EQ(send(from, to, c.mask), c.expectedBits);
        EXPECT_EQ(sent.flags, c.senderFlags);
        // The list is fitted to the count and the rounds go into its first magazine: {5} read as
        // three magazines with 20 rounds ends as {20, 30, 30}. When the count is 0, no first
        // magazine is left and the rounds are dropped.
        EXPECT_EQ(shown.magazines, c.expected);
        EXPECT_EQ(shown.flags, c.receiverFlags);
    }
}

TEST_F(WeaponNetworkablesTest, FireArmsRecordTheirAmmunitionSourceAndApplyABrokenRead) {
    LogCapture log({c_DTWarning});
    FakeFireArms linked(&rifleTemplate), weapon(&rifleTemplate), shown(&rifleTemplate);
    // Weapon and source differ in both numbers, 7 rounds and 1 magazine against 25 and 2, so each
    // check tells which of them was read. The snapshot goes through getAmmunitionSource, so both
    // values change and the mask is 1 + 2 = 3.
    weapon.magazines = {7};
    linked.magazines = {25, 30};
    weapon.source = &linked;
    auto* from = attach<FireArmsNetworkable>(&weapon);
    const FireArmsRecord* first = from->getRingEntry(from->getNewestIndex());
    EXPECT_EQ(first->rounds, 7) << "init reads the weapon itself";
    EXPECT_EQ(first->magazines, 1);
    uint32_t mask = 0;
    from->snapshot(mask);
    EXPECT_EQ(mask, 3u);
    const FireArmsRecord* next = from->getRingEntry(from->getNewestIndex());
    EXPECT_EQ(next->rounds, 25);
    EXPECT_EQ(next->magazines, 2);
    io::BitStream stream(8);
    ASSERT_TRUE(from->write(stream, nullptr, 1, 2, false));
    EXPECT_EQ(linked.flags, "loaded ") << "the source's flag";
    EXPECT_EQ(weapon.flags, "");

    // Rounds beyond their range, then three magazines: the magazines still apply.
    shown.magazines = {30, 30};
    auto* to = attach<FireArmsNetworkable>(&shown);
    io::BitStream broken(8);
    broken.writeBits(3, 2);
    // 63 fills the 6 bits but lies beyond the 33 values that rounds can take, so this field fails
    // while the stream still has bits left. The 4 after it stands for 3 magazines, sent one up.
    // Unlike a short projectile read, which starts nothing, this read carries on and grows the
    // list from 2 to 3.
    broken.writeBits(63, 6);
    broken.writeRanged(4, 0, 4);
    broken.setMode(io::BitStream::ModeRead);
    to->read(broken, 0.0f, false, nullptr, false);
    EXPECT_EQ(log.texts(c_DTWarning), std::vector<std::string>{"error reading data"});
    EXPECT_FALSE(broken.m_errorFlag);
    EXPECT_EQ(shown.magazines.size(), 3u);
}

}  // namespace
}  // namespace weaponnetworkablestest
