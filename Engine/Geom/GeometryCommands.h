#pragma once
#include <cstdint>

#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::geom {

// The geometry base module's commands: the tree renderer's options (never found: no tree renderer exists), the
// tree, simple geometry and mesh template properties, the active object's geometry, and the renderer settings.
// Names bound more than once ("GeometryTemplate.file", "color", "reload", "shadowAmbient", "Object.geometry.color")
// reach whichever kind of template or geometry is active.
ConsoleObjectList& geometryBaseConsoleObjects();

// Settings the commands keep and nothing on the server reads ("Renderer.simplifyMeshes" lives with the meshes).
extern float cullFactorScale;    // "ParticleSystem.cullFactorScale", 1
extern int32_t drawCollisionLods;  // "StandardMesh.drawCollisionLods", -1
extern bool forceSwSkinning;     // "Renderer.forceSwSkinning", false

}  // namespace kesk::orn2::geom
