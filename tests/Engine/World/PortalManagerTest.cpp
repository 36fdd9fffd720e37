#include "Engine/World/PortalManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "PortalFakes.h"
#include "RecordingObjectManager.h"
#include "SimpleObjectFakes.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace portalmanagertest {
namespace {

using geom::PortalMesh;

// A box room 10 x 4 x 10 from its origin with two doorways, squares of 2 across at z 4 .. 6 and y 0 .. 2: portal 0
// in the west wall (x = 0), portal 1 in the east wall (x = 10), both facing out of the room.
RefPtr<PortalMesh> roomPortals() {
    auto mesh = RefPtr<PortalMesh>::adopt(new PortalMesh());
    mesh->startBuilder();
    for (const Vec3& v : std::vector<Vec3>{{0, 0, 4}, {0, 0, 6}, {0, 2, 6}, {0, 2, 4}, {10, 0, 4}, {10, 2, 4},
                                           {10, 2, 6}, {10, 0, 6}})
        mesh->addVertex(v);
    for (const std::vector<uint32_t>& p : std::vector<std::vector<uint32_t>>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}})
        mesh->addPolygon(p);
    mesh->finishBuilder();
    return mesh;
}

// Stands in for the object manager's segment query during an update: it answers the rooms the filter accepts,
// in the order made, and counts the queries.
class SectorFinder final : public RecordingObjectManager {
public:
    explicit SectorFinder(const std::vector<IObject*>& rooms) : m_rooms(rooms) {}
    void getObjectsAlongSegment(const Vec3&, const Vec3&, ObjectVector& out, ObjectPredicator* p,
                                bool precise) override {
        ++queries;
        EXPECT_FALSE(precise);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getFlags(), static_cast<uint32_t>(root));
        out.clear();
        for (IObject* room : m_rooms)
            if (p->accept(room)) out.push_back(room);
    }
    int queries = 0;

private:
    const std::vector<IObject*>& m_rooms;
};

