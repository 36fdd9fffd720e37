/*
 * Gathers vertices and polygons by index, files each polygon under its edges, and turns groups of
 * polygons joined by edges into flat convex outlines for the owning mesh. build takes an edge from
 * the map, lets floodPolygons walk from polygon to polygon while it erases the edges it passes,
 * then drops the gathered vertices onto the starting polygon's plane and has convexHullXZ find the
 * outline. The loop ends when the edge map is empty. Vertices must be added before the polygons
 * that name them.
 */
#include "Engine/Geom/Collision/PortalPolygonBuilder.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/Collision/PortalMesh.h"

namespace kesk::orn2::geom {

namespace {

// A rigid frame on a polygon's plane: (w, q, u) axes at `origin`, q being the plane's normal.
struct PlaneFrame {
    Vec3 origin;
    Vec3 w;
    Vec3 q;
    Vec3 u;

    // The y of the result is the height above the plane; toWorld undoes this as long as the axes
    // are unit length and perpendicular.
    Vec3 toFrame(const Vec3& p) const {
        const Vec3 d = sub(p, origin);
        return Vec3(dot(w, d), dot(q, d), dot(u, d));
    }
    Vec3 toWorld(const Vec3& p) const {
        return add(origin, add(add(scale(w, p.x), scale(q, p.y)), scale(u, p.z)));
    }
};

// With a unit n at right angles to b - a, q comes out equal to n: a = (0,0,0), b = (1,0,0), n =
// (0,0,1) give u = (1,0,0), w = (0,1,0), q = (0,0,1).
PlaneFrame makePlaneFrame(const Vec3& a, const Vec3& b, const Vec3& n) {
    PlaneFrame f;
    f.origin = a;
    f.u = sub(b, a);
    f.u.normalize();
    f.w = cross(n, f.u);
    f.w.normalize();
    f.q = cross(f.u, f.w);
    return f;
}

PlaneFrame polygonPlaneFrame(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = cross(sub(b, a), sub(c, a));
    n.normalize();
    return makePlaneFrame(a, b, n);
}

// Positive when c lies left of a → b with x to the right and z up, zero when it is on the line:
// (0,0), (1,0), (1,1) give 1.
float crossXZ(const HullPoint& a, const HullPoint& b, const HullPoint& c) {
    return (c.z - a.z) * (b.x - a.x) - (c.x - a.x) * (b.z - a.z);
}

}  // namespace

// A Graham scan. For the unit square the pivot is (1,0); the keys of (1,1), (0,1) and (0,0) are 0,
// -0.707 and -1, so the hull lists them in that order after the pivot.
std::vector<HullPoint> convexHullXZ(const std::vector<HullPoint>& points) {
    std::vector<HullPoint> hull;
    if (points.empty()) return hull;
    size_t pivot = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const HullPoint& p = points[i];
        const HullPoint& best = points[pivot];
        if (p.z < best.z || (p.z == best.z && p.x > best.x)) pivot = i;
    }
    const HullPoint origin = points[pivot];
    struct Ordered {
        float key;
        float distanceSquared;
        HullPoint point;
    };
    std::vector<Ordered> ordered;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == pivot) continue;
        const float dx = points[i].x - origin.x;
        const float dz = points[i].z - origin.z;
        const float d2 = dx * dx + dz * dz;
        // Drops copies of the pivot and points within about 0.03 of it, which also keeps the
        // division below away from zero.
        if (d2 < 0.001f) continue;
        ordered.push_back({dx / std::sqrt(d2), d2, points[i]});
    }
    // Round from the pivot's right: the cosine of the angle falls.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Ordered& l, const Ordered& r) { return l.key > r.key; });
    // Of points in one direction from the pivot only the farthest can be a corner.
    std::vector<Ordered> kept;
    for (const Ordered& o : ordered) {
        if (!kept.empty() && kept.back().key == o.key) {
            if (o.distanceSquared > kept.back().distanceSquared) kept.back() = o;
            continue;
        }
        kept.push_back(o);
    }
    hull.push_back(origin);
    // A zero cross product pops too, so points in the middle of a straight side vanish. The pivot
    // stays, since popping needs two points in the hull.
    for (const Ordered& o : kept) {
        while (hull.size() >= 2 && crossXZ(hull[hull.size() - 2], hull.back(), o.point) <= 0.0f) hull.pop_back();
        hull.push_back(o.point);
    }
    return hull;
}

