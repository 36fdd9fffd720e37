#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Engine/Core/IStream.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

// One triangle of a tree, 32 bytes, written to streams as it stands in memory.
struct BspFace {
    Vec3 normal;  // unit normal of (V2 - V1) x (V1 - V0), zero for a degenerate triangle
    uint32_t mark = 0;  // the number of the last query of the tree that examined the face
    uint32_t vertex[3] = {};  // into the owner's vertices
    uint32_t datum = 0;  // the owner's: a material, a polygon number
};
static_assert(sizeof(BspFace) == 32);

// A node with faces is a leaf; one without is an interior node split by its plane, or the root of an empty tree.
struct BspNode {
    uint32_t faceCount = 0;
    BspFace** faces = nullptr;
    Vec3 planePoint;
    Vec3 planeNormal;
    BspNode* front = nullptr;
    BspNode* back = nullptr;
    // Built trees only: the list the node owns, and the axes (bit 0 x, 1 y, 2 z) along which a split handed this
    // very list back whole, so that a split along them would only repeat an ancestor's plane.
    std::unique_ptr<BspFace*[]> ownedFaces;
    uint8_t wholeAxes = 0;
};

// A binary space partition over an owner's triangles, narrowing a segment to the few faces it may cross. Split
// planes lie one unit apart from the owner's box minimum along fixed axes. A tree is empty, built (init and the
// build schedule; nodes and lists allocated one by one) or loaded from a stream (three blocks in all).
class BspTree {
public:
    BspTree() = default;
    ~BspTree();
    BspTree(const BspTree&) = delete;
    BspTree& operator=(const BspTree&) = delete;

    // Takes the faces (vertex numbers and datum filled in) into an empty tree as one leaf, computing each normal
    // from the vertices; a tree that already holds faces is left as it is.
    void init(std::span<const Vec3> vertices, const std::vector<BspFace>& faces);
    // One pass over the tree: each leaf of ten faces or more is split once by the plane normal to `axis` that
    // halves its faces best; the new children wait for the next pass. Answers the number of leaves split.
    uint32_t splitPass(std::span<const Vec3> vertices, const Vec3& boxMin, const Vec3& boxMax, const Vec3& axis);
    // The fixed series of passes every owner runs after init over its box: more of them the larger the box.
    void runBuildSchedule(std::span<const Vec3> vertices, const Vec3& boxMin, const Vec3& boxMax);

    // Appends the faces that the segment may cross from their front, each once, front subtrees before back ones.
    bool query(std::vector<const BspFace*>& result, const Vec3& start, const Vec3& end);

    // Three counts (reference total, node count, face count), the face records, then the nodes depth first.
    bool save(io::IStream& stream);
    // False for a stream that ends early or whose counts, node records or face numbers do not hold together; the
    // tree is then empty. The owner checks the records' vertex numbers and data against its own lists.
    bool load(io::IStream& stream);
    void clear();

    // 1 when the point lies on the front of the node's plane or on it, else 2.
    static int classifyPoint(const BspNode& node, const Vec3& point);

    const std::vector<BspFace>& getFaces() const { return m_faces; }
    const BspNode& getRoot() const { return m_root; }
    uint32_t getNodeCount() const { return m_nodeCount; }
    uint32_t getReferenceTotal() const { return m_referenceTotal; }
    bool isLoaded() const { return m_loaded; }

private:
    BspNode* createNode(std::vector<BspFace*>& faces);
    std::unique_ptr<BspFace*[]> allocFaceList(uint32_t count);
    void split(BspNode& node, std::span<const Vec3> vertices, const Vec3& boxMin, const Vec3& boxMax,
               const Vec3& axis, uint8_t axisBit);
    uint32_t faceIndex(const BspFace* face) const;
    bool readNode(io::IStream& stream, BspNode& node, uint32_t& referencesUsed, uint32_t referenceCapacity);
    void writeNode(io::IStream& stream, const BspNode& node);

    bool m_loaded = false;
    BspNode m_root;
    std::vector<BspFace> m_faces;
    uint32_t m_nodeCount = 0;
    uint32_t m_referenceTotal = 0;
    std::unique_ptr<BspNode[]> m_nodePool;
    std::unique_ptr<BspFace*[]> m_referencePool;
    std::vector<std::unique_ptr<BspNode>> m_builtNodes;
    uint32_t m_queryNumber = 0;
    // Scratch kept between calls so that queries, reads and writes allocate nothing once grown; deep trees are
    // walked with these stacks, never by recursion.
    std::vector<const BspNode*> m_queryStack;
    std::vector<uint32_t> m_indexScratch;
};

}  // namespace kesk::orn2::geom
