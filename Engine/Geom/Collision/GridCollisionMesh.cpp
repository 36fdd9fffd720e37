/*
 * Tests a point's movement against a triangle mesh filed in two nested ground-plane grids, and
 * reads and writes that mesh as a stream. A query shifts the point into the mesh's frame, walks
 * the top cells to find sub-grids, then walks a sub-grid's cells to find faces, stopping at the
 * first crossing. These walks index the lists without bounds checks and rely on the validation
 * that ends a successful load, so a mesh whose load failed must not be queried. Loading and saving
 * share one field order and must change together.
 */
#include "Engine/Geom/Collision/GridCollisionMesh.h"

#include <algorithm>

#include "Engine/Geom/Collision/CollisionPrimitives.h"
#include "Engine/Geom/Collision/CollisionStream.h"

namespace kesk::orn2::geom {

using namespace collisionstream;

namespace {

// Saving writes this number and loading accepts no other, so a change of layout needs a new value
// and shuts out streams written before it.
constexpr uint32_t c_gridMeshVersion = 2;
// A movement whose squared length in x and z is at most this is taken as vertical: it stays in one cell.
constexpr float c_verticalLimit = 0.0025f;
// The fewest bytes a sub-grid record takes: rectangle, cells per unit, size, flag and three empty lists.
constexpr uint32_t c_minSubGridBytes = 16 + 4 + 4 + 1 + 3 * 4;

// The limit is a length of 0.05: (0.03, -5, 0.03) gives 0.0018 and counts as vertical. The negated
// comparison makes a NaN movement vertical too, which keeps it away from the clipping.
bool isVertical(const Vec3& m) { return !(m.x * m.x + m.z * m.z > c_verticalLimit); }

// The most cells an extent may span for a grid of `size` cells a side: more would only make walks list cells
// beyond the grid, and a hostile cell size would make them list billions.
int64_t spanLimit(uint32_t size) { return 2 * int64_t(size) + 2; }

// The cell a grid coordinate falls in, truncated toward zero. Coordinates of clipped points stay within the
// span limit; anything outside it (or not a number) lands on a cell beyond the grid, which the walks skip.
int32_t cellOf(float v, int64_t span) {
    // For a size of 4 the span limit is 10 and `beyond` is 11: 3.9 gives cell 3, -0.3 gives 0, -1
    // gives -1 and 500 gives 11. Both tests must come before the cast, because converting a float
    // that an int32_t cannot hold is undefined.
    const int32_t beyond = static_cast<int32_t>(std::min<int64_t>(span + 1, INT32_MAX));
    if (!(v > -1.0f)) return -1;
    if (v >= static_cast<float>(beyond)) return beyond;
    return static_cast<int32_t>(v);
}

bool spansWithin(const GridRect& r, float cellsPerUnit, uint32_t size) {
    // A size of 4 allows an extent of up to 10 cells. A NaN in the rectangle or the scale makes a
    // comparison false and so is refused.
    const float limit = static_cast<float>(spanLimit(size));
    return r.maxX > r.minX && r.maxZ > r.minZ && (r.maxX - r.minX) * cellsPerUnit <= limit &&
           (r.maxZ - r.minZ) * cellsPerUnit <= limit;
}

// Every cell starts a run inside the list, the list ends with the terminator (so every run is ended), and every
// other entry is below `count`.
template <typename T>
bool runsHold(const std::vector<uint32_t>& cells, const std::vector<T>& list, T terminator, uint64_t count) {
    // Without cells no run is ever started, so the list needs no check.
    if (cells.empty()) return true;
    if (list.empty() || list.back() != terminator) return false;
    // With cells {0, 2}, list {5, end, end} and count 6, the first cell lists entry 5 and the
    // second is empty; a start of 3 would fail.
    for (uint32_t start : cells)
        if (start >= list.size()) return false;
    for (T entry : list)
        if (entry != terminator && entry >= count) return false;
    return true;
}

bool indexesBelow(const std::vector<uint32_t>& indexes, size_t count) {
    return std::all_of(indexes.begin(), indexes.end(), [count](uint32_t i) { return i < count; });
}

// Read field by field in the order `save` writes them, since the stream holds no padding and each
// list brings its own count.
bool readSubGrid(io::IStream& stream, CollisionSubGrid& g) {
    return readBlock(stream, &g.rect, sizeof(GridRect)) && readBlock(stream, &g.cellsPerUnit, sizeof(float)) &&
           readU32(stream, g.size) && io::readUInt8(&stream, g.shortIndexes) && readList(stream, g.cells) &&
           readList(stream, g.shortFaces) && readList(stream, g.longFaces);
}

}  // namespace

IBase* GridCollisionMesh::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IVectorCollider:
        case IID_IGridCollisionMesh: return interfaceOf<IGridCollisionMesh>(this);
        case IID_IStreamPersist: return interfaceOf<IStreamPersist>(this);
        default: return nullptr;
    }
}

