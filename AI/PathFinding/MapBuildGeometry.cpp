/*
 * Works out the segments and pixels from which objects are drawn into the cell maps. A triangle is
 * cut either by a level plane or by another triangle, in which case both are clipped to the line
 * their planes share. An object image turns lines into pixels through the shared line walk and
 * writes them out as raw bytes. Calls share no state, and an out segment is written only on
 * success.
 */
#include "AI/PathFinding/MapBuildGeometry.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/IFileSystem.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace mapbuildgeometry {
namespace {

// Parallel planes: their normals' cross product is shorter than this.
constexpr float c_parallel = 0.001f;
// An edge plane the line runs along gives no crossing.
constexpr float c_alongEdge = 1e-6f;
// Rounding at a corner must not drop a crossing that lies on an edge plane.
constexpr float c_onEdge = 1e-5f;

// Where the plane y = h meets the edge, found from its lower end.
bool sliceEdge(const Vec3& a, const Vec3& b, float h, Vec3& out) {
    // A level edge has no single crossing, and the division below would be by zero.
    if (b.y == a.y) return false;
    // Ordering the ends by height gives the same point whichever way round the edge is passed.
    // With ends at heights 2 and 6 and h = 3, t is (3 - 2) / (6 - 2) = 0.25.
    const Vec3& low = a.y < b.y ? a : b;
    const Vec3& high = a.y < b.y ? b : a;
    if (h < low.y || h > high.y) return false;
    const float t = (h - low.y) / (high.y - low.y);
    out = Vec3(low.x + (high.x - low.x) * t, h, low.z + (high.z - low.z) * t);
    return true;
}

// The stretch [lo, hi] of the line point + t × direction inside the triangle.
bool intervalOnLine(const MapTriangle& triangle, const Vec3& point, const Vec3& direction, float& lo, float& hi) {
    Vec3 edgeNormals[3];
    for (int k = 0; k < 3; ++k) {
        // Edge × normal points out of the triangle within its plane, so a positive distance from
        // an edge plane means outside.
        edgeNormals[k] = orn2::cross(orn2::sub(triangle.corners[(k + 1) % 3], triangle.corners[k]), triangle.normal);
        edgeNormals[k].normalize();
    }
    float taken[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        const float across = orn2::dot(edgeNormals[k], direction);
        if (std::fabs(across) < c_alongEdge) continue;
        const float t = orn2::dot(edgeNormals[k], orn2::sub(triangle.corners[k], point)) / across;
        const Vec3 crossing = orn2::add(point, orn2::scale(direction, t));
        bool inside = true;
        // The crossing's own edge is skipped, since it lies there by construction. A line through
        // a corner can pass for all three edges, hence the room for three values.
        for (int m = 0; m < 3 && inside; ++m)
            if (m != k && orn2::dot(edgeNormals[m], orn2::sub(crossing, triangle.corners[m])) > c_onEdge)
                inside = false;
        if (inside) taken[count++] = t;
    }
    if (count < 2) return false;
    lo = *std::min_element(taken, taken + count);
    hi = *std::max_element(taken, taken + count);
    return true;
}

}  // namespace
}  // namespace mapbuildgeometry

MapTriangle::MapTriangle(const Vec3& a, const Vec3& b, const Vec3& c) : corners{a, b, c} {
    normal = orn2::cross(orn2::sub(b, a), orn2::sub(c, a));
    normal.normalize();
    d = -orn2::dot(normal, a);
}

bool sliceTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float h, MapSegment& out) {
    const Vec3* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    Vec3 ends[2];
    int found = 0;
    for (const auto& edge : edges)
        if (found < 2 && mapbuildgeometry::sliceEdge(*edge[0], *edge[1], h, ends[found])) ++found;
    if (found < 2) return false;
    out = MapSegment{ends[0], ends[1]};
    return true;
}

