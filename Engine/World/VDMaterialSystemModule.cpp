/*
 * Offers the armour and material manager classes to the class manager and ties the armour pool to
 * the module: init creates it, shutdown releases it. The material manager lives in a global that
 * createMaterialManager swaps, and neither init nor shutdown touches it.
 */
#include "Engine/World/VDMaterialSystemModule.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Armor.h"
#include "Engine/World/MaterialManagerCommands.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_armorsPerBlock = 128;

}  // namespace

IMaterialManager* materialManager = nullptr;

IMaterialManager* createMaterialManager(uint32_t classId) {
    if (materialManager) materialManager->release();
    materialManager = static_cast<IMaterialManager*>(classManager->createInstance(classId, IID_IMaterialManager, 0));
    return materialManager;
}

void VDMaterialSystemModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_Armor, "kesk.orn2.world.Armor", &Armor::create});
    classes.push_back({CID_MaterialManager, "kesk.orn2.world.MaterialManager", &MaterialManager::create});
}

bool VDMaterialSystemModule::init() {
    consoleRegistry.registerConsoleObjects(materialManagerConsoleObjects());
    // A repeated init replaces the pool instead of leaking the earlier one.
    if (armorPool) armorPool->release();
    armorPool = createMemoryPool(sizeof(Armor), sizeof(Armor) * c_armorsPerBlock, 0, 0);
    return true;
}

bool VDMaterialSystemModule::shutdown() {
    if (armorPool) armorPool->release();
    // Cleared so that a later init or shutdown does not release the same pool again.
    armorPool = nullptr;
    return true;
}

}  // namespace kesk::orn2::world
