#pragma once
#include <cstdint>

#include "AI/PathFinding/AIMapGeometry.h"

namespace vdtest {

// The AI's map geometry of a square world of 2^sizeLog2 cells of one world unit, the geometry found put back at
// the end.
class ScopedMapGeometry {
public:
    explicit ScopedMapGeometry(int32_t sizeLog2) {
        using kesk::vd::ai::AIMapGeometry;
        AIMapGeometry::setDimensionsLog2(sizeLog2, 32, sizeLog2);
        AIMapGeometry::setCellSize(1.0f, 1.0f, 1.0f);
    }
    ~ScopedMapGeometry() {
        using kesk::vd::ai::AIMapGeometry;
        AIMapGeometry::setDimensionsLog2(m_x, m_y, m_z);
        AIMapGeometry::cellSizeX = m_cell[0];
        AIMapGeometry::cellSizeY = m_cell[1];
        AIMapGeometry::cellSizeZ = m_cell[2];
        AIMapGeometry::invCellSizeX = m_cell[3];
        AIMapGeometry::invCellSizeY = m_cell[4];
        AIMapGeometry::invCellSizeZ = m_cell[5];
    }
    ScopedMapGeometry(const ScopedMapGeometry&) = delete;
    ScopedMapGeometry& operator=(const ScopedMapGeometry&) = delete;

private:
    using G = kesk::vd::ai::AIMapGeometry;
    int32_t m_x = G::sizeXLog2, m_y = G::sizeYLog2, m_z = G::sizeZLog2;
    float m_cell[6] = {G::cellSizeX, G::cellSizeY, G::cellSizeZ, G::invCellSizeX, G::invCellSizeY, G::invCellSizeZ};
};

}  // namespace vdtest
