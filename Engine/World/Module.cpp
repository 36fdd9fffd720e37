#include "Engine/World/Module.h"

#include "Engine/Core/IClassManager.h"

namespace kesk::orn2::world {

IBase* spawnPointManager = nullptr;

IBase* setSpawnPointManagerClass(uint32_t classId) {
    if (spawnPointManager) spawnPointManager->release();
    spawnPointManager = classManager->createInstance(classId, IID_ISpawnPointManager, 0);
    return spawnPointManager;
}

}  // namespace kesk::orn2::world
