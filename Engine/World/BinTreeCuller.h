#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/World/ICuller.h"

namespace kesk::orn2::world {


// A binary tree of bounding spheres with one leaf per object, for objects that stay where the level put them.
// Inner spheres enclose their children's; build rebalances it once the level's objects are in.
class BinTreeCuller final : public ICuller {
public:
    struct Node {
        Node* child[2] = {nullptr, nullptr};
        Node* parent = nullptr;
        Vec3 centre;
        float radius = -1.0f;
        IObject* object = nullptr;
        // Filled by build only.
        uint32_t leafCount = 1;
        uint32_t height = 1;

        bool isLeaf() const { return child[0] == nullptr; }
    };

    BinTreeCuller();
    BinTreeCuller(const BinTreeCuller&) = delete;
    BinTreeCuller& operator=(const BinTreeCuller&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_BinTreeCuller; }

    uintptr_t insert(const Vec3& position, float radius, IObject* object) override;
    void init(const Vec3&, float, float, float) override {}
    void remove(uintptr_t handle) override;
    uintptr_t move(uintptr_t handle, const Vec3& position, float radius) override;
    void build() override;
    void clear() override;
    void collectAll(std::vector<IObject*>& out) override;
    void querySegment(const Vec3& start, const Vec3& movement,
                      std::vector<std::pair<float, IObject*>>& out) override;
    void querySphere(const Vec3& centre, float radius, std::vector<IObject*>& out,
                     ObjectPredicator* predicator) override;
    void queryView(const Frustum& view, std::vector<IObject*>& inside, std::vector<IObject*>& partial,
                   ObjectPredicator* predicator) override;
    void newQueryStamp() override {}
    void querySphereSameStamp(const Vec3& centre, float radius, std::vector<IObject*>& out,
                              ObjectPredicator* predicator) override {
        querySphere(centre, radius, out, predicator);
    }

    // The smallest sphere around two spheres, or the larger one when it holds the other.
    static void refit(Node& node);
    const Node* root() const { return m_root; }

private:
    ~BinTreeCuller() override;

    Node* newNode();
    void freeNode(Node* node);
    // Hangs a leaf or a whole subtree below the tree, descending from `from` towards the nearer child.
    void place(Node* node, Node* from);
    // Takes a leaf or subtree out; its parent node goes and the sibling takes the parent's place.
    void unlink(Node* node);
    void replaceChild(Node* parent, Node* old, Node* replacement);
    void refitUpward(Node* node);
    void updateCounts(Node* node);
    void balance(Node* node);
    bool accepts(IObject* object) const;
    void appendLeaves(Node* node, std::vector<IObject*>& out, bool filter);
    // Depth first from the root, children in order: `enter` is shown each node reached and answers whether the
    // walk goes on below it.
    template <typename Enter>
    void walk(Enter enter);

    uint32_t m_refCount = 1;
    Node* m_root = nullptr;
    IMemoryPool* m_pool = nullptr;
    ObjectPredicator* m_predicator = nullptr;
    // Depth-first walks keep their own stack: a tree of objects set along a line is as deep as it is long.
    std::vector<Node*> m_stack;
    std::vector<Node*> m_leafStack;
};

IBase* createBinTreeCuller(uint32_t interfaceId, uint32_t outer);

}  // namespace kesk::orn2::world
