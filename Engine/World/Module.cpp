#include "Engine/World/Module.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/World/IPlayerManager.h"

namespace kesk::orn2::world {

IBase* spawnPointManager = nullptr;

void Module::getSingletons(std::vector<SingletonInfo>& singletons) {
    singletons.push_back({"PlayerManager", holderOf(&playerManager), IID_IPlayerManager, CID_PlayerManager});
}

IBase* setSpawnPointManagerClass(uint32_t classId) {
    if (spawnPointManager) spawnPointManager->release();
    spawnPointManager = classManager->createInstance(classId, IID_ISpawnPointManager, 0);
    return spawnPointManager;
}

}  // namespace kesk::orn2::world
