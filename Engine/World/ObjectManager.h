#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory_resource>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Engine/Core/NodeResource.h"
#include "Engine/World/ICuller.h"
#include "Engine/Object/IObjectManager.h"

namespace kesk::orn2::world {

// Owns every world object from construction to destruction: ids, the name table, the update and grid maps, the
// kill lists, the per-kind registries, the active object and a camera of its own. Its maps hold no references.
class ObjectManager final : public IObjectManagerForImpl {
public:
    static constexpr uint32_t c_nameBuckets = 3011;

    ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void initGrid(const Vec2& min, const Vec2& max, int unused, const Vec3& unusedToo) override;
    IObject* getObjectByName(const std::string& name) override;
    void updateObjects(float dt, uint32_t category, uint32_t updateFlags) override;
    void frameUpdateObjects(float dt) override;
    void beginUpdate() override {}
    IObject* getCollidingObjectById(ObjectId id) override { return lookup(m_collidingGrid, id); }
    IObject* getNonCollidingObjectById(ObjectId id) override { return lookup(m_nonCollidingGrid, id); }
    ObjectMap& getCollidingObjects() override { return m_collidingGrid; }
    ObjectMap& getNonCollidingObjects() override { return m_nonCollidingGrid; }
    void getObjectsInRadius(const Vec3& centre, float radius, ObjectVector& out, ObjectPredicator* p) override;
    void getObjectsInSpheres(const Vec3& centre, float radius, ObjectVector& out, ObjectPredicator* p) override;
    void newQueryStamp() override;
    void getCollidingObjectsInView(const Frustum& view, ObjectVector& out, ObjectPredicator* p,
                                   bool flag) override;
    void getNonCollidingObjectsInView(const Frustum& view, ObjectVector& out, ObjectPredicator* p,
                                      bool flag) override;
    void getObjectsAlongSegment(const Vec3& start, const Vec3& movement, ObjectVector& out, ObjectPredicator* p,
                                bool precise) override;
    bool getNearestHit(IObject** outObject, Vec3* outContact, Vec3* outNormal, void* unused, const Vec3& start,
                       const Vec3& movement, ObjectPredicator* p) override;
    bool testLineOfFire(IObject** outObject, Vec3* outPosition, Vec3* outDirection, void* unused,
                        const Vec3& start, const Vec3& movement, ObjectPredicator* filter, ObjectPredicator* stop,
                        float passChance) override;
    bool isSegmentBlocked(const Vec3& start, const Vec3& movement, ObjectPredicator* filter,
                          ObjectPredicator* stop, const int* lodIndex) override;
    IObject* getActiveObject() override { return m_activeObject; }
    void setActiveObject(IObject* object) override { m_activeObject = object; }
    uint32_t deleteKilledObjects() override;
    void refreshTerrainSampling() override;
    void queueCullerUpdate(IObject* object) override;
    void updateCullers() override;
    IObject* getCamera() override;
    ObjectVector& getScratchVector() override {
        m_scratch.clear();
        return m_scratch;
    }
    int addControlPoint(IObject* object) override;
    ObjectVector& getControlPoints() override { return m_controlPoints; }
    void addFlag(IObject* object) override { m_flagObjects.push_back(object); }
    ObjectVector& getFlags() override { return m_flagObjects; }
    void addPlayerControlObject(IObject* object) override { insertById(m_playerControlObjects, object); }
    ObjectMap& getPlayerControlObjects() override { return m_playerControlObjects; }
    void removePlayerControlObject(IObject* object) override { eraseById(m_playerControlObjects, object); }
    void addProjectile(IObject* object) override { insertById(m_projectiles, object); }
    ObjectMap& getProjectiles() override { return m_projectiles; }
    void removeProjectile(IObject* object) override { eraseById(m_projectiles, object); }
    int addObjectSpawner(IObject* object) override;
    ObjectMap& getObjectSpawners() override { return m_objectSpawners; }
    void removeObjectSpawner(IObject* object) override { eraseById(m_objectSpawners, object); }
    int addSupplyDepot(IObject* object) override;
    ObjectMap& getSupplyDepots() override { return m_supplyDepots; }
    IObject* getObjectSpawnerById(ObjectId id) override { return lookup(m_objectSpawners, id); }
    void removeSupplyDepot(IObject* object) override { eraseById(m_supplyDepots, object); }
    void addToSpawnerList(IObjectTemplate* objectTemplate) override { m_spawnerTemplates.push_back(objectTemplate); }
    TemplateList& getSpawnerList() override { return m_spawnerTemplates; }
    ObjectMap& getAllObjects() override { return m_allObjects; }
    void postMessage(IBase* object, uint32_t message, float delay) override;
    void cancelMessages(IObject* object) override;
    bool hasPendingMessage(IObject* object) override;

    ObjectId newObjectId() override { return ++m_nextObjectId; }
    IObject* registerObject(IObject* object) override;
    void unregisterObject(IObject* object) override;
    void removeAllObjects() override;
    void registerName(IObject* object) override;
    void unregisterName(IObject* object) override;
    void addToUpdateMap(IObject* object) override;
    void removeFromUpdateMap(IObject* object) override;
    void addToGrid(IObject* object) override;
    void objectDestroyed(IObject* object) override;
    void removeFromGrid(IObject* object) override;
    void killObject(IObject* object) override;
    void addDynamicObject(IObject* object) override;

