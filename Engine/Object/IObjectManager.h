/*
 * Declares the object manager in two layers: the queries, lists and update calls the rest of the
 * system uses, and above them the registration calls that objects make about themselves. An
 * implementing class does the work and is reached through the global pointer at the end. Objects
 * travel as raw pointers and the lists come back as references to containers of such pointers, so
 * neither takes a reference on an object by itself. The area and view queries hand their results
 * over in a vector the caller passes in.
 */
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// Forward declarations are enough because both types appear here just as pointers; code that calls
// into one must include its definition.
class IObjectTemplate;
class ObjectPredicator;

constexpr uint32_t IID_IObjectManager = 50010;
constexpr uint32_t IID_IObjectManagerForImpl = 50011;
constexpr uint32_t CID_ObjectManager = 50012;

// The manager keeps its maps' nodes in a pool: an object leaving the grid and coming back (a projectile at
// each shot) takes no heap.
using ObjectMap = std::pmr::map<ObjectId, IObject*>;
using ObjectVector = std::vector<IObject*>;
using TemplateList = std::list<IObjectTemplate*>;

// What the game, the console, the AI and the game objects ask of the object manager.
class IObjectManager : public IBase {
public:
    // The last two arguments have no defaults, so a caller must pass them whatever the
    // implementation does with them.
    virtual void initGrid(const Vec2& min, const Vec2& max, int unused, const Vec3& unusedToo) = 0;
    virtual IObject* getObjectByName(const std::string& name) = 0;
    // `IObject::update` takes the same `dt` and `updateFlags`, and an object carries its category
    // in `getUpdateCategory`.
    virtual void updateObjects(float dt, uint32_t category, uint32_t updateFlags) = 0;
    virtual void frameUpdateObjects(float dt) = 0;
    virtual void beginUpdate() = 0;
    // Colliding and non-colliding objects have separate lookups, so a caller that does not know
    // which kind an id belongs to has to try both.
    virtual IObject* getCollidingObjectById(ObjectId id) = 0;
    virtual IObject* getNonCollidingObjectById(ObjectId id) = 0;
    // Gives a reference, not a copy: a loop over the map must not keep an iterator to an entry
    // that is erased meanwhile.
    virtual ObjectMap& getCollidingObjects() = 0;
    virtual ObjectMap& getNonCollidingObjects() = 0;
    virtual void getObjectsInRadius(const Vec3& centre, float radius, ObjectVector& out, ObjectPredicator* p) = 0;
    virtual void getObjectsInSpheres(const Vec3& centre, float radius, ObjectVector& out, ObjectPredicator* p) = 0;
    virtual void newQueryStamp() = 0;
    virtual void getCollidingObjectsInView(const Frustum& view, ObjectVector& out, ObjectPredicator* p,
                                           bool flag) = 0;
    virtual void getNonCollidingObjectsInView(const Frustum& view, ObjectVector& out, ObjectPredicator* p,
                                              bool flag) = 0;
    // The segment is a start point and a displacement, not two end points: from (10, 0, 0) to (10,
    // 0, 50) the movement is (0, 0, 50).
    virtual void getObjectsAlongSegment(const Vec3& start, const Vec3& movement, ObjectVector& out,
                                        ObjectPredicator* p, bool precise) = 0;
    virtual bool getNearestHit(IObject** outObject, Vec3* outContact, Vec3* outNormal, void* unused,
                               const Vec3& start, const Vec3& movement, ObjectPredicator* p) = 0;
    virtual bool testLineOfFire(IObject** outObject, Vec3* outPosition, Vec3* outDirection, void* unused,
                                const Vec3& start, const Vec3& movement, ObjectPredicator* filter,
                                ObjectPredicator* stop, float passChance) = 0;
    virtual bool isSegmentBlocked(const Vec3& start, const Vec3& movement, ObjectPredicator* filter,
                                  ObjectPredicator* stop, const int* lodIndex) = 0;
    // An empty virtual still takes a place in the virtual table, so removing it would shift the
    // later ones and break callers that are not rebuilt.
    virtual void reserved0() {}
    virtual IObject* getActiveObject() = 0;
    virtual void setActiveObject(IObject* object) = 0;
    // A pointer kept across this call may be left dangling unless its holder has a reference on
    // the object.
    virtual uint32_t deleteKilledObjects() = 0;
    virtual void refreshTerrainSampling() = 0;
    virtual void queueCullerUpdate(IObject* object) = 0;
    virtual void updateCullers() = 0;
    virtual IObject* getCamera() = 0;
    // The vector is not the caller's own; copy what must outlast other code that may use it.
    virtual ObjectVector& getScratchVector() = 0;
    virtual int addControlPoint(IObject* object) = 0;
    virtual ObjectVector& getControlPoints() = 0;
    // These are objects in the world, not the bits of `IObject::m_flags`. Like control points they
    // have an add and a list here, but no remove.
    virtual void addFlag(IObject* object) = 0;
    virtual ObjectVector& getFlags() = 0;
    virtual void addPlayerControlObject(IObject* object) = 0;
    virtual ObjectMap& getPlayerControlObjects() = 0;
    virtual void removePlayerControlObject(IObject* object) = 0;
    virtual void addProjectile(IObject* object) = 0;
    virtual ObjectMap& getProjectiles() = 0;
    virtual void removeProjectile(IObject* object) = 0;
    virtual int addObjectSpawner(IObject* object) = 0;
    virtual ObjectMap& getObjectSpawners() = 0;
    virtual void removeObjectSpawner(IObject* object) = 0;
    virtual int addSupplyDepot(IObject* object) = 0;
    virtual ObjectMap& getSupplyDepots() = 0;
    virtual IObject* getObjectSpawnerById(ObjectId id) = 0;
    virtual void removeSupplyDepot(IObject* object) = 0;
    virtual void addToSpawnerList(IObjectTemplate* objectTemplate) = 0;
    virtual TemplateList& getSpawnerList() = 0;
    virtual ObjectMap& getAllObjects() = 0;
    // Takes any `IBase`, while the cancel and pending calls take an `IObject`: a message to
    // something else cannot be withdrawn through this interface.
    virtual void postMessage(IBase* object, uint32_t message, float delay) = 0;
    virtual void cancelMessages(IObject* object) = 0;
    virtual bool hasPendingMessage(IObject* object) = 0;

protected:
    // Protected, so holders of the interface cannot delete the manager and must give up their
    // reference with `release` instead.
    ~IObjectManager() override = default;
};

