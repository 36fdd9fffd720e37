/*
 * Supplies the tables that describe the geometry core's classes and singletons, and ties its
 * console commands to the module's life. Both lists are only appended to, so entries already in
 * them stay. init and shutdown pass on the same console object set, so what one registers the
 * other takes back.
 */
#include "Engine/Geom/Module.h"

#include "Engine/Geom/GeometryTemplateCommands.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Geom/StandardMeshRenderer.h"
#include "Engine/Geom/Terrain/HeightMap.h"
#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Io/Console/ConsoleRegistry.h"

namespace kesk::orn2::geom {

void Module::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_NullHeightMap, c_nullHeightMapClassName, createObject<NullHeightMap>});
    classes.push_back({CID_NullTerrain, c_nullTerrainClassName, createObject<NullTerrain>});
}

void Module::getSingletons(std::vector<SingletonInfo>& singletons) {
    // Each entry pairs a name with the holder of a global pointer, an interface id and a class id.
    singletons.push_back({"GeometryTemplateManager", holderOf(&geometryTemplateManager),
                          IID_IGeometryTemplateManager, CID_GeometryTemplateManager});
    // Declared with the null class; the set-up switches it to the real height map before it is created.
    singletons.push_back({"HeightMap", holderOf(&heightMap), IID_IHeightMap, CID_NullHeightMap});
    singletons.push_back({"StandardMeshRenderer", holderOf(&standardMeshRenderer), IID_IStandardMeshRenderer,
                          CID_StandardMeshRenderer});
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
