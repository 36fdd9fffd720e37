/*
 * Checks the two-level grid mesh together with the cell walk and the clipping it builds on. A
 * small mesh of two triangles is described as plain lists, written out as stream bytes and loaded;
 * each test changes that description where it needs another mesh. Collisions are then run under a
 * transform and their outputs compared with values set beforehand, which shows what was written
 * and what was left alone. The same writer supplies the bytes expected from saving and the broken
 * streams that loading must refuse.
 */
#include "Engine/Geom/Collision/GridCollisionMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/Engine/Geom/Collision/CollisionStreamFixture.h"

namespace gridcollisionmeshtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using namespace collisionstreamfixture;

using Cells = std::vector<GridCellWalk::Cell>;

// The line runs between the centres of the two cells. From (0, 0) to (3, 1) it passes the corner
// shared by cells (1, 0), (2, 0), (1, 1) and (2, 1), so both side cells, (2, 0) and (1, 1), are
// listed before the diagonal one.
TEST(GridCellWalk, ListsEveryCellTheLineTouchesCornersBeforeTheDiagonal) {
    const struct {
        const char* what;
        int32_t x0, z0, x1, z1;
        Cells cells;
    } cases[] = {
        {"one cell", 2, 3, 2, 3, {{2, 3}}},
        {"along x", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"backwards along z", 0, 2, 0, 0, {{0, 2}, {0, 1}, {0, 0}}},
        {"diagonal through corners", 0, 0, 2, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {"shallow through a corner", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}, {3, 1}}},
        {"shallow through a corner, backwards in x", 3, 0, 0, 1, {{3, 0}, {2, 0}, {1, 0}, {2, 1}, {1, 1}, {0, 1}}},
        {"steep through a corner", 0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 3}}},
        {"shallow, stepping below then beside", 0, 0, 3, 2, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}}},
        {"shallow, stepping beside", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}},
    };
    for (const auto& c : cases) {
        // A walk stands before its first cell: next has to succeed before x and z are read, and it
        // goes on answering false after the end.
        GridCellWalk walk(c.x0, c.z0, c.x1, c.z1);
        Cells seen;
        while (walk.next()) seen.push_back({walk.x(), walk.z()});
        EXPECT_EQ(seen, c.cells) << c.what;
        EXPECT_FALSE(walk.next()) << c.what;
    }
}

