/*
 * Tests VDSpawnPointManager: spawn groups, the points in them, object spawners by OS id, and the
 * replication of groups from a server to a client. A group is made when it is first selected, and
 * a point joins whichever group is current when it is added. Some answers of a group depend on
 * whether the fakes play a server or a client, so tests switch serverPart and set it back. For
 * replication, init takes a starting snapshot, snapshot marks the groups that changed since the
 * last one, write packs the marked groups and read unpacks them on a second manager.
 */
#include "Engine/World/VDSpawnPointManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/World/IObjectSpawner.h"
#include "SpawnFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace vdspawnpointmanagertest {
namespace {

using io::BitStream;

class VDSpawnPointManagerTest : public SpawnFixture {
protected:
    FakeSpawnPointGame game;
};

// A spawner as the OS-id lists know it.
struct FakeSpawner final : IObjectSpawner {
    FakeSpawner(ObjectId objectId, uint32_t osId) : id(objectId), os(osId) {}
    ObjectId getSpawnerObjectId() override { return id; }
    uint32_t getOSId() override { return os; }
    void setTeam(int32_t) override {}
    void setActive(bool) override {}
    int32_t getSpawnedObjectId() override { return -1; }
    ObjectId id;
    uint32_t os;
};

// A control point that hands out one spawn group.
class FakeControlPoint final : public LoggingObject, public IControlPoint {
public:
    FakeControlPoint(IObjectTemplate* t, std::vector<std::string>* log, int32_t group)
        : LoggingObject(t, "cp", log), m_group(group) {}
    // Both bases declare the reference calls; sending them to LoggingObject keeps one count
    // whichever interface is held.
    uint32_t addRef() override { return LoggingObject::addRef(); }
    uint32_t release() override { return LoggingObject::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IControlPoint) return static_cast<IControlPoint*>(this);
        return LoggingObject::queryInterface(iid);
    }
    int32_t getTeam() override { return 0; }
    bool isHeld() override { return false; }
    uint32_t getAreaValueTeam1() override { return 0; }
    uint32_t getAreaValueTeam2() override { return 0; }
    int32_t getSpawnGroupId() override { return m_group; }

private:
    int32_t m_group;
};

TEST_F(VDSpawnPointManagerTest, SelectingAGroupMakesItOnceWithItsDefaults) {
    EXPECT_TRUE(spawns->setCurrentGroup(5));
    SpawnGroup* five = spawns->getCurrentGroup();
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->team, -1);
    EXPECT_TRUE(five->active);
    EXPECT_TRUE(five->enableToChangeTeam);
    EXPECT_FALSE(five->onlyForAI);
    EXPECT_FALSE(five->onlyForHuman);
    EXPECT_TRUE(five->positionDirty);
    five->team = 2;
    five->icon = "flag";
    // Moving away and back shows that selecting a group again finds the old record: five is
    // compared as a pointer, and its changed team and icon must survive.
    ASSERT_TRUE(spawns->setCurrentGroup(7));
    ASSERT_TRUE(spawns->setCurrentGroup(5));
    EXPECT_EQ(spawns->getCurrentGroup(), five) << "an existing group keeps its record and settings";
    EXPECT_EQ(five->team, 2);
    EXPECT_EQ(five->icon, "flag");

    vdtest::LogCapture log({c_DTError});
    // Numbers run from 0 to 127. A refused number makes no group and leaves 5 current, so the
    // count of two groups stands.
    EXPECT_FALSE(spawns->setCurrentGroup(128));
    EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{"QRN: group nr out of range!"});
    EXPECT_EQ(spawns->getCurrentGroupNumber(), 5u);
    EXPECT_EQ(spawns->getGroups().size(), 2u);
    EXPECT_TRUE(spawns->setCurrentGroup(127));
}

