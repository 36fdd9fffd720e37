#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Mesh/TreeMesh.h"
#include "MeshFixture.h"

namespace treetest {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using collisionstreamfixture::Bytes;

// The parts of a ".tm" file, written by hand in the order the reader takes them.
namespace tm {

// The trunk: a box about the tree's origin, 1 to each side and 3 up and down.
inline const Vec3 c_trunkHalf(1.0f, 3.0f, 1.0f);

inline Bytes head(uint32_t version = 3, uint32_t viewCount = 8) { return Bytes().u32(version).u32(0).u32(viewCount); }
// The first box is the trunk's, the second the crown's.
inline Bytes boxes() {
    return Bytes().vec3({-1, -3, -1}).vec3({1, 3, 1}).vec3({-2, 0, -2}).vec3({2, 4, 2});
}
// Four record lists, the second holding one record.
inline Bytes records() {
    const std::string name = "leaves";
    return Bytes().u32(0).u32(1).u32(7).u32(9).u32(static_cast<uint32_t>(name.size())).raw(name.data(), name.size())
        .u32(0).u32(0);
}
inline Bytes trunk() {
    return Bytes().u32(CID_SimpleCollisionMesh).append(vdtest::boxCollisionStream(c_trunkHalf));
}
inline Bytes noCollider() { return Bytes().u32(0); }
// One 44-byte element and two short ones.
inline Bytes elements() {
    const std::vector<uint8_t> wide(44, 0x5A);
    return Bytes().u32(1).raw(wide.data(), wide.size()).u32(2).u16(3).u16(4);
}
inline Bytes file(const Bytes& collider = trunk()) {
    return head().append(boxes()).append(records()).append(collider).append(elements());
}

}  // namespace tm

// The mesh fixture with trees: files under "treemesh/" and templates made as the class manager makes them.
class TreeFixture : public meshtest::MeshFixture {
protected:
    void writeTree(const std::string& file, const Bytes& bytes) {
        dir.write("treemesh/" + file + ".tm", std::string(bytes.data().begin(), bytes.data().end()));
    }
    RefPtr<TreeMeshTemplate> makeTree(const std::string& file) {
        auto t = RefPtr<TreeMeshTemplate>::adopt(static_cast<TreeMeshTemplate*>(static_cast<ITreeMeshTemplate*>(
            classManager->createInstance(CID_TreeMeshTemplate, IID_ITreeMeshTemplate, 0))));
        t->setName(file);
        t->setFile(file);
        return t;
    }
    // The tree's one reference; null when the template did not load.
    static RefPtr<TreeMesh> grow(TreeMeshTemplate& t) {
        IGeometry* g = t.createGeometry();
        return RefPtr<TreeMesh>::adopt(g ? static_cast<TreeMesh*>(static_cast<ITreeMesh*>(g)) : nullptr);
    }
};

}  // namespace treetest
