// Collision-mesh streams as the mesh files of a mod embed them. The first byte picks the mesh (its value modulo 3:
// simple, grid, portal); the rest is the stream. A stream that loads is asked a few movements and saved, and what
// it saved must load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/GridCollisionMesh.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Io/File/MemStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

RefPtr<io::MemStream> streamOf(const uint8_t* data, size_t size) {
    RefPtr<io::MemStream> stream = RefPtr<io::MemStream>::adopt(new io::MemStream());
    if (size) stream->write(data, static_cast<uint32_t>(size));
    stream->seek(io::SOBegin, 0);
    return stream;
}

io::IStream& plain(io::MemStream& stream) { return static_cast<io::IMemStream&>(stream); }

const Vec3 c_movements[][2] = {
    {{0.5f, 10, 0.5f}, {0, -20, 0}}, {{-50, 1, -50}, {100, 0.5f, 100}}, {{3, 2, -4}, {0.01f, -0.01f, 0.02f}},
    {{1e6f, 1e6f, 1e6f}, {-2e6f, -2e6f, -2e6f}}, {{0, 0, 0}, {0, 0, 0}},
};

// Loads the stream into a fresh mesh of the kind; a mesh that loads is exercised and must load what it saves.
template <typename Mesh, typename Exercise>
void check(const uint8_t* data, size_t size, Exercise exercise) {
    RefPtr<Mesh> mesh = RefPtr<Mesh>::adopt(new Mesh());
    RefPtr<io::MemStream> in = streamOf(data, size);
    if (!mesh->load(plain(*in))) return;
    exercise(*mesh);
    RefPtr<io::MemStream> out = RefPtr<io::MemStream>::adopt(new io::MemStream());
    mesh->save(plain(*out));
    out->seek(io::SOBegin, 0);
    RefPtr<Mesh> again = RefPtr<Mesh>::adopt(new Mesh());
    if (!again->load(plain(*out))) std::abort();
}

void collideAll(IVectorCollider& collider) {
    for (const auto& m : c_movements)
        for (bool ignoreFacing : {false, true}) {
            Vec3 n, c;
            float approach = 0, depth = 0, travel = 0;
            uint32_t material = 0;
            collider.collide(ignoreFacing, Mat4::identity(), m[0], m[1], n, c, approach, depth, travel, &material);
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
        case 0:
            check<SimpleCollisionMesh>(stream, length, [](SimpleCollisionMesh& mesh) {
                collideAll(mesh);
                collisionScaleActive = true;
                collisionScale = Vec3(2, 0.5f, 1);
                collideAll(mesh);
                collisionScaleActive = false;
            });
            break;
        case 1:
            check<GridCollisionMesh>(stream, length, [](GridCollisionMesh& mesh) {
                collideAll(mesh);
                mesh.setSmoothNormals(true);
                collideAll(mesh);
            });
            break;
        default:
            check<PortalMesh>(stream, length, [](PortalMesh& mesh) {
                for (const auto& m : c_movements)
                    for (bool forward : {false, true}) {
                        uint32_t portal = 0;
                        Vec3 n, p;
                        float depth = 0;
                        mesh.collide(portal, n, p, depth, Mat4::identity(), m[0], add(m[0], m[1]), forward);
                    }
            });
            break;
    }
    return 0;
}
