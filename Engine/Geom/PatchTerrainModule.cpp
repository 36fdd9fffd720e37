/*
 * Appends the patch terrain template class, with its creating function, to the caller's list, and
 * keeps the terrain commands registered between init and shutdown, which both take the set from
 * patchTerrainConsoleObjects.
 */
#include "Engine/Geom/PatchTerrainModule.h"

#include "Engine/Geom/Terrain/PatchTerrainCommands.h"
#include "Engine/Geom/Terrain/PatchTerrainTemplate.h"
#include "Engine/Io/Console/ConsoleRegistry.h"

namespace kesk::orn2::geom {

void PatchTerrainModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_PatchTerrainTemplate, c_patchTerrainTemplateClassName, createObject<PatchTerrainTemplate>});
}

bool PatchTerrainModule::init() {
    consoleRegistry.registerConsoleObjects(patchTerrainConsoleObjects());
    return true;
}

bool PatchTerrainModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(patchTerrainConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::geom