TEST_F(VDSpawnPointManagerTest, APointNeedsAnObjectAndACurrentGroup) {
    // The template's own group is 1, yet the point ends up in group 3 below because that one is
    // current.
    VDSpawnPointTemplate* t = pointTemplate("Base", 1);
    auto* p = static_cast<VDSpawnPoint*>(t->createObject());
    EXPECT_FALSE(spawns->addSpawnPoint(p)) << "group 0 was never made";
    EXPECT_FALSE(spawns->addSpawnPoint(nullptr));
    EXPECT_EQ(spawns->removeSpawnPoint(p), nullptr);
    spawns->setCurrentGroup(3);
    EXPECT_TRUE(spawns->addSpawnPoint(p)) << "it joins the current group, whatever its own";
    EXPECT_EQ(spawns->findGroup(3)->spawnPoints.size(), 1u);
    EXPECT_EQ(spawns->removeSpawnPoint(p), p);
    EXPECT_EQ(spawns->findGroup(3)->spawnPoints.size(), 0u);
    EXPECT_EQ(spawns->removeSpawnPoint(p), nullptr);
    destroy(p);
}

TEST_F(VDSpawnPointManagerTest, TheGroupPositionIsTheMeanOfTheSoundPoints) {
    ScopedPhysicsFakes physics;
    std::vector<std::string> log;
    FakeArmorServer damage(&log);
    VDSpawnPointTemplate* t = pointTemplate("Base", 1);
    SpawnGroup* group = nullptr;
    spawns->setCurrentGroup(1);
    group = spawns->getCurrentGroup();
    // A group starts stale, and storing a position does not make it fresh: the read recomputes
    // from no points and gives 0/0/0. That read clears the mark, so the same store is kept the
    // second time.
    group->setPosition(Vec3(9, 9, 9));
    EXPECT_EQ(group->getPosition(), Vec3()) << "a new group is stale: no points, 0/0/0";
    group->setPosition(Vec3(9, 9, 9));
    EXPECT_EQ(group->getPosition(), Vec3(9, 9, 9)) << "a stored position holds while nothing changes";

    VDSpawnPoint* a = point(t, Vec3(0, 20, 4));
    EXPECT_EQ(group->getPosition(), Vec3(0, 20, 4)) << "one point is its own position";
    VDSpawnPoint* b = point(t, Vec3(10, 20, 4));
    SimpleObject* tank = make(simple("Tank", {"ObjectTemplate.hasArmor 1", "ObjectTemplate.criticalDamage 5"}));
    tank->setPosition(Vec3(20, 20, 4));
    // The third point hangs on the tank, which ties its soundness to the tank's damage.
    VDSpawnPoint* c = point(t, Vec3(20, 20, 4), tank);
    // (0 + 10 + 20) / 3 = 10 in x; y and z are the same for the three points.
    EXPECT_EQ(group->getPosition(), Vec3(10, 20, 4));
    tank->addDamage(6.0f);
    // Marked stale by hand so that the next read works out the mean again, now (0 + 10) / 2 = 5.
    group->positionDirty = true;
    EXPECT_EQ(group->getPosition(), Vec3(5, 20, 4)) << "the point on the critically damaged tank is left out";

    damage.serverPart = false;
    group->setPosition(Vec3(1, 2, 3));
    // Even a stale group with points is not recomputed on a client; otherwise the position
    // received from the server would be overwritten.
    group->positionDirty = true;
    EXPECT_EQ(group->getPosition(), Vec3(1, 2, 3)) << "a client keeps what it was sent";
    damage.serverPart = true;
    destroy(a);
    destroy(b);
    // The point on the tank has no destroy of its own; the empty list below shows that it left the
    // group with its parent.
    destroy(tank);
    EXPECT_TRUE(group->spawnPoints.empty());
    (void)c;
}

