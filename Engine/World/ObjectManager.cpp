/*
 * Keeps the world's objects findable by id and by name, runs their updates, delivers their delayed
 * messages and destroys the killed ones. An update walks the map in id order, then purges
 * cancelled messages, destroys what was killed and delivers what is due, in that order. Kills and
 * update-map removals are only noted while objects run and are carried out afterwards, so a walk
 * is not upset by what its objects do. Since the containers hold plain pointers, an object that
 * goes away must pass through unregisterObject or objectDestroyed, which clear its traces.
 */
#include "Engine/World/ObjectManager.h"

#include <cmath>
#include <iterator>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/NameHashTable.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

IObjectManager* objectManager = nullptr;

namespace {

constexpr const char* c_cameraTemplateName = "ObjectManagerCamera";

ICuller* createCuller(uint32_t classId, const char* failure) {
    // Without a class manager or an instance the failure is logged and null is returned, which is
    // why later uses test the culler first.
    IBase* made = classManager ? classManager->createInstance(classId, IID_ICuller, 0) : nullptr;
    if (!made) VD_LOG_FATAL << failure;
    return static_cast<ICuller*>(made);
}

void releaseCuller(ICuller*& culler) {
    // The member is already null when release runs, so a second call does nothing.
    if (ICuller* held = std::exchange(culler, nullptr)) held->release();
}

}  // namespace

ObjectManager::ObjectManager()
    : m_names(new NameEntry*[c_nameBuckets]()), m_currentKillList(&m_killLists[0]) {
    m_staticCuller = createCuller(CID_BinTreeCuller, "can't create static culler");
    m_dynamicCuller = createCuller(CID_QuadTreeCuller, "can't create dynamic culler");
    m_noCollisionCuller = createCuller(CID_BinTreeCuller, "can't create noCollisionCuller culler");
    m_noCollisionDynamicCuller = createCuller(CID_QuadTreeCuller, "can't create dynamic culler");
    m_messagePurgeList.reserve(128);
    m_cullerUpdateQueue.reserve(512);
    m_deferredUpdateRemovals.reserve(64);
    m_segmentHits.reserve(128);
}

ObjectManager::~ObjectManager() {
    // This comes first because it still clears the cullers and the name table.
    removeAllObjects();
    releaseCuller(m_staticCuller);
    releaseCuller(m_dynamicCuller);
    releaseCuller(m_noCollisionCuller);
    releaseCuller(m_noCollisionDynamicCuller);
    clearNames();
}

uint32_t ObjectManager::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* ObjectManager::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IObjectManager:
        case IID_IObjectManagerForImpl: return interfaceOf<IObjectManagerForImpl>(this);
        default: return nullptr;
    }
}

IObject* ObjectManager::lookup(const ObjectMap& map, ObjectId id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
}

void ObjectManager::insertById(ObjectMap& map, IObject* object) {
    // An id already present keeps its first object, whereas registerObject and addToUpdateMap
    // replace the entry.
    if (object) map.try_emplace(object->m_id, object);
}

void ObjectManager::eraseById(ObjectMap& map, IObject* object) {
    if (!object) return;
    const auto found = map.find(object->m_id);
    if (found != map.end() && found->second == object) map.erase(found);
}


ObjectManager::NameEntry*& ObjectManager::bucketOf(const std::string& name) {
    // The hash ignores case just as equalsNoCase does, so spellings that compare equal share a
    // bucket. The result is a reference to the chain's head, which lets callers relink it.
    return m_names[hashNoCase(name) % c_nameBuckets];
}

IObject* ObjectManager::getObjectByName(const std::string& name) {
    for (NameEntry* entry = bucketOf(name); entry; entry = entry->next)
        if (equalsNoCase(entry->name, name)) return entry->object;
    return nullptr;
}

void ObjectManager::registerName(IObject* object) {
    if (!object) return;
    const std::string& name = object->getName();
    if (name.empty()) return;
    NameEntry*& head = bucketOf(name);
    for (NameEntry* entry = head; entry; entry = entry->next)
        if (equalsNoCase(entry->name, name)) return;  // the first object to take a name keeps it
    head = new NameEntry{head, name, object};
    ++m_nameCount;
}

// Only this object's own entry goes: another object holding the same name keeps it.
void ObjectManager::unregisterName(IObject* object) {
    if (!object) return;
    const std::string& name = object->getName();
    // The entry is found through the object's present name, so a rename has to unregister before
    // the name changes. The link points at either the head or a next field, so removing the first
    // entry needs no special case.
    for (NameEntry** link = &bucketOf(name); *link; link = &(*link)->next) {
        NameEntry* entry = *link;
        if (entry->object == object && equalsNoCase(entry->name, name)) {
            *link = entry->next;
            delete entry;
            --m_nameCount;
            return;
        }
    }
}

