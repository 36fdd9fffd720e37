/*
 * Swaps itself in for the global object manager and writes down, as text, what an object asks of
 * it while being registered, named, updated, put on the grid, killed or destroyed. Recorded calls
 * go through one helper into one list, so the order between different methods is kept as well. The
 * queries answer null, false or zero, or hand out containers that nothing here fills. An instance
 * works only while it is in scope, because its constructor and destructor switch the global
 * pointer.
 */
#pragma once
#include <string>
#include <vector>

#include "Engine/Object/IObjectManager.h"

namespace worldtest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// Stands in for the object manager while it lives and records the object-side calls it receives, in order,
// with the collision bit the object had at that moment ("addToGrid c" for a colliding object).
class RecordingObjectManager : public IObjectManagerForImpl {
public:
    // The initialiser runs before the body, so the old global is saved before it is overwritten.
    RecordingObjectManager() : m_previous(objectManager) { objectManager = this; }
    // Nested instances must end in reverse order. If the outer one ended first, the inner one
    // would later put back a pointer to a dead object.
    ~RecordingObjectManager() override { objectManager = m_previous; }

    // The counts are fixed and release neither reaches zero nor deletes, so lifetime stays with
    // the scope that declared the instance.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        // No reference is counted for the caller here; with fixed counts a later release changes
        // nothing.
        return iid == IID_IBase || iid == IID_IObjectManager || iid == IID_IObjectManagerForImpl ? this : nullptr;
    }

    void initGrid(const Vec2&, const Vec2&, int, const Vec3&) override {}
    IObject* getObjectByName(const std::string&) override { return nullptr; }
    void updateObjects(float, uint32_t, uint32_t) override {}
    void frameUpdateObjects(float) override {}
    void beginUpdate() override {}
    IObject* getCollidingObjectById(ObjectId) override { return nullptr; }
    IObject* getNonCollidingObjectById(ObjectId) override { return nullptr; }
    // The map getters here share m_map and the vector getters share m_vector, so an entry a caller
    // adds through one reference shows up through the others.
    ObjectMap& getCollidingObjects() override { return m_map; }
    ObjectMap& getNonCollidingObjects() override { return m_map; }
    void getObjectsInRadius(const Vec3&, float, ObjectVector&, ObjectPredicator*) override {}
    void getObjectsInSpheres(const Vec3&, float, ObjectVector&, ObjectPredicator*) override {}
    void newQueryStamp() override {}
    void getCollidingObjectsInView(const Frustum&, ObjectVector&, ObjectPredicator*, bool) override {}
    void getNonCollidingObjectsInView(const Frustum&, ObjectVector&, ObjectPredicator*, bool) override {}
    void getObjectsAlongSegment(const Vec3&, const Vec3&, ObjectVector&, ObjectPredicator*, bool) override {}
    bool getNearestHit(IObject**, Vec3*, Vec3*, void*, const Vec3&, const Vec3&, ObjectPredicator*) override {
        return false;
    }
    bool testLineOfFire(IObject**, Vec3*, Vec3*, void*, const Vec3&, const Vec3&, ObjectPredicator*,
                        ObjectPredicator*, float) override {
        return false;
    }
    bool isSegmentBlocked(const Vec3&, const Vec3&, ObjectPredicator*, ObjectPredicator*, const int*) override {
        return false;
    }
    IObject* getActiveObject() override { return nullptr; }
    void setActiveObject(IObject*) override {}
    uint32_t deleteKilledObjects() override { return 0; }
    void refreshTerrainSampling() override {}
    void queueCullerUpdate(IObject* o) override { note("queueCullerUpdate", o); }
    void updateCullers() override {}
    IObject* getCamera() override { return nullptr; }
    ObjectVector& getScratchVector() override { return m_vector; }
    int addControlPoint(IObject*) override { return 0; }
    ObjectVector& getControlPoints() override { return m_vector; }
    void addFlag(IObject*) override {}
    ObjectVector& getFlags() override { return m_vector; }
    void addPlayerControlObject(IObject*) override {}
    ObjectMap& getPlayerControlObjects() override { return m_map; }
    void removePlayerControlObject(IObject*) override {}
    void addProjectile(IObject*) override {}
    ObjectMap& getProjectiles() override { return m_map; }
    void removeProjectile(IObject*) override {}
    int addObjectSpawner(IObject*) override { return 0; }
    ObjectMap& getObjectSpawners() override { return m_map; }
    void removeObjectSpawner(IObject*) override {}
    int addSupplyDepot(IObject*) override { return 0; }
    ObjectMap& getSupplyDepots() override { return m_map; }
    IObject* getObjectSpawnerById(ObjectId) override { return nullptr; }
    void removeSupplyDepot(IObject*) override {}
    void addToSpawnerList(IObjectTemplate*) override {}
    TemplateList& getSpawnerList() override { return m_templates; }
    ObjectMap& getAllObjects() override { return m_map; }
    // A posted message is dropped, so hasPendingMessage stays false even right after a post.
    void postMessage(IBase*, uint32_t, float) override {}
    void cancelMessages(IObject*) override {}
    bool hasPendingMessage(IObject*) override { return false; }

    // Increments first, so the first id is 1 and a fresh instance does not start with 0.
    ObjectId newObjectId() override { return ++lastId; }
    IObject* registerObject(IObject* o) override {
        // The object is noted but not stored, so the lookups by name or id still return null.
        note("registerObject", o);
        return o;
    }
    void unregisterObject(IObject* o) override { note("unregisterObject", o); }
    void removeAllObjects() override {}
    // The name becomes part of the entry, as in "registerName Hull", and is read at the call, so
    // the object must not be null.
    void registerName(IObject* o) override { note("registerName " + o->getName(), o); }
    void unregisterName(IObject* o) override { note("unregisterName " + o->getName(), o); }
    void addToUpdateMap(IObject* o) override { note("addToUpdateMap", o); }
    void removeFromUpdateMap(IObject* o) override { note("removeFromUpdateMap", o); }
    void addToGrid(IObject* o) override { note("addToGrid", o); }
    void objectDestroyed(IObject* o) override { note("objectDestroyed", o); }
    void removeFromGrid(IObject* o) override { note("removeFromGrid", o); }
    // Only noted: the object is not deleted, and deleteKilledObjects still reports 0.
    void killObject(IObject* o) override { note("killObject", o); }
    void addDynamicObject(IObject*) override {}

    std::vector<std::string> calls;
    ObjectId lastId = 0;

private:
    void note(const std::string& what, IObject* o) {
        // The whole text is compared, so entries that carry a name cannot get the suffix. The flag
        // is read now, so a later change to the object leaves earlier entries as they were.
        calls.push_back(what == "addToGrid" || what == "removeFromGrid"
                            ? what + ((o->m_flags & hasCollision) ? " c" : "")
                            : what);
    }

    IObjectManager* m_previous;
    ObjectMap m_map;
    ObjectVector m_vector;
    TemplateList m_templates;
};

}  // namespace worldtest
