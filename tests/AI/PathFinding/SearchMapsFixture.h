#pragma once
// A vehicle over a small stack of level maps drawn by hand, on a map geometry of the test's own: cells are blocked
// at the first level together with every coarser cell holding them, as map building leaves them. The pool classes
// exist and files go to a working folder of the test while it lives.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/LevelMapSet.h"
#include "AI/PathFinding/StrategicMap.h"
#include "AI/PathFinding/Vehicle.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedMapGeometry.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"
#include "support/TestTerrain.h"

namespace searchmapsfixture {

using kesk::vd::ai::AIMapGeometry;
using kesk::vd::ai::MapPos;

// "(x,y,z)" of each point, for failure messages.
inline std::string text(const std::vector<MapPos>& points) {
    std::ostringstream out;
    for (const MapPos& p : points) out << "(" << p.x << "," << p.y << "," << p.z << ")";
    return out.str();
}

// Levels first to last of a 2^sizeLog2 world, all free until blocked, over flat ground the test may change.
class SearchMaps {
public:
    SearchMaps(uint32_t first, uint32_t last, int32_t sizeLog2)
        : geometry(sizeLog2),
          levels("test", &terrain, false, 1.0f, 45.0f, first, last, sizeLog2, sizeLog2),
          vehicle(levels, 0, first, 0) {
        terrain.height = 0.0f;
    }

    // The first-level cell holding the point, and every coarser cell holding it.
    void block(int32_t x, int32_t z) {
        for (uint32_t level = vehicle.getLevel(); level <= vehicle.getLastLevel(); ++level) {
            kesk::vd::ai::CellMap* map = levels.getLevelMap(level);
            const MapPos cell{x & -(1 << level), 0, z & -(1 << level)};
            map->makeTilesPrivate(cell, cell);
            map->setValue(cell, 1);
        }
    }
    void blockRectangle(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x) block(x, z);
    }
    bool isFree(int32_t x, int32_t z, uint32_t level) const {
        return levels.getLevelMap(level)->getValue(MapPos{x, 0, z}) == 0;
    }
    // The strategic map of the vehicle, built over the maps as they are now.
    kesk::vd::ai::StrategicMap& buildStrategicMap(const std::string& name = "Test") {
        strategic = std::make_unique<kesk::vd::ai::StrategicMap>(name, vehicle, AIMapGeometry::sizeXLog2,
                                                                 AIMapGeometry::sizeZLog2);
        vehicle.setStrategicMap(strategic.get());
        strategic->build();
        return *strategic;
    }

    vdtest::ScopedMapGeometry geometry;
    vdtest::ScopedModules modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder working{dir.path()};
    vdtest::ScopedFileManager files;
    testsupport::TestTerrain terrain;
    kesk::vd::ai::LevelMapSet levels;
    kesk::vd::ai::Vehicle vehicle;
    std::unique_ptr<kesk::vd::ai::StrategicMap> strategic;
};

}  // namespace searchmapsfixture