bool intersectTriangles(const MapTriangle& first, const MapTriangle& second, MapSegment& out) {
    Vec3 direction = orn2::cross(first.normal, second.normal);
    // With unit normals this length is the sine of the angle between the planes. A zero normal
    // also ends here, before any division.
    if (orn2::length(direction) < mapbuildgeometry::c_parallel) return false;
    direction.normalize();
    // A point on both planes, with the coordinate along which the line runs most set to zero; the two plane
    // equations in the other two have the determinant of that coordinate of n1 × n2.
    const Vec3 raw = orn2::cross(first.normal, second.normal);
    const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    const Vec3& n1 = first.normal;
    const Vec3& n2 = second.normal;
    const float d1 = -first.d, d2 = -second.d;
    Vec3 point;
    // Dividing by the largest component keeps the divisor away from zero. For the planes x = 2 and
    // z = 5, with normals along +x and +z, raw is (0, -1, 0) and the point is (2, 0, 5).
    if (ax >= ay && ax >= az) {
        point = Vec3(0.0f, (d1 * n2.z - d2 * n1.z) / raw.x, (n1.y * d2 - n2.y * d1) / raw.x);
    } else if (ay >= az) {
        point = Vec3((n1.z * d2 - n2.z * d1) / raw.y, 0.0f, (d1 * n2.x - d2 * n1.x) / raw.y);
    } else {
        point = Vec3((d1 * n2.y - d2 * n1.y) / raw.z, (n1.x * d2 - n2.x * d1) / raw.z, 0.0f);
    }
    float lo1, hi1, lo2, hi2;
    if (!mapbuildgeometry::intervalOnLine(first, point, direction, lo1, hi1) ||
        !mapbuildgeometry::intervalOnLine(second, point, direction, lo2, hi2))
        return false;
    // Both stretches are measured from the same point along the same direction, so they compare as
    // plain numbers: [0, 4] and [3, 9] give [3, 4]. Touching at one value still counts, as a
    // segment of zero length.
    const float lo = std::max(lo1, lo2), hi = std::min(hi1, hi2);
    if (lo > hi) return false;
    out = MapSegment{orn2::add(point, orn2::scale(direction, lo)), orn2::add(point, orn2::scale(direction, hi))};
    return true;
}

BitImage halveBitImage(const BitImage& image) {
    // A width of 5 becomes 3, and source column 4 lands in column 2.
    BitImage half((image.width + 1) / 2, (image.height + 1) / 2);
    for (uint32_t j = 0; j < image.height; ++j)
        for (uint32_t i = 0; i < image.width; ++i)
            if (image.get(i, j)) half.set(i / 2, j / 2, true);
    return half;
}

uint32_t ObjectImage::sideFor(float extentX, float extentZ) {
    uint32_t side = 0;
    for (float extent : {extentX, extentZ}) {
        const float e = std::max(extent, 1.0f);
        // Infinite and NaN extents give 0 here too. Otherwise the side is a power of two above the
        // extent: 4 and 5 both give 8.
        if (!std::isfinite(e) || e >= float(c_maxSide)) return 0;
        const int exponent = int(std::floor(std::log2(e))) + 1;
        side = std::max(side, 1u << exponent);
    }
    return side;
}

void ObjectImage::drawLine(int32_t x0, int32_t z0, int32_t x1, int32_t z1, bool paint) {
    walkLine(x0, z0, x1, z1, [&](int64_t x, int64_t z) {
        // Clipping is per cell, so a line whose ends lie outside still draws its cells inside.
        if (x < 0 || z < 0 || x >= int64_t(m_side) || z >= int64_t(m_side)) return;
        m_pixels[size_t(z) * m_side + size_t(x)] = paint ? uint8_t(c_paint) : uint8_t(0);
    });
}

bool ObjectImage::write(const std::string& templateName) const {
    orn2::io::StreamHolder file;
    if (!file.open("ObjectImages/" + templateName + "8BitPow2.raw", orn2::io::FDCreateAlways,
                   orn2::io::FAReadWrite, 0))
        return false;
    return file.write(m_pixels.data(), uint32_t(m_pixels.size())) == m_pixels.size();
}

bool isPlainFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace kesk::vd::ai
