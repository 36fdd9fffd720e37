/*
 * Follows registered objects through the portals of sectors and reports each entering and leaving.
 * Every update takes the straight line from an object's last point to its present one, collects
 * the portal crossings on it as hits, sorts them and delivers them one by one. A delivery first
 * changes the sector's object set and the object's current sector, then calls the listeners.
 * Sector and passing state live in components attached to the objects, while the manager's map
 * holds the last points. That map must not change while an update walks it.
 */
#include "Engine/World/PortalManager.h"

#include <algorithm>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/IPortalCollider.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/ObjectLookups.h"

namespace kesk::orn2::world {

namespace {

// The kind is used directly as an index into the two-element m_sets, so this check has to come
// before each access.
bool isEventKind(int32_t kind) { return kind == PortalEvent::c_entered || kind == PortalEvent::c_left; }

// How far past a crossing the next test of the same movement starts.
constexpr float c_pastCrossing = 0.01f;

}  // namespace

bool PortalListeners::add(int32_t kind, IPortalEventCallback* callback) {
    if (!isEventKind(kind)) return false;
    m_sets[kind].insert(callback);
    return true;
}

bool PortalListeners::remove(int32_t kind, IPortalEventCallback* callback) {
    if (!isEventKind(kind)) return false;
    m_sets[kind].erase(callback);
    return true;
}

void PortalListeners::notify(PortalEvent& event) {
    if (!isEventKind(event.getKind())) return;
    const std::set<IPortalEventCallback*>& live = m_sets[event.getKind()];
    // A listener may take itself or another out while it is called: walk a copy, and skip whoever has gone.
    const std::vector<IPortalEventCallback*> listeners(live.begin(), live.end());
    // A listener added during the walk is not in the copy, so it first hears the next event.
    for (IPortalEventCallback* callback : listeners)
        if (live.count(callback)) callback->onPortalEvent(event);
}

IBase* PortalPassing::queryInterface(uint32_t interfaceId) {
    return interfaceId == IID_IBase || interfaceId == IID_IPortalPassing ? interfaceOf<IPortalPassing>(this) : nullptr;
}

IBase* Sector::queryInterface(uint32_t interfaceId) {
    return interfaceId == IID_IBase || interfaceId == IID_ISector ? interfaceOf<ISector>(this) : nullptr;
}

// Only the portal manager attaches these components.
Sector* sectorOf(IObject* object) {
    // The untyped pointer is read back as IBase and stepped down from there; a direct cast to
    // Sector would skip any address adjustment between the bases.
    void* found = object ? object->getComponent(IID_ISector, IID_ISector) : nullptr;
    return found ? static_cast<Sector*>(static_cast<ISector*>(static_cast<IBase*>(found))) : nullptr;
}

PortalPassing* portalPassingOf(IObject* object) {
    void* found = object ? object->getComponent(IID_IPortalPassing, IID_IPortalPassing) : nullptr;
    return found ? static_cast<PortalPassing*>(static_cast<IPortalPassing*>(static_cast<IBase*>(found))) : nullptr;
}

bool PortalObjectsPred::accept(IObject* object) { return sectorOf(object) != nullptr; }

uint32_t PortalObjectsPred::getFlags() { return root; }

IBase* PortalManager::queryInterface(uint32_t interfaceId) {
    return interfaceId == IID_IBase || interfaceId == IID_IPortalManager ? interfaceOf<IPortalManager>(this)
                                                                         : nullptr;
}

void PortalManager::checkNotIterating() const {
    // The flag is set for the whole walk in update, so this catches guarded calls made from a
    // listener.
    if (m_iterating) VD_LOG_FATAL << "corrupting m_portalMap";
}

void PortalManager::addPortalPassingObject(IObject* object, const Vec3& position) {
    checkNotIterating();
    if (!object) return;
    auto passing = RefPtr<PortalPassing>::adopt(new PortalPassing(position));
    // The object keeps one component: a second registration replaces the first.
    object->setComponent(IID_IPortalPassing, nullptr);
    // The pointer has to be read before the next line moves it into the map.
    object->setComponent(IID_IPortalPassing, passing.get());
    m_portalMap[object] = PortalMapEntry{object->getPosition(), std::move(passing)};
}

void PortalManager::removePortalPassingObject(IObject* object) {
    checkNotIterating();
    auto found = m_portalMap.find(object);
    // An object that is not followed, null included, is ignored.
    if (found == m_portalMap.end()) return;
    // The sector's set must not keep an object that may soon be gone.
    if (IObject* inside = found->second.passing->getUserValue())
        if (Sector* sector = sectorOf(inside)) sector->removeObject(object);
    object->setComponent(IID_IPortalPassing, nullptr);
    m_portalMap.erase(found);
}

void PortalManager::addSector(IObject* object) {
    if (!object) return;
    auto sector = RefPtr<Sector>::adopt(new Sector());
    object->setComponent(IID_ISector, sector.get());
    m_sectors.insert(object);
}

// This may run during an update: it changes values of map entries but neither adds nor erases one.
void PortalManager::removeSector(IObject* object) {
    Sector* sector = sectorOf(object);
    if (!sector) return;
    // No followed object may go on naming a sector that may soon be gone.
    std::vector<IObject*> inside;
    // A copy of the set, taken while the component is still attached.
    sector->getObjects(inside);
    for (IObject* o : inside) {
        auto found = m_portalMap.find(o);
        // Being in the set is not enough: an object whose component names another sector keeps
        // that one.
        if (found != m_portalMap.end() && found->second.passing->getUserValue() == object)
            found->second.passing->setUserValue(nullptr);
    }
    // This may drop the last reference to the sector, so it is not used afterwards.
    object->setComponent(IID_ISector, nullptr);
    m_sectors.erase(object);
}

// False for an object that is not followed or an unknown kind. The listeners live in the
// component, so registering the object again starts with none.
bool PortalManager::addPortalListener(int32_t kind, IObject* object, IPortalEventCallback* callback) {
    checkNotIterating();
    auto found = m_portalMap.find(object);
    return found != m_portalMap.end() && found->second.passing->addListener(kind, callback);
}

bool PortalManager::removePortalListener(int32_t kind, IObject* object, IPortalEventCallback* callback) {
    checkNotIterating();
    auto found = m_portalMap.find(object);
    return found != m_portalMap.end() && found->second.passing->removeListener(kind, callback);
}

// Needs no iteration check, since it changes the sector's own listeners and not the map.
bool PortalManager::addSectorListener(int32_t kind, IObject* object, IPortalEventCallback* callback) {
    Sector* sector = sectorOf(object);
    return sector && sector->addListener(kind, callback);
}

bool PortalManager::removeSectorListener(int32_t kind, IObject* object, IPortalEventCallback* callback) {
    Sector* sector = sectorOf(object);
    return sector && sector->removeListener(kind, callback);
}

// False also when the object has no mesh, no collider or no sector component. A hit is appended
// only on success, so after true the caller may read m_hits.back().
bool PortalManager::testSector(IObject* sectorObject, const Vec3& start, const Vec3& end, bool forward) {
    IBase* mesh = getPortalMesh(sectorObject, nullptr);
    if (!mesh) return false;
    auto* collider = queryAs<geom::IPortalCollider>(mesh, geom::IID_IPortalCollider);
    Sector* sector = sectorOf(sectorObject);
    if (!collider || !sector) return false;
    PortalHit hit;
    uint32_t portal = 0;
    if (!collider->collide(portal, hit.normal, hit.point, hit.key, sectorObject->getTransform(), start, end, forward))
        return false;
    hit.portal = static_cast<int32_t>(portal);
    hit.sectorObject = sectorObject;
    hit.sector = RefPtr<Sector>::share(sector);
    m_hits.push_back(std::move(hit));
    return true;
}

// The elapsed time is unused: movement is judged by positions alone.
void PortalManager::update(float) {
    m_iterating = true;
    for (auto& [object, entry] : m_portalMap) moveOn(object, entry);
    m_iterating = false;
}

// Finds and delivers all crossings of one object's movement. The followed point is the local
// position carried through the object's transform, so turning the object can move it too.
void PortalManager::moveOn(IObject* object, PortalMapEntry& entry) {
    PortalPassing& passing = *entry.passing;
    const Vec3 end = transformPoint(passing.getLocalPosition(), object->getTransform());
    Vec3 start = entry.lastPosition;
    Vec3 direction = sub(end, start);
    direction.normalize();
    m_hits.clear();

    bool search = true;
    if (IObject* current = passing.getUserValue()) {
        // With a way out found, the search goes on from just past it, so one update can leave a
        // sector and enter another. Without one, no other sector is looked at.
        if (testSector(current, start, end, false))
            start = add(m_hits.back().point, scale(direction, c_pastCrossing));
        else
            search = false;  // still inside
    }
    if (search && objectManager) {
        PortalObjectsPred sectors;
        m_found.clear();
        // The query takes a movement, not an end point, and start may already have been moved past
        // the way out.
        objectManager->getObjectsAlongSegment(start, sub(end, start), m_found, &sectors, false);
        for (IObject* sectorObject : m_found) {
            // Each sector is tested over the whole remaining way. Moving along x from 0 to 10 with
            // a hit at 4, the next test runs from 4.01 to 10, until one finds nothing.
            Vec3 from = start;
            while (testSector(sectorObject, from, end, true))
                from = add(m_hits.back().point, scale(direction, c_pastCrossing));
        }
    }
    // Hits were gathered sector by sector, so they are put in key order across sectors. Equal keys
    // stay in the order found, which keeps the way out of the current sector first.
    std::stable_sort(m_hits.begin(), m_hits.end(),
                     [](const PortalHit& a, const PortalHit& b) { return a.key < b.key; });
    // Listeners run inside this loop, so nothing they call may start another update, which would
    // clear m_hits.
    for (PortalHit& hit : m_hits) deliver(object, passing, hit, direction);
    m_hits.clear();
    // The next movement starts exactly where this one ended, leaving no gap between updates.
    entry.lastPosition = end;
}

void PortalManager::deliver(IObject* object, PortalPassing& passing, PortalHit& hit, const Vec3& direction) {
    int32_t kind = PortalEvent::c_left;
    // Moving along (1, 0, 0) through a portal with normal (-1, 0, 0) gives -1 and enters; with
    // normal (1, 0, 0) it gives 1 and leaves. Exactly 0 counts as leaving.
    if (dot(direction, hit.normal) < 0.0f) {
        kind = PortalEvent::c_entered;
        hit.sector->addObject(object);
        passing.setUserValue(hit.sectorObject);
    } else {
        hit.sector->removeObject(object);
        passing.setUserValue(nullptr);
    }
    PortalEvent event(kind, object, hit.sectorObject, hit.portal);
    // The sector state is already changed here, so listeners see the result of the crossing. The
    // manager's listeners come first, then the sector's, then the object's own.
    m_listeners.notify(event);
    hit.sector->notify(event);
    passing.notify(event);
}

}  // namespace kesk::orn2::world
