#include "Engine/Geom/Module.h"

#include "Engine/Geom/GeometryTemplateCommands.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Io/Console/ConsoleRegistry.h"

namespace kesk::orn2::geom {

void Module::getSingletons(std::vector<SingletonInfo>& singletons) {
    singletons.push_back({"GeometryTemplateManager", holderOf(&geometryTemplateManager),
                          IID_IGeometryTemplateManager, CID_GeometryTemplateManager});
}

bool Module::init() {
    consoleRegistry.registerConsoleObjects(geometryCoreConsoleObjects());
    return true;
}

bool Module::shutdown() {
    consoleRegistry.unregisterConsoleObjects(geometryCoreConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::geom