    // What the tests and the update walk look at.
    ObjectMap& getUpdateMap() { return m_updateMap; }
    ObjectMap& getCollidingMovableObjects() { return m_collidingMovable; }
    ObjectMap& getNonCollidingMovableObjects() { return m_nonCollidingMovable; }
    const ObjectVector& getCullerUpdateQueue() const { return m_cullerUpdateQueue; }
    const ObjectVector& getMessagePurgeList() const { return m_messagePurgeList; }
    const ObjectVector& getCurrentKillList() const { return *m_currentKillList; }
    uint32_t getNameCount() const { return m_nameCount; }
    bool isStaticCullerBuilt() const { return m_staticCullerBuilt; }
    float getMessageClock() const { return m_messageClock; }

private:
    ~ObjectManager() override;

    struct NameEntry {
        NameEntry* next;
        std::string name;
        IObject* object;
    };
    struct Message {
        IObject* object;
        uint32_t message;
    };
    // Keyed by due time; an insertion goes after the equal keys, so equal due times keep their posting order.
    using MessageQueue = std::pmr::multimap<float, Message>;

    static IObject* lookup(const ObjectMap& map, ObjectId id);
    static void insertById(ObjectMap& map, IObject* object);
    // Erases only an entry that holds this object: ids restart after removeAllObjects while an object that is
    // still referenced may live on under its old id.
    static void eraseById(ObjectMap& map, IObject* object);
    NameEntry*& bucketOf(const std::string& name);
    void clearNames();
    // One walk of the update map in id order; removals asked for meanwhile wait for its end.
    template <typename Visit>
    void walkUpdateMap(Visit visit);
    void purgeMessages();
    void processMessages(float dt);
    void markForMessagePurge(IObject* object);
    void addToPurgeList(IObject* object);
    // Drops what the manager still holds of an object that goes away: its update entry, its deferred removal,
    // its queued messages and its purge-list entry.
    void forgetObject(IObject* object);

    uint32_t m_refCount = 1;
    ICuller* m_dynamicCuller = nullptr;
    bool m_staticCullerBuilt = false;
    ICuller* m_staticCuller = nullptr;
    ICuller* m_noCollisionCuller = nullptr;
    ICuller* m_noCollisionDynamicCuller = nullptr;
    IObject* m_activeObject = nullptr;
    std::unique_ptr<NameEntry*[]> m_names;
    bool m_updating = false;
    ObjectVector m_deferredUpdateRemovals;
    NodeResource m_mapNodes;
    ObjectMap m_updateMap{&m_mapNodes};
    ObjectMap m_collidingGrid{&m_mapNodes};
    ObjectMap m_collidingMovable{&m_mapNodes};
    ObjectMap m_nonCollidingGrid{&m_mapNodes};
    ObjectMap m_nonCollidingMovable{&m_mapNodes};
    std::vector<std::pair<float, IObject*>> m_segmentHits;
    ObjectVector m_cullerUpdateQueue;
    ObjectMap m_allObjects{&m_mapNodes};
    ObjectVector* m_currentKillList;
    ObjectVector m_killLists[2];
    uint32_t m_killListIndex = 0;
    ObjectVector m_scratch;
    ObjectId m_nextObjectId = 0;
    IObject* m_camera = nullptr;
    ObjectVector m_controlPoints;
    ObjectVector m_flagObjects;
    ObjectMap m_objectSpawners{&m_mapNodes};
    ObjectMap m_supplyDepots{&m_mapNodes};
    ObjectMap m_playerControlObjects{&m_mapNodes};
    ObjectMap m_projectiles{&m_mapNodes};
    TemplateList m_spawnerTemplates;
    float m_messageClock = 0.0f;
    // The queue's and the counts' nodes are reused: a message posted per shot or per flight takes no heap.
    NodeResource m_messageNodes;
    MessageQueue m_messageQueue{&m_messageNodes};
    // How many queued messages each object has, so hasPendingMessage and a destroyed object need no scan.
    std::pmr::unordered_map<IObject*, uint32_t> m_pendingMessages{&m_messageNodes};
    ObjectVector m_messagePurgeList;
    // The next entry of each walk under way, moved on when a destroyed object takes its entry with it.
    std::vector<ObjectMap::iterator*> m_walkCursors;
    uint32_t m_nameCount = 0;
    // Where each object stands in the culler update queue, so a destroyed object is taken out without a scan.
    std::unordered_multimap<IObject*, uint32_t> m_queuedAt;
    // The object deleteKilledObjects is destroying: its kill-list entry is already taken care of.
    IObject* m_deleting = nullptr;

    // Grid and culler entries (ObjectGrid.cpp).
    ICuller* cullerOf(const IObject* object) const;
    void insertIntoCuller(IObject* object);
    void moveInCuller(IObject* object);
    void removeFromCuller(IObject* object);
    void moveOrInsert(IObject* object);
    void syncMovable(ObjectMap& movable);
    void getObjectsInView(ICuller* first, ICuller* second, const Frustum& view, ObjectVector& out,
                          ObjectPredicator* p, bool testSpheres);
    void appendParts(IObject* parent, ObjectVector& out, ObjectPredicator* p);
    void querySegmentHits(const Vec3& start, const Vec3& movement);
    void collectQueryParts(IObject* object, ObjectPredicator* filter, ObjectPredicator* stop, ObjectVector& out);
    uint64_t m_viewPartialCount = 0;
    uint64_t m_viewReturnedCount = 0;
};

}  // namespace kesk::orn2::world