uint32_t PortalPolygonBuilder::addVertex(const Vec3& vertex) {
    m_vertices.push_back(vertex);
    return static_cast<uint32_t>(m_vertices.size() - 1);
}

// The smaller index comes first, so neighbours that run along an edge in opposite directions share
// one entry. The last corner wraps to the first: {5, 2, 9} with k = 2 gives (5, 9).
PortalPolygonBuilder::Edge PortalPolygonBuilder::edgeOf(const std::vector<uint32_t>& polygon, uint32_t k) {
    const uint32_t a = polygon[k];
    const uint32_t b = polygon[(k + 1) % polygon.size()];
    return {std::min(a, b), std::max(a, b)};
}

uint32_t PortalPolygonBuilder::addPolygon(const std::vector<uint32_t>& vertexIndexes) {
    // An empty list passes this test; the corner count below is what refuses it.
    const bool known = std::all_of(vertexIndexes.begin(), vertexIndexes.end(),
                                   [this](uint32_t i) { return i < m_vertices.size(); });
    if (vertexIndexes.size() < 3 || !known) {
        VD_LOG(c_DTWarning) << "portal builder: a polygon needs three corners among the added vertices";
        return c_refused;
    }
    const uint32_t number = static_cast<uint32_t>(m_polygons.size());
    m_polygons.push_back(vertexIndexes);
    for (uint32_t k = 0; k < vertexIndexes.size(); ++k) m_edges[edgeOf(vertexIndexes, k)].push_back({number, k});
    m_processed.push_back(false);
    return number;
}

void PortalPolygonBuilder::floodPolygons(const std::vector<EdgeUse>& uses, std::set<uint32_t>& group) {
    // Only the first two polygons filed under an edge are entered through it.
    for (size_t i = 0; i < uses.size() && i < 2; ++i) {
        const uint32_t polygon = uses[i].first;
        if (m_processed[polygon]) continue;
        m_processed[polygon] = true;
        const std::vector<uint32_t>& corners = m_polygons[polygon];
        for (uint32_t k = 0; k < corners.size(); ++k) {
            auto found = m_edges.find(edgeOf(corners, k));
            if (found == m_edges.end()) continue;
            // Taken out of the map before the recursion: nested calls must not meet this edge
            // again, and the list has to outlive the erased entry.
            const std::vector<EdgeUse> next = std::move(found->second);
            group.insert(found->first.first);
            group.insert(found->first.second);
            m_edges.erase(found);
            floodPolygons(next, group);
        }
    }
}

void PortalPolygonBuilder::build() {
    std::set<uint32_t> group;
    while (!m_edges.empty()) {
        auto first = m_edges.begin();
        const std::vector<EdgeUse> uses = std::move(first->second);
        group.insert(first->first.first);
        group.insert(first->first.second);
        m_edges.erase(first);

        const std::vector<uint32_t>& framing = m_polygons[uses.front().first];
        const PlaneFrame frame =
            polygonPlaneFrame(m_vertices[framing[0]], m_vertices[framing[1]], m_vertices[framing[2]]);
        floodPolygons(uses, group);

        // Copies: a vertex that two groups share keeps its place for the second one.
        std::vector<HullPoint> flat;
        for (uint32_t index : group) {
            const Vec3 p = frame.toFrame(m_vertices[index]);
            // The height is dropped here and set to 0 on the way back, so vertices off the plane
            // end up projected on it.
            flat.push_back({p.x, p.z});
        }
        const std::vector<HullPoint> hull = convexHullXZ(flat);
        if (hull.size() > 2) {
            std::vector<Vec3> portal;
            for (const HullPoint& h : hull) portal.push_back(frame.toWorld(Vec3(h.x, 0.0f, h.z)));
            m_owner.m_polygons.push_back(std::move(portal));
        }
        group.clear();
    }
    // Brings only the owner's bounds up to date; its tree is not touched here.
    m_owner.computeBounds();
}

}  // namespace kesk::orn2::geom
