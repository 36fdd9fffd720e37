#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

class PortalMesh;

// Turns a soup of polygons into portal polygons: polygons that share an edge form one group, coplanar or not, and
// each group becomes the convex hull of its vertices in the plane of its first polygon. Groups whose hull has only
// two points (all on one line) give no portal.
class PortalPolygonBuilder {
public:
    static constexpr uint32_t c_refused = 0xFFFFFFFFu;

    explicit PortalPolygonBuilder(PortalMesh& owner) : m_owner(owner) {}

    // The vertex's index.
    uint32_t addVertex(const Vec3& vertex);
    // The polygon's number; c_refused (and nothing filed) for fewer than three corners or a vertex index that was
    // never added, since the group's plane is taken from a polygon's first three corners.
    uint32_t addPolygon(const std::vector<uint32_t>& vertexIndexes);
    // Appends the portals of every group to the owner and lets it recompute its bounds.
    void build();

private:
    using Edge = std::pair<uint32_t, uint32_t>;
    // A polygon's number and the edge's place in it (from corner k to corner k + 1).
    using EdgeUse = std::pair<uint32_t, uint32_t>;

    void floodPolygons(const std::vector<EdgeUse>& uses, std::set<uint32_t>& group);
    static Edge edgeOf(const std::vector<uint32_t>& polygon, uint32_t k);

    std::map<Edge, std::vector<EdgeUse>> m_edges;
    PortalMesh& m_owner;
    std::vector<std::vector<uint32_t>> m_polygons;
    std::vector<Vec3> m_vertices;
    std::vector<bool> m_processed;
};

// The first and third coordinates of points in a plane frame; the hull lists its pivot (least z, then greatest x)
// first and goes round counter-clockwise.
struct HullPoint {
    float x = 0.0f;
    float z = 0.0f;
};
std::vector<HullPoint> convexHullXZ(const std::vector<HullPoint>& points);

}  // namespace kesk::orn2::geom