// Writes every event it hears into a shared log as "<name> <kind> <portal>".
class Recorder final : public IPortalEventCallback {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void onPortalEvent(PortalEvent& event) override {
        m_log.push_back(m_name + " " + std::to_string(event.getKind()) + " " + std::to_string(event.getPortal()));
        objects.push_back(event.getObject());
        sectors.push_back(event.getSector());
    }
    std::vector<IObject*> objects;
    std::vector<IObject*> sectors;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class PortalManagerTest : public SimpleObjectFixture {
protected:
    PortalManagerTest() {
        manager_ = RefPtr<PortalManager>::adopt(new PortalManager());
        walkerTemplate = simple("walker");
        roomTemplate = simple("room");
    }
    ~PortalManagerTest() override {
        for (IObject* o : made) {
            if (manager_->isPortalPassing(o)) manager_->removePortalPassingObject(o);
            manager_->removeSector(o);
            o->setComponent(IID_IGeometryComponent, nullptr);
            destroy(o);
        }
    }

    // A room placed at `at`; a sector of the manager.
    IObject* room(const Vec3& at) {
        IObject* o = make(roomTemplate);
        o->setPosition(at);
        o->setComponent(IID_IGeometryComponent, m_geometry.base());
        manager_->addSector(o);
        made.push_back(o);
        rooms.push_back(o);
        return o;
    }
    // A followed object whose test point is 1 above its position.
    IObject* walker(const Vec3& at) {
        IObject* o = make(walkerTemplate);
        o->setPosition(at);
        manager_->addPortalPassingObject(o, Vec3(0, 1, 0));
        made.push_back(o);
        return o;
    }
    void moveTo(IObject* o, const Vec3& at) {
        o->setPosition(at);
        SectorFinder finder(rooms);
        manager_->update(0.03f);
        queries = finder.queries;
    }
    static IObject* sectorOfWalker(IObject* o) { return portalPassingOf(o)->getUserValue(); }
    static std::vector<IObject*> inside(IObject* sectorObject) {
        std::vector<IObject*> out;
        sectorOf(sectorObject)->getObjects(out);
        return out;
    }

    RefPtr<PortalManager> manager_;
    SimpleObjectTemplate* walkerTemplate = nullptr;
    SimpleObjectTemplate* roomTemplate = nullptr;
    std::vector<IObject*> made;
    std::vector<IObject*> rooms;
    int queries = 0;
    std::vector<std::string> log;
    Recorder global{"global", log};

private:
    PortalGeometry m_geometry{roomPortals()};
};

// The doorways of one room at the origin, with a second room far off that is searched too.
TEST_F(PortalManagerTest, MovementsThroughTheDoorwaysGiveEntriesAndExits) {
    const struct {
        const char* what;
        Vec3 from;  // where the walker starts, after its first tick
        bool startsInside;
        Vec3 to;
        std::vector<std::string> events;
        bool endsInside;
    } cases[] = {
        {"entering through the west doorway", {-1, 0, 5}, false, {1, 0, 5}, {"global 0 0"}, true},
        {"entering through the east doorway", {11, 0, 5}, false, {9, 0, 5}, {"global 0 1"}, true},
        {"leaving through the west doorway", {1, 0, 5}, true, {-1, 0, 5}, {"global 1 0"}, false},
        {"leaving through the east doorway", {9, 0, 5}, true, {12, 0, 5}, {"global 1 1"}, false},
        {"passing the whole room in one tick: its entry only", {-1, 0, 5}, false, {11, 0, 5}, {"global 0 0"}, true},
        {"walking past the wall outside", {-1, 0, 0}, false, {-1, 0, 9}, {}, false},
        {"through the wall beside the doorway", {-1, 0, 1}, false, {1, 0, 1}, {}, false},
        {"standing still in the doorway", {0, 0, 5}, false, {0, 0, 5}, {}, false},
    };
    IObject* home = room(Vec3(0, 0, 0));
    room(Vec3(3, 0, -20));  // its doorways are far away; only searched
    for (const auto& c : cases) {
        log.clear();
        IObject* w = walker(c.startsInside ? Vec3(-1, 0, 5) : c.from);
        if (c.startsInside) {
            moveTo(w, Vec3(1, 0, 5));
            moveTo(w, c.from);
            ASSERT_EQ(sectorOfWalker(w), home) << c.what;
        }
        manager_->addListener(0, &global);
        manager_->addListener(1, &global);
        moveTo(w, c.to);
        manager_->removeListener(0, &global);
        manager_->removeListener(1, &global);
        EXPECT_EQ(log, c.events) << c.what;
        for (IObject* o : global.objects) EXPECT_EQ(o, w) << c.what;
        for (IObject* s : global.sectors) EXPECT_EQ(s, home) << c.what;
        global.objects.clear();
        global.sectors.clear();
        EXPECT_EQ(sectorOfWalker(w), c.endsInside ? home : nullptr) << c.what;
        const std::vector<IObject*> expected = c.endsInside ? std::vector<IObject*>{w} : std::vector<IObject*>{};
        EXPECT_EQ(inside(home), expected) << c.what;
        manager_->removePortalPassingObject(w);
        EXPECT_TRUE(inside(home).empty()) << c.what << ": the set lets go of a followed object that leaves";
    }
}

// An object inside a room is tested only against that room: no search; outside, the rooms along its way are.
TEST_F(PortalManagerTest, OnlyAnObjectOutsideEverySectorSearchesForSectors) {
    IObject* home = room(Vec3(0, 0, 0));
    IObject* w = walker(Vec3(-1, 0, 5));
    moveTo(w, Vec3(-2, 0, 5));
    EXPECT_EQ(queries, 1);
    moveTo(w, Vec3(1, 0, 5));
    EXPECT_EQ(sectorOfWalker(w), home);
    moveTo(w, Vec3(2, 0, 5));
    EXPECT_EQ(queries, 0) << "inside and staying: the room alone is tested";
    moveTo(w, Vec3(20, 0, 5));  // out through the east doorway
    EXPECT_EQ(queries, 1) << "left it: the rest of the way is searched";
    EXPECT_EQ(sectorOfWalker(w), nullptr);
}

// Inside one room, crossing the doorway of another room (whose west doorway, x = 3, lies inside the first) is no
// event; an object in no sector crossing the same doorway enters that room.
TEST_F(PortalManagerTest, AnObjectInsideASectorIgnoresOtherSectorsPortals) {
    IObject* home = room(Vec3(0, 0, 0));
    IObject* inner = room(Vec3(3, 0, 0));
    IObject* w = walker(Vec3(-1, 0, 5));
    moveTo(w, Vec3(1, 0, 5));
    ASSERT_EQ(sectorOfWalker(w), home);
    ASSERT_TRUE(manager_->addListener(0, &global));
    ASSERT_TRUE(manager_->addListener(1, &global));
    moveTo(w, Vec3(2, 0, 5));
    moveTo(w, Vec3(4, 0, 5));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(sectorOfWalker(w), home);
    EXPECT_TRUE(inside(inner).empty());

    IObject* stray = walker(Vec3(2, 0, 5.5f));
    moveTo(stray, Vec3(4, 0, 5.5f));
    EXPECT_EQ(log, std::vector<std::string>{"global 0 0"});
    EXPECT_EQ(global.sectors, std::vector<IObject*>{inner});
    EXPECT_EQ(sectorOfWalker(stray), inner);
    manager_->removeListener(0, &global);
    manager_->removeListener(1, &global);
}

// Every event goes to the global listeners, then the sector's, then the object's, each only of its kind.
TEST_F(PortalManagerTest, AnEventReachesGlobalThenSectorThenObjectListeners) {
    IObject* home = room(Vec3(0, 0, 0));
    IObject* w = walker(Vec3(-1, 0, 5));
    IObject* other = walker(Vec3(-1, 0, 8));
    Recorder sector{"sector", log}, object{"object", log}, otherObject{"other", log}, exits{"exits", log};
    ASSERT_TRUE(manager_->addListener(0, &global));
    ASSERT_TRUE(manager_->addSectorListener(0, home, &sector));
    ASSERT_TRUE(manager_->addPortalListener(0, w, &object));
    ASSERT_TRUE(manager_->addPortalListener(0, other, &otherObject));
    ASSERT_TRUE(manager_->addListener(1, &exits));
    ASSERT_TRUE(manager_->addListener(0, &global)) << "a second time is still one listener";
    moveTo(w, Vec3(1, 0, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"global 0 0", "sector 0 0", "object 0 0"}));

