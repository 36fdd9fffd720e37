/*
 * Finds the portal polygon that a segment crosses, keeping the polygons as corner lists beside a
 * tree of triangles fanned from them. Each triangle carries its polygon's number, and its vertex
 * numbers are turned into offsets within that polygon, so polygons and tree must always match.
 * Polygons come from a builder, which is started, filled and finished in that order, or from a
 * stream. A crossing test moves the segment into the mesh's frame, rejects it by the bounds, tests
 * the tree's candidates and turns the chosen hit back.
 */
#include "Engine/Geom/Collision/PortalMesh.h"

#include <cfloat>

#include "Engine/Geom/Collision/CollisionPrimitives.h"
#include "Engine/Geom/Collision/CollisionStream.h"

namespace kesk::orn2::geom {

using namespace collisionstream;

namespace {

// Loading trusts the layout of a stored tree from version 4 on, so a new number must be fitted
// into its version branches.
constexpr uint32_t c_savedVersion = 4;

// Kept from call to call, shared by every portal mesh: a crossing test allocates nothing once it has grown.
std::vector<const BspFace*>& portalCandidates() {
    // One list without a lock serves all meshes, so two crossing tests must not run at the same
    // time.
    static std::vector<const BspFace*> list;
    return list;
}

// Applies the first three rows and leaves out the translation in row 3: (1, 0, 0) comes out as row
// 0. Points need their translation handled separately.
Vec3 rotateByRows(const Mat4& m, const Vec3& v) {
    return add(add(scale(m.row(0), v.x), scale(m.row(1), v.y)), scale(m.row(2), v.z));
}

}  // namespace

PortalMesh::PortalMesh() { m_bounds.stale = true; }

IBase* PortalMesh::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IPortalMesh: return interfaceOf<IPortalMesh>(this);
        case IID_IPortalCollider: return interfaceOf<IPortalCollider>(this);
        case IID_IPersist:
        case IID_IStreamPersist: return interfaceOf<IStreamPersist>(this);
        default: return nullptr;
    }
}

// Replaces the contents of `out` with a copy of the corners. The portal number is not checked and
// must be below the polygon count.
std::vector<Vec3>& PortalMesh::getPortalVertices(uint32_t portal, std::vector<Vec3>& out) {
    out = m_polygons[portal];
    return out;
}

// With `forward` the segment runs from a to b, otherwise from b to a. `portal`, `normal` and
// `point` are written on a hit alone, while `depth` is already overwritten once the bounds are
// passed.
bool PortalMesh::collide(uint32_t& portal, Vec3& normal, Vec3& point, float& depth, const Mat4& transform,
                         const Vec3& a, const Vec3& b, bool forward) {
    const Vec3& s = forward ? a : b;
    const Vec3& e = forward ? b : a;
    Mat4 inverse;
    // This inversion requires a transform without scale or shear. Row 3 is subtracted before
    // rotating, so the inverse's own translation is not needed.
    inverse.invertOrthonormal(transform);
    const Vec3 localStart = rotateByRows(inverse, sub(s, transform.row(3)));
    const Vec3 localEnd = add(localStart, rotateByRows(inverse, sub(e, s)));

    BoundingBox box;
    box.min = Vec3(999999.0f, 999999.0f, 999999.0f);
    box.max = Vec3(-999999.0f, -999999.0f, -999999.0f);
    box.addPoint(localStart);
    box.addPoint(localEnd);
    const Vec3& lo = m_bounds.min;
    const Vec3& hi = m_bounds.max;
    // Touching counts as overlap: a segment from z = 1 to z = 0 that ends on a portal lying flat
    // in z = 0 still goes on to the triangle test.
    if (!(lo.x <= box.max.x && box.min.x <= hi.x && lo.y <= box.max.y && box.min.y <= hi.y && lo.z <= box.max.z &&
          box.min.z <= hi.z))
        return false;

    std::vector<const BspFace*>& list = portalCandidates();
    list.clear();
    m_tree.query(list, localStart, localEnd);
    depth = forward ? FLT_MAX : -FLT_MAX;
    const BspFace* best = nullptr;
    Vec3 bestPoint;
    for (const BspFace* face : list) {
        const std::vector<Vec3>& polygon = m_polygons[face->datum];
        Vec3 hit;
        float endPlane = 0.0f, travel = 0.0f;
        // Tree vertex numbers run across all polygons, and vertex[0] is the polygon's first
        // corner. For a polygon starting at 4, triangle 4, 6, 7 becomes corners 0, 2 and 3.
        if (!segmentTriangleIntersect(polygon[0], polygon[face->vertex[1] - face->vertex[0]],
                                      polygon[face->vertex[2] - face->vertex[0]], face->normal, localStart, localEnd,
                                      hit, endPlane, travel, false))
            continue;
        // Strict comparisons: of equal depths the earlier candidate stays.
        if (forward ? endPlane < depth : endPlane > depth) {
            depth = endPlane;
            bestPoint = hit;
            best = face;
        }
    }
    if (!best) return false;
    normal = rotateByRows(transform, best->normal);
    point = add(rotateByRows(transform, bestPoint), transform.row(3));
    portal = best->datum;
    return true;
}

// Starting again before finishing discards the unfinished builder and what was added to it.
void PortalMesh::startBuilder() { m_builder = std::make_unique<PortalPolygonBuilder>(*this); }