TEST_F(VDSpawnPointManagerTest, WhoCanSpawnInAGroup) {
    VDSpawnPointTemplate* t = pointTemplate("Base", 1);
    VDSpawnPoint* inside = point(t, Vec3(100, 20, 100));
    spawns->setCurrentGroup(2);  // no points
    SpawnGroup* one = spawns->findGroup(1);
    SpawnGroup* empty = spawns->findGroup(2);
    struct Case {
        const char* name;
        bool active, onlyForAI, onlyForHuman, server;
        bool human, bot;
    };
    // On a server a group must be active, not reserved for the other kind of player, and have a
    // free point. On a client the active flag alone decides: with both reservations set, humans
    // and bots still get true.
    const Case cases[] = {
        {"open to both", true, false, false, true, true, true},
        {"inactive", false, false, false, true, false, false},
        {"bots only", true, true, false, true, false, true},
        {"humans only", true, false, true, true, true, false},
        {"a client answers the replicated flag", true, true, true, false, true, true},
        {"an inactive group on a client", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        one->active = c.active;
        one->onlyForAI = c.onlyForAI;
        one->onlyForHuman = c.onlyForHuman;
        game.serverPart = c.server;
        EXPECT_EQ(one->canSpawn(false), c.human);
        EXPECT_EQ(one->canSpawn(true), c.bot);
        EXPECT_EQ(one->isOpenToHumans(), c.human);
        // The empty group keeps its default active flag, so it separates the two rules: false on a
        // server for want of a point, true on a client.
        EXPECT_EQ(empty->canSpawn(false), !c.server) << "a server needs a free point";
        game.serverPart = true;
    }
    one->active = true;
    one->onlyForHuman = true;
    // The group is reserved for humans and the pick asks for a bot, and a point still comes back;
    // a caller that cares about the reservation has to ask canSpawn as well.
    EXPECT_EQ(one->pickRandomSpawnPoint(true), inside) << "the pick looks only at the points";
    one->active = false;
    EXPECT_EQ(one->pickRandomSpawnPoint(false), inside);
    inside->setPosition(Vec3(-5, 20, 100));
    EXPECT_FALSE(one->canSpawn(false)) << "its only point is outside the world";
    one->active = true;
    one->onlyForHuman = false;
    // The group is active and open again, so the null comes from the point's x of -5, outside the
    // world.
    EXPECT_EQ(one->pickRandomSpawnPoint(false), nullptr);
    destroy(inside);
}

// The pick draws rand() once and takes that entry, modulo their count, of the free points in joining order.
TEST_F(VDSpawnPointManagerTest, APickDrawsOnceAmongTheFreePoints) {
    VDSpawnPointTemplate* t = pointTemplate("Base", 1);
    VDSpawnPoint* first = point(t, Vec3(100, 20, 100));
    // Placed between the two free points: if it were counted, a draw of 3 would give 3 % 3 = 0,
    // the first, instead of 3 % 2 = 1, the third.
    VDSpawnPoint* outside = point(t, Vec3(2000, 20, 100));
    VDSpawnPoint* third = point(t, Vec3(300, 20, 100));
    SpawnGroup* group = spawns->findGroup(1);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        std::srand(seed);
        const int draw = std::rand();
        const int second = std::rand();
        // Seeding again replays the sequence, so the pick receives draw, and the next rand()
        // equals second if the pick took a single number.
        std::srand(seed);
        EXPECT_EQ(group->pickRandomSpawnPoint(false), draw % 2 == 0 ? first : third) << seed;
        EXPECT_EQ(std::rand(), second) << "one draw only";
    }
    destroy(first);
    destroy(outside);
    destroy(third);
}

