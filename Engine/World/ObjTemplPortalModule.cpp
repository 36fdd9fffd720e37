/*
 * Offers the portal manager as a class and a singleton, and registers its console commands. The
 * static commands fill a shared list before init hands that list to the registry, and shutdown
 * withdraws the same list.
 */
#include "Engine/World/ObjTemplPortalModule.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/PortalManager.h"

namespace kesk::orn2::world {

void ObjTemplPortalModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_PortalManager, c_portalManagerClassName, createObject<PortalManager>});
}

// The class id must be the one getClasses lists, since it names the class behind the singleton.
void ObjTemplPortalModule::getSingletons(std::vector<SingletonInfo>& singletons) {
    singletons.push_back({"PortalManager", holderOf(&portalManager), IID_IPortalManager, CID_PortalManager});
}

bool ObjTemplPortalModule::init() {
    consoleRegistry.registerConsoleObjects(portalConsoleObjects());
    return true;
}

bool ObjTemplPortalModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(portalConsoleObjects());
    return true;
}

// A local static, so it exists whenever the first static command asks for it.
ConsoleObjectList& portalConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace objtemplportalmodule {
namespace {

using P = PortalManager;
// The holder may carry another manager (a test's); the commands answer only the standard one.
PortalManager* active() { return dynamic_cast<PortalManager*>(portalManager); }
// Declared before the commands because their constructors use it.
ConsoleObjectList& list = portalConsoleObjects();

ConsoleCategory s_portal("Portal", c_fullAccess);
ConsoleProperty<&P::getShowStats, &P::setShowStats> s_showStats(list, "showStats", &active);
ConsoleProperty<&P::getDebugLevel, &P::setDebugLevel> s_debugLevel(list, "debugLevel", &active);

}  // namespace
}  // namespace objtemplportalmodule

}  // namespace kesk::orn2::world
