/*
 * Keeps objects in a binary tree of nested spheres and answers sphere, segment and view queries by
 * skipping a subtree as soon as its sphere fails the test. Insert, remove and move change the tree
 * through place and unlink, which create or free one inner node and then refit the spheres above
 * it. Leaf counts are not kept up during those edits, so build recounts the whole tree before it
 * balances. Walks share the two member stacks, and queries share the stored predicator, so calls
 * on one culler must not overlap.
 */
#include "Engine/World/BinTreeCuller.h"

#include <cmath>
#include <new>

#include "Engine/World/CullerPool.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_nodeBlockBytes = 65536;
// Below this squared distance two centres count as one.
constexpr float c_sameCentre = 1.4210855e-14f;

// A leaf counts as one whatever its stored fields hold, so those matter on inner nodes alone.
uint32_t leavesOf(const BinTreeCuller::Node* node) { return node->isLeaf() ? 1u : node->leafCount; }
uint32_t heightOf(const BinTreeCuller::Node* node) { return node->isLeaf() ? 1u : node->height; }

// Both children must already be counted, which is why callers work from the bottom up.
void countBelow(BinTreeCuller::Node* node) {
    node->leafCount = leavesOf(node->child[0]) + leavesOf(node->child[1]);
    const uint32_t h0 = heightOf(node->child[0]);
    const uint32_t h1 = heightOf(node->child[1]);
    node->height = (h0 > h1 ? h0 : h1) + 1;
}

}  // namespace

BinTreeCuller::BinTreeCuller() : m_pool(makeCullerPool(sizeof(Node), c_nodeBlockBytes)) {}

// The nodes live in the pool's memory, so they are destroyed before the pool is released.
BinTreeCuller::~BinTreeCuller() {
    clear();
    if (m_pool) m_pool->release();
}

uint32_t BinTreeCuller::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* BinTreeCuller::queryInterface(uint32_t interfaceId) {
    return interfaceId == IID_IBase || interfaceId == IID_ICuller ? interfaceOf<ICuller>(this) : nullptr;
}

BinTreeCuller::Node* BinTreeCuller::newNode() {
    void* memory = m_pool ? m_pool->allocate(sizeof(Node)) : nullptr;
    return memory ? new (memory) Node() : nullptr;
}

void BinTreeCuller::freeNode(Node* node) {
    node->~Node();
    m_pool->free(node);
}

// Takes one of three results: a sphere spanning both children, the larger child when it contains
// the other, or the first centre with the larger radius when the centres coincide.
void BinTreeCuller::refit(Node& node) {
    const Node& a = *node.child[0];
    const Node& b = *node.child[1];
    const Vec3 d = sub(b.centre, a.centre);
    const float d2 = dot(d, d);
    const float dr = b.radius - a.radius;
    // The centres are at least as far apart as the radii differ, so neither sphere lies strictly
    // inside the other.
    if (dr * dr <= d2) {
        if (d2 >= c_sameCentre) {
            const float length = std::sqrt(d2);
            const float k = dr / length;
            // With a at x = 0, radius 1, and b at x = 10, radius 3, k is 0.2, the centre lands at
            // x = 6 and the radius is 7, which covers exactly -1 to 13.
            node.centre = Vec3((a.centre.x + b.centre.x + d.x * k) * 0.5f, (a.centre.y + b.centre.y + d.y * k) * 0.5f,
                               (a.centre.z + b.centre.z + d.z * k) * 0.5f);
            node.radius = (length + a.radius + b.radius) * 0.5f;
        } else {
            node.centre = a.centre;
            node.radius = a.radius > b.radius ? a.radius : b.radius;
        }
    } else if (dr >= 0.0f) {
        node.centre = b.centre;
        node.radius = b.radius;
    } else {
        node.centre = a.centre;
        node.radius = a.radius;
    }
}

