/*
 * Finds the AI mesh that belongs to a standard mesh and caches it by name. A geometry is first
 * reduced to its template's file stem, then to the AI mesh name, and the lookup by name does the
 * loading. The cache holds the reference, so a returned pointer is not the caller's to release.
 */
#include "AI/PathFinding/AIMeshLoader.h"

#include "Engine/Core/IBase.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGeometryTemplate.h"
#include "Engine/Geom/IStandardMeshTemplate.h"
#include "Engine/Geom/Mesh/StandardMesh.h"

namespace kesk::vd::ai {

namespace aimeshloader {
namespace {

constexpr const char* c_folder = "AIMeshes/";
constexpr const char* c_suffix = "_a1";

}  // namespace
}  // namespace aimeshloader

std::string aiMeshNameOf(const std::string& meshFile) {
    const size_t cut = meshFile.rfind('_');
    return (cut == std::string::npos ? meshFile : meshFile.substr(0, cut)) + aimeshloader::c_suffix;
}

orn2::geom::ICollisionMesh* AIMeshLoader::getAIMesh(orn2::geom::IGeometry* geometry) {
    orn2::geom::IGeometryTemplate* geometryTemplate = geometry ? geometry->getTemplate() : nullptr;
    auto* meshTemplate = geometryTemplate ? orn2::queryAs<orn2::geom::IStandardMeshTemplate>(
                                                geometryTemplate, orn2::geom::IID_IStandardMeshTemplate)
                                          : nullptr;
    // A geometry that is null, has no template or is no standard mesh ends here and leaves no
    // cache entry.
    if (!meshTemplate) return nullptr;
    return getAIMesh(aiMeshNameOf(meshTemplate->getFile()));
}

orn2::geom::ICollisionMesh* AIMeshLoader::getAIMesh(const std::string& name) {
    // The empty entry goes in before the load, so each failing return below leaves a null behind
    // that marks the name as tried.
    const auto [entry, added] = meshCache.try_emplace(name);
    if (!added) {
        orn2::geom::IGeometry* mesh = entry->second.get();
        return mesh ? orn2::queryAs<orn2::geom::ICollisionMesh>(mesh, orn2::geom::IID_ICollisionMesh) : nullptr;
    }
    auto meshTemplate = orn2::RefPtr<orn2::geom::StandardMeshTemplate>::adopt(new orn2::geom::StandardMeshTemplate());
    meshTemplate->setName(aimeshloader::c_folder + name);
    meshTemplate->setFile(name);
    meshTemplate->setPathPrefix(aimeshloader::c_folder);
    if (!meshTemplate->load(true)) return nullptr;
    // Null, with "mem err" reported, when the standard meshes' pool is missing.
    entry->second = orn2::RefPtr<orn2::geom::IGeometry>::adopt(meshTemplate->createMesh());
    orn2::geom::IGeometry* mesh = entry->second.get();
    return mesh ? orn2::queryAs<orn2::geom::ICollisionMesh>(mesh, orn2::geom::IID_ICollisionMesh) : nullptr;
}

bool AIMeshLoader::clear() {
    // The failed names are forgotten with the meshes, so the next request for one tries its file
    // again.
    meshCache.clear();
    return true;
}

}  // namespace kesk::vd::ai