// The movement is clipped just to choose top cells; sub-grids get it whole, so depths refer to its
// real end. On a miss the out values may still hold what a rejected face left in them.
bool GridCollisionMesh::collide(bool, const Mat4& transform, const Vec3& point, const Vec3& movement,
                                Vec3& outNormal, Vec3& outContact, float& outApproach, float& outDepth,
                                float& outTravelDepth, uint32_t* ioMaterial) {
    const Vec3 t = transform.row(3);
    const Vec3 p = sub(point, t);
    // The x extent sets the scale for both axes, so top cells are square: resolution 10 over 100
    // units gives 0.1, and a point 37 units from minZ falls in row 3.
    const float c = static_cast<float>(m_resolution) / (m_rect.maxX - m_rect.minX);
    const int64_t span = spanLimit(m_resolution);
    int32_t x0, z0, x1, z1;
    if (isVertical(movement)) {
        x0 = x1 = cellOf((p.x - m_rect.minX) * c, span);
        z0 = z1 = cellOf((p.z - m_rect.minZ) * c, span);
    } else {
        Vec3 start = p, m = movement;
        if (!clipSegmentToRect(m_rect, start, m)) return false;
        x0 = cellOf((start.x - m_rect.minX) * c, span);
        z0 = cellOf((start.z - m_rect.minZ) * c, span);
        // `m` is now the clipped movement, so start plus `m` is the point where the line leaves
        // the rectangle.
        x1 = cellOf((start.x - m_rect.minX + m.x) * c, span);
        z1 = cellOf((start.z - m_rect.minZ + m.z) * c, span);
    }
    const int64_t n = m_resolution;
    for (GridCellWalk walk(x0, z0, x1, z1); walk.next();) {
        // A point exactly on the maximum border yields cell n, which is skipped here. The 64-bit
        // `n` also keeps the index product below from overflowing.
        if (walk.x() < 0 || walk.x() >= n || walk.z() < 0 || walk.z() >= n) continue;
        // A sub-grid listed under several top cells may be tested more than once. That cannot
        // change the answer, because each test covers the movement's whole way through the
        // sub-grid.
        for (size_t i = m_topCells[size_t(walk.x() * n + walk.z())]; m_subGridIndexes[i] != c_endOfSubGrids; ++i) {
            if (!collideSubGrid(m_subGrids[m_subGridIndexes[i]], p, movement, outNormal, outContact, outApproach,
                                outDepth, outTravelDepth, ioMaterial))
                continue;
            outContact = add(outContact, t);
            return true;
        }
    }
    return false;
}

