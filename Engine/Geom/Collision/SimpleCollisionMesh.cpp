/*
 * Holds a triangle mesh with a tree over its faces and finds where a moving point first crosses
 * it. collide brings the movement into the mesh's frame, rejects it against the box, asks the tree
 * for candidate faces, keeps the nearest crossing and carries the result back to world space. The
 * mesh is filled either by load or by addVertex and addFace followed by finish, which builds the
 * tree that collide needs. The scale set by collideScaled and the candidate list are shared by all
 * meshes, so collisions must run one at a time.
 */
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/Collision/CollisionPrimitives.h"
#include "Engine/Geom/Collision/CollisionStream.h"

namespace kesk::orn2::geom {

using namespace collisionstream;

// collisionScale is read only while this is true; between calls it just keeps the last scale used.
bool collisionScaleActive = false;
Vec3 collisionScale;

namespace {

constexpr uint32_t c_simpleMeshVersion = 5;
// Faces that a caller asking with material 0 passes through.
constexpr uint32_t c_passThroughMaterial = 90;

// Kept from call to call so that a collision allocates nothing once it has grown.
std::vector<const BspFace*>& simpleMeshCandidates() {
    // One list for all callers: collide clears it first, and its pointers lead into the tree of
    // the mesh being tested.
    static std::vector<const BspFace*> list;
    return list;
}

Vec3 multiply(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }
// No component of b may be zero, so a mesh cannot be flattened by its scale.
Vec3 divide(const Vec3& a, const Vec3& b) { return Vec3(a.x / b.x, a.y / b.y, a.z / b.z); }

}  // namespace

bool collideScaled(IVectorCollider& collider, const Vec3& scale, bool ignoreFacing, const Mat4& transform,
                   const Vec3& point, const Vec3& movement, Vec3& outNormal, Vec3& outContact, float& outApproach,
                   float& outDepth, float& outTravelDepth, uint32_t* ioMaterial) {
    collisionScaleActive = true;
    collisionScale = scale;
    const bool hit = collider.collide(ignoreFacing, transform, point, movement, outNormal, outContact, outApproach,
                                      outDepth, outTravelDepth, ioMaterial);
    // The flag must drop before returning: the next plain collide reads it too and would divide
    // its segment by this scale.
    collisionScaleActive = false;
    return hit;
}

SimpleCollisionMesh::SimpleCollisionMesh() { m_box.stale = true; }

// Several bases could stand for IBase; answering through the same one each time keeps the pointer
// usable as the object's identity.
IBase* SimpleCollisionMesh::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IVectorCollider: return interfaceOf<IVectorCollider>(this);
        case IID_ICollisionMesh: return interfaceOf<ICollisionMesh>(this);
        case IID_IPersist:
        case IID_IStreamPersist: return interfaceOf<IStreamPersist>(this);
        default: return nullptr;
    }
}

// The index is not checked here; load refuses trees whose faces name vertices beyond the array.
Vec3 SimpleCollisionMesh::position(uint32_t vertex) const {
    const CollisionVertex& v = m_vertices[vertex];
    return Vec3(v.x, v.y, v.z);
}

// Outputs count only when the result is true: a miss may leave outTravelDepth at 1e9, and the
// approach value is not written at all. ioMaterial works both ways, 0 on entry asking to pass over
// some faces and a hit replacing it with the face's material, so a caller that reuses the variable
// must set it again.
bool SimpleCollisionMesh::collide(bool ignoreFacing, const Mat4& transform, const Vec3& point, const Vec3& movement,
                                  Vec3& outNormal, Vec3& outContact, float&, float& outDepth,
                                  float& outTravelDepth, uint32_t* ioMaterial) {
    const Vec3 r0 = transform.row(0), r1 = transform.row(1), r2 = transform.row(2), t = transform.row(3);
    const Vec3 rel = sub(point, t);
    // Dotting with the rows undoes the rotation, which holds only for unit, perpendicular rows.
    // With no rotation, t = (10,0,0), point (12,0,0) and scale (2,1,1), p is first (2,0,0) and
    // then (1,0,0).
    Vec3 p(dot(rel, r0), dot(rel, r1), dot(rel, r2));
    Vec3 m(dot(movement, r0), dot(movement, r1), dot(movement, r2));
    if (collisionScaleActive) {
        p = divide(p, collisionScale);
        m = divide(m, collisionScale);
    }
    const Vec3 e = add(p, m);
    const Vec3& lo = m_box.min;
    const Vec3& hi = m_box.max;
    // Compares the box around the segment with the mesh's box; touching counts as overlap, so a
    // flat mesh can still be hit.
    if (!(lo.x <= std::max(p.x, e.x) && hi.x >= std::min(p.x, e.x) && lo.y <= std::max(p.y, e.y) &&
          hi.y >= std::min(p.y, e.y) && lo.z <= std::max(p.z, e.z) && hi.z >= std::min(p.z, e.z)))
        return false;

    std::vector<const BspFace*>& list = simpleMeshCandidates();
    list.clear();
    m_tree.query(list, p, e);
    outTravelDepth = 1e9f;
    const BspFace* best = nullptr;
    Vec3 bestHit;
    // Without a material pointer no face is passed over.
    const bool passOver = ioMaterial && *ioMaterial == 0;
    for (const BspFace* face : list) {
        if (passOver && face->datum == c_passThroughMaterial) continue;
        Vec3 hit;
        float endPlane = 0.0f, travel = 0.0f;
        if (!segmentTriangleIntersect(position(face->vertex[0]), position(face->vertex[1]), position(face->vertex[2]),
                                      face->normal, p, e, hit, endPlane, travel, ignoreFacing))
            continue;
        // Strictly below: of crossings at the same point along the segment the first one met stays.
        if (travel < outTravelDepth) {
            outTravelDepth = travel;
            outDepth = endPlane;
            bestHit = hit;
            best = face;
        }
    }
    if (!best) return false;

    Vec3 n = best->normal;
    if (collisionScaleActive) {
        // The scale belongs to the mesh's frame, so it is applied before the rotation and
        // translation below.
        bestHit = multiply(bestHit, collisionScale);
        // A plane's normal goes through the inverse scale; the end's distance from it shrinks by the same length.
        n = divide(n, collisionScale);
        const float stretch = length(n);
        n.normalize();
        // For normal (0,1,0) and scale (1,3,1) n becomes (0,1/3,0), stretch is 1/3, and a depth of
        // -0.2 becomes -0.6.
        if (stretch > 0.0f) outDepth /= stretch;
        // The travel is measured along the divided movement: with scale 2 on all axes a movement
        // of length 4 becomes 2, and a travel of 1.5 turns back into 3.
        outTravelDepth *= length(movement) / length(m);
    }
    // Summing the rows weighted by the components reverses the dot products above. The normal is a
    // direction and so does not get t.
    outNormal = add(add(scale(r0, n.x), scale(r1, n.y)), scale(r2, n.z));
    outContact = add(add(add(scale(r0, bestHit.x), scale(r1, bestHit.y)), scale(r2, bestHit.z)), t);
    if (ioMaterial) *ioMaterial = best->datum;
    return true;
}