// The object-side operations: what objects call from their constructor, flag changes and destructor.
class IObjectManagerForImpl : public IObjectManager {
public:
    virtual ObjectId newObjectId() = 0;
    virtual IObject* registerObject(IObject* object) = 0;
    // When an object calls this from its destructor its derived parts are already gone, and
    // virtual calls on it reach no further than the class being destroyed.
    virtual void unregisterObject(IObject* object) = 0;
    virtual void removeAllObjects() = 0;
    virtual void registerName(IObject* object) = 0;
    virtual void unregisterName(IObject* object) = 0;
    virtual void addToUpdateMap(IObject* object) = 0;
    virtual void removeFromUpdateMap(IObject* object) = 0;
    virtual void addToGrid(IObject* object) = 0;
    virtual void reserved1(IObject*) {}
    virtual void objectDestroyed(IObject* object) = 0;
    virtual void reserved2(IObject*) {}
    virtual void removeFromGrid(IObject* object) = 0;
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void killObject(IObject* object) = 0;
    virtual void addDynamicObject(IObject* object) = 0;
    virtual void reserved5() {}

protected:
    ~IObjectManagerForImpl() override = default;

public:
    virtual int reserved6() { return 0; }
};

// The "ObjectManager" singleton while it exists; objects reach the manager through it.
extern IObjectManager* objectManager;

}  // namespace kesk::orn2::world