// An ancestor's sphere depends on its children's spheres alone, so the climb can stop at the first
// node that refit leaves unchanged. A new inner node starts with radius -1, so its first refit
// registers as a change when the children's radii are not negative.
void BinTreeCuller::refitUpward(Node* node) {
    for (; node; node = node->parent) {
        const Vec3 oldCentre = node->centre;
        const float oldRadius = node->radius;
        refit(*node);
        if (node->centre == oldCentre && node->radius == oldRadius) return;
    }
}

// A null parent means old was the root. Otherwise old must be one of the parent's two children,
// since the slot is found by comparing with the first one alone.
void BinTreeCuller::replaceChild(Node* parent, Node* old, Node* replacement) {
    replacement->parent = parent;
    if (!parent) {
        m_root = replacement;
        return;
    }
    parent->child[parent->child[0] == old ? 0 : 1] = replacement;
}

void BinTreeCuller::place(Node* node, Node* from) {
    node->parent = nullptr;
    if (!m_root) {
        m_root = node;
        return;
    }
    Node* at = from ? from : m_root;
    while (!at->isLeaf()) {
        // On equal distances the first child wins.
        const float d0 = distanceSquared(at->child[0]->centre, node->centre);
        const float d1 = distanceSquared(at->child[1]->centre, node->centre);
        at = d1 < d0 ? at->child[1] : at->child[0];
    }
    Node* inner = newNode();
    if (!inner) return;
    // Runs while at still points to its old parent; setting at->parent first would lose the slot
    // that inner has to take.
    replaceChild(at->parent, at, inner);
    inner->child[0] = at;
    inner->child[1] = node;
    at->parent = inner;
    node->parent = inner;
    refitUpward(inner);
}

// An inner node has two children, so the parent cannot stay with one: it is freed and the sibling
// moves up. Node itself is not freed, which lets move and balance hang it elsewhere.
void BinTreeCuller::unlink(Node* node) {
    Node* parent = node->parent;
    node->parent = nullptr;
    if (!parent) {
        if (m_root == node) m_root = nullptr;
        return;
    }
    Node* sibling = parent->child[parent->child[0] == node ? 1 : 0];
    Node* grandparent = parent->parent;
    replaceChild(grandparent, parent, sibling);
    freeNode(parent);
    refitUpward(grandparent);
}

// The handle is the leaf's address. Later edits and balancing relink the leaf without relocating
// it, so the handle holds until remove or clear. Zero means no leaf could be allocated.
uintptr_t BinTreeCuller::insert(const Vec3& position, float radius, IObject* object) {
    Node* leaf = newNode();
    if (!leaf) return 0;
    leaf->centre = position;
    leaf->radius = radius;
    leaf->object = object;
    place(leaf, m_root);
    return reinterpret_cast<uintptr_t>(leaf);
}

void BinTreeCuller::remove(uintptr_t handle) {
    if (!handle) return;
    Node* leaf = reinterpret_cast<Node*>(handle);
    unlink(leaf);
    freeNode(leaf);
}

uintptr_t BinTreeCuller::move(uintptr_t handle, const Vec3& position, float radius) {
    if (!handle) return handle;
    Node* leaf = reinterpret_cast<Node*>(handle);
    // Unlinking comes before the new sphere is written, so the old ancestors shrink without the
    // leaf and place then descends by the new centre.
    unlink(leaf);
    leaf->centre = position;
    leaf->radius = radius;
    place(leaf, m_root);
    return handle;
}

void BinTreeCuller::updateCounts(Node* node) {
    for (; node; node = node->parent) countBelow(node);
}