// The borders belong to the rectangle, so a line that touches one in a single point is kept and
// shrinks to that point. The line from (3, 6) to (6, 3) has no side of the rectangle with both
// ends beyond it and still misses the corner (4, 4).
TEST(GridCellWalk, ClipsToTheRectangleWithItsBordersInside) {
    const GridRect r{0, 0, 4, 4};
    const struct {
        const char* what;
        float x0, z0, x1, z1;
        bool kept;
        float cx0, cz0, cx1, cz1;
    } cases[] = {
        {"inside", 1, 1, 3, 2, true, 1, 1, 3, 2},
        {"from the left", -2, 1, 2, 1, true, 0, 1, 2, 1},
        {"through the top right corner", 5, 5, 3, 3, true, 4, 4, 3, 3},
        {"across", -1, 2, 5, 2, true, 0, 2, 4, 2},
        {"onto the right border", 4, 2, 6, 2, true, 4, 2, 4, 2},
        {"wholly left", -3, 0, -1, 4, false, 0, 0, 0, 0},
        {"past the corner", 3, 6, 6, 3, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        float x0 = c.x0, z0 = c.z0, x1 = c.x1, z1 = c.z1;
        ASSERT_EQ(clipLineToRect(r, x0, z0, x1, z1), c.kept) << c.what;
        // For a line that is dropped, the coordinates are not compared.
        if (!c.kept) continue;
        EXPECT_FLOAT_EQ(x0, c.cx0) << c.what;
        EXPECT_FLOAT_EQ(z0, c.cz0) << c.what;
        EXPECT_FLOAT_EQ(x1, c.cx1) << c.what;
        EXPECT_FLOAT_EQ(z1, c.cz1) << c.what;
    }
    // The movement leads from x = -2 to 2, so the half before x = 0 is cut: z starts at 2 instead
    // of 1 and the movement halves in x and z. The height is not cut along with them: y stays 7
    // and its movement -3.
    Vec3 p(-2, 7, 1), m(4, -3, 2);
    ASSERT_TRUE(clipSegmentToRect(r, p, m));
    EXPECT_EQ(p, Vec3(0, 7, 2));
    EXPECT_EQ(m, Vec3(2, -3, 1));
}

// A cell holds the position in the face list where its run starts, and the run goes on to an end
// mark. The flag shortIndexes picks the 16-bit or the 32-bit list for all cells of the sub-grid.
// With the default cells, all zero, every cell reads the run at the start.
struct SubGridSpec {
    GridRect rect;
    float cellsPerUnit = 1;
    uint32_t size = 4;
    uint8_t shortIndexes = 1;
    std::vector<uint32_t> cells = std::vector<uint32_t>(16, 0);
    std::vector<uint16_t> shortFaces;
    std::vector<uint32_t> longFaces;
};

template <typename T>
void list(Bytes& b, const std::vector<T>& items) {
    // The count is in elements, not bytes, and the items follow as they lie in memory; an empty
    // list is just a zero count.
    b.u32(static_cast<uint32_t>(items.size()));
    b.raw(items.data(), items.size() * sizeof(T));
}

// The version-2 stream form. By default: the top grid over x, z 0 .. 4 in 2 x 2 cells; sub-grid 0 over x 0 .. 2
// holding face 0 (material 1), sub-grid 1 over x 2 .. 4 holding face 1 (material 2), both cells of a unit. The top
// cells of x < 2 list sub-grid 0, the others both. Both faces lie in the plane y = 0, facing up, and meet along
// x = 2: face 0 is (0, 0) (2, 0) (2, 4) in x, z, face 1 (2, 0) (4, 0) (2, 4). Face 1's first vertex has the
// vertex normal (0, 2, 2).
struct GridSpec {
    uint32_t version = 2;
    GridRect rect{0, 0, 4, 4};
    uint32_t resolution = 2;
    // Positions in subGridIndexes: 0 starts the run {0} and 2 the run {0, 1}. The first two cells
    // are those of x < 2, so z runs fastest.
    std::vector<uint32_t> topCells{0, 0, 2, 2};
    std::vector<uint16_t> subGridIndexes{0, 0xFFFF, 0, 1, 0xFFFF};
    std::vector<Vec3> vertices{{0, 0, 0}, {2, 0, 0}, {2, 0, 4}, {2, 0, 0}, {4, 0, 0}, {2, 0, 4}};
    std::vector<uint32_t> faceVertexIndexes{0, 1, 2, 3, 4, 5};
    std::vector<Vec3> vertexNormals{{0, 1, 0}, {0, 2, 2}};
    // One entry for each corner of each face, in step with faceVertexIndexes. The fourth is the
    // first corner of face 1 and picks the normal that is not of unit length.
    std::vector<uint32_t> faceNormalIndexes{0, 0, 0, 1, 0, 0};
    std::vector<uint8_t> faceMaterials{1, 2};
    std::vector<Vec3> faceNormals{{0, 1, 0}, {0, 1, 0}};
    std::vector<SubGridSpec> subGrids{{{0, 0, 2, 4}, 1, 4, 1, std::vector<uint32_t>(16, 0), {0, 0xFFFF}, {}},
                                      {{2, 0, 4, 4}, 1, 4, 1, std::vector<uint32_t>(16, 0), {1, 0xFFFF}, {}}};

    // Where the vertex count lies in the stream.
    size_t vertexCountOffset() const { return 4 + 16 + 4 + 4 + 4 * topCells.size() + 4 + 2 * subGridIndexes.size(); }

    // Writes the lists as they stand and checks nothing, so a spec with a broken rule becomes a
    // stream with the same broken rule.
    Bytes write() const {
        Bytes b;
        b.u32(version).raw(&rect, sizeof rect).u32(resolution);
        list(b, topCells);
        list(b, subGridIndexes);
        list(b, vertices);
        list(b, faceVertexIndexes);
        list(b, vertexNormals);
        list(b, faceNormalIndexes);
        list(b, faceMaterials);
        list(b, faceNormals);
        b.u32(static_cast<uint32_t>(subGrids.size()));
        for (const SubGridSpec& g : subGrids) {
            b.raw(&g.rect, sizeof g.rect).f32(g.cellsPerUnit).u32(g.size).u8(g.shortIndexes);
            list(b, g.cells);
            // Both face lists are written whichever one the flag picks.
            list(b, g.shortFaces);
            list(b, g.longFaces);
        }
        return b;
    }
};

using Mesh = RefPtr<GridCollisionMesh>;

Mesh load(const GridSpec& spec) {
    Mesh mesh = Mesh::adopt(new GridCollisionMesh());
    EXPECT_TRUE(mesh->load(*streamOf(spec.write())));
    return mesh;
}

// The starting values are ones the tests do not expect as results, so an output that still holds
// them was not written.
struct Hit {
    bool hit = false;
    Vec3 normal{7, 7, 7}, contact{7, 7, 7};
    float approach = 7, depth = 7, travel = 7;
    uint32_t material = 99;
};

Hit collide(GridCollisionMesh& mesh, const Mat4& at, const Vec3& point, const Vec3& movement,
            bool ignoreFacing = false) {
    Hit h;
    h.hit = mesh.collide(ignoreFacing, at, point, movement, h.normal, h.contact, h.approach, h.depth, h.travel,
                         &h.material);
    return h;
}

// The position goes in the fourth row, as for row vectors; turned adds a quarter turn about y.
Mat4 at(float x, float y, float z, bool turned = false) {
    Mat4 m = turned ? Mat4::fromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}) : Mat4::identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// For a vertical movement a rectangle owns its minimum sides but not its maximum ones: x = 2
