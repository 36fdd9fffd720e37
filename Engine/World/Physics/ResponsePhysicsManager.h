#pragma once
#include <cstdint>

#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Physics/ResponsePhysics.h"

namespace kesk::orn2::world {

// Counts the collision passes; a component remembers the pass it was last checked in, so that each pair is
// resolved from one side only.
inline int32_t collisionFrame = 0;

// One list of registered components, linked through their own entries so that registering allocates nothing.
class ResponseList {
public:
    // False when the list is found inconsistent; the entry's links are then cleared and it stays out.
    bool append(ResponseListEntry* entry);
    // False when the entry is not found where its links say; nothing changes then.
    bool unlink(ResponseListEntry* entry);
    ResponseListEntry* head() const { return m_head; }
    ResponseListEntry* tail() const { return m_tail; }

private:
    ResponseListEntry* m_head = nullptr;
    ResponseListEntry* m_tail = nullptr;
};

// The collision pass of every tick: which pairs are tested, which side answers a contact and with what share,
// then the terrain tests and the application of what the components gathered.
class ResponsePhysicsManager final : public IResponsePhysicsManager {
public:
    ResponsePhysicsManager() = default;
    ResponsePhysicsManager(const ResponsePhysicsManager&) = delete;
    ResponsePhysicsManager& operator=(const ResponsePhysicsManager&) = delete;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void addObject(IObject* object) override;
    void removeObject(IObject* object) override;
    void update(float dt) override;
    void updateObject(float dt, IObject* object) override;
    void beginFrame() override { ++collisionFrame; }
    void setDirty() override { m_dirty = true; }
    geom::IVectorCollider* getTerrainCollider() override;

    // The test of one object against the objects it may touch this tick.
    void resolvePair(float dt, IObject* object);
    void collectCandidates(IObject* object, float radius, float dt);

    const ResponseList& fullList() const { return m_full; }
    const ResponseList& pointList() const { return m_points; }
    bool isDirty() const { return m_dirty; }

private:
    ~ResponsePhysicsManager() override = default;

    // The list of the component's type; null for those never listed.
    ResponseList* listFor(IResponsePhysics* response, ResponseListEntry*& entry);
    void resolvePointPair(float dt, IObject* object, IResponsePhysics* response, uint32_t groups);

    int32_t m_refCount = 1;
    geom::IVectorCollider* m_terrainCollider = nullptr;
    ResponseList m_full;
    ResponseList m_points;
    bool m_dirty = false;
    ObjectVector m_candidates;
};

}  // namespace kesk::orn2::world
