/*
 * Checks how an AI mesh's name is made from a mesh file's stem, how the loader finds and keeps
 * meshes, and how a compiled triangle file is read. The fixture puts a collision module, a mesh
 * pool, a renderer and a file manager in place over a temporary folder. Tests write their files
 * there under lower-case names, then ask for them through the loader or the reader. A living
 * loader is also reachable through a global pointer, so each test that uses loaders has only one
 * alive at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "AI/PathFinding/AIMeshFile.h"
#include "AI/PathFinding/AIMeshLoader.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/CollisionModule.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/Mesh/StandardMesh.h"
#include "Engine/Geom/StandardMeshRenderer.h"
#include "support/BoxCollisionMesh.h"
#include "support/MeshFileBytes.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace aimeshloadertest {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::geom::ICollisionMesh;
using kesk::vd::ai::AIMeshLoader;
using kesk::vd::ai::AIMeshTriangle;
using kesk::vd::ai::aiMeshFilePath;
using kesk::vd::ai::aiMeshNameOf;
using kesk::vd::ai::readAIMeshFile;

// Built from a range, so zero bytes in the binary data are kept and do not end the string.
std::string bytesOf(const vdtest::Bytes& b) { return std::string(b.data().begin(), b.data().end()); }

// The cut falls at the last underscore only: "tank_hull_m1" keeps "tank_hull". A stem without one
// is kept whole, and an empty stem still gives "_a1".
TEST(AIMeshNameTest, TheNameIsTheStemCutBeforeItsLastUnderscorePlusA1) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"tank_hull_m1", "tank_hull_a1"},
        {"crate", "crate_a1"},
        {"crate_", "crate_a1"},
        {"_m1", "_a1"},
        {"", "_a1"},
    };
    for (const auto& c : cases) EXPECT_EQ(aiMeshNameOf(c.file), c.name) << c.file;
    // The path function takes the mesh's own stem and derives the AI name itself, so a caller must
    // not pass a name already converted.
    EXPECT_EQ(aiMeshFilePath("tank_hull_m1"), "AIMeshes/tank_hull_a1.aim");
}

// The collision classes the mesh files embed, the standard meshes' pool and renderer, and a working folder with
// the machine's files behind the file manager (which keeps names in lower case on disk).
class AIMeshLoaderTest : public ::testing::Test {
protected:
    // The old renderer is saved before the body replaces the global. By then the modules, working
    // folder and file manager below exist, and they outlast the destructor's body, so the pool and
    // renderer are released while those are still in place.
    AIMeshLoaderTest() : m_savedRenderer(kesk::orn2::geom::standardMeshRenderer) {
        kesk::orn2::geom::createStandardMeshPool();
        m_renderer = new kesk::orn2::geom::StandardMeshRenderer();
        kesk::orn2::geom::standardMeshRenderer = m_renderer;
    }
    ~AIMeshLoaderTest() override {
        // Put back before the release, so the global never names a renderer already given up.
        kesk::orn2::geom::standardMeshRenderer = m_savedRenderer;
        static_cast<kesk::orn2::geom::IStandardMeshRenderer*>(m_renderer)->release();
        kesk::orn2::geom::releaseStandardMeshPool();
    }

    // The name must be given in lower case, since that is how the file manager looks for it on
    // disk. The size is a half extent: 1.5 makes a box 3 wide.
    void writeMesh(const std::string& lowerName, float half) {
        m_dir.write("aimeshes/" + lowerName + ".sm", bytesOf(vdtest::sm::boxFile(Vec3(half, half, half))));
    }
    // Both bounds start at 0, so the result is the true width only for a mesh that reaches x = 0,
    // as a box about the origin does: -1.5 to 1.5 gives 3.
    static float widthOf(ICollisionMesh* mesh) {
        float low = 0, high = 0;
        for (uint32_t v = 0; v < mesh->getVertexCount(); ++v) {
            low = std::min(low, mesh->getVertices()[v].x);
            high = std::max(high, mesh->getVertices()[v].x);
        }
        return high - low;
    }

    // The order of these members matters: the working folder takes its path from m_dir, so it must
    // be made after it and is undone before it.
    vdtest::ScopedModules m_modules{std::initializer_list<kesk::orn2::IModule*>{new kesk::orn2::geom::CollisionModule()}};
    vdtest::TempDir m_dir;
    vdtest::ScopedWorkingFolder m_working{m_dir.path()};
    vdtest::ScopedFileManager m_files;

private:
    kesk::orn2::geom::StandardMeshRenderer* m_renderer = nullptr;
    kesk::orn2::geom::IStandardMeshRenderer* m_savedRenderer;
};

TEST_F(AIMeshLoaderTest, AMeshIsLoadedOnceAndKeptForTheLoadersLife) {
    writeMesh("box_a1", 1.5f);
    AIMeshLoader loader;
    EXPECT_EQ(kesk::vd::ai::aiMeshLoader, &loader);
    ICollisionMesh* first = loader.getAIMesh("box_a1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getFaceCount(), 12u);
    EXPECT_FLOAT_EQ(widthOf(first), 3.0f);
    // Gone from the disk, the mesh is still the one loaded.
    std::filesystem::remove(m_dir.path() / "aimeshes/box_a1.sm");
    EXPECT_EQ(loader.getAIMesh("box_a1"), first);
    EXPECT_EQ(loader.cachedCount(), 1u);
    EXPECT_TRUE(loader.clear());
    EXPECT_EQ(loader.cachedCount(), 0u);
    // Clearing forgets the mesh, so this call goes back to the disk, where the file no longer is.
    EXPECT_EQ(loader.getAIMesh("box_a1"), nullptr);
}

TEST_F(AIMeshLoaderTest, AFailedNameIsNotTriedAgainEvenOnceItsFileAppears) {
    {
        AIMeshLoader loader;
        EXPECT_EQ(loader.getAIMesh("late_a1"), nullptr);
        writeMesh("late_a1", 1.0f);
        EXPECT_EQ(loader.getAIMesh("late_a1"), nullptr);
        // The failure itself takes an entry, and that entry is what keeps the name from being
        // tried again.
        EXPECT_EQ(loader.cachedCount(), 1u);
        // A broken file fails like a missing one.
        m_dir.write("aimeshes/broken_a1.sm", "not a mesh");
        EXPECT_EQ(loader.getAIMesh("broken_a1"), nullptr);
    }
    // The loader's end resets the global and drops its remembered failures, so a new loader finds
    // the file.
    EXPECT_EQ(kesk::vd::ai::aiMeshLoader, nullptr);
    AIMeshLoader fresh;
    EXPECT_NE(fresh.getAIMesh("late_a1"), nullptr);
}

// Names that differ only in case are entries of their own, each its own mesh, though the disk holds one file.
TEST_F(AIMeshLoaderTest, NamesAreCaseSensitive) {
    writeMesh("box_a1", 1.0f);
    AIMeshLoader loader;
    ICollisionMesh* lower = loader.getAIMesh("box_a1");
    ICollisionMesh* upper = loader.getAIMesh("Box_a1");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(loader.cachedCount(), 2u);
}

// A standard mesh's file stem names its AI mesh; a geometry of any other kind has none.
TEST_F(AIMeshLoaderTest, AStandardMeshGeometryFindsTheAIMeshOfItsFileStem) {
    writeMesh("tank_hull_a1", 2.0f);
    auto meshTemplate = RefPtr<kesk::orn2::geom::StandardMeshTemplate>::adopt(new kesk::orn2::geom::StandardMeshTemplate());
    // No file of this name is written: the geometry is made without it, and only its stem matters
    // here.
    meshTemplate->setFile("tank_hull_m1");
    auto geometry = RefPtr<kesk::orn2::geom::IGeometry>::adopt(meshTemplate->createMesh());
    ASSERT_NE(geometry.get(), nullptr);
    AIMeshLoader loader;
    ICollisionMesh* found = loader.getAIMesh(geometry.get());
    ASSERT_NE(found, nullptr);
    // Lookup by geometry and by name share one cache, hence the same pointer and the single entry
    // counted at the end; the two refused geometries add none.
    EXPECT_EQ(found, loader.getAIMesh("tank_hull_a1"));
    EXPECT_FLOAT_EQ(widthOf(found), 4.0f);

    testsupport::BoxCollisionMesh other(Vec3(1, 1, 1));
    EXPECT_EQ(loader.getAIMesh(&other), nullptr);
    EXPECT_EQ(loader.getAIMesh(static_cast<kesk::orn2::geom::IGeometry*>(nullptr)), nullptr);
    EXPECT_EQ(loader.cachedCount(), 1u);
}

struct AimCase {
    const char* name;
    std::string bytes;
    bool read;
    size_t triangles;
};

// The compiled file: a u16 count and 36 bytes a triangle; what a short file lacks reads as zero.
TEST_F(AIMeshLoaderTest, CompiledAIMeshFilesReadTheirCountOfTriangles) {
    vdtest::Bytes one;
    one.u16(1).vec3({1, 2, 3}).vec3({4, 5, 6}).vec3({7, 8, 9});
    vdtest::Bytes shortTwo;
    // 42 bytes where a count of 2 asks for 74: the second triangle has only its first x.
    shortTwo.u16(2).vec3({1, 2, 3}).vec3({4, 5, 6}).vec3({7, 8, 9}).f32(10.0f);
    vdtest::Bytes extra = one;
    extra.u32(0xDEADBEEF);
    const AimCase cases[] = {
        {"count 0", bytesOf(vdtest::Bytes().u16(0)), true, 0},
        {"one triangle", bytesOf(one), true, 1},
        {"one triangle and bytes after", bytesOf(extra), true, 1},
        {"two counted, one and a bit given", bytesOf(shortTwo), true, 2},
        {"one byte", std::string(1, '\x01'), false, 0},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.write("aimeshes/test_a1.aim", c.bytes);
        // Starts with five entries to show that the reader replaces what the vector held, and
        // empties it even when it fails.
        std::vector<AIMeshTriangle> triangles(5);
        EXPECT_EQ(readAIMeshFile("AIMeshes/test_a1.aim", triangles), c.read);
        ASSERT_EQ(triangles.size(), c.triangles);
        if (c.triangles == 0) continue;
        EXPECT_EQ(triangles[0].corners[0], Vec3(1, 2, 3));
        EXPECT_EQ(triangles[0].corners[2], Vec3(7, 8, 9));
        if (c.triangles > 1) {
            EXPECT_EQ(triangles[1].corners[0], Vec3(10, 0, 0));
            EXPECT_EQ(triangles[1].corners[2], Vec3(0, 0, 0));
        }
    }
    std::vector<AIMeshTriangle> none;
    EXPECT_FALSE(readAIMeshFile("AIMeshes/missing_a1.aim", none));
}

}  // namespace
}  // namespace aimeshloadertest
