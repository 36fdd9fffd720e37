#include "Engine/World/VDMaterialSystemModule.h"

#include "Engine/Core/IClassManager.h"

namespace kesk::orn2::world {

IBase* materialManager = nullptr;

IBase* createMaterialManager(uint32_t classId) {
    if (materialManager) materialManager->release();
    materialManager = classManager->createInstance(classId, IID_IMaterialManager, 0);
    return materialManager;
}

}  // namespace kesk::orn2::world