void ObjectManager::clearNames() {
    for (uint32_t i = 0; i < c_nameBuckets; ++i)
        while (NameEntry* entry = m_names[i]) {
            m_names[i] = entry->next;
            delete entry;
        }
    m_nameCount = 0;
}

IObject* ObjectManager::registerObject(IObject* object) {
    // The object must have its id by now, as the id is the key.
    if (object) m_allObjects[object->m_id] = object;
    return object;
}

void ObjectManager::queueCullerUpdate(IObject* object) {
    // The position is the size before the push: the first object queued gets 0, the second 1. An
    // object queued twice has two positions here.
    m_queuedAt.emplace(object, static_cast<uint32_t>(m_cullerUpdateQueue.size()));
    m_cullerUpdateQueue.push_back(object);
}

void ObjectManager::unregisterObject(IObject* object) {
    if (!object) return;
    // Slots are nulled, not erased, so the positions noted for other objects stay right, and
    // readers of the queue must accept null. The size and identity tests pass over a position that
    // no longer belongs to this object.
    const auto [first, last] = m_queuedAt.equal_range(object);
    for (auto it = first; it != last; ++it)
        if (it->second < m_cullerUpdateQueue.size() && m_cullerUpdateQueue[it->second] == object)
            m_cullerUpdateQueue[it->second] = nullptr;
    m_queuedAt.erase(first, last);
    forgetObject(object);
    // A killed object destroyed some other way must not be destroyed again from the kill list.
    if (object->isKilled() && object != m_deleting)
        for (ObjectVector& list : m_killLists)
            for (IObject*& killed : list)
                if (killed == object) killed = nullptr;
    eraseById(m_allObjects, object);
}

void ObjectManager::addToUpdateMap(IObject* object) {
    if (!object) return;
    m_updateMap[object->m_id] = object;
    // Back before the walk ended: the removal it asked for earlier in the walk no longer stands.
    if (m_updating) std::erase(m_deferredUpdateRemovals, object);
}

void ObjectManager::removeFromUpdateMap(IObject* object) {
    // During a walk the object stays in the map until the outermost walk ends, so it may still be
    // visited if its turn has not come.
    if (m_updating) {
        m_deferredUpdateRemovals.push_back(object);
        return;
    }
    eraseById(m_updateMap, object);
}

// Whatever destroys an object, the console must not go on acting on it, nor the manager hand out its camera.
void ObjectManager::objectDestroyed(IObject* object) {
    if (!object) return;
    forgetObject(object);
    if (m_activeObject == object) m_activeObject = nullptr;
    if (m_camera == object) m_camera = nullptr;
}

void ObjectManager::killObject(IObject* object) {
    // Nothing is destroyed here; the object lives until deleteKilledObjects runs. Its messages,
    // and those of its parts, are marked for purging now.
    m_currentKillList->push_back(object);
    markForMessagePurge(object);
}

void ObjectManager::addDynamicObject(IObject*) { VD_LOG_FATAL << "addDynamicObject is not supported"; }

uint32_t ObjectManager::deleteKilledObjects() {
    // Objects killed while a pass destroys others land in the fresh list and are taken by the next pass.
    while (!m_currentKillList->empty()) {
        ObjectVector& old = *m_currentKillList;
        // The lists are swapped before the loop because a push onto the vector being walked could
        // move its storage. Example: A is in list 0 and destroying it kills B. The index is now 1,
        // so B enters list 1; the next pass takes list 1 and the index returns to 0.
        m_killListIndex = (m_killListIndex + 1) % 2;
        m_currentKillList = &m_killLists[m_killListIndex];
        for (IObject*& entry : old) {
            // The entry is emptied before destroy, so the list no longer names the object while it
            // goes away. An object without deleteWhenKilled leaves the list undestroyed.
            IObject* object = std::exchange(entry, nullptr);
            if (!object || !(object->m_flags & deleteWhenKilled)) continue;
            const bool wasActive = object == m_activeObject;
            // The previous value is restored afterwards, so a deletion nested inside destroy does
            // not lose the outer one.
            IObject* outer = std::exchange(m_deleting, object);
            object->destroy();
            m_deleting = outer;
            if (wasActive) m_activeObject = nullptr;
        }
        old.clear();
    }
    return static_cast<uint32_t>(m_currentKillList->size());
}