    log.clear();
    ASSERT_TRUE(manager_->removeSectorListener(0, home, &sector));
    ASSERT_TRUE(manager_->removePortalListener(0, w, &object));
    moveTo(w, Vec3(-1, 0, 5));
    EXPECT_EQ(log, std::vector<std::string>{"exits 1 0"});
    log.clear();
    moveTo(w, Vec3(1, 0, 5));
    EXPECT_EQ(log, std::vector<std::string>{"global 0 0"}) << "removed listeners hear nothing";
    manager_->removeListener(0, &global);
    manager_->removeListener(1, &exits);
    manager_->removePortalListener(0, other, &otherObject);
}

// A global or sector listener may take itself or another listener out while it is called; one taken out is not
// called any more.
TEST_F(PortalManagerTest, AListenerMayTakeListenersOutWhileItIsCalled) {
    IObject* home = room(Vec3(0, 0, 0));
    IObject* w = walker(Vec3(-1, 0, 5));
    struct Leaver final : IPortalEventCallback {
        void onPortalEvent(PortalEvent&) override {
            ++heard;
            for (IPortalEventCallback* other : takeOut) manager->removeListener(0, other);
            manager->removeSectorListener(0, sector, this);
        }
        PortalManager* manager = nullptr;
        IObject* sector = nullptr;
        std::vector<IPortalEventCallback*> takeOut;
        int heard = 0;
    } a, b;
    for (Leaver* l : {&a, &b}) {
        l->manager = manager_.get();
        l->sector = home;
        ASSERT_TRUE(manager_->addListener(0, l));
        ASSERT_TRUE(manager_->addSectorListener(0, home, l));
    }
    // Whichever is called first takes both out of the global set, and itself out of the sector's: the other is
    // called only for the sector.
    a.takeOut = b.takeOut = {&a, &b};
    moveTo(w, Vec3(1, 0, 5));
    EXPECT_EQ(a.heard, 1);
    EXPECT_EQ(b.heard, 1);
}