// Works in the mesh's frame. Cells come from the part of the movement inside the rectangle,
// triangles are tested against all of it, so a crossing outside the current cell still counts.
bool GridCollisionMesh::collideSubGrid(const CollisionSubGrid& g, const Vec3& p, const Vec3& m, Vec3& outNormal,
                                       Vec3& outContact, float& outApproach, float& outDepth,
                                       float& outTravelDepth, uint32_t* ioMaterial) const {
    const bool vertical = isVertical(m);
    Vec3 start = p, clipped = m;
    if (!vertical) {
        // The minimum border is inside and the maximum outside, so a vertical movement on the edge
        // shared by two sub-grids belongs to one of them.
        if (!clipSegmentToRect(g.rect, start, clipped)) return false;
    } else if (!(g.rect.minX <= p.x && p.x < g.rect.maxX && g.rect.minZ <= p.z && p.z < g.rect.maxZ)) {
        return false;
    }
    Vec3 d = m;
    d.normalize();
    const int64_t span = spanLimit(g.size);
    const int32_t x0 = cellOf((start.x - g.rect.minX) * g.cellsPerUnit, span);
    const int32_t z0 = cellOf((start.z - g.rect.minZ) * g.cellsPerUnit, span);
    const int32_t x1 = vertical ? x0 : cellOf((start.x + clipped.x - g.rect.minX) * g.cellsPerUnit, span);
    const int32_t z1 = vertical ? z0 : cellOf((start.z + clipped.z - g.rect.minZ) * g.cellsPerUnit, span);
    const Vec3 end = add(p, m);
    const int64_t s = g.size;
    // Any flag other than 1 selects the 32-bit list, the same choice `validate` makes when it
    // decides which list to check.
    const bool shortRuns = g.shortIndexes == 1;
    for (GridCellWalk walk(x0, z0, x1, z1); walk.next();) {
        if (walk.x() < 0 || walk.x() >= s || walk.z() < 0 || walk.z() >= s) continue;
        size_t i = g.cells[size_t(walk.x() * s + walk.z())];
        // The terminator is the loop's sole end besides a hit; `validate` guarantees that one
        // follows every cell start.
        for (;; ++i) {
            uint32_t f;
            if (shortRuns) {
                if (g.shortFaces[i] == c_endOfShortRun) break;
                f = g.shortFaces[i];
            } else {
                if (g.longFaces[i] == c_endOfLongRun) break;
                f = g.longFaces[i];
            }
            // Face f owns three consecutive indexes: face 2 uses 6, 7 and 8. Widening before the
            // multiplication keeps large face numbers from wrapping.
            const Vec3& a = m_vertices[m_faceVertexIndexes[3 * size_t(f)]];
            const Vec3& b = m_vertices[m_faceVertexIndexes[3 * size_t(f) + 1]];
            const Vec3& c = m_vertices[m_faceVertexIndexes[3 * size_t(f) + 2]];
            outNormal = m_faceNormals[f];
            if (!segmentTriangleIntersect(a, b, c, outNormal, p, end, outContact, outDepth, outTravelDepth, false))
                continue;
            const Vec3 ray[2] = {p, d};
            float rayT = 0.0f, u = 0.0f, v = 0.0f;
            // The weights blend the corner normals: u = v = 0.25 takes half of `na` and a quarter
            // of each other one. The sum is usually shorter than 1, hence the normalizing. If the
            // ray test misses, the flat face normal stays.
            if (m_smoothNormals && rayTriangleIntersect(a, b, c, ray, rayT, u, v)) {
                const Vec3& na = m_vertexNormals[m_faceNormalIndexes[3 * size_t(f)]];
                const Vec3& nb = m_vertexNormals[m_faceNormalIndexes[3 * size_t(f) + 1]];
                const Vec3& nc = m_vertexNormals[m_faceNormalIndexes[3 * size_t(f) + 2]];
                outNormal = add(add(scale(na, 1.0f - u - v), scale(nb, u)), scale(nc, v));
                outNormal.normalize();
            }
            if (ioMaterial) *ioMaterial = m_faceMaterials[f];
            // Taken after smoothing, so it follows the normal handed out, and it grows with the
            // movement's length because `m` is not normalized.
            outApproach = dot(m, outNormal);
            return true;
        }
    }
    return false;
}

