/*
 * Gives the mesh class template its non-template helpers: a shared identity matrix, the light map
 * name built from a mesh's position, and the light sampler that loads by that name.
 */
#include "Engine/Geom/Mesh/BStandardMesh.h"

#include "Engine/Geom/Mesh/BStandardMeshTemplate.h"
#include "Engine/Geom/Mesh/StandardMeshLightSampling.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace kesk::orn2::geom {

int32_t simplifyMeshes = 0;
uint32_t meshVertexSize = 32;

namespace {

// Toward zero; a coordinate no int holds (or no number) is clamped rather than converted out of range.
int truncatedCoordinate(float v) {
    // Only NaN differs from itself.
    if (!(v == v)) return 0;
    // The float constant rounds up to 2147483648, so the floats below it fit an int.
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

const Mat4& meshIdentity() {
    // Static, because meshes keep a pointer to it.
    static const Mat4 identity = Mat4::identity();
    return identity;
}

std::string meshLightmapName(const std::string& levelPath, const std::string& templateName, const Mat4& transform) {
    // A position of (12.9, -3.7, 0.5) ends the name in _12--3-0.tga.
    return levelPath + "ObjectLightmaps/" + templateName +
           formatString("_%d-%d-%d.tga", truncatedCoordinate(transform.m[3][0]), truncatedCoordinate(transform.m[3][1]),
                        truncatedCoordinate(transform.m[3][2]));
}

ILightSampling2* createMeshLightSampling(const std::string& file, const std::string& templateName,
                                         const Mat4& transform) {
    static const std::string c_noLevel;
    const std::string& levelPath = world::simpleObjectGame ? world::simpleObjectGame->getGameLevelPath() : c_noLevel;
    auto* sampler = new StandardMeshLightSampling();
    if (sampler->load(c_defaultMeshPathPrefix + file, meshLightmapName(levelPath, templateName, transform)))
        return sampler;
    // The caller owns a sampler only on success; a failed one is released here.
    sampler->release();
    return nullptr;
}

}  // namespace kesk::orn2::geom