void BinTreeCuller::build() {
    if (!m_root) return;
    // Counts bottom-up: children are always finished before their parent in the reversed pre-order.
    m_stack.clear();
    m_leafStack.clear();
    m_stack.push_back(m_root);
    while (!m_stack.empty()) {
        Node* node = m_stack.back();
        m_stack.pop_back();
        if (node->isLeaf()) continue;
        // Holds inner nodes here, despite its name, in the order they were visited.
        m_leafStack.push_back(node);
        m_stack.push_back(node->child[0]);
        m_stack.push_back(node->child[1]);
    }
    for (auto it = m_leafStack.rbegin(); it != m_leafStack.rend(); ++it) countBelow(*it);
    m_stack.clear();
    m_stack.push_back(m_root);
    while (!m_stack.empty()) {
        Node* node = m_stack.back();
        m_stack.pop_back();
        // Frees or relinks nodes only within this node's subtree, so the entries still waiting on
        // m_stack stay valid.
        balance(node);
    }
}

// Pushes the lighter side down into the heavier one until neither outweighs the other, then leaves the children to
// the walk of build.
void BinTreeCuller::balance(Node* node) {
    if (node->isLeaf()) return;
    Node* above = node->parent;
    // The slot is remembered because unlink frees node, and the subtree has to be found again
    // through its parent.
    const int slot = above && above->child[1] == node ? 1 : 0;
    // Caps the number of moves so that the loop ends even if the two sides never settle.
    const uint32_t rounds = node->leafCount + 1;
    for (uint32_t round = 0; round < rounds && !node->isLeaf(); ++round) {
        Node* a = node->child[0];
        Node* b = node->child[1];
        const uint32_t na = leavesOf(a);
        const uint32_t nb = leavesOf(b);
        Node* moved;
        Node* into;
        // True exactly when nb has a higher top bit than na, for counts below 2^31. With 1 and 4
        // leaves, 4 & ~1 is 4, more than 1, so a moves into b; with 2 and 3, 3 & ~2 is 1, not more
        // than 2, and the sides are left alone.
        if (static_cast<int32_t>(nb & ~na) > static_cast<int32_t>(na)) {
            moved = a;
            into = b;
        } else if (static_cast<int32_t>(na & ~nb) > static_cast<int32_t>(nb)) {
            moved = b;
            into = a;
        } else {
            break;
        }
        unlink(moved);
        place(moved, into);
        // Recounts from the new inner node to the root, since the next round compares these
        // counts.
        updateCounts(moved->parent);
        node = above ? above->child[slot] : m_root;
    }
    if (node->isLeaf()) return;
    m_stack.push_back(node->child[1]);
    m_stack.push_back(node->child[0]);
}

void BinTreeCuller::clear() {
    if (!m_root) return;
    m_stack.clear();
    m_stack.push_back(m_root);
    m_root = nullptr;
    while (!m_stack.empty()) {
        Node* node = m_stack.back();
        m_stack.pop_back();
        // The children are stacked before their parent's memory goes back to the pool.
        if (!node->isLeaf()) {
            m_stack.push_back(node->child[0]);
            m_stack.push_back(node->child[1]);
        }
        freeNode(node);
    }
}

bool BinTreeCuller::accepts(IObject* object) const { return !m_predicator || m_predicator->accept(object); }

// Takes no predicator of its own and filters with the one stored by the latest querySphere or
// queryView.
void BinTreeCuller::collectAll(std::vector<IObject*>& out) {
    if (!m_root) return;
    appendLeaves(m_root, out, true);
}

// Uses m_leafStack because queryView calls it from inside walk, whose pending nodes are on
// m_stack.
void BinTreeCuller::appendLeaves(Node* node, std::vector<IObject*>& out, bool filter) {
    m_leafStack.clear();
    m_leafStack.push_back(node);
    while (!m_leafStack.empty()) {
        Node* at = m_leafStack.back();
        m_leafStack.pop_back();
        if (at->isLeaf()) {
            if (!filter || accepts(at->object)) out.push_back(at->object);
            continue;
        }
        m_leafStack.push_back(at->child[1]);
        m_leafStack.push_back(at->child[0]);
    }
}

