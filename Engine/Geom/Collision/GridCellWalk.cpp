#include "Engine/Geom/Collision/GridCellWalk.h"

#include <cstdlib>

namespace kesk::orn2::geom {

GridCellWalk::GridCellWalk(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    const int64_t dx = std::llabs(int64_t(x1) - x0);
    const int64_t dz = std::llabs(int64_t(z1) - z0);
    const int32_t sx = x1 >= x0 ? 1 : -1;
    const int32_t sz = z1 >= z0 ? 1 : -1;
    m_cells.reserve(size_t(2 * (dx + dz) + 1));
    m_cells.push_back({x0, z0});
    // The line steps along its longer axis (z when both are as long) and now and then along the other;
    // where it does, the cell it passes on the way comes first, or both when it runs through the corner.
    const bool alongX = 2 * dz < 2 * dx;
    const int64_t dMajor = alongX ? dx : dz, dMinor = alongX ? dz : dx;
    const int32_t sMajor = alongX ? sx : sz, sMinor = alongX ? sz : sx;
    int32_t major = alongX ? x0 : z0, minor = alongX ? z0 : x0;
    const auto list = [&](int32_t a, int32_t b) {
        m_cells.push_back(alongX ? Cell{a, b} : Cell{b, a});
    };
    int64_t error = dMajor, previous = dMajor;
    for (int64_t i = 0; i < dMajor; ++i) {
        major += sMajor;
        error += 2 * dMinor;
        if (error > 2 * dMajor) {
            minor += sMinor;
            error -= 2 * dMajor;
            if (error + previous <= 2 * dMajor) list(major, minor - sMinor);
            if (error + previous >= 2 * dMajor) list(major - sMajor, minor);
        }
        list(major, minor);
        previous = error;
    }
}

namespace {

enum Region : uint32_t { c_above = 1, c_left = 2, c_right = 4, c_below = 8 };

uint32_t regionCode(const GridRect& r, float x, float z) {
    uint32_t code = 0;
    if (z > r.maxZ) code = c_above;
    else if (z < r.minZ) code = c_below;
    if (x > r.maxX) code |= c_right;
    else if (x < r.minX) code |= c_left;
    return code;
}

// Each move puts an end point on a border for good; more rounds than borders only come from values that
// arithmetic cannot settle (infinities, rounding at a corner).
constexpr int c_maxClipRounds = 8;

}  // namespace

bool clipLineToRect(const GridRect& r, float& x0, float& z0, float& x1, float& z1) {
    for (int round = 0; round < c_maxClipRounds; ++round) {
        const uint32_t code0 = regionCode(r, x0, z0);
        const uint32_t code1 = regionCode(r, x1, z1);
        if ((code0 | code1) == 0) return true;
        if (code0 & code1) return false;
        const uint32_t code = code0 ? code0 : code1;
        float x, z;
        if (code & c_above) {
            x = x0 + (x1 - x0) * (r.maxZ - z0) / (z1 - z0);
            z = r.maxZ;
        } else if (code & c_below) {
            x = x0 + (x1 - x0) * (r.minZ - z0) / (z1 - z0);
            z = r.minZ;
        } else if (code & c_right) {
            z = z0 + (z1 - z0) * (r.maxX - x0) / (x1 - x0);
            x = r.maxX;
        } else {
            z = z0 + (z1 - z0) * (r.minX - x0) / (x1 - x0);
            x = r.minX;
        }
        if (code0 != 0) {
            x0 = x;
            z0 = z;
        } else {
            x1 = x;
            z1 = z;
        }
    }
    return false;
}

bool clipSegmentToRect(const GridRect& rect, Vec3& p, Vec3& m) {
    float x0 = p.x, z0 = p.z, x1 = p.x + m.x, z1 = p.z + m.z;
    if (!clipLineToRect(rect, x0, z0, x1, z1)) return false;
    p.x = x0;
    p.z = z0;
    m.x = x1 - x0;
    m.z = z1 - z0;
    return true;
}

}  // namespace kesk::orn2::geom
