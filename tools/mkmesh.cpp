// mkmesh: writes a box mesh of the sample mod, a version-9 ".sm" file of two box collision lods and one lod
// without drawing batches (the server reads no render data).
//
//   mkmesh OUTPUT.sm [HALF_X HALF_Y HALF_Z] [--doorway]
//
// With --doorway the mesh also carries a portal section: one square doorway in the box's -x wall, facing out of
// the box, built by the portal polygon builder from two triangles; placed on a level with bots, such a box is a
// sector (a room) that followed objects enter and leave through the doorway.
// The box lies about its origin, its half sizes given (default 1, the crate's cube of side 2); the soldier's body
// is a box too. The first collision lod is the box; the second, for the coarse queries, is the same box. Both are
// ordinary collision mesh streams of our own builder. The origin lies
// inside the box because a body's collision test against other objects runs from its origin to each of its
// vertices: a crate standing on its origin would, once resting on another crate, start every test on the face
// that carries it, and a test starting on a face does not meet it.
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Io/File/MemStream.h"

namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::geom::SimpleCollisionMesh;

constexpr uint32_t c_version = 9;
constexpr uint16_t c_material = 1;

void put32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void putFloat(std::string& out, float f) {
    uint32_t v = 0;
    static_assert(sizeof(v) == sizeof(f));
    std::memcpy(&v, &f, sizeof(v));
    put32(out, v);
}

bool appendStream(std::string& out, kesk::orn2::geom::IStreamPersist& persist) {
    auto stream = RefPtr<kesk::orn2::io::MemStream>::adopt(new kesk::orn2::io::MemStream());
    if (!persist.save(*static_cast<kesk::orn2::io::IMemStream*>(stream.get()))) return false;
    out.append(reinterpret_cast<const char*>(stream->getData()), stream->size());
    return true;
}

// The box's eight corners (bit 0 picks +x, bit 1 the top, bit 2 +z) and its twelve outward-facing triangles.
bool appendBox(std::string& out, const Vec3& half) {
    auto mesh = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
    for (int corner = 0; corner < 8; ++corner) {
        const auto side = [corner](int bit, float h) { return corner & bit ? h : -h; };
        mesh->addVertex(Vec3(side(1, half.x), side(2, half.y), side(4, half.z)));
    }
    const uint16_t faces[12][3] = {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 4, 1}, {1, 4, 5},
                                   {2, 3, 6}, {3, 7, 6}, {0, 2, 4}, {2, 6, 4}, {1, 5, 3}, {3, 5, 7}};
    for (const auto& f : faces) mesh->addFace(f[0], f[1], f[2], c_material);
    mesh->finish();
    return appendStream(out, *mesh);
}

// A square doorway, its side the smaller of the box's half height and half depth, centred on the -x wall, its
// corners wound so that the first triangle's normal points out along -x.
bool appendDoorway(std::string& out, const Vec3& half) {
    const float s = 0.5f * std::min(half.y, half.z);
    auto mesh = RefPtr<kesk::orn2::geom::PortalMesh>::adopt(new kesk::orn2::geom::PortalMesh());
    mesh->startBuilder();
    for (const Vec3& v : {Vec3(-half.x, -s, -s), Vec3(-half.x, -s, s), Vec3(-half.x, s, s), Vec3(-half.x, s, -s)})
        mesh->addVertex(v);
    mesh->addPolygon({0, 1, 2});
    mesh->addPolygon({0, 2, 3});
    mesh->finishBuilder();
    return mesh->getPortalCount() == 1 && appendStream(out, *mesh);
}

}  // namespace

int main(int argc, char** argv) {
    const bool doorway = argc > 1 && std::strcmp(argv[argc - 1], "--doorway") == 0;
    if (doorway) --argc;
    if (argc != 2 && argc != 5) {
        std::cerr << "usage: mkmesh OUTPUT.sm [HALF_X HALF_Y HALF_Z] [--doorway]\n";
        return 2;
    }
    Vec3 half(1.0f, 1.0f, 1.0f);
    if (argc == 5) {
        float* sizes[3] = {&half.x, &half.y, &half.z};
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            *sizes[i] = std::strtof(argv[2 + i], &end);
            if (end == argv[2 + i] || *end != '\0' || !(*sizes[i] > 0.0f) || !std::isfinite(*sizes[i])) {
                std::cerr << "mkmesh: a half size must be a positive number\n";
                return 2;
            }
        }
    }
    std::string bytes;
    put32(bytes, c_version);
    put32(bytes, 0);
    for (float f : {-half.x, -half.y, -half.z, half.x, half.y, half.z}) putFloat(bytes, f);
    put32(bytes, 2);
    for (int lod = 0; lod < 2; ++lod) {
        put32(bytes, 1);
        put32(bytes, kesk::orn2::geom::CID_SimpleCollisionMesh);
        if (!appendBox(bytes, half)) {
            std::cerr << "mkmesh: the collision mesh could not be written\n";
            return 1;
        }
    }
    put32(bytes, 1);  // one lod
    put32(bytes, 0);  // of no batches
    put32(bytes, 0);  // no extra lods
    if (!doorway) {
        put32(bytes, 0);  // no portals
    } else {
        put32(bytes, 1);
        put32(bytes, kesk::orn2::geom::CID_PortalMesh);
        if (!appendDoorway(bytes, half)) {
            std::cerr << "mkmesh: the portal mesh could not be written\n";
            return 1;
        }
    }
    const std::filesystem::path path(argv[1]);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "mkmesh: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
