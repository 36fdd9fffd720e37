#include "Engine/Geom/Collision/BspTree.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/Collision/BspSweep.h"
#include "Engine/Geom/Collision/CollisionStream.h"

namespace kesk::orn2::geom {

using namespace collisionstream;

namespace {

constexpr uint32_t c_leafLimit = 10;
// The fewest bytes a node record takes: plane, face count and the two child flags.
constexpr uint32_t c_minNodeRecordBytes = 24 + 4 + 1 + 1;

int classify(const Vec3& planePoint, const Vec3& planeNormal, const Vec3& point) {
    return dot(sub(point, planePoint), planeNormal) >= 0.0f ? 1 : 2;
}

// Front, back, or both when the face's vertices lie on either side.
struct Sides {
    bool front;
    bool back;
};

Sides sidesOf(const BspFace& face, std::span<const Vec3> vertices, const Vec3& planePoint, const Vec3& normal) {
    bool front = false, back = false;
    for (uint32_t v : face.vertex) (classify(planePoint, normal, vertices[v]) == 1 ? front : back) = true;
    return {front, back};
}

uint8_t axisBitOf(const Vec3& axis) {
    if (axis == Vec3(1, 0, 0)) return 1;
    if (axis == Vec3(0, 1, 0)) return 2;
    if (axis == Vec3(0, 0, 1)) return 4;
    return 0;
}

}  // namespace

BspTree::~BspTree() { clear(); }

int BspTree::classifyPoint(const BspNode& node, const Vec3& point) {
    return classify(node.planePoint, node.planeNormal, point);
}

std::unique_ptr<BspFace*[]> BspTree::allocFaceList(uint32_t count) {
    m_referenceTotal += count;
    return std::make_unique<BspFace*[]>(count);
}

BspNode* BspTree::createNode(std::vector<BspFace*>& faces) {
    auto node = std::make_unique<BspNode>();
    node->ownedFaces = allocFaceList(static_cast<uint32_t>(faces.size()));
    std::copy(faces.begin(), faces.end(), node->ownedFaces.get());
    node->faces = node->ownedFaces.get();
    node->faceCount = static_cast<uint32_t>(faces.size());
    ++m_nodeCount;
    m_builtNodes.push_back(std::move(node));
    return m_builtNodes.back().get();
}

void BspTree::init(std::span<const Vec3> vertices, const std::vector<BspFace>& faces) {
    if (!m_faces.empty() || m_root.faceCount != 0 || m_root.front || m_root.back) return;
    if (faces.empty()) return;
    m_faces = faces;
    for (BspFace& face : m_faces) {
        const Vec3& v0 = vertices[face.vertex[0]];
        const Vec3& v1 = vertices[face.vertex[1]];
        const Vec3& v2 = vertices[face.vertex[2]];
        face.normal = cross(sub(v2, v1), sub(v1, v0));
        face.normal.normalize();
        face.mark = 0;
    }
    m_root.ownedFaces = allocFaceList(static_cast<uint32_t>(m_faces.size()));
    for (size_t i = 0; i < m_faces.size(); ++i) m_root.ownedFaces[i] = &m_faces[i];
    m_root.faces = m_root.ownedFaces.get();
    m_root.faceCount = static_cast<uint32_t>(m_faces.size());
}

namespace {

// The best plane of a sweep: the first position whose front or back share lies nearest to a half.
struct BestPlane {
    float score = 10.0f;
    Vec3 point;