TEST_F(PortalManagerTest, RefusesListenersOfOtherKindsAndOfObjectsItDoesNotKnow) {
    IObject* home = room(Vec3(0, 0, 0));
    IObject* w = walker(Vec3(-1, 0, 5));
    IObject* stranger = make(walkerTemplate);
    made.push_back(stranger);
    Recorder r{"r", log};
    for (int32_t kind : {-1, 2, 99}) {
        EXPECT_FALSE(manager_->addListener(kind, &r)) << kind;
        EXPECT_FALSE(manager_->removeListener(kind, &r)) << kind;
        EXPECT_FALSE(manager_->addPortalListener(kind, w, &r)) << kind;
        EXPECT_FALSE(manager_->addSectorListener(kind, home, &r)) << kind;
    }
    EXPECT_FALSE(manager_->addPortalListener(0, stranger, &r)) << "never registered";
    EXPECT_FALSE(manager_->removePortalListener(0, stranger, &r));
    EXPECT_FALSE(manager_->addSectorListener(0, w, &r)) << "no sector";
    EXPECT_FALSE(manager_->removeSectorListener(1, stranger, &r));
    manager_->removeSector(stranger);  // nothing to remove: nothing happens
    moveTo(w, Vec3(1, 0, 5));
    EXPECT_TRUE(log.empty());
}

// The components come and go with the registrations; a sector that goes while objects are inside leaves them in
// no sector, and the next update tests nothing of it.
TEST_F(PortalManagerTest, ASectorRemovedWithObjectsInsideLeavesThemInNone) {
    IObject* home = room(Vec3(0, 0, 0));
    IObject* a = walker(Vec3(-1, 0, 5));
    IObject* b = walker(Vec3(-1, 0, 5.5f));
    EXPECT_NE(portalPassingOf(a), nullptr);
    EXPECT_EQ(portalPassingOf(a)->getLocalPosition(), Vec3(0, 1, 0));
    EXPECT_EQ(portalPassingOf(a)->queryInterface(IID_ISector), nullptr);
    moveTo(a, Vec3(1, 0, 5));
    moveTo(b, Vec3(1, 0, 5.5f));
    ASSERT_EQ(inside(home).size(), 2u);
    EXPECT_TRUE(manager_->getSectors().count(home));

    manager_->removeSector(home);
    EXPECT_EQ(sectorOf(home), nullptr);
    EXPECT_FALSE(manager_->getSectors().count(home));
    EXPECT_EQ(sectorOfWalker(a), nullptr);
    EXPECT_EQ(sectorOfWalker(b), nullptr);
    manager_->addListener(0, &global);
    manager_->addListener(1, &global);
    moveTo(a, Vec3(-1, 0, 5));
    EXPECT_TRUE(log.empty()) << "out through a doorway of no sector";
    manager_->removeListener(0, &global);
    manager_->removeListener(1, &global);

    manager_->removePortalPassingObject(a);
    EXPECT_EQ(portalPassingOf(a), nullptr);
    EXPECT_FALSE(manager_->isPortalPassing(a));
}

// The test point follows the object's turn as well as its place.
TEST_F(PortalManagerTest, TheTestPointIsCarriedByTheObjectsTransform) {
    IObject* home = room(Vec3(0, 0, 0));
    IObject* w = make(walkerTemplate);
    made.push_back(w);
    // Turned a quarter about y, the point 2 ahead along the object's z lies 2 to one side along x.
    w->setTransform(placement(Vec3(0, 0, 0), Vec3(90, 0, 0)));
    const Vec3 offset = transformPoint(Vec3(0, 0, 2), w->getTransform());
    ASSERT_NEAR(std::fabs(offset.x), 2.0f, 1e-5f);
    // Placed so that the turned point crosses the west doorway at z = 5; unturned it would pass beside it (z 7).
    w->setTransform(placement(sub(Vec3(-1, 1, 5), offset), Vec3(90, 0, 0)));
    manager_->addPortalPassingObject(w, Vec3(0, 0, 2));
    ASSERT_TRUE(manager_->addListener(0, &global));
    w->setTransform(placement(sub(Vec3(1, 1, 5), offset), Vec3(90, 0, 0)));
    moveTo(w, w->getPosition());
    EXPECT_EQ(log, std::vector<std::string>{"global 0 0"});
    EXPECT_EQ(sectorOfWalker(w), home);
    manager_->removeListener(0, &global);
}