// belongs to sub-grid 1 alone, and x = 4 to nothing. The turned row expects the same answer as the
// first row, while the moved row takes world x = 2 to x = 1 in the mesh and hits face 0.
TEST(GridCollisionMesh, WalksTheCellsUnderTheMovementAtBothLevels) {
    const Mesh mesh = load(GridSpec());
    const Vec3 down(0, -2, 0);
    const struct {
        const char* what;
        Mat4 transform;
        Vec3 point, movement;
        bool ignoreFacing;
        bool hit;
        uint32_t material;
        Vec3 contact;
    } cases[] = {
        {"vertical on sub-grid 0's maximum x: only sub-grid 1 is asked", at(0, 0, 0), {2, 1, 0.5f}, down, false,
         true, 2, {2, 0, 0.5f}},
        {"vertical inside sub-grid 0", at(0, 0, 0), {1, 1, 0.5f}, down, false, true, 1, {1, 0, 0.5f}},
        {"vertical on sub-grid 0's minimum corner", at(0, 0, 0), {0, 1, 0}, down, false, true, 1, {0, 0, 0}},
        {"vertical on the top grid's maximum x", at(0, 0, 0), {4, 1, 1}, down, false, false, 0, {}},
        {"slanting into face 0", at(0, 0, 0), {0.5f, 1, 0.5f}, {1, -2, 0}, false, true, 1, {1, 0, 0.5f}},
        {"turned, the same", at(0, 0, 0, true), {2, 1, 0.5f}, down, false, true, 2, {2, 0, 0.5f}},
        {"moved, the mesh moves along", at(1, 0, 0), {2, 1, 0.5f}, down, false, true, 1, {2, 0, 0.5f}},
        {"from below, whatever the facing flag", at(0, 0, 0), {1, -1, 0.5f}, {0, 2, 0}, true, false, 0, {}},
    };
    for (const auto& c : cases) {
        const Hit h = collide(*mesh, c.transform, c.point, c.movement, c.ignoreFacing);
        ASSERT_EQ(h.hit, c.hit) << c.what;
        // A miss is checked by its return value alone in these rows.
        if (!c.hit) continue;
        EXPECT_EQ(h.material, c.material) << c.what;
        EXPECT_EQ(h.contact, c.contact) << c.what;
        EXPECT_EQ(h.normal, Vec3(0, 1, 0)) << c.what;
        // The movement's product with the normal: all hitting rows fall by 2 onto a face that
        // looks up.
        EXPECT_EQ(h.approach, -2.0f) << c.what;
        // The end of the movement lies at y = -1, one unit behind the plane.
        EXPECT_FLOAT_EQ(h.depth, -1.0f) << c.what;
        // The part of the path beyond the contact, as a negative length. The slanting movement (1,
        // -2, 0) is sqrt(5) long and meets the face halfway, which leaves half of that.
        EXPECT_FLOAT_EQ(h.travel, c.movement.x == 0 ? -1.0f : -0.5f * std::sqrt(5.0f)) << c.what;
    }

    // Wholly outside the top rectangle: no cell is read and no triangle tried, so the normal is left alone.
    const Hit outside = collide(*mesh, at(0, 0, 0), {5, 1, 5}, {1, -2, 1});
    EXPECT_FALSE(outside.hit);
    EXPECT_EQ(outside.normal, Vec3(7, 7, 7));
}

