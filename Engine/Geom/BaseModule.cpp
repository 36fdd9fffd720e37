/*
 * Connects the geometry classes to the engine. getClasses() describes them by id, name and
 * creation function, init() makes the mesh and particle pools and then registers the console
 * objects, and shutdown() releases the pools and unregisters the same objects.
 */
#include "Engine/Geom/BaseModule.h"

#include "Engine/Geom/Collision/SkeletonCollisionMesh.h"
#include "Engine/Geom/GeometryCommands.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Geom/Mesh/AnimatedMesh.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/Geom/Mesh/SimpleGeom.h"
#include "Engine/Geom/Mesh/StandardMesh.h"
#include "Engine/Geom/Mesh/TreeMesh.h"
#include "Engine/Geom/StandardMeshRenderer.h"
#include "Engine/Geom/Terrain/HeightMap.h"
#include "Engine/Io/Console/ConsoleRegistry.h"

namespace kesk::orn2::geom {

// Appends to the caller's list and leaves earlier entries in place. createObject is passed as a
// function, so no object is built here; a class that should be creatable by its id through this
// module needs its own entry.
void BaseModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back(
        {CID_GeometryTemplateManager, c_geometryTemplateManagerClassName, createObject<GeometryTemplateManager>});
    classes.push_back(
        {CID_ParticleSystemTemplate, c_particleSystemTemplateClassName, createObject<ParticleSystemTemplate>});
    classes.push_back({CID_TreeMeshTemplate, c_treeMeshTemplateClassName, createObject<TreeMeshTemplate>});
    classes.push_back({CID_SimpleGeom, c_simpleGeomClassName, createObject<SimpleGeom>});
    classes.push_back({CID_SimpleGeomTemplate, c_simpleGeomTemplateClassName, createObject<SimpleGeomTemplate>});
    classes.push_back(
        {CID_StandardMeshTemplate, c_standardMeshTemplateClassName, createObject<StandardMeshTemplate>});
    classes.push_back(
        {CID_StandardMeshRenderer, c_standardMeshRendererClassName, createObject<StandardMeshRenderer>});
    classes.push_back({CID_HeightMap, c_heightMapClassName, createObject<HeightMap>});
    classes.push_back({CID_SkeletonCollisionMeshTemplate, c_skeletonCollisionMeshTemplateClassName,
                       createObject<SkeletonCollisionMeshTemplate>});
    classes.push_back(
        {CID_AnimatedMeshTemplate, c_animatedMeshTemplateClassName, createObject<AnimatedMeshTemplate>});
}

// Each pool made here has its release in shutdown(), so a new pool needs a line in both.
bool BaseModule::init() {
    createStandardMeshPool();
    createAnimatedMeshPool();
    createSkeletonCollisionMeshPool();
    createParticleSystemPools();
    consoleRegistry.registerConsoleObjects(geometryBaseConsoleObjects());
    return true;
}

bool BaseModule::shutdown() {
    releaseStandardMeshPool();
    releaseAnimatedMeshPool();
    releaseSkeletonCollisionMeshPool();
    releaseParticleSystemPools();
    // Must name the same list that init() registered, or those console objects would stay
    // registered after the module has shut down.
    consoleRegistry.unregisterConsoleObjects(geometryBaseConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::geom