void ObjectManager::removeAllObjects() {
    m_flagObjects.clear();
    m_controlPoints.clear();
    // Killed objects go first, so the loops below deal only with those still registered.
    deleteKilledObjects();
    for (const auto& [id, object] : m_allObjects) {
        IObject* asObject = queryAs<IObject>(object, IID_IObject);
        // Parts are detached so that every object should be a root by the next loop, which logs
        // any that still has a parent.
        if (asObject && asObject->m_parent) asObject->m_parent->removeChild(asObject);
    }
    ObjectVector doomed;
    doomed.reserve(m_allObjects.size());
    for (const auto& [id, object] : m_allObjects) {
        if (object->m_parent) VD_LOG_FATAL << "should not hold any non root parents here";
        doomed.push_back(object);
    }
    // Destruction runs over a copy because unregisterObject erases from m_allObjects, which could
    // remove the entry a loop over the map stands on.
    for (IObject* object : doomed) object->destroy();
    clearNames();
    for (ICuller* culler : {m_staticCuller, m_dynamicCuller, m_noCollisionCuller, m_noCollisionDynamicCuller})
        if (culler) culler->clear();
    m_collidingGrid.clear();
    m_collidingMovable.clear();
    m_nonCollidingGrid.clear();
    m_nonCollidingMovable.clear();
    m_updateMap.clear();
    // Ids begin again at 1, as newObjectId increments before it returns.
    m_nextObjectId = 0;
    m_camera = nullptr;
    m_activeObject = nullptr;
}

IObject* ObjectManager::getCamera() {
    if (m_camera) return m_camera;
    // The templates outlive removeAllObjects: a camera made again takes the template made the first time.
    IObjectTemplate* cameraTemplate =
        objectTemplateManager ? objectTemplateManager->getTemplate(c_cameraTemplateName) : nullptr;
    if (!cameraTemplate && objectTemplateFactory)
        cameraTemplate = objectTemplateFactory->createTemplateByTypeName("Camera", c_cameraTemplateName);
    if (!cameraTemplate) {
        VD_LOG_FATAL << "can't create camera object template!";
        return nullptr;
    }
    IObject* camera = cameraTemplate->createObject();
    if (!camera) {
        VD_LOG_FATAL << "can't create camera object!";
        return nullptr;
    }
    camera->setFlags(0, inGrid);
    camera->init();
    camera->setName("Camera");
    // The camera is stored only once it is complete, so after a failure above the next call tries
    // again.
    m_camera = camera;
    return m_camera;
}

int ObjectManager::addControlPoint(IObject* object) {
    m_controlPoints.push_back(object);
    return static_cast<int>(m_controlPoints.size()) - 1;
}

int ObjectManager::addObjectSpawner(IObject* object) {
    insertById(m_objectSpawners, object);
    // The result is the map's size less one, not a position in it. The first spawner gives 0; a
    // duplicate id adds nothing and repeats the last number, and null on an empty map gives -1.
    return static_cast<int>(m_objectSpawners.size()) - 1;
}

int ObjectManager::addSupplyDepot(IObject* object) {
    insertById(m_supplyDepots, object);
    return static_cast<int>(m_supplyDepots.size()) - 1;
}

template <typename Visit>
void ObjectManager::walkUpdateMap(Visit visit) {
    // Walks may nest. Only the outermost one clears the flag and carries out the deferred
    // removals.
    const bool outermost = !m_updating;
    m_updating = true;
    ObjectMap::iterator next;
    // Publishing the address of next lets forgetObject move it. With ids 3, 5 and 9, if 3 destroys
    // 5 while it runs, next is moved on to 9.
    m_walkCursors.push_back(&next);
    // The next entry is taken before the current object runs: the current one may leave the map, and one that
    // joins it with a greater id than the next is reached in this walk.
    for (auto at = m_updateMap.begin(); at != m_updateMap.end(); at = next) {
        next = std::next(at);
        IObject* object = at->second;
        if (!(object->m_flags & disabled)) visit(object);
    }
    m_walkCursors.pop_back();
    if (!outermost) return;
    // The flag must drop first, or removeFromUpdateMap would push onto the very vector this loop
    // is reading.
    m_updating = false;
    for (IObject* object : m_deferredUpdateRemovals) removeFromUpdateMap(object);
    m_deferredUpdateRemovals.clear();
}

void ObjectManager::updateObjects(float dt, uint32_t category, uint32_t updateFlags) {
    walkUpdateMap([&](IObject* object) {
        if (object->getUpdateCategory() == category) object->update(dt, updateFlags);
    });
    // Purging comes before delivery so that cancelled messages and those of killed objects are not
    // handed out. The message clock advances by dt on each call, whichever category is updated.
    purgeMessages();
    deleteKilledObjects();
    processMessages(dt);
}

