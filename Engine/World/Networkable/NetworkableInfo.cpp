/*
 * Registers named replication settings in memory and finds them again by name or id. createInfo
 * enters an info in a hashed name table and an id map, makes it active and notes the console
 * script running at the time. Lookups through getInfo and getInfoById mark what they find as used,
 * and getUsedInfos later collects those marks. The tables hold plain pointers; the reference
 * itself belongs to a keeper local to the process.
 */
#include "Engine/World/Networkable/NetworkableInfo.h"

#include <algorithm>

#include "Engine/Core/NameHashTable.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::world {

uint32_t NetworkableInfo::release() {
    // Kept in a local because the member is gone once the object deletes itself.
    const int32_t count = --m_refCount;
    if (count == 0) delete this;
    return static_cast<uint32_t>(count);
}

IBase* NetworkableInfo::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_INetworkableInfo) return interfaceOf<INetworkableInfo>(this);
    return nullptr;
}

void NetworkableInfo::setBasePriority(float priority) {
    m_basePriority = priority > c_maxBasePriority ? c_maxBasePriority : priority;
}

namespace {

// Infos outlive the manager's tables: networkables keep the info they were attached with until the process ends.
struct InfoKeeper {
    std::vector<NetworkableInfo*> infos;
    ~InfoKeeper() {
        for (NetworkableInfo* info : infos) info->release();
    }
};

// Takes over the reference a new info starts with, so the caller must not release it.
NetworkableInfo* keep(NetworkableInfo* info) {
    static InfoKeeper keeper;
    keeper.infos.push_back(info);
    return info;
}

}  // namespace

NetworkableInfoManager::NetworkableInfoManager() : m_infosByName(c_buckets) {}

uint32_t NetworkableInfoManager::release() {
    const int32_t count = --m_refCount;
    if (count == 0) delete this;
    return static_cast<uint32_t>(count);
}

IBase* NetworkableInfoManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == io::IID_INetworkableInfoManager)
        return interfaceOf<INetworkableInfoManager>(this);
    return nullptr;
}

std::vector<NetworkableInfo*>& NetworkableInfoManager::bucketOf(const std::string& name) {
    // The hash only picks the chain; find compares names exactly, so two names sharing a chain
    // stay separate infos.
    return m_infosByName[hashNoCase(name) % c_buckets];
}

NetworkableInfo* NetworkableInfoManager::find(const std::string& name) {
    for (NetworkableInfo* info : bucketOf(name))
        if (info->getName() == name) return info;
    return nullptr;
}

// Unlike find, this leaves a used mark, which is why createInfo and getSourceFile call find
// instead.
NetworkableInfo* NetworkableInfoManager::getInfo(const std::string& name) {
    if (name.empty()) return nullptr;
    NetworkableInfo* info = find(name);
    if (info) info->setUsed(true);
    return info;
}

NetworkableInfo* NetworkableInfoManager::getInfoById(int32_t id) {
    const auto found = m_infosById.find(id);
    if (found == m_infosById.end()) return nullptr;
    found->second->setUsed(true);
    return found->second;
}

void NetworkableInfoManager::removeInfo(NetworkableInfo* info) {
    if (!info) return;
    // The chain comes from the info's present name, so the name must still be the one it was
    // created under.
    std::vector<NetworkableInfo*>& chain = bucketOf(info->getName());
    chain.erase(std::remove(chain.begin(), chain.end(), info), chain.end());
    m_infosById.erase(info->getId());
    m_sourceFiles.erase(info->getId());
}

NetworkableInfo* NetworkableInfoManager::createInfo(const std::string& name) {
    if (find(name)) {
        m_activeInfo = nullptr;
        return nullptr;
    }
    NetworkableInfo* info = keep(new NetworkableInfo());
    info->setName(name);
    // Ids start at 0 and are not reused after a removal.
    info->setId(m_nextId++);
    std::vector<NetworkableInfo*>& chain = bucketOf(name);
    chain.insert(chain.begin(), info);
    m_infosById[info->getId()] = info;
    m_activeInfo = info;
    const std::string& script = io::mainConsole.getCurrentConFile();
    if (!script.empty()) m_sourceFiles[info->getId()] = script;
    return info;
}

const std::string& NetworkableInfoManager::getSourceFile(const std::string& name) {
    // Static, so the reference returned for a missing name or script stays valid.
    static const std::string c_none;
    const NetworkableInfo* info = name.empty() ? nullptr : find(name);
    if (!info) return c_none;
    const auto found = m_sourceFiles.find(info->getId());
    return found == m_sourceFiles.end() ? c_none : found->second;
}

// Ordered by ascending id; the next call refills the same vector.
const std::vector<NetworkableInfo*>& NetworkableInfoManager::getUsedInfos() {
    m_usedInfos.clear();
    for (const auto& [id, info] : m_infosById)
        if (info->isUsed()) m_usedInfos.push_back(info);
    return m_usedInfos;
}

INetworkableInfoManager* getNetworkableInfoManager() {
    // The cast is unchecked: the io pointer must hold null or a manager of this derived interface.
    return static_cast<INetworkableInfoManager*>(io::networkableInfoManager);
}

}  // namespace kesk::orn2::world
