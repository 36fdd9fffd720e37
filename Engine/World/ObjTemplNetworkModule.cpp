/*
 * Brings the networkable classes, their two pools and the related console commands into the
 * engine. The commands are static objects that join a shared list during static initialisation,
 * and the module's init and shutdown register and unregister that list. Commands that act on an
 * object find it through a getter such as activeInfo, which looks up the current manager at each
 * call, so they can be built long before a manager exists.
 */
#include "Engine/World/ObjTemplNetworkModule.h"

#include "Engine/Core/MemoryPool.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKinds.h"

namespace kesk::orn2::world {

bool enableSpringFix = true;

// A free function, so the class list can be had without a module object; getClasses just forwards
// to it. Most entries are built from a traits type, while the info manager and the rotational
// bundle supply theirs in their own way.
void getNetworkableClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_NetworkableInfoManager, c_networkableInfoManagerClassName,
                       createObject<NetworkableInfoManager>});
    classes.push_back(networkableClass<SimpleObjectNetworkableTraits>());
    classes.push_back(RotationalBundleNetworkable::classInfo());
    classes.push_back(networkableClass<FreeCameraNetworkableTraits>());
    classes.push_back(networkableClass<SpringNetworkableTraits>());
    classes.push_back(networkableClass<ItemNetworkableTraits>());
    classes.push_back(networkableClass<VDSoldierNetworkableTraits>());
    classes.push_back(networkableClass<PlayerControlObjectNetworkableTraits>());
    classes.push_back(networkableClass<KitNetworkableTraits>());
    classes.push_back(networkableClass<ProjectileNetworkableTraits>());
    classes.push_back(networkableClass<FireArmsNetworkableTraits>());
    classes.push_back(networkableClass<ControlPointNetworkableTraits>());
    classes.push_back(networkableClass<EngineNetworkableTraits>());
    classes.push_back(networkableClass<ObjectiveNetworkableTraits>());
}

void ObjTemplNetworkModule::getClasses(std::vector<ClassInfo>& classes) { getNetworkableClasses(classes); }

bool ObjTemplNetworkModule::init() {
    consoleRegistry.registerConsoleObjects(networkableConsoleObjects());
    // Made just when the pointer is null, so a second init keeps the pool and whatever lives in
    // it. The block size is in bytes: element size times elements per block.
    if (!networkablePool)
        networkablePool = createMemoryPool(c_networkableElementSize,
                                           c_networkableElementSize * c_networkablesPerBlock, 0, 0);
    if (!snapshotRingPool)
        snapshotRingPool = createMemoryPool(c_snapshotRingElementSize,
                                            c_snapshotRingElementSize * c_snapshotRingsPerBlock, 0, 0);
    return true;
}

bool ObjTemplNetworkModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(networkableConsoleObjects());
    return true;
}

// The list is a local static so that it is constructed on first use, before a static command in
// another file could add to it.
ConsoleObjectList& networkableConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace objtemplnetworkmodule {
namespace {

// The commands that need the info manager; active while it exists.
class InfoCommands {
public:
    // The null result guards the two methods below, which use the manager without a check of their
    // own. They must be reached through this getter.
    static InfoCommands* active() {
        static InfoCommands commands;
        return getNetworkableInfoManager() ? &commands : nullptr;
    }
    void createNewInfo(const std::string& name) { getNetworkableInfoManager()->createInfo(name); }
    void deleteInfo(const std::string& name) { getNetworkableInfoManager()->deleteInfo(name); }
};

// Null in two cases: there is no manager, or the manager has no active info.
INetworkableInfo* activeInfo() {
    INetworkableInfoManager* manager = getNetworkableInfoManager();
    return manager ? manager->getActiveInfo() : nullptr;
}

// Reads the global when called; binding its value during static initialisation would fix whatever
// it held then.
io::NetworkManager* activeNetworkManager() { return io::networkManager; }

using I = INetworkableInfo;
using N = io::NetworkManager;
// Must stay above the commands, which take it in their constructors.
ConsoleObjectList& list = networkableConsoleObjects();

ConsoleCategory s_game("Game", c_fullAccess);
ConsoleProperty<&N::getGlobalPredictionMode, &N::setGlobalPredictionMode> s_globalPredictionMode(
    list, "globalPredictionMode", &activeNetworkManager);

// Starts a new category for the commands declared below it, so moving a command across this line
// would change its prefix.
ConsoleCategory s_networkableInfo("NetworkableInfo", c_fullAccess);
ConsoleMethod<&InfoCommands::createNewInfo> s_createNewInfo(list, "createNewInfo", &InfoCommands::active);
ConsoleMethod<&InfoCommands::deleteInfo> s_deleteInfo(list, "deleteInfo", &InfoCommands::active);
ConsoleMethod<&I::setPredictionMode> s_setPredictionMode(list, "setPredictionMode", &activeInfo);
ConsoleMethod<&I::setBasePriority> s_setBasePriority(list, "setBasePriority", &activeInfo);
ConsoleMethod<&I::setIsUnique> s_setIsUnique(list, "setIsUnique", &activeInfo);
ConsoleMethod<&I::setForceNetworkableId> s_setForceNetworkableId(list, "setForceNetworkableId", &activeInfo);
// Bound straight to the variable, so it needs no active info.
ConsoleField<&enableSpringFix> s_enableSpringFix(list, "enableSpringFix");

}  // namespace
}  // namespace objtemplnetworkmodule

}  // namespace kesk::orn2::world