    void offer(const Vec3& p, uint32_t front, uint32_t back, float n) {
        const float frontScore = std::fabs(static_cast<float>(front) / n - 0.5f);
        if (frontScore < score) {
            score = frontScore;
            point = p;
        }
        const float backScore = std::fabs(static_cast<float>(back) / n - 0.5f);
        if (backScore < score) {
            score = backScore;
            point = p;
        }
    }
};

// The sweep as stated: every position one unit apart, each face classified at each.
void sweepEveryPosition(const BspNode& node, std::span<const Vec3> vertices, const Vec3& boxMin,
                        const Vec3& boxMax, const Vec3& axis, BestPlane& best) {
    const float n = static_cast<float>(node.faceCount);
    Vec3 p(axis.x == 0.0f ? 0.0f : boxMin.x, axis.y == 0.0f ? 0.0f : boxMin.y, axis.z == 0.0f ? 0.0f : boxMin.z);
    for (;;) {
        uint32_t front = 0, back = 0;
        for (uint32_t i = 0; i < node.faceCount; ++i) {
            const Sides s = sidesOf(*node.faces[i], vertices, p, axis);
            front += s.front;
            back += s.back;
        }
        best.offer(p, front, back, n);
        const Vec3 next = add(p, axis);
        // Far from the origin a unit step is lost in the float: the sweep would stand still for ever.
        if (next == p) break;
        p = next;
        if (!(p.x <= boxMax.x && p.y <= boxMax.y && p.z <= boxMax.z)) break;
    }
}

// The same sweep along a coordinate axis, visiting only the positions where a count changes: a vertex lies in
// front of the position p exactly when its coordinate is at least p (a vertex with a coordinate that is not a
// number, or an infinite one off the axis, never does), so a face counts in front while its largest such key is at
// least p and behind once its smallest is below p. The positions skipped score as the one before them and could
// not have replaced it.
void sweepCountChanges(const BspNode& node, std::span<const Vec3> vertices, const Vec3& boxMin,
                       const Vec3& boxMax, int axis, BestPlane& best) {
    const uint32_t count = node.faceCount;
    std::vector<float> lowest(count), highest(count);
    for (uint32_t i = 0; i < count; ++i) {
        float lo = INFINITY, hi = -INFINITY;
        for (uint32_t v : node.faces[i]->vertex) {
            const Vec3& p = vertices[v];
            bool offAxisFinite = true;
            for (int k = 0; k < 3; ++k)
                if (k != axis && !std::isfinite(p.*c_vec3Axes[k])) offAxisFinite = false;
            const float c = p.*c_vec3Axes[axis];
            const float key = offAxisFinite && !std::isnan(c) ? c : -INFINITY;
            lo = std::min(lo, key);
            hi = std::max(hi, key);
        }
        lowest[i] = lo;
        highest[i] = hi;
    }
    std::sort(lowest.begin(), lowest.end());
    std::sort(highest.begin(), highest.end());
    const float n = static_cast<float>(count);
    SweepLine line(boxMin.*c_vec3Axes[axis], boxMax.*c_vec3Axes[axis]);
    size_t gone = 0, behind = 0;
    for (;;) {
        const float at = line.position();
        while (gone < count && highest[gone] < at) ++gone;
        while (behind < count && lowest[behind] < at) ++behind;
        Vec3 point;
        point.*c_vec3Axes[axis] = at;
        best.offer(point, static_cast<uint32_t>(count - gone), static_cast<uint32_t>(behind), n);
        const float change =
            std::min(gone < count ? highest[gone] : INFINITY, behind < count ? lowest[behind] : INFINITY);
        if (change == INFINITY || !line.passBeyond(change)) break;
    }
}

int coordinateAxisOf(const Vec3& axis) {
    if (axis == Vec3(1, 0, 0)) return 0;
    if (axis == Vec3(0, 1, 0)) return 1;
    if (axis == Vec3(0, 0, 1)) return 2;
    return -1;
}

}  // namespace

void BspTree::split(BspNode& node, std::span<const Vec3> vertices, const Vec3& boxMin, const Vec3& boxMax,
                    const Vec3& axis, uint8_t axisBit) {
    BestPlane best;
    const int k = coordinateAxisOf(axis);
    // The positions sweep the axis from the box minimum with the other coordinates at 0, and only while those
    // zeros stay within the box maximum; a start that is not a finite number gives the one position.
    bool othersWithin = true;
    for (int j = 0; j < 3; ++j)
        if (j != k && !(0.0f <= boxMax.*c_vec3Axes[j])) othersWithin = false;
    if (k >= 0 && othersWithin && std::isfinite(boxMin.*c_vec3Axes[k]))
        sweepCountChanges(node, vertices, boxMin, boxMax, k, best);
    else
        sweepEveryPosition(node, vertices, boxMin, boxMax, axis, best);
    const float bestScore = best.score;
    const Vec3 bestPoint = best.point;
    const Vec3 bestNormal = bestScore == 10.0f ? Vec3() : axis;
    if (bestScore == 10.0f) VD_LOG_FATAL << "no splitplane found";
    node.planePoint = bestPoint;
    node.planeNormal = bestNormal;

    std::vector<BspFace*> frontList, backList;
    for (uint32_t i = 0; i < node.faceCount; ++i) {
        const Sides s = sidesOf(*node.faces[i], vertices, bestPoint, bestNormal);
        if (s.front) frontList.push_back(node.faces[i]);
        if (s.back) backList.push_back(node.faces[i]);
    }
    const uint32_t count = node.faceCount;
    const uint8_t whole = static_cast<uint8_t>(node.wholeAxes | axisBit);
    if (!frontList.empty()) {
        node.front = createNode(frontList);
        if (frontList.size() == count) node.front->wholeAxes = whole;
    }
    if (!backList.empty()) {
        node.back = createNode(backList);
        if (backList.size() == count) node.back->wholeAxes = whole;
    }
    node.ownedFaces.reset();
    node.faces = nullptr;
    node.faceCount = 0;
}

uint32_t BspTree::splitPass(std::span<const Vec3> vertices, const Vec3& boxMin, const Vec3& boxMax,
                            const Vec3& axis) {
    const uint8_t axisBit = axisBitOf(axis);
    uint32_t splits = 0;
    std::vector<BspNode*> stack{&m_root};
    while (!stack.empty()) {
        BspNode* node = stack.back();
        stack.pop_back();
        if (node->faceCount == 0) {
            if (node->back) stack.push_back(node->back);
            if (node->front) stack.push_back(node->front);
            continue;
        }
        if (node->faceCount < c_leafLimit) continue;
        // A list that a split along this axis handed back whole would be split by its parent's plane again,
        // which tells a query nothing new: the box, and so the sweep, is the same for every pass of a build.
        if (node->wholeAxes & axisBit) continue;
        split(*node, vertices, boxMin, boxMax, axis, axisBit);
        ++splits;
    }
    return splits;
}

void BspTree::runBuildSchedule(std::span<const Vec3> vertices, const Vec3& boxMin, const Vec3& boxMax) {
    const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Vec3 e = sub(boxMax, boxMin);
    const auto pass = [&](const Vec3& axis) { return splitPass(vertices, boxMin, boxMax, axis); };
    pass(y);
    pass(y);
    if (e.y > 100.0f) {
        pass(y);
        pass(y);
    }
    for (const Vec3* axis : {&z, &x, &z, &x, &z, &x}) pass(*axis);
    for (;;) {
        bool larger = false;
        uint32_t splits = 0;
        if (e.z > 100.0f) {
            larger = true;
            splits += pass(z);
            splits += pass(z);
        }
        if (e.x > 100.0f) {
            larger = true;
            splits += pass(x);
            splits += pass(x);
        }
        // A round that split nothing leaves the tree as every later round would: a huge box would otherwise
        // run rounds for ever.
        if (!larger || splits == 0) break;
        e = sub(e, Vec3(100, 100, 100));
    }
}

bool BspTree::query(std::vector<const BspFace*>& result, const Vec3& start, const Vec3& end) {
    if (++m_queryNumber == 0) {
        // The numbers have come round: marks from 2^32 queries ago would pass for this one's.
        for (BspFace& face : m_faces) face.mark = 0;
        m_queryNumber = 1;
    }
    const Vec3 d = sub(end, start);
    m_queryStack.clear();
    m_queryStack.push_back(&m_root);
    while (!m_queryStack.empty()) {
        const BspNode* node = m_queryStack.back();
        m_queryStack.pop_back();
        if (node->faceCount > 0) {
            for (uint32_t i = 0; i < node->faceCount; ++i) {
                BspFace* face = node->faces[i];
                if (face->mark == m_queryNumber) continue;
                face->mark = m_queryNumber;
                if (dot(d, face->normal) < 0.0f) result.push_back(face);
            }
            continue;
        }
        const bool startFront = classifyPoint(*node, start) == 1;
        const bool endFront = classifyPoint(*node, end) == 1;
        // Pushed back first, so the whole front subtree comes out before it.
        if (!(startFront && endFront) && node->back) m_queryStack.push_back(node->back);
        if ((startFront || endFront) && node->front) m_queryStack.push_back(node->front);
    }
    return true;
}

void BspTree::clear() {
    m_builtNodes.clear();
    m_nodePool.reset();
    m_referencePool.reset();
    m_root = BspNode();
    m_faces.clear();
    m_faces.shrink_to_fit();
    m_nodeCount = 0;
    m_referenceTotal = 0;
    m_loaded = false;
    m_queryNumber = 0;
}

uint32_t BspTree::faceIndex(const BspFace* face) const {
    const std::less<const BspFace*> before;
    if (!m_faces.empty() && !before(face, m_faces.data()) && before(face, m_faces.data() + m_faces.size()))
        return static_cast<uint32_t>(face - m_faces.data());
    VD_LOG_FATAL << "notfound";
    return 0;
}

void BspTree::writeNode(io::IStream& stream, const BspNode& node) {
    writeBlock(stream, &node.planePoint, sizeof(Vec3));
    writeBlock(stream, &node.planeNormal, sizeof(Vec3));
    writeU32(stream, node.faceCount);
    m_indexScratch.resize(node.faceCount);
    for (uint32_t i = 0; i < node.faceCount; ++i) m_indexScratch[i] = faceIndex(node.faces[i]);
    writeBlock(stream, m_indexScratch.data(), uint64_t(node.faceCount) * sizeof(uint32_t));
}

bool BspTree::save(io::IStream& stream) {
    writeU32(stream, m_referenceTotal);
    writeU32(stream, m_nodeCount);
    writeU32(stream, static_cast<uint32_t>(m_faces.size()));
    writeBlock(stream, m_faces.data(), uint64_t(m_faces.size()) * sizeof(BspFace));
    writeNode(stream, m_root);
    // Each entry is a node whose front part is written (false) or also its back part (true).
    std::vector<std::pair<const BspNode*, bool>> stack{{&m_root, false}};
    while (!stack.empty()) {
        auto& [node, frontDone] = stack.back();
        if (!frontDone) {
            frontDone = true;
            const BspNode* front = node->front;
            io::writeUInt8(&stream, static_cast<uint8_t>(front ? 1 : 0));
            if (front) {
                writeNode(stream, *front);
                stack.push_back({front, false});
            }
        } else {
            const BspNode* back = node->back;
            stack.pop_back();
            io::writeUInt8(&stream, static_cast<uint8_t>(back ? 1 : 0));
            if (back) {
                writeNode(stream, *back);
                stack.push_back({back, false});
            }
        }
    }
    return true;
}

bool BspTree::readNode(io::IStream& stream, BspNode& node, uint32_t& referencesUsed, uint32_t referenceCapacity) {
    // Plane point, plane normal and face count in one read.
    struct Head {
        Vec3 point, normal;
        uint32_t count;
    } head;
    static_assert(sizeof(Head) == 28);
    if (!readBlock(stream, &head, sizeof head)) return false;
    node.planePoint = head.point;
    node.planeNormal = head.normal;
    const uint32_t count = head.count;
    // The pool was sized within the stream, so this also bounds the scratch by what the stream holds.
    if (count > referenceCapacity - referencesUsed) return false;
    m_indexScratch.resize(count);
    if (!readBlock(stream, m_indexScratch.data(), uint64_t(count) * sizeof(uint32_t))) return false;
    BspFace** list = m_referencePool.get() + referencesUsed;
    for (uint32_t i = 0; i < count; ++i) {
        if (m_indexScratch[i] >= m_faces.size()) return false;
        list[i] = &m_faces[m_indexScratch[i]];
    }
    referencesUsed += count;
    node.faceCount = count;
    node.faces = count ? list : nullptr;
    return true;
}

bool BspTree::load(io::IStream& stream) {
    clear();
    m_loaded = true;
    uint32_t referenceTotal = 0, nodeCount = 0, faceCount = 0;
    if (!readU32(stream, referenceTotal) || !readU32(stream, nodeCount) || !readU32(stream, faceCount) ||
        !fits(stream, faceCount, sizeof(BspFace))) {
        clear();
        return false;
    }
    m_faces.resize(faceCount);
    if (!readBlock(stream, m_faces.data(), uint64_t(faceCount) * sizeof(BspFace))) {
        clear();
        return false;
    }
    for (BspFace& face : m_faces) face.mark = 0;

    // The pools hold what the counts promise, but never more than the rest of the stream could fill: a list entry
    // takes 4 bytes of it and a node record at least c_minNodeRecordBytes. A writer's reference total also counts
    // the lists of nodes it split later, so it may well exceed what the stream holds.
    const uint32_t left = stream.bytesLeft();
    const uint32_t nodeCapacity = std::min(nodeCount, left / c_minNodeRecordBytes);
    const uint32_t referenceCapacity = std::min(referenceTotal, left / static_cast<uint32_t>(sizeof(uint32_t)));
    m_nodePool = std::make_unique<BspNode[]>(nodeCapacity);
    // Entries are written before any is read; a builder's total may be several times what the nodes use.
    m_referencePool = std::make_unique_for_overwrite<BspFace*[]>(referenceCapacity);
    m_referenceTotal = referenceTotal;
    m_nodeCount = nodeCount;

    uint32_t nodesUsed = 0, referencesUsed = 0;
    const auto readChild = [&](BspNode*& link) {
        uint8_t present = 0;
        if (!io::readUInt8(&stream, present) || present > 1) return false;
        if (!present) return true;
        if (nodesUsed == nodeCapacity) return false;
        link = &m_nodePool[nodesUsed++];
        return readNode(stream, *link, referencesUsed, referenceCapacity);
    };
    bool ok = readNode(stream, m_root, referencesUsed, referenceCapacity);
    // Each entry is a node whose front flag is still to come (false) or its back flag (true). The stack never
    // holds more than the nodes read, so it stays within the node count plus the root.
    std::vector<std::pair<BspNode*, bool>> stack{{&m_root, false}};
    while (ok && !stack.empty()) {
        auto& [node, frontDone] = stack.back();
        BspNode* parent = node;
        if (!frontDone) {
            frontDone = true;
            ok = readChild(parent->front);
            if (ok && parent->front) stack.push_back({parent->front, false});
        } else {
            stack.pop_back();
            ok = readChild(parent->back);
            if (ok && parent->back) stack.push_back({parent->back, false});
        }
    }
    if (!ok) {
        clear();
        return false;
    }
    return true;
}

}  // namespace kesk::orn2::geom