TEST_F(VDSpawnPointManagerTest, TeamGroupsCountOnlyGroupsWithPoints) {
    VDSpawnPointTemplate* ones = pointTemplate("One", 1);
    VDSpawnPointTemplate* threes = pointTemplate("Three", 3);
    VDSpawnPoint* a = point(ones, Vec3(1, 20, 1));
    VDSpawnPoint* b = point(threes, Vec3(2, 20, 2));
    spawns->setCurrentGroup(2);  // team 1, no points
    spawns->findGroup(1)->team = 1;
    spawns->findGroup(2)->team = 1;
    spawns->findGroup(3)->team = 1;
    // A reference into the manager, not a copy. The call for team 2 below refills it, which is why
    // answer is empty afterwards; a caller that needs the numbers longer must copy them.
    const std::vector<uint32_t>& answer = spawns->getGroupsOfTeam(1);
    EXPECT_EQ(answer, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(spawns->getGroupsOfTeam(2).empty());
    EXPECT_TRUE(answer.empty()) << "one list, refilled by every call";

    struct Case {
        const char* name;
        int32_t teamOfThree;
        bool changeable;
        bool forTeam2;
    };
    // Group 3 counts when it has points, may change hands and belongs to another team than 2. Team
    // -1 is also not team 2, so an unowned group counts.
    const Case cases[] = {
        {"a changeable group of another team", 1, true, true},
        {"fixed", 1, false, false},
        {"already the team's", 2, true, false},
        {"owned by nobody yet", -1, true, true},
    };
    // With group 1 fixed and group 2 without points, group 3 alone decides the answer.
    spawns->findGroup(1)->enableToChangeTeam = false;
    spawns->findGroup(2)->team = 0;  // changeable, but without points
    for (const Case& c : cases) {
        spawns->findGroup(3)->team = c.teamOfThree;
        spawns->findGroup(3)->enableToChangeTeam = c.changeable;
        EXPECT_EQ(spawns->hasChangeableGroupNotOfTeam(2), c.forTeam2) << c.name;
    }
    destroy(a);
    destroy(b);
}

TEST_F(VDSpawnPointManagerTest, ATeamIsStoredOnlyWhileTheGroupMayChangeHands) {
    spawns->setCurrentGroup(1);
    SpawnGroup* fixedFirst = spawns->getCurrentGroup();
    // setTeam respects enableToChangeTeam, while writing the team field directly, as other tests
    // do, goes past it. The owner therefore has to be set before the group is fixed.
    fixedFirst->setTeam(1);
    fixedFirst->enableToChangeTeam = false;
    fixedFirst->setTeam(2);
    EXPECT_EQ(fixedFirst->team, 1) << "team first, then fixed";
    spawns->setCurrentGroup(2);
    SpawnGroup* fixedEarly = spawns->getCurrentGroup();
    fixedEarly->enableToChangeTeam = false;
    fixedEarly->setTeam(2);
    EXPECT_EQ(fixedEarly->team, -1) << "fixed first keeps no owner";
}

TEST_F(VDSpawnPointManagerTest, SpawnersAreListedByTheirOsId) {
    FakeSpawner a(10, 4), b(11, 4), c(12, 5);
    EXPECT_EQ(spawns->getObjectSpawners(4), nullptr);
    spawns->addObjectSpawner(4, &a);
    spawns->addObjectSpawner(4, &b);
    spawns->addObjectSpawner(5, &c);
    ASSERT_NE(spawns->getObjectSpawners(4), nullptr);
    EXPECT_EQ(*spawns->getObjectSpawners(4), (std::list<IObjectSpawner*>{&a, &b}));

    // stranger has an id that is in no list, and movedAway has a's id 10 but reports OS id 5;
    // neither may take a out of list 4.
    FakeSpawner stranger(13, 4), movedAway(10, 5);
    spawns->removeObjectSpawner(&stranger);
    spawns->removeObjectSpawner(&movedAway);
    spawns->removeObjectSpawner(nullptr);
    EXPECT_EQ(*spawns->getObjectSpawners(4), (std::list<IObjectSpawner*>{&a, &b}));
    EXPECT_EQ(*spawns->getObjectSpawners(5), (std::list<IObjectSpawner*>{&c}));
    spawns->removeObjectSpawner(&a);
    spawns->removeObjectSpawner(&b);
    // A list that was used and emptied differs from one that never existed: the first is an empty
    // list, the second null.
    ASSERT_NE(spawns->getObjectSpawners(4), nullptr) << "an emptied list stays";
    EXPECT_TRUE(spawns->getObjectSpawners(4)->empty());
    spawns->clear();
    EXPECT_EQ(*spawns->getObjectSpawners(5), (std::list<IObjectSpawner*>{&c})) << "a level's clear keeps them";
}

// Listings, dummies and lines over the level's objects: spawn points, control points and object spawners.
TEST_F(VDSpawnPointManagerTest, ListingsDummiesAndLines) {
    std::vector<std::string> log;
    IdTemplate controlPoints("cp", CID_ControlPointTemplate);
    IdTemplate spawners("os", CID_ObjectSpawnerTemplate);
    VDSpawnPointTemplate* t = pointTemplate("Base", 2);
    VDSpawnPoint* a = point(t, Vec3(1, 20, 1));
    VDSpawnPoint* b = point(t, Vec3(2, 20, 2));
    auto* cp = new FakeControlPoint(&controlPoints, &log, 2);
    // Registered as a control point but not put in the grid, and with a group that was never made:
    // the listing leaves it out and it gets no line.
    auto* lost = new FakeControlPoint(&controlPoints, &log, 9);
    cp->setFlags(hasCollision, 0);
    objects->addToGrid(cp);
    objects->addControlPoint(cp);
    objects->addControlPoint(lost);
    auto* spawner = new LoggingObject(&spawners, "os", &log);
    objects->addToGrid(spawner);

    EXPECT_EQ(spawns->listSpawnPoints(), "id" + std::to_string(a->m_id) + "\nid" + std::to_string(b->m_id) + "\n");
    EXPECT_EQ(spawns->listControlPoints(), "id" + std::to_string(cp->m_id) + "\n");
    EXPECT_EQ(spawns->listObjectSpawners(), "id" + std::to_string(spawner->m_id) + "\n");

    spawns->showDummy(true);
    EXPECT_TRUE(spawns->isShowingDummy());
    EXPECT_NE(a->m_flags & visible, 0u);
    EXPECT_NE(spawner->m_flags & visible, 0u);
    spawns->showDummy(false);
    EXPECT_EQ(a->m_flags & visible, 0u);
    EXPECT_EQ(b->m_flags & visible, 0u);
    EXPECT_EQ(spawner->m_flags & visible, 0u);

    spawns->createLines();
    // Lines run from a control point to the points of its group: group 2 gives two, group 9 gives
    // none.
    ASSERT_EQ(spawns->getLines().size(), 2u) << "the group of the second point does not exist";
    // Addresses are compared, since a line holds pointers to the positions and not copies of them.
    EXPECT_EQ(spawns->getLines()[0].from, &cp->getPosition());
    EXPECT_EQ(spawns->getLines()[0].to, &a->getPosition());
    EXPECT_EQ(spawns->getLines()[1].to, &b->getPosition());
    EXPECT_EQ(spawns->getLines()[1].colour, 0xFF0000u);
    // Cleared before the objects go, or the lines would be left pointing at freed positions.
    spawns->clear();
    EXPECT_TRUE(spawns->getLines().empty()) << "the lines point into the level's objects";

    // The grid and the control point list give up the objects before release drops the test's
    // references.
    objects->removeFromGrid(cp);
    objects->removeFromGrid(spawner);
    objects->getControlPoints().clear();
    cp->release();
    lost->release();
    spawner->release();
    destroy(a);
    destroy(b);
}

TEST(VDSpawnPointQuantiseTest, CoordinatesFitAByteOfTheWorld) {
    struct Case {
        float value, extent;
        uint8_t byte;
    };
    // The fraction of the extent is scaled to 255 and cut, not rounded: 512 / 1024 * 255 = 127.5
    // gives 127, and 815 works out at 202.95 and gives 202. Values outside the world are held to 0
    // and 255; NaN and 0 of 0, which have no usable fraction, give 0.
    const Case cases[] = {
        {512.0f, 1024.0f, 127},  {1024.0f, 1024.0f, 255}, {2000.0f, 1024.0f, 255}, {-3.0f, 1024.0f, 0},
        {0.0f, 1024.0f, 0},      {205.0f, 1024.0f, 51},   {815.0f, 1024.0f, 202},  {0.0f, 0.0f, 0},
        {5.0f, -1.0f, 255},      {std::nanf(""), 1024.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VDSpawnPointManager::quantise(c.value, c.extent), c.byte) << c.value << " of " << c.extent;
}

// A server's groups as a client holds them: the same groups made by the same scripts, with no game server.
class SpawnReplicationTest : public VDSpawnPointManagerTest {
protected:
    SpawnReplicationTest()
        : client(static_cast<VDSpawnPointManager*>(static_cast<ISpawnPointManager*>(
              createObject<VDSpawnPointManager>(IID_ISpawnPointManager, 0)))) {}
    ~SpawnReplicationTest() override { client->release(); }

    // Both managers must hold the same groups made in the same order: the stream carries a mask
    // bit per group and no group number, so a record is matched by its place.
    void sameGroups(std::initializer_list<uint32_t> numbers) {
        for (uint32_t n : numbers) {
            spawns->setCurrentGroup(n);
            client->setCurrentGroup(n);
        }
    }
    // The client's read as its ghost manager runs it, without a game server.
    void readOnClient(BitStream& stream, bool reset = false) {
        // One game fake serves both managers, so the server role is taken away just for the read
        // and given back at once.
        game.serverPart = false;
        stream.setMode(BitStream::ModeRead);
        client->read(stream, 0.0f, reset, nullptr, false);
        game.serverPart = true;
    }

    VDSpawnPointManager* client;
};

TEST_F(SpawnReplicationTest, AClientDecodesTheGroupsAsTheServerSawThem) {
    sameGroups({1, 2, 3});
    VDSpawnPointTemplate* one = pointTemplate("One", 1);
    VDSpawnPointTemplate* two = pointTemplate("Two", 2);
    // Group 1 averages to x 205, z 200 and group 2 to x 815, z 820; group 3 has no points.
    VDSpawnPoint* points[] = {point(one, Vec3(200, 20, 200)), point(one, Vec3(210, 20, 200)),
                              point(two, Vec3(820, 20, 820)), point(two, Vec3(810, 20, 820))};
    spawns->findGroup(1)->team = 1;
    // A record keeps four bits of the team: 17 & 15 = 1.
    spawns->findGroup(2)->team = 17;
    client->findGroup(1)->team = 0;
    client->findGroup(2)->team = 0;
    client->findGroup(3)->team = 6;
    client->findGroup(3)->enableToChangeTeam = false;
    // init comes after the settings so that the starting snapshots hold them.
    ASSERT_TRUE(spawns->init(nullptr));
    ASSERT_TRUE(client->init(nullptr));

    BitStream stream(64);
    ASSERT_TRUE(spawns->write(stream, nullptr, spawns->fullUpdateMask(), 0, false));
    // One mask bit for each of the 3 groups, then 4 bits of team, 1 of open and 8 each for x and
    // z: 3 + 3 * 21 = 66.
    EXPECT_EQ(stream.getSizeInBits(), 3u + 3u * 21u);
    readOnClient(stream);
    EXPECT_FALSE(stream.m_errorFlag);

    const VDSpawnPointManager::Snapshot* received = client->getSnapshot(client->getNewestIndex());
    ASSERT_NE(received, nullptr);
    struct Expected {
        uint32_t team;
        uint8_t open, x, z;
    };
    // 205 * 255 / 1024 = 51.05 gives 51, and 200 gives 49; 815 gives 202 and 820 gives 204. Group
    // 3 has team -1, which is 15 in four bits, and no point, so it is closed at 0/0.
    const Expected records[] = {{1, 1, 51, 49}, {1, 1, 202, 204}, {15, 0, 0, 0}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*received)[i].team, records[i].team);
        EXPECT_EQ((*received)[i].open, records[i].open);
        EXPECT_EQ((*received)[i].x, records[i].x);
        EXPECT_EQ((*received)[i].z, records[i].z);
    }
    EXPECT_EQ(client->findGroup(1)->team, 1);
    EXPECT_EQ(client->findGroup(2)->team, 1) << "17 in four bits";
    EXPECT_EQ(client->findGroup(3)->team, 6) << "a fixed group keeps its owner";
    EXPECT_TRUE(client->findGroup(1)->active);
    EXPECT_FALSE(client->findGroup(3)->active) << "the server's answer for a group without points";
    // The byte is spread back over the extent, so the client gets 204.8 for 205. One step is 1024
    // / 255, about 4 units, which bounds the loss.
    EXPECT_NEAR(client->findGroup(1)->position.x, 204.8f, 1e-3f) << "51 / 255 of 1024";
    EXPECT_NEAR(client->findGroup(1)->position.z, 196.7686f, 1e-3f) << "49 / 255 of 1024";
    // Height is not sent: the points stand at 20, but the client's group gets 0.
    EXPECT_EQ(client->findGroup(1)->position.y, 0.0f);
    for (VDSpawnPoint* p : points) destroy(p);
}