// The second child is pushed first so that the first is visited first. The callback must leave
// m_stack and the tree alone.
template <typename Enter>
void BinTreeCuller::walk(Enter enter) {
    if (!m_root) return;
    m_stack.clear();
    m_stack.push_back(m_root);
    while (!m_stack.empty()) {
        Node* node = m_stack.back();
        m_stack.pop_back();
        if (!enter(node) || node->isLeaf()) continue;
        m_stack.push_back(node->child[1]);
        m_stack.push_back(node->child[0]);
    }
}

void BinTreeCuller::querySphere(const Vec3& centre, float radius, std::vector<IObject*>& out,
                                ObjectPredicator* predicator) {
    m_predicator = predicator;
    walk([&](Node* node) {
        const float reach = radius + node->radius;
        // Touching spheres count as a hit: with radii 5 and 2 the reach is 7, so a squared
        // distance of 49 passes and 50 drops the whole subtree.
        if (distanceSquared(node->centre, centre) > reach * reach) return false;
        if (node->isLeaf() && accepts(node->object)) out.push_back(node->object);
        return true;
    });
}

void BinTreeCuller::querySegment(const Vec3& start, const Vec3& movement,
                                 std::vector<std::pair<float, IObject*>>& out) {
    const float length2 = dot(movement, movement);
    const float length = std::sqrt(length2);
    const float segmentRadius = 0.5f * length;
    // Movements of about 0.002 or shorter find nothing, which also keeps length and length2 away
    // from zero in the divisions below. The negated test rejects NaN too.
    if (!(segmentRadius > 0.001f)) return;
    const Vec3 middle(start.x + 0.5f * movement.x, start.y + 0.5f * movement.y, start.z + 0.5f * movement.z);
    const Vec3 end(start.x + movement.x, start.y + movement.y, start.z + movement.z);
    walk([&](Node* node) {
        const float reach = segmentRadius + node->radius;
        // A cheap first rejection, using the sphere around the whole segment.
        if (distanceSquared(node->centre, middle) > reach * reach) return false;
        const float r2 = node->radius * node->radius;
        const bool endInside = distanceSquared(start, node->centre) <= r2 || distanceSquared(end, node->centre) <= r2;
        if (!endInside) {
            const float t = dot(movement, sub(node->centre, start));
            // With both ends outside, a centre level with or behind the start cannot be hit.
            if (!(t > 0.0f)) return false;
            const float k = t / length2;
            const Vec3 nearest(start.x + movement.x * k, start.y + movement.y * k, start.z + movement.z * k);
            if (!(distanceSquared(nearest, node->centre) < r2)) return false;
        }
        // The distance is the centre's projection on the movement: for a movement of (10, 0, 0)
        // and a centre 4 ahead, 40 / 10 gives 4. It is negative when the start is inside the
        // sphere and already past its centre. Results come in tree order, not sorted by distance.
        if (node->isLeaf()) out.emplace_back(dot(sub(node->centre, start), movement) / length, node->object);
        return true;
    });
}

void BinTreeCuller::queryView(const Frustum& view, std::vector<IObject*>& inside, std::vector<IObject*>& partial,
                              ObjectPredicator* predicator) {
    m_predicator = predicator && !(predicator->getFlags() & visible) ? predicator : nullptr;
    walk([&](Node* node) {
        const Frustum::SphereResult seen = view.testSphere(node->centre, node->radius);
        if (seen == Frustum::outside) return false;
        if (seen == Frustum::fullyInside) {
            // Everything below lies inside the view as well, so the leaves are added without
            // further frustum tests, and returning false keeps the walk from visiting them again.
            appendLeaves(node, inside, true);
            return false;
        }
        if (node->isLeaf() && accepts(node->object)) partial.push_back(node->object);
        return true;
    });
    m_predicator = predicator;
}

IBase* createBinTreeCuller(uint32_t interfaceId, uint32_t outer) {
    if (outer) return nullptr;
    auto* culler = new BinTreeCuller();
    IBase* answer = culler->queryInterface(interfaceId);
    // The count starts at one, so this release destroys a culler that does not support the
    // requested interface.
    if (!answer) culler->release();
    return answer;
}

}  // namespace kesk::orn2::world
