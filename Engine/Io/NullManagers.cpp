/*
 * Answers interface queries for the two do-nothing managers: the base id and the manager's own
 * interface id give the object, other ids null.
 */
#include "Engine/Io/NullManagers.h"

namespace kesk::orn2::io {

IBase* NullResourceManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IResourceManager) return interfaceOf<IResourceManager>(this);
    return nullptr;
}

IBase* NullCacheManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_ICacheManager) return interfaceOf<ICacheManager>(this);
    return nullptr;
}

}  // namespace kesk::orn2::io