// Reads the fields in the order save writes them. A false return can leave newly read vertices and
// faces in place, so only a true one makes the mesh fit for use.
bool SimpleCollisionMesh::load(io::IStream& stream) {
    uint32_t version = 0;
    if (!readU32(stream, version) || version != c_simpleMeshVersion) return false;
    uint32_t vertexCount = 0;
    // The count is tested before the resize, so a refused one never sizes the array.
    if (!readU32(stream, vertexCount) || !fits(stream, vertexCount, sizeof(CollisionVertex))) return false;
    m_vertices.resize(vertexCount);
    if (!readBlock(stream, m_vertices.data(), uint64_t(vertexCount) * sizeof(CollisionVertex))) return false;
    uint32_t faceCount = 0;
    if (!readU32(stream, faceCount) || !fits(stream, faceCount, sizeof(CollisionFace))) return false;
    m_faces.resize(faceCount);
    if (!readBlock(stream, m_faces.data(), uint64_t(faceCount) * sizeof(CollisionFace))) return false;
    for (const CollisionFace& face : m_faces)
        if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount) return false;

    // Starting at zero can only make the box larger than the vertices need, which costs collide
    // some early rejections but no hits.
    m_box.min = m_box.max = Vec3();
    for (const CollisionVertex& v : m_vertices) m_box.addPoint(v.x, v.y, v.z);
    m_box.stale = true;

    if (!m_tree.load(stream)) return false;
    // The tree stores its own vertex numbers, apart from those in m_faces, and collide indexes
    // with them unchecked. Clearing it keeps bad numbers from being used.
    for (const BspFace& face : m_tree.getFaces())
        for (uint32_t v : face.vertex)
            if (v >= vertexCount) {
                m_tree.clear();
                return false;
            }
    return true;
}

bool SimpleCollisionMesh::save(io::IStream& stream) {
    writeU32(stream, c_simpleMeshVersion);
    writeU32(stream, static_cast<uint32_t>(m_vertices.size()));
    writeBlock(stream, m_vertices.data(), uint64_t(m_vertices.size()) * sizeof(CollisionVertex));
    writeU32(stream, static_cast<uint32_t>(m_faces.size()));
    writeBlock(stream, m_faces.data(), uint64_t(m_faces.size()) * sizeof(CollisionFace));
    return m_tree.save(stream);
}

void SimpleCollisionMesh::addVertex(const Vec3& p) {
    m_vertices.push_back({p.x, p.y, p.z, 0});
    m_box.addPoint(p);
}

// The indexes are not checked here; the vertices they name must exist by the time finish runs.
// Being 16 bits wide, they reach no vertex beyond 65535.
void SimpleCollisionMesh::addFace(uint16_t a, uint16_t b, uint16_t c, uint16_t material) {
    m_faces.push_back({a, b, c, material});
}

// Faces added after this call are not in the tree until it is called again.
void SimpleCollisionMesh::finish() {
    assignVertexMaterials();
    buildTree();
}

void SimpleCollisionMesh::assignVertexMaterials() {
    for (const CollisionFace& face : m_faces)
        for (uint16_t v : {face.a, face.b, face.c}) m_vertices[v].material = face.material;
}

void SimpleCollisionMesh::buildTree() {
    std::vector<BspFace> records;
    records.reserve(m_faces.size());
    for (const CollisionFace& face : m_faces) {
        BspFace record;
        record.vertex[0] = face.a;
        record.vertex[1] = face.b;
        record.vertex[2] = face.c;
        // The datum is what collide compares and reports as the material, so hits take it from the
        // face and not from the vertices.
        record.datum = face.material;
        records.push_back(record);
    }
    std::vector<Vec3> positions;
    positions.reserve(m_vertices.size());
    for (const CollisionVertex& v : m_vertices) positions.emplace_back(v.x, v.y, v.z);
    m_tree.init(positions, records);
    // A box with a diagonal under 0.001, as when all vertices sit at the origin, gives the
    // schedule no space to divide.
    if (length(sub(m_box.max, m_box.min)) < 0.001f) {
        VD_LOG_FATAL << "Bounding box is zero for collisionmesh";
        return;
    }
    m_tree.runBuildSchedule(positions, m_box.min, m_box.max);
}

}  // namespace kesk::orn2::geom
