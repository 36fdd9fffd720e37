/*
 * Registers control maps under two keys, a hashed name chain and a rising id, and tracks one
 * active map. Creating a map enters it under both keys and makes it active; deleting it removes
 * both entries and gives up the registry's reference. The active map has a separate reference, so
 * replacing it and deleting it are independent.
 */
#include "Engine/Io/Input/ControlMapManager.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/NameHashTable.h"

namespace kesk::orn2::io {

ControlMapManager::ControlMapManager() : m_names(c_nameBuckets) {}

ControlMapManager::~ControlMapManager() {
    setActiveControlMap(nullptr);
    for (auto& [id, map] : m_mapsById) map->release();
}

void ControlMapManager::setActiveControlMap(IControlMap* map) {
    // Held first, so making the active map active again keeps it.
    if (map) map->addRef();
    if (m_activeMap) m_activeMap->release();
    m_activeMap = map;
}

IBase* ControlMapManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IControlMapManager)
        return interfaceOf<IControlMapManager>(this);
    return nullptr;
}

// "Fire" and "fire" share a bucket but remain two different maps.
uint32_t ControlMapManager::bucketOf(const std::string& name) const { return hashNoCase(name) % c_nameBuckets; }

// Names compare byte for byte, although the bucket is chosen without regard to case.
IControlMap* ControlMapManager::findByName(const std::string& name) const {
    for (const NameEntry& e : m_names[bucketOf(name)])
        if (e.name == name) return e.map;
    return nullptr;
}

void ControlMapManager::update(float dt) {
    for (auto& [id, map] : m_mapsById) map->update(dt);
}

IControlMap* ControlMapManager::createControlMap(const std::string& name) {
    if (IControlMap* existing = findByName(name)) {
        setActiveControlMap(existing);
        return existing;
    }
    // No addRef follows: the reference that comes with the new instance is the one the registry
    // releases later.
    IControlMap* map =
        classManager ? queryAs<IControlMap>(classManager->createInstance(CID_ControlMap, IID_IControlMap, 0),
                                            IID_IControlMap)
                     : nullptr;
    if (!map) {
        // A failed creation also drops the previous active map, so later add commands cannot fill
        // the wrong one.
        setActiveControlMap(nullptr);
        return nullptr;
    }
    map->setName(name);
    m_names[bucketOf(name)].push_front({name, map});
    // Ids start at 0, and a deletion does not free its number for reuse.
    map->setId(m_nextId++);
    m_mapsById[map->getId()] = map;
    setActiveControlMap(map);
    return map;
}

IControlMap* ControlMapManager::getControlMapByName(const std::string& name) {
    return name.empty() ? nullptr : findByName(name);
}

IControlMap* ControlMapManager::getControlMapById(int32_t id) {
    auto it = m_mapsById.find(id);
    return it == m_mapsById.end() ? nullptr : it->second;
}

void ControlMapManager::deleteControlMapByName(const std::string& name) { deleteControlMap(getControlMapByName(name)); }

void ControlMapManager::deleteControlMapById(int32_t id) { deleteControlMap(getControlMapById(id)); }

void ControlMapManager::deleteControlMap(IControlMap* map) {
    if (!map) return;
    // Only a map of ours gives up the reference it holds; any other is left alone.
    const auto registered = m_mapsById.find(map->getId());
    if (registered == m_mapsById.end() || registered->second != map) return;
    const std::string& name = map->getName();
    std::forward_list<NameEntry>& chain = m_names[bucketOf(name)];
    // A singly linked list erases only after a given node, so `before` trails one step behind
    // `it`.
    for (auto before = chain.before_begin(), it = chain.begin(); it != chain.end(); before = it++) {
        if (it->map == map) {
            chain.erase_after(before);
            break;
        }
    }
    m_mapsById.erase(registered);
    // Comes last because `name` refers into the map, which this call may destroy.
    map->release();
}

}  // namespace kesk::orn2::io