// A listener that changes the followed objects or their listeners from inside the update pulls the map from under
// it: that is reported at the error level, which ends the server.
TEST_F(PortalManagerTest, ChangingTheFollowedObjectsFromAListenerIsAnError) {
    room(Vec3(0, 0, 0));
    IObject* w = walker(Vec3(-1, 0, 5));
    IObject* late = make(walkerTemplate);
    made.push_back(late);
    struct Meddler final : IPortalEventCallback {
        // Once: the listener it adds to the object hears the same event again.
        void onPortalEvent(PortalEvent& event) override {
            if (!follow) return;
            manager->addPortalPassingObject(std::exchange(follow, nullptr), Vec3());
            manager->addPortalListener(0, event.getObject(), this);
        }
        PortalManager* manager = nullptr;
        IObject* follow = nullptr;
    } meddler;
    meddler.manager = manager_.get();
    meddler.follow = late;
    ASSERT_TRUE(manager_->addListener(0, &meddler));
    std::vector<std::string> errors;
    {
        vdtest::LogCapture reports({c_DTError});
        moveTo(w, Vec3(1, 0, 5));
        errors = reports.texts();
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"corrupting m_portalMap", "corrupting m_portalMap"}));
    manager_->removeListener(0, &meddler);
    manager_->removePortalListener(0, w, &meddler);
    vdtest::LogCapture quiet({c_DTError});
    manager_->addPortalListener(1, w, &meddler);
    manager_->removePortalListener(1, w, &meddler);
    EXPECT_TRUE(quiet.texts().empty()) << "outside the update the same calls are fine";
}

// Simple objects register themselves on levels with bots: a portal-passing template's objects from their
// constructor, a root object whose mesh has portals at its init; both leave when the object goes.
TEST_F(PortalManagerTest, SimpleObjectsRegisterThemselvesOnAiLevelsOnly) {
    ScopedPhysicsFakes physics;  // parts need physics nodes
    RecordingGame game;
    portalManager = manager_.get();
    SimpleObjectTemplate* follower = simple("follower", {"ObjectTemplate.isPortalPassing 1",
                                                         "ObjectTemplate.portalPassingPosition 0/1/0"});
    PortalGeometry none{RefPtr<PortalMesh>::adopt(new PortalMesh())};
    PortalGeometry doorways{roomPortals()};
    // Made, given the mesh, then initialised, as a placed object with its mesh is.
    const auto placed = [&](PortalGeometry& mesh, IObject* parent) {
        IObject* o = roomTemplate->createObject();
        o->setComponent(IID_IGeometryComponent, mesh.base());
        if (parent) parent->addChild(o);
        o->init();
        return o;
    };
    for (bool aiLevel : {false, true}) {
        game.aiLevel = aiLevel;
        IObject* f = make(follower);
        IObject* plain = make(walkerTemplate);
        IObject* sector = placed(doorways, nullptr);
        IObject* bare = placed(none, nullptr);
        IObject* holder = make(roomTemplate);
        IObject* part = placed(doorways, holder);
        ASSERT_EQ(part->m_parent, holder);
        EXPECT_EQ(manager_->isPortalPassing(f), aiLevel);
        if (aiLevel) {
            EXPECT_EQ(portalPassingOf(f)->getLocalPosition(), Vec3(0, 1, 0));
        }
        EXPECT_FALSE(manager_->isPortalPassing(plain));
        EXPECT_EQ(manager_->getSectors().count(sector), aiLevel ? 1u : 0u) << "a root with portals";
        EXPECT_EQ(manager_->getSectors().count(bare), 0u) << "a mesh without portals";
        EXPECT_EQ(manager_->getSectors().count(part), 0u) << "a part";
        EXPECT_EQ(sectorOf(sector) != nullptr, aiLevel);
        for (IObject* o : {sector, bare, part}) o->setComponent(IID_IGeometryComponent, nullptr);
        for (IObject* o : {f, plain, sector, bare, holder}) destroy(o);
        objects->deleteKilledObjects();
        EXPECT_TRUE(manager_->getSectors().empty()) << "gone with the object";
        EXPECT_FALSE(manager_->isPortalPassing(f));
    }
    portalManager = nullptr;
}

}  // namespace
}  // namespace portalmanagertest
}  // namespace worldtest
