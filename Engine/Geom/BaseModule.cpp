#include "Engine/Geom/BaseModule.h"

#include "Engine/Geom/Collision/SkeletonCollisionMesh.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Geom/Terrain/HeightMap.h"

namespace kesk::orn2::geom {

void BaseModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back(
        {CID_GeometryTemplateManager, c_geometryTemplateManagerClassName, createObject<GeometryTemplateManager>});
    classes.push_back({CID_HeightMap, c_heightMapClassName, createObject<HeightMap>});
    classes.push_back({CID_SkeletonCollisionMeshTemplate, c_skeletonCollisionMeshTemplateClassName,
                       createObject<SkeletonCollisionMeshTemplate>});
}

bool BaseModule::init() {
    createSkeletonCollisionMeshPool();
    return true;
}

bool BaseModule::shutdown() {
    releaseSkeletonCollisionMeshPool();
    return true;
}

}  // namespace kesk::orn2::geom
