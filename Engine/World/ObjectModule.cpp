/*
 * Registers the factories of the world object classes and owns the lifetime of the two memory
 * pools behind them. init makes the pools and puts the module's console objects in the registry;
 * shutdown first empties the object manager, then drops the pools and takes the console objects
 * out again. The console command is built during static initialisation and collected in a list
 * that init and shutdown both reach through objectModuleConsoleObjects.
 */
#include "Engine/World/ObjectModule.h"

#include "Engine/Core/MemoryPool.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/BinTreeCuller.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/Object.h"
#include "Engine/World/ObjectDrawer.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/ObjectPriorityCalculator.h"
#include "Engine/World/QuadTreeCuller.h"
#include "Engine/World/SpawnPointManager.h"

namespace kesk::orn2::world {

namespace {

// Both block sizes hold exactly 4096 elements: 1736 * 4096 = 7110656 = 0x6C8000, and 64 * 4096 =
// 262144 = 0x40000. Change an element size and its block size has to follow to keep the blocks
// evenly filled.
constexpr uint32_t c_objectPoolBlockBytes = 0x6C8000;
constexpr uint32_t c_relativeTransformElementSize = 64;
constexpr uint32_t c_relativeTransformBlockBytes = 0x40000;

// Clears the global before the release, so code that runs during the release already sees no pool.
// A null pool is left alone.
void releasePool(IAllocator*& pool) {
    if (IAllocator* held = pool) {
        pool = nullptr;
        held->release();
    }
}

}  // namespace

namespace objectmodule {
namespace {

// Handed to the console method as a function, so the global is read when asked for and not at
// static initialisation.
IObjectManager* manager() { return objectManager; }

// Has to come before the console method below, whose constructor takes it: statics of one file are
// initialised in order of definition.
ConsoleObjectList& list = objectModuleConsoleObjects();

ConsoleCategory s_terrainCategory("Terrain", c_fullAccess);
ConsoleMethod<&IObjectManager::refreshTerrainSampling> s_refreshTerrainSampling(list, "refreshTerrainSampling",
                                                                                 &manager);

}  // namespace
}  // namespace objectmodule

// A function-local static is built on the first call, so the list exists however early a static
// initialiser asks for it.
ConsoleObjectList& objectModuleConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

void ObjectModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_ObjectManager, "kesk.orn2.world.ObjectManager.Standard", &createObject<ObjectManager>});
    classes.push_back({CID_Object, "kesk.orn2.world.Object.Standard", &Object::create});
    classes.push_back({CID_CompositeObject, "kesk.orn2.world.CompositeObject.Standard", &CompositeObject::create});
    classes.push_back({CID_PlayerObject, "kesk.orn2.world.PlayerObject.Standard", &PlayerObject::create});
    classes.push_back({CID_SpawnPointManager, "kesk.orn2.world.SpawnPointManager.Standard",
                       &SpawnPointManager::create});
    classes.push_back({CID_ObjectDrawer, "kesk.orn2.world.ObjectDrawer.Standard", &ObjectDrawer::create});
    classes.push_back({CID_ObjectPriorityCalculator, "kesk.orn2.world.ObjectPriorityCalculator.Standard",
                       &ObjectPriorityCalculator::create});
    classes.push_back({CID_QuadTreeCuller, "kesk.orn2.world.Culler.QuadTreeCuller", &createQuadTreeCuller});
    classes.push_back({CID_BinTreeCuller, "kesk.orn2.world.Culler.BinTreeCuller", &createBinTreeCuller});
}

bool ObjectModule::init() {
    // A second init keeps the pools it finds: objects may already live in them.
    if (!objectPool) objectPool = createMemoryPool(c_objectPoolElementSize, c_objectPoolBlockBytes, 0, 0);
    if (!relativeTransformPool)
        relativeTransformPool =
            createMemoryPool(c_relativeTransformElementSize, c_relativeTransformBlockBytes, 0, 0);
    consoleRegistry.registerConsoleObjects(objectModuleConsoleObjects());
    return true;
}

bool ObjectModule::shutdown() {
    // Objects still alive would later give their elements back to a pool that is gone, which ends the process.
    if (auto* objects = queryAs<IObjectManagerForImpl>(objectManager, IID_IObjectManagerForImpl))
        objects->removeAllObjects();
    // Leaves the global null, so a later init makes a new pool.
    releasePool(objectPool);
    releasePool(relativeTransformPool);
    consoleRegistry.unregisterConsoleObjects(objectModuleConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
