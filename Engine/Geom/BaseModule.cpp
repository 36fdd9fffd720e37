#include "Engine/Geom/BaseModule.h"

#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Geom/Terrain/HeightMap.h"

namespace kesk::orn2::geom {

void BaseModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back(
        {CID_GeometryTemplateManager, c_geometryTemplateManagerClassName, createObject<GeometryTemplateManager>});
    classes.push_back({CID_HeightMap, c_heightMapClassName, createObject<HeightMap>});
}

}  // namespace kesk::orn2::geom