// Without a started builder the vertex is refused through the return value and nothing changes.
uint32_t PortalMesh::addVertex(const Vec3& vertex) {
    return m_builder ? m_builder->addVertex(vertex) : PortalPolygonBuilder::c_refused;
}

uint32_t PortalMesh::addPolygon(const std::vector<uint32_t>& vertexIndexes) {
    return m_builder ? m_builder->addPolygon(vertexIndexes) : PortalPolygonBuilder::c_refused;
}

// Does nothing unless a builder was started. The bounds must be up to date by the time the tree is
// rebuilt, since the build schedule reads them.
void PortalMesh::finishBuilder() {
    if (!m_builder) return;
    m_builder->build();
    m_builder.reset();
    // The tree keeps its faces once built: a second round of building must start it afresh.
    m_tree.clear();
    rebuildTree();
}

void PortalMesh::computeBounds() {
    // No polygons give a zero box at the origin. Polygons that all lack corners leave the box
    // inverted, which no segment overlaps.
    if (m_polygons.empty()) {
        m_bounds.min = m_bounds.max = Vec3();
    } else {
        m_bounds.min = Vec3(FLT_MAX, FLT_MAX, FLT_MAX);
        m_bounds.max = Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const std::vector<Vec3>& polygon : m_polygons)
            for (const Vec3& v : polygon) {
                m_bounds.min = Vec3(std::min(m_bounds.min.x, v.x), std::min(m_bounds.min.y, v.y),
                                    std::min(m_bounds.min.z, v.z));
                m_bounds.max = Vec3(std::max(m_bounds.max.x, v.x), std::max(m_bounds.max.y, v.y),
                                    std::max(m_bounds.max.z, v.z));
            }
    }
    m_bounds.stale = true;
}

// Corners are copied polygon by polygon without sharing, which keeps each polygon's numbers
// consecutive from `base`, as the crossing test needs.
void PortalMesh::rebuildTree() {
    std::vector<Vec3> vertices;
    std::vector<BspFace> triangles;
    for (uint32_t polygon = 0; polygon < m_polygons.size(); ++polygon) {
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        const std::vector<Vec3>& corners = m_polygons[polygon];
        vertices.insert(vertices.end(), corners.begin(), corners.end());
        // A four-cornered polygon at base 4 gives 4, 5, 6 and 4, 6, 7; fewer than three corners
        // give none. Writing i + 1 on the left avoids subtracting from an unsigned size of 0.
        for (uint32_t i = 1; i + 1 < corners.size(); ++i) {
            BspFace triangle;
            triangle.vertex[0] = base;
            triangle.vertex[1] = base + i;
            triangle.vertex[2] = base + i + 1;
            triangle.datum = polygon;
            triangles.push_back(triangle);
        }
    }
    m_tree.init(vertices, triangles);
    m_tree.runBuildSchedule(vertices, m_bounds.min, m_bounds.max);
}

// A stored tree is read independently of the polygons, so this check is what allows the crossing
// test to index corners directly.
bool PortalMesh::treeFitsPolygons() const {
    for (const BspFace& face : m_tree.getFaces()) {
        if (face.datum >= m_polygons.size()) return false;
        const size_t corners = m_polygons[face.datum].size();
        // Unsigned: a vertex number below the first one wraps round and fails too.
        if (corners == 0 || face.vertex[1] - face.vertex[0] >= corners || face.vertex[2] - face.vertex[0] >= corners)
            return false;
    }
    return true;
}

// After a failure the polygons and the tree may not belong together, so the mesh must not be
// queried until a load succeeds.
bool PortalMesh::load(io::IStream& stream) {
    uint32_t version = 0, polygonCount = 0;
    // Even a polygon without corners takes four bytes for its count, which bounds how many the
    // stream can hold.
    if (!readU32(stream, version) || !readU32(stream, polygonCount) ||
        !fits(stream, polygonCount, sizeof(uint32_t)))
        return false;
    m_polygons.resize(polygonCount);
    for (std::vector<Vec3>& polygon : m_polygons) {
        uint32_t corners = 0;
        if (!readU32(stream, corners) || !fits(stream, corners, sizeof(Vec3))) return false;
        polygon.resize(corners);
        if (!readBlock(stream, polygon.data(), uint64_t(corners) * sizeof(Vec3))) return false;
    }
    // Must precede `rebuildTree`, which hands these bounds to the tree's build.
    computeBounds();
    m_tree.clear();
    if (version >= 4) return m_tree.load(stream) && treeFitsPolygons();
    if (version >= 2) {
        // Versions 2 and 3 carry a tree that must read properly but is then dropped and rebuilt
        // from the polygons; versions below 2 go straight to rebuilding.
        if (!m_tree.load(stream)) return false;
        m_tree.clear();
    }
    rebuildTree();
    return true;
}

// The bounds are left out because loading derives them from the corners. The tree goes last, so
// that the polygons are there to check it against.
bool PortalMesh::save(io::IStream& stream) {
    writeU32(stream, c_savedVersion);
    writeU32(stream, static_cast<uint32_t>(m_polygons.size()));
    for (const std::vector<Vec3>& polygon : m_polygons) {
        writeU32(stream, static_cast<uint32_t>(polygon.size()));
        writeBlock(stream, polygon.data(), uint64_t(polygon.size()) * sizeof(Vec3));
    }
    m_tree.save(stream);
    return true;
}

}  // namespace kesk::orn2::geom