void ObjectManager::frameUpdateObjects(float dt) {
    walkUpdateMap([&](IObject* object) {
        if (object->m_flags & hasSecondUpdate) object->frameUpdate(dt);
    });
}

void ObjectManager::postMessage(IBase* object, uint32_t message, float delay) {
    IObject* target = queryAs<IObject>(object, IID_IObject);
    if (!target) {
        VD_LOG_FATAL << "trying to postMessage to NULL object";
        return;
    }
    if (target->isKilled()) return;
    // It would have no place in the order of due times.
    if (std::isnan(delay)) {
        VD_LOG(c_DTWarning) << "postMessage: a delay that is not a number is refused";
        return;
    }
    // With the clock at 2.0 and a delay of 0.5 the key is 2.5, and the message goes out once the
    // clock reaches that value. A handler that posts with no delay gets its message delivered in
    // the same loop.
    m_messageQueue.emplace(m_messageClock + delay, Message{target, message});
    ++m_pendingMessages[target];
}

void ObjectManager::processMessages(float dt) {
    m_messageClock += dt;
    // The front is read again after each delivery: a handler may post, cancel or destroy.
    while (!m_messageQueue.empty()) {
        const auto first = m_messageQueue.begin();
        if (first->first > m_messageClock) break;
        const Message due = first->second;
        // The message is copied and its entry and count are removed before the handler runs.
        // During an object's last message, hasPendingMessage is therefore already false.
        m_messageQueue.erase(first);
        const auto pending = m_pendingMessages.find(due.object);
        if (pending != m_pendingMessages.end() && --pending->second == 0) m_pendingMessages.erase(pending);
        due.object->handleMessage(due.message, 0);
    }
}

void ObjectManager::cancelMessages(IObject* object) {
    // With nothing queued, the marks are dropped too; a leftover one would swallow messages posted
    // later.
    if (m_messageQueue.empty()) {
        m_messagePurgeList.clear();
        return;
    }
    // The messages stay queued until the next updateObjects purges them, and any posted to the
    // object in the meantime go with them.
    addToPurgeList(object);
}

bool ObjectManager::hasPendingMessage(IObject* object) { return m_pendingMessages.count(object) != 0; }

void ObjectManager::addToPurgeList(IObject* object) {
    if (!object) return;
    for (IObject* listed : m_messagePurgeList)
        if (listed == object) return;
    m_messagePurgeList.push_back(object);
}

// The killed object and everything below it. A killed part has already left its parent, so its own siblings,
// which are not below it, are not reached.
void ObjectManager::markForMessagePurge(IObject* object) {
    if (m_messageQueue.empty()) {
        m_messagePurgeList.clear();
        return;
    }
    if (!object) return;
    addToPurgeList(object);
    // An explicit stack replaces recursion. If the object holds A and B, and A holds C, then A is
    // taken first and pushes C and B; B is taken next, then C.
    ObjectVector below;
    if (IObject* child = object->getFirstChild()) below.push_back(child);
    while (!below.empty()) {
        IObject* part = below.back();
        below.pop_back();
        addToPurgeList(part);
        if (IObject* child = part->getFirstChild()) below.push_back(child);
        if (part->m_nextSibling) below.push_back(part->m_nextSibling);
    }
}

void ObjectManager::purgeMessages() {
    if (m_messagePurgeList.empty()) return;
    for (IObject* object : m_messagePurgeList) {
        const auto pending = m_pendingMessages.find(object);
        // An object with no count has nothing queued, which spares a scan of the whole queue.
        // Count and messages must always go together.
        if (pending == m_pendingMessages.end()) continue;
        m_pendingMessages.erase(pending);
        std::erase_if(m_messageQueue, [object](const auto& entry) { return entry.second.object == object; });
    }
    m_messagePurgeList.clear();
}

// Both callers have ruled out null. Unlike a cancellation, this removes the messages at once,
// because the pointer must not stay in the queue once the object is gone.
void ObjectManager::forgetObject(IObject* object) {
    const auto entry = m_updateMap.find(object->m_id);
    if (entry != m_updateMap.end() && entry->second == object) {
        // Cursors standing on this entry move on before the erase, which would invalidate them;
        // iterators to other map entries stay valid.
        for (ObjectMap::iterator* cursor : m_walkCursors)
            if (*cursor == entry) ++*cursor;
        m_updateMap.erase(entry);
    }
    std::erase(m_deferredUpdateRemovals, object);
    std::erase(m_messagePurgeList, object);
    const auto pending = m_pendingMessages.find(object);
    if (pending == m_pendingMessages.end()) return;
    m_pendingMessages.erase(pending);
    std::erase_if(m_messageQueue, [object](const auto& queued) { return queued.second.object == object; });
}

}  // namespace kesk::orn2::world
