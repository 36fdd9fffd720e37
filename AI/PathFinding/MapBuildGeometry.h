#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AI/PathFinding/BitImage.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// The geometry map building cuts objects with: slices of triangles at a height, the line where two triangles
// meet, the halved brush, the Bresenham walk and the per-object footprint image.

struct MapSegment {
    orn2::Vec3 a, b;
};

// A triangle with its unit plane normal N and d = -(N · a); a degenerate one has the zero normal.
struct MapTriangle {
    MapTriangle() = default;
    MapTriangle(const orn2::Vec3& a, const orn2::Vec3& b, const orn2::Vec3& c);
    orn2::Vec3 corners[3];
    orn2::Vec3 normal;
    float d = 0.0f;
};

// Where the plane y = h cuts the triangle: the first two of its edges (a, b), (b, c), (c, a) that meet the plane
// give the ends. A flat edge never meets it; an edge meets it when h lies in its closed height range.
bool sliceTriangle(const orn2::Vec3& a, const orn2::Vec3& b, const orn2::Vec3& c, float h, MapSegment& out);

// The piece of the line where the two triangles' planes meet that lies inside both triangles; false for planes
// (nearly) parallel or triangles that do not overlap along it.
bool intersectTriangles(const MapTriangle& first, const MapTriangle& second, MapSegment& out);

// Half the size, rounded up: a pixel is set when any of the up to four source pixels it covers is.
BitImage halveBitImage(const BitImage& image);

// Visits the cells of the line from (x0, z0) to (x1, z1), the start first, stepping along the major axis and
// taking one minor step whenever the error term becomes positive.
template <typename Visit>
void walkLine(int32_t x0, int32_t z0, int32_t x1, int32_t z1, Visit visit) {
    const int64_t dx = std::llabs(int64_t(x1) - x0), dz = std::llabs(int64_t(z1) - z0);
    const int32_t sx = x1 >= x0 ? 1 : -1, sz = z1 >= z0 ? 1 : -1;
    int64_t x = x0, z = z0;
    if (dx >= dz) {
        int64_t error = 2 * dz - dx;
        for (int64_t i = 0; i <= dx; ++i) {
            visit(x, z);
            if (error > 0) {
                z += sz;
                error -= 2 * dx;
            }
            error += 2 * dz;
            x += sx;
        }
    } else {
        int64_t error = 2 * dx - dz;
        for (int64_t i = 0; i <= dz; ++i) {
            visit(x, z);
            if (error > 0) {
                x += sx;
                error -= 2 * dz;
            }
            error += 2 * dx;
            z += sz;
        }
    }
}

// One object's footprint as map building drew it: side × side bytes, rows by increasing z, 127 where a cut line
// was painted and 0 elsewhere.
class ObjectImage {
public:
    static constexpr uint32_t c_paint = 127;
    // No image is kept for a larger side: the footprint would cost side² bytes.
    static constexpr uint32_t c_maxSide = 4096;

    // The side for the object's extents along x and z: 2^(floor(log2(max(e, 1))) + 1) for each, the larger; 0 when
    // that exceeds the largest side kept.
    static uint32_t sideFor(float extentX, float extentZ);

    explicit ObjectImage(uint32_t side) : m_side(side), m_pixels(size_t(side) * side, 0) {}

    // Pixels outside the image are skipped.
    void drawLine(int32_t x0, int32_t z0, int32_t x1, int32_t z1, bool paint);
    uint32_t getSide() const { return m_side; }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    // The file "ObjectImages/" + the template's name + "8BitPow2.raw" through the file manager; false when it does
    // not open or the write falls short.
    bool write(const std::string& templateName) const;

private:
    uint32_t m_side;
    std::vector<uint8_t> m_pixels;
};

// Whether a template name may become an object image's file name: none that holds "/", "\" or "..".
bool isPlainFileName(const std::string& name);

}  // namespace kesk::vd::ai
