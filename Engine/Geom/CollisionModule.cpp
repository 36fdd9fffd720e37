/*
 * Offers the simple, grid and portal collision mesh classes to the caller by appending an id, a
 * class name and a createObject function for each, leaving entries already in the list alone.
 */
#include "Engine/Geom/CollisionModule.h"

#include "Engine/Geom/Collision/GridCollisionMesh.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"

namespace kesk::orn2::geom {

void CollisionModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_SimpleCollisionMesh, c_simpleCollisionMeshClassName, createObject<SimpleCollisionMesh>});
    classes.push_back({CID_GridCollisionMesh, c_gridCollisionMeshClassName, createObject<GridCollisionMesh>});
    classes.push_back({CID_PortalMesh, c_portalMeshClassName, createObject<PortalMesh>});
}

}  // namespace kesk::orn2::geom
