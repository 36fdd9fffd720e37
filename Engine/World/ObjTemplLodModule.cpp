/*
 * Connects the level-of-detail templates and their selectors to the engine. It lists the classes
 * with their factories, ties the selector manager's singleton to its global pointer, and at init
 * registers the commands, one template type name and the selector pool. Shutdown takes back the
 * commands alone, through the same list that init registered.
 */
#include "Engine/World/ObjTemplLodModule.h"

#include "Engine/Core/MemoryPool.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Lod/LodObjectTemplate.h"
#include "Engine/World/Lod/LodSelectorTemplateCommands.h"
#include "Engine/World/Lod/LodSelectorTemplateManager.h"
#include "Engine/World/Lod/LodSelectors.h"

namespace kesk::orn2::world {

namespace {

// 1,024 selectors a block.
constexpr uint32_t c_lodSelectorBlockBytes = 102400;

}  // namespace

void ObjTemplLodModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_LodObjectTemplate, "kesk.orn2.world.ObjectTemplate.LodObject", &LodObjectTemplate::create});
    classes.push_back({CID_DistLodSelectorTemplate, "kesk.orn2.world.LodSelectorTemplate.DistanceSelector",
                       &DistLodSelectorTemplate::create});
    classes.push_back({CID_CompareLodSelectorTemplate, "kesk.orn2.world.LodSelectorTemplate.CompareSelector",
                       &CompareLodSelectorTemplate::create});
    classes.push_back({CID_DistCompareLodSelectorTemplate, "kesk.orn2.world.LodSelectorTemplate.DistCompareSelector",
                       &DistCompareLodSelectorTemplate::create});
    classes.push_back({CID_DistCompareLodSelectorTemplate2,
                       "kesk.orn2.world.LodSelectorTemplate.DistCompareSelector2", &DistCompareLodSelectorTemplate2::create});
    classes.push_back({CID_LodSelectorTemplateManager, "kesk.orn2.world.LodObjectTemplateManager.Standard",
                       &LodSelectorTemplateManager::create});
}

// The class id here is one that getClasses also lists, so the two entries must change together.
// The holder is the global pointer through which the manager is reached.
void ObjTemplLodModule::getSingletons(std::vector<SingletonInfo>& singletons) {
    singletons.push_back({"LodSelectorTemplateManager", holderOf(&lodSelectorTemplateManager),
                          IID_ILodSelectorTemplateManager, CID_LodSelectorTemplateManager});
}

// Succeeds even without a template manager, in which case "LodObject" is not registered as a type.
// The pool's block size is a fixed byte count: 102,400 bytes for 1,024 selectors means 100 bytes
// each, so another element size would change how many fit.
bool ObjTemplLodModule::init() {
    consoleRegistry.registerConsoleObjects(lodConsoleObjects());
    if (objectTemplateManager) objectTemplateManager->registerTemplateType(CID_LodObjectTemplate, "LodObject");
    // Made once: a module initialised again keeps the pool its selectors live in.
    if (!lodSelectorPool) lodSelectorPool = createMemoryPool(c_lodSelectorElementSize, c_lodSelectorBlockBytes, 0, 0);
    return true;
}

bool ObjTemplLodModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(lodConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