TEST(GridCollisionMesh, TheFirstCrossedFaceOfARunWinsOverANearerOne) {
    GridSpec spec;
    // Face 2 under face 1, listed before it.
    spec.vertices.insert(spec.vertices.end(), {{2, -0.5f, 0}, {4, -0.5f, 0}, {2, -0.5f, 4}});
    // The lists that run along with the faces have to grow too, by three corner normals, a
    // material and a face normal, or loading would refuse the mesh.
    spec.faceVertexIndexes.insert(spec.faceVertexIndexes.end(), {6, 7, 8});
    spec.faceNormalIndexes.insert(spec.faceNormalIndexes.end(), {0, 0, 0});
    spec.faceMaterials.push_back(4);
    spec.faceNormals.push_back({0, 1, 0});
    spec.subGrids[1].shortFaces = {2, 1, 0xFFFF};
    // Falling from y = 1 to -1 crosses face 1 at 0 and then face 2 at -0.5. The run names face 2
    // first, so the lower contact is the answer: the search stops at the first hit and does not
    // compare distances.
    const Hit h = collide(*load(spec), at(0, 0, 0), {3, 1, 0.5f}, {0, -2, 0});
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.material, 4u);
    EXPECT_EQ(h.contact, Vec3(3, -0.5f, 0.5f));

    // The same with the runs in the 32-bit list.
    spec.subGrids[1].shortIndexes = 0;
    // The end mark is as wide as the entries, so the 32-bit list needs 0xFFFFFFFF in place of
    // 0xFFFF.
    spec.subGrids[1].longFaces = {2, 1, 0xFFFFFFFF};
    // With the short list empty, a hit can come from nowhere but the long one.
    spec.subGrids[1].shortFaces.clear();
    EXPECT_EQ(collide(*load(spec), at(0, 0, 0), {3, 1, 0.5f}, {0, -2, 0}).material, 4u);
}

// Smoothing is off at first and can be switched on after loading, without another load.
TEST(GridCollisionMesh, SmoothNormalsInterpolateTheVertexNormals) {
    const Mesh mesh = load(GridSpec());
    EXPECT_FALSE(mesh->getSmoothNormals());
    // Straight down onto face 1's first vertex.
    EXPECT_EQ(collide(*mesh, at(0, 0, 0), {2, 1, 0}, {0, -2, 0}).normal, Vec3(0, 1, 0));
    mesh->setSmoothNormals(true);
    EXPECT_TRUE(mesh->getSmoothNormals());
    // At a corner the other two weights are zero, so the answer is that vertex's normal (0, 2, 2)
    // scaled to unit length. The point has x = 2, which leaves face 0 out although it has a corner
    // there too.
    const Hit h = collide(*mesh, at(0, 0, 0), {2, 1, 0}, {0, -2, 0});
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(h.normal.y, 0.70710677f);
    EXPECT_FLOAT_EQ(h.normal.z, 0.70710677f);
    // The approach is measured against the smoothed normal and not the face's own: -2 x 0.7071 =
    // -1.4142.
    EXPECT_FLOAT_EQ(h.approach, -1.4142135f);
}

