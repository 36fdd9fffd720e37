#pragma once
// Side 1's view of 50 strategic areas in a 10 × 5 grid of 100-unit cells, each linked to its four neighbours, a
// third of them owned, a third neutral and a third hostile, with 4 vehicle groups: the strategic benchmarks' level.
#include <string>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "support/RestoreGlobal.h"

namespace strategicbench {

struct AreaGrid {
    static constexpr int c_columns = 10;
    static constexpr int c_rows = 5;
    static constexpr int c_groups = 4;

    // A cell's centre; each area covers the 40 units below and left of it.
    static kesk::orn2::Vec2 centre(int i) {
        return kesk::orn2::Vec2(float(i % c_columns) * 100.0f + 50.0f, float(i / c_columns) * 100.0f + 50.0f);
    }

    explicit AreaGrid(kesk::vd::ai::AISettings& settings) {
        using kesk::vd::ai::StatusMap;
        for (int g = 0; g < c_groups; ++g) settings.createVehicleGroup("group" + std::to_string(g));
        for (int i = 0; i < c_columns * c_rows; ++i) {
            const kesk::orn2::Vec2 at = centre(i);
            areas.createArea("area" + std::to_string(i), kesk::orn2::Vec2(at.x - 40.0f, at.y - 40.0f), at, 1.0f, "");
            kesk::vd::ai::AIStrategicArea* made = areas.getArea(i);
            made->setCurrentStatus(1, i % 3 == 0 ? StatusMap::Owned : i % 3 == 1 ? StatusMap::Neutral
                                                                                 : StatusMap::Hostile);
            all.push_back(made);
        }
        for (int i = 0; i < c_columns * c_rows; ++i) {
            const int x = i % c_columns;
            const int z = i / c_columns;
            if (x > 0) all[size_t(i)]->addNeighbour(all[size_t(i - 1)]);
            if (x + 1 < c_columns) all[size_t(i)]->addNeighbour(all[size_t(i + 1)]);
            if (z > 0) all[size_t(i)]->addNeighbour(all[size_t(i - c_columns)]);
            if (z + 1 < c_rows) all[size_t(i)]->addNeighbour(all[size_t(i + c_columns)]);
        }
    }

    vdtest::RestoreGlobal<kesk::vd::ai::AIStrategicObjectManager*> keepAreas{kesk::vd::ai::aiStrategicObjectManager};
    kesk::vd::ai::AIStrategicObjectManager areas;
    std::vector<kesk::vd::ai::AIStrategicArea*> all;
};

}  // namespace strategicbench