TEST_F(SpawnReplicationTest, ASnapshotMarksOnlyTheGroupsThatChanged) {
    sameGroups({1, 4});
    VDSpawnPoint* p = point(pointTemplate("Four", 4), Vec3(512, 20, 0));
    ASSERT_TRUE(spawns->init(nullptr));
    uint32_t mask = 0;
    spawns->snapshot(mask);
    EXPECT_EQ(mask, 0u) << "nothing changed since init";
    // Writing the -1 the group already had changes nothing; what counts is the value at the time
    // of the snapshot, 2 against -1.
    spawns->findGroup(1)->team = -1;
    spawns->findGroup(1)->team = 2;
    spawns->snapshot(mask);
    EXPECT_EQ(mask, 1u);
    mask = 0;
    // The mean of a single point moves with it: x goes from byte 127 to 149, since 600 * 255 /
    // 1024 = 149.4.
    p->setPosition(Vec3(600, 20, 0));
    spawns->snapshot(mask);
    EXPECT_EQ(mask, 2u) << "x of group 4, the second group";
    mask = 0;
    // A snapshot becomes the basis for the next one, so a change is reported once.
    spawns->snapshot(mask);
    EXPECT_EQ(mask, 0u);

    BitStream stream(8);
    // An empty mask still writes one bit per group, so the reader can tell that no record follows.
    ASSERT_TRUE(spawns->write(stream, nullptr, 0, 0, false));
    EXPECT_EQ(stream.getSizeInBits(), 2u) << "only the two zero mask bits";
    EXPECT_EQ(stream.getBuffer()[0] & 0x3, 0);
    destroy(p);
}