TEST(GridCollisionMesh, AnswersItsViewsAndSavesWhatItLoaded) {
    const Mesh mesh = load(GridSpec());
    // The views are compared as pointers, so an id has to lead to that very base of the object,
    // and an id the mesh does not know to null.
    IBase* grid = interfaceOf<IGridCollisionMesh>(mesh.get());
    const struct {
        uint32_t id;
        IBase* view;
    } cases[] = {{1, grid},
                 {0xB54616FC, grid},
                 {0x852DC2FD, grid},
                 {0x53CE75FE, interfaceOf<IStreamPersist>(mesh.get())},
                 {2, nullptr},
                 {0xD0867DFB, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(mesh->queryInterface(c.id), c.view) << std::hex << c.id;
    EXPECT_EQ(mesh->getClassId(), 0x62FCC2FEu);

    const Stream out = emptyStream();
    EXPECT_TRUE(mesh->save(*out));
    // The whole stream has to come back byte for byte, including the lists no query above reads.
    EXPECT_EQ(contents(out), GridSpec().write().data());
}

TEST(GridCollisionMesh, RefusesStreamsWhoseListsDoNotHoldTogether) {
    std::vector<std::pair<std::string, Bytes>> cases;
    // Each case starts from a fresh default spec, which the other tests load, so the one change
    // made here is what gets the stream refused. The lambdas must not capture anything, or they
    // would not convert to the function pointer.
    const auto add = [&](const char* what, void (*change)(GridSpec&)) {
        GridSpec spec;
        change(spec);
        cases.emplace_back(what, spec.write());
    };
    add("version 3", [](GridSpec& s) { s.version = 3; });
    add("top cells not N x N", [](GridSpec& s) { s.topCells.pop_back(); });
    // The sub-grid list has five entries, so 4 is the last valid position.
    add("top cell beyond the sub-grid list", [](GridSpec& s) { s.topCells[3] = 5; });
    // Without the last 0xFFFF the run that starts at 2 would read on past the end of the list.
    add("sub-grid run without its end", [](GridSpec& s) { s.subGridIndexes.pop_back(); });
    add("sub-grid number beyond the sub-grids", [](GridSpec& s) { s.subGridIndexes[3] = 2; });
    add("top rectangle without width", [](GridSpec& s) { s.rect.maxX = 0; });
    add("top rectangle far deeper than wide", [](GridSpec& s) { s.rect.maxZ = 1e9f; });
    add("face vertex beyond the vertices", [](GridSpec& s) { s.faceVertexIndexes[5] = 6; });
    add("face vertices not in threes", [](GridSpec& s) { s.faceVertexIndexes.push_back(0); });
    add("face normal number beyond the normals", [](GridSpec& s) { s.faceNormalIndexes[3] = 2; });
    // Six corners need six normal numbers, and three are left.
    add("face normal numbers missing", [](GridSpec& s) { s.faceNormalIndexes.resize(3); });
    add("face material missing", [](GridSpec& s) { s.faceMaterials.pop_back(); });
    add("face normal missing", [](GridSpec& s) { s.faceNormals.pop_back(); });
    add("sub-grid cells not S x S", [](GridSpec& s) { s.subGrids[0].cells.pop_back(); });
    add("sub-grid cell beyond its face list", [](GridSpec& s) { s.subGrids[0].cells[5] = 2; });
    add("face run without its end", [](GridSpec& s) { s.subGrids[1].shortFaces.pop_back(); });
    add("face number beyond the faces", [](GridSpec& s) { s.subGrids[1].shortFaces[0] = 2; });
    // The cells still point at position 0, which an empty list does not have.
    add("runs in the empty 32-bit list", [](GridSpec& s) { s.subGrids[1].shortIndexes = 0; });
    add("sub-grid rectangle without depth", [](GridSpec& s) { s.subGrids[0].rect.maxZ = 0; });
    add("cells so fine a walk would list billions", [](GridSpec& s) { s.subGrids[0].cellsPerUnit = 1e9f; });
    // Comparisons with such a value are false, so a check that just asks whether the number is too
    // small or too large would let it through.
    add("cell size not a number", [](GridSpec& s) { s.subGrids[0].cellsPerUnit = std::nanf(""); });
    {
        const GridSpec spec;
        std::vector<uint8_t> bytes = spec.write().data();
        const uint32_t huge = 0x10000000;
        // Overwrites the count in the finished bytes, because write would set it from the list's
        // real size. Copying is needed as the offset, 58, is not a multiple of four.
        std::memcpy(bytes.data() + spec.vertexCountOffset(), &huge, 4);
        cases.emplace_back("vertex count beyond the stream", Bytes().raw(bytes.data(), bytes.size()));
        const Bytes whole = spec.write();
        // The stream ends with the zero count of the last 32-bit list, and cutting three bytes
        // leaves one of its four.
        cases.emplace_back("cut short in the sub-grids", whole.truncated(whole.size() - 3));
    }
    for (const auto& [what, bytes] : cases) {
        // Every case gets a mesh of its own, so nothing read from one stream can affect the next.
        const Mesh mesh = Mesh::adopt(new GridCollisionMesh());
        EXPECT_FALSE(mesh->load(*streamOf(bytes))) << what;
    }
}

}  // namespace
}  // namespace gridcollisionmeshtest
