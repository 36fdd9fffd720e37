#include "Engine/Io/Input/ControlMapManager.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/NameHashTable.h"

namespace kesk::orn2::io {

ControlMapManager::ControlMapManager() : m_names(c_nameBuckets) {}

IBase* ControlMapManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IControlMapManager)
        return interfaceOf<IControlMapManager>(this);
    return nullptr;
}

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
        m_activeMap = existing;
        return existing;
    }
    IControlMap* map =
        classManager ? queryAs<IControlMap>(classManager->createInstance(CID_ControlMap, IID_IControlMap, 0),
                                            IID_IControlMap)
                     : nullptr;
    if (!map) {
        m_activeMap = nullptr;
        return nullptr;
    }
    map->setName(name);
    m_names[bucketOf(name)].push_front({name, map});
    map->setId(m_nextId++);
    m_mapsById[map->getId()] = map;
    m_activeMap = map;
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
    const std::string& name = map->getName();
    std::forward_list<NameEntry>& chain = m_names[bucketOf(name)];
    for (auto before = chain.before_begin(), it = chain.begin(); it != chain.end(); before = it++) {
        if (it->name == name) {
            chain.erase_after(before);
            break;
        }
    }
    m_mapsById.erase(map->getId());
}

}  // namespace kesk::orn2::io
