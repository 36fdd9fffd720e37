#pragma once
#include <map>
#include <string>

#include "AI/PathFinding/IAIMeshLoader.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/IGeometry.h"

namespace kesk::vd::ai {

// The AI mesh's name for a standard mesh file stem: the stem cut before its last "_" (the whole stem without
// one) followed by "_a1", so "tank_hull_m1" gives "tank_hull_a1".
std::string aiMeshNameOf(const std::string& meshFile);

// Loads each AI mesh once, on first request, and keeps it for the loader's life. A name that failed to load is
// kept as none and never tried again, even once its file appears.
class AIMeshLoader final : public IAIMeshLoader {
public:
    AIMeshLoader() = default;
    ~AIMeshLoader() override { clear(); }

    orn2::geom::ICollisionMesh* getAIMesh(orn2::geom::IGeometry* geometry) override;
    orn2::geom::ICollisionMesh* getAIMesh(const std::string& name) override;
    bool clear() override;

    // Names tried so far, the failed ones with them.
    size_t cachedCount() const { return meshCache.size(); }

private:
    // The mesh holds its template; null for a name that failed.
    std::map<std::string, orn2::RefPtr<orn2::geom::IGeometry>> meshCache;
};

}  // namespace kesk::vd::ai