// Each changed group takes 21 bits besides the mask; a write that does not fit leaves the stream as it was.
TEST_F(SpawnReplicationTest, AWriteThatDoesNotFitWritesNothing) {
    sameGroups({1, 2, 3});
    ASSERT_TRUE(spawns->init(nullptr));
    const uint32_t need = 3 + 3 * 21;
    for (uint32_t room : {need, need - 1, need - 3}) {
        SCOPED_TRACE(room);
        BitStream stream(9);
        // The stream has 9 bytes, 72 bits, and the filler takes up all but room: 6, 7 and 9 bits
        // for room 66, 65 and 63. With 63 the three records would fit, but not the mask.
        stream.writeBits(0x5, 72 - room);
        const uint32_t before = stream.getBitPosition();
        const bool written = spawns->write(stream, nullptr, 0x7, 0, false);
        EXPECT_EQ(written, room == need);
        EXPECT_EQ(stream.getSizeInBits(), written ? before + need : before);
        EXPECT_EQ(stream.getBitPosition(), written ? before + need : before);
        // A lack of room is told by the return value alone, without putting the stream into its
        // error state.
        EXPECT_FALSE(stream.m_errorFlag);
    }
}

TEST_F(SpawnReplicationTest, AShortGhostChangesNothingOnTheClient) {
    sameGroups({1, 2});
    spawns->findGroup(1)->team = 1;
    spawns->findGroup(2)->team = 2;
    ASSERT_TRUE(spawns->init(nullptr));
    ASSERT_TRUE(client->init(nullptr));
    BitStream full(64);
    ASSERT_TRUE(spawns->write(full, nullptr, 0x3, 0, false));
    // The cuts fall inside the mask (1 of 2 bits), four bits into the second record (27) and one
    // bit before the end (43). In the last two the first record is whole and still must not be
    // applied.
    for (uint32_t cut : {1u, 2u + 21u + 4u, 2u + 2u * 21u - 1u}) {
        SCOPED_TRACE(cut);
        vdtest::LogCapture log({c_DTWarning, c_DTError});
        BitStream stream(64);
        // Copies the first cut bits one at a time, lowest bit of each byte first.
        for (uint32_t bit = 0; bit < cut; ++bit) stream.writeBits((full.getBuffer()[bit / 8] >> (bit % 8)) & 1u, 1);
        readOnClient(stream);
        EXPECT_FALSE(stream.m_errorFlag) << "cleared for the ghost manager";
        EXPECT_EQ(log.count(c_DTError), 0u);
        EXPECT_EQ(log.count(c_DTWarning), 1u);
        EXPECT_EQ(client->findGroup(1)->team, -1);
        EXPECT_EQ(client->findGroup(2)->team, -1);
        // This is -1 as unsigned in full width: init stores the team uncut, while a received -1
        // would read as 15.
        EXPECT_EQ((*client->getSnapshot(client->getNewestIndex()))[0].team, 0xFFFFFFFFu) << "its own start";
    }
}

