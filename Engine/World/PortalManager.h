#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/World/IPortalManager.h"
#include "Engine/World/ObjectPredicator.h"

namespace kesk::orn2::world {

inline constexpr const char* c_portalManagerClassName = "kesk.orn2.world.PortalManager.Standard";

// Two listener sets, one per event kind, called in set order.
class PortalListeners {
public:
    bool add(int32_t kind, IPortalEventCallback* callback);
    bool remove(int32_t kind, IPortalEventCallback* callback);
    void notify(PortalEvent& event);

private:
    std::array<std::set<IPortalEventCallback*>, 2> m_sets;
};

class PortalPassing final : public IPortalPassing {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit PortalPassing(const Vec3& localPosition) : m_localPosition(localPosition) {}

    IBase* queryInterface(uint32_t interfaceId) override;
    IObject* getUserValue() override { return m_userValue; }
    void setUserValue(IObject* sector) override { m_userValue = sector; }
    const Vec3& getLocalPosition() override { return m_localPosition; }

    bool addListener(int32_t kind, IPortalEventCallback* callback) { return m_listeners.add(kind, callback); }
    bool removeListener(int32_t kind, IPortalEventCallback* callback) { return m_listeners.remove(kind, callback); }
    void notify(PortalEvent& event) { m_listeners.notify(event); }

private:
    ~PortalPassing() override = default;

    Vec3 m_localPosition;
    IObject* m_userValue = nullptr;
    PortalListeners m_listeners;
};

class Sector final : public ISector {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t interfaceId) override;
    void getObjects(std::vector<IObject*>& out) override { out.insert(out.end(), m_objects.begin(), m_objects.end()); }
    void addObject(IObject* object) override { m_objects.insert(object); }
    void removeObject(IObject* object) override { m_objects.erase(object); }

    bool addListener(int32_t kind, IPortalEventCallback* callback) { return m_listeners.add(kind, callback); }
    bool removeListener(int32_t kind, IPortalEventCallback* callback) { return m_listeners.remove(kind, callback); }
    void notify(PortalEvent& event) { m_listeners.notify(event); }

private:
    ~Sector() override = default;

    std::set<IObject*> m_objects;
    PortalListeners m_listeners;
};

// One crossing found while an object is moved on.
struct PortalHit {
    int32_t portal = 0;
    Vec3 normal;
    Vec3 point;
    IObject* sectorObject = nullptr;
    // Held while the hit is delivered: a listener may take the sector away.
    RefPtr<Sector> sector;
    float key = 0.0f;
};

// The segment query's filter: root objects that are sectors.
class PortalObjectsPred final : public ObjectPredicator {
public:
    bool accept(IObject* object) override;
    uint32_t getFlags() override;
    bool descendInto(IObject*) override { return true; }
};

// The "PortalManager" singleton. Objects followed through portals are tested once per tick: an object inside a
// sector only against that sector's portals (for its way out), one outside against every sector the object
// manager finds along its way (for the way in). Only a portal passed against its normal counts.
class PortalManager final : public IPortalManager {
    VD_IMPLEMENT_REFCOUNT

public:
    PortalManager() = default;
    PortalManager(const PortalManager&) = delete;
    PortalManager& operator=(const PortalManager&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    void addPortalPassingObject(IObject* object, const Vec3& position) override;
    // The object also leaves the set of the sector it is in.
    void removePortalPassingObject(IObject* object) override;
    void addSector(IObject* object) override;
    // The followed objects inside it are in no sector afterwards.
    void removeSector(IObject* object) override;
    bool addListener(int32_t kind, IPortalEventCallback* callback) override { return m_listeners.add(kind, callback); }
    bool removeListener(int32_t kind, IPortalEventCallback* callback) override {
        return m_listeners.remove(kind, callback);
    }
    bool addPortalListener(int32_t kind, IObject* object, IPortalEventCallback* callback) override;
    bool removePortalListener(int32_t kind, IObject* object, IPortalEventCallback* callback) override;
    bool addSectorListener(int32_t kind, IObject* object, IPortalEventCallback* callback) override;
    bool removeSectorListener(int32_t kind, IObject* object, IPortalEventCallback* callback) override;
    void update(float dt) override;

    bool getShowStats() { return m_showStats; }
    void setShowStats(bool on) { m_showStats = on; }
    int32_t getDebugLevel() { return m_debugLevel; }
    void setDebugLevel(int32_t level) { m_debugLevel = level; }

    bool isPortalPassing(IObject* object) const { return m_portalMap.count(object) != 0; }
    const std::set<IObject*>& getSectors() const { return m_sectors; }

private:
    struct PortalMapEntry {
        Vec3 lastPosition;
        RefPtr<PortalPassing> passing;
    };

    ~PortalManager() override = default;

    // Changes of the map from inside a listener would pull it from under the update.
    void checkNotIterating() const;
    // On a crossing of one of the sector object's portals the hit is appended and true answered.
    bool testSector(IObject* sectorObject, const Vec3& start, const Vec3& end, bool forward);
    void moveOn(IObject* object, PortalMapEntry& entry);
    void deliver(IObject* object, PortalPassing& passing, PortalHit& hit, const Vec3& direction);

    std::map<IObject*, PortalMapEntry> m_portalMap;
    bool m_iterating = false;
    std::set<IObject*> m_sectors;
    PortalListeners m_listeners;
    bool m_showStats = false;
    int32_t m_debugLevel = 0;
    // Kept from object to object: an update allocates nothing once they have grown.
    std::vector<PortalHit> m_hits;
    std::vector<IObject*> m_found;
};

// The sector component of an object, or null.
Sector* sectorOf(IObject* object);
// The portal-passing component of an object, or null.
PortalPassing* portalPassingOf(IObject* object);

}  // namespace kesk::orn2::world
