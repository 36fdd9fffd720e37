// mktree: writes a tree of the sample mod, a version-3 ".tm" file whose one collision object is the trunk, written
// by the tree template's own save with the collision mesh's stream save inside it.
//
//   mktree OUTPUT.tm [HALF_WIDTH HEIGHT]
//
// The trunk is a box standing on the tree's origin, its half width and height given (default 1.5 and 4): wide
// enough that a crate (a cube of side 2) dropped on it rests with its bottom corners on the trunk's top face. The
// second box, the crown's, reaches from half the height to half as much again above the top, three half widths
// out. The file has eight views and no drawing records (the server reads none).
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Geom/Mesh/TreeMesh.h"
#include "Engine/Io/File/MemStream.h"

namespace {

using kesk::orn2::BoundingBox;
using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::geom::SimpleCollisionMesh;
using kesk::orn2::geom::TreeMeshTemplate;

constexpr uint16_t c_material = 1;
constexpr uint32_t c_views = 8;

BoundingBox box(const Vec3& min, const Vec3& max) {
    BoundingBox b;
    b.min = min;
    b.max = max;
    b.updateRadii();
    return b;
}

// The trunk's eight corners (bit 0 picks +x, bit 1 the top, bit 2 +z) and its twelve outward-facing triangles.
RefPtr<SimpleCollisionMesh> trunk(float half, float height) {
    auto mesh = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
    for (int corner = 0; corner < 8; ++corner)
        mesh->addVertex(Vec3(corner & 1 ? half : -half, corner & 2 ? height : 0.0f, corner & 4 ? half : -half));
    const uint16_t faces[12][3] = {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 4, 1}, {1, 4, 5},
                                   {2, 3, 6}, {3, 7, 6}, {0, 2, 4}, {2, 6, 4}, {1, 5, 3}, {3, 5, 7}};
    for (const auto& f : faces) mesh->addFace(f[0], f[1], f[2], c_material);
    mesh->finish();
    return mesh;
}

bool positive(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0' && out > 0.0f && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: mktree OUTPUT.tm [HALF_WIDTH HEIGHT]\n";
        return 2;
    }
    float half = 1.5f, height = 4.0f;
    if (argc == 4 && (!positive(argv[2], half) || !positive(argv[3], height))) {
        std::cerr << "mktree: the half width and the height must be positive numbers\n";
        return 2;
    }
    auto tree = RefPtr<TreeMeshTemplate>::adopt(new TreeMeshTemplate());
    auto collision = trunk(half, height);
    tree->assign(c_views, box(Vec3(-half, 0.0f, -half), Vec3(half, height, half)),
                 box(Vec3(-3.0f * half, 0.5f * height, -3.0f * half), Vec3(3.0f * half, 1.5f * height, 3.0f * half)),
                 collision.get());
    auto stream = RefPtr<kesk::orn2::io::MemStream>::adopt(new kesk::orn2::io::MemStream());
    if (!tree->save(*static_cast<kesk::orn2::io::IMemStream*>(stream.get()))) {
        std::cerr << "mktree: the tree could not be written\n";
        return 1;
    }
    const std::filesystem::path path(argv[1]);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream->getData()), static_cast<std::streamsize>(stream->size()));
    if (!out) {
        std::cerr << "mktree: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