TEST_F(SpawnReplicationTest, OnlyTheFirst32GroupsReplicateWithOneWarningPerLevel) {
    for (uint32_t n = 0; n < 40; ++n) {
        spawns->setCurrentGroup(n);
        // Group 31 gets team 31 % 3 = 1, so setting it to 2 below is a real change.
        spawns->getCurrentGroup()->team = static_cast<int32_t>(n % 3);
    }
    vdtest::LogCapture log({c_DTWarning});
    ASSERT_TRUE(spawns->init(nullptr));
    uint32_t mask = 0;
    spawns->findGroup(31)->team = 2;
    spawns->findGroup(39)->team = 0;
    spawns->snapshot(mask);
    EXPECT_EQ(mask, 1u << 31) << "nothing beyond bit 31";
    EXPECT_EQ(log.count(c_DTWarning), 1u);
    BitStream stream(128);
    // The full mask asks for 32 records: 32 + 32 * 21 = 704 bits, which fit into 128 bytes.
    ASSERT_TRUE(spawns->write(stream, nullptr, 0xFFFFFFFF, 0, false));
    EXPECT_EQ(stream.getSizeInBits(), 32u + 32u * 21u);
    spawns->clear();
    // 33 groups are one more than can be replicated, enough to call for the warning again after
    // clear.
    for (uint32_t n = 0; n < 33; ++n) spawns->setCurrentGroup(n);
    spawns->snapshot(mask);
    EXPECT_EQ(log.count(c_DTWarning), 2u) << "a new level warns again";
}

}  // namespace
}  // namespace vdspawnpointmanagertest
}  // namespace worldtest