// Establishes what the query takes for granted: corner, normal, sub-grid and face numbers are in
// range, and runs end.
bool GridCollisionMesh::validate() const {
    const size_t faces = m_faceVertexIndexes.size() / 3;
    if (m_faceVertexIndexes.size() % 3 != 0 || !indexesBelow(m_faceVertexIndexes, m_vertices.size()) ||
        m_faceNormalIndexes.size() != m_faceVertexIndexes.size() ||
        !indexesBelow(m_faceNormalIndexes, m_vertexNormals.size()) || m_faceMaterials.size() != faces ||
        m_faceNormals.size() != faces)
        return false;
    // The product is formed in 64 bits: in 32 bits a resolution of 65536 would wrap to 0 and match
    // an empty list.
    if (m_topCells.size() != uint64_t(m_resolution) * m_resolution) return false;
    // The scale comes from x, so this mainly limits z: at resolution 10 a 100 by 200 rectangle
    // spans 20 rows of the 22 allowed, while 100 by 300 is refused.
    if (m_resolution > 0 &&
        !spansWithin(m_rect, static_cast<float>(m_resolution) / (m_rect.maxX - m_rect.minX), m_resolution))
        return false;
    if (!runsHold(m_topCells, m_subGridIndexes, c_endOfSubGrids, m_subGrids.size())) return false;
    for (const CollisionSubGrid& g : m_subGrids) {
        if (g.cells.size() != uint64_t(g.size) * g.size) return false;
        if (g.size > 0 && !spansWithin(g.rect, g.cellsPerUnit, g.size)) return false;
        // The list not selected by the flag goes unchecked, as queries do not read it.
        const bool held = g.shortIndexes == 1 ? runsHold(g.cells, g.shortFaces, c_endOfShortRun, faces)
                                              : runsHold(g.cells, g.longFaces, c_endOfLongRun, faces);
        if (!held) return false;
    }
    return true;
}

// Fills the members directly, so a failure loses the former contents and leaves a partial mesh.
bool GridCollisionMesh::load(io::IStream& stream) {
    uint32_t version = 0;
    if (!readU32(stream, version) || version != c_gridMeshVersion) return false;
    uint32_t subGridCount = 0;
    if (!readBlock(stream, &m_rect, sizeof(GridRect)) || !readU32(stream, m_resolution) ||
        !readList(stream, m_topCells) || !readList(stream, m_subGridIndexes) || !readList(stream, m_vertices) ||
        !readList(stream, m_faceVertexIndexes) || !readList(stream, m_vertexNormals) ||
        !readList(stream, m_faceNormalIndexes) || !readList(stream, m_faceMaterials) ||
        !readList(stream, m_faceNormals) || !readU32(stream, subGridCount) ||
        !fits(stream, subGridCount, c_minSubGridBytes))
        return false;
    m_subGrids.clear();
    // The count was held against 37 bytes a record, so 1000 bytes left allow at most 27 sub-grids
    // to be created here.
    m_subGrids.resize(subGridCount);
    for (CollisionSubGrid& g : m_subGrids)
        if (!readSubGrid(stream, g)) return false;
    return validate();
}

// The smooth-normals switch is not in the stream and keeps its current value across a load.
bool GridCollisionMesh::save(io::IStream& stream) {
    writeU32(stream, c_gridMeshVersion);
    writeBlock(stream, &m_rect, sizeof(GridRect));
    writeU32(stream, m_resolution);
    writeList(stream, m_topCells);
    writeList(stream, m_subGridIndexes);
    writeList(stream, m_vertices);
    writeList(stream, m_faceVertexIndexes);
    writeList(stream, m_vertexNormals);
    writeList(stream, m_faceNormalIndexes);
    writeList(stream, m_faceMaterials);
    writeList(stream, m_faceNormals);
    writeU32(stream, static_cast<uint32_t>(m_subGrids.size()));
    for (const CollisionSubGrid& g : m_subGrids) {
        writeBlock(stream, &g.rect, sizeof(GridRect));
        writeBlock(stream, &g.cellsPerUnit, sizeof(float));
        writeU32(stream, g.size);
        io::writeUInt8(&stream, g.shortIndexes);
        writeList(stream, g.cells);
        // Both face lists are written whichever one is in use, because loading expects both.
        writeList(stream, g.shortFaces);
        writeList(stream, g.longFaces);
    }
    return true;
}

}  // namespace kesk::orn2::geom
