/*
 * Checks how a mesh template reads its file and how it turns mesh blocks into buffers. The first
 * group assembles files byte by byte, then makes a mesh from a template, which triggers the read,
 * and looks at the lods, distances, portals and bounds that result. The second group skips the
 * file and puts blocks straight into the template's lods before calling buildLods. What buildLods
 * does depends on two globals, simplifyMeshes and meshVertexSize, which tests set before the call
 * and the fixture's TearDown puts back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Geom/Mesh/StandardMesh.h"
#include "Engine/Io/File/MemStream.h"
#include "MeshFixture.h"
#include "support/LogCapture.h"

namespace meshtest {
namespace {

using TemplateTest = MeshFixture;

// Filler for the hand-made blocks below; raw() must not be asked for more than these 64 bytes.
const uint8_t c_zeros[64] = {};

struct FileCase {
    const char* what;
    Bytes file;  // empty: no file is written
    bool loads;
    uint32_t lods;
    // Expected getLodDistance(2): 2 * 150 = 300 if at least three lods are kept, otherwise 0.
    float lodDistance2;
    uint32_t portals;
};

TEST_F(TemplateTest, ReadsTheFileOnFirstUseAndKeepsWhatTheServerNeeds) {
    using namespace sm;
    const Bytes oneBox = collision({boxEntry(1.0f)});
    // Versions 8 to 10 load, and 7 and 11 on either side do not. After the lods, version 9 goes on
    // with words for the extra lods and the portals, which version 8 lacks. Several failing cases
    // claim more than the file holds, by a lod count, a name length or two words of 65536 whose
    // product, 2^32, no longer fits 32 bits. They must fail cleanly instead of reading or
    // allocating what was claimed.
    const std::vector<FileCase> cases = {
        {"three lods", head(9).append(oneBox).append(emptyLods(3)).u32(0).u32(0), true, 3, 300.0f, 0},
        {"three lods, no light samples", head(10, 0).append(oneBox).append(emptyLods(3)).u32(0).u32(0), true, 3,
         300.0f, 0},
        // Only the first lod is kept; the others are still read past.
        {"three lods with light samples",
         head(10, 1).append(oneBox).u32(3).append(lod({{4, 2, 3}})).append(lod({{4, 1, 0}})).u32(0).u32(0).u32(0),
         true, 1, 0.0f, 0},
        {"version 8 ends after its lods", head(8).append(oneBox).append(emptyLods(3)), true, 3, 300.0f, 0},
        {"a portal entry", head(9).append(oneBox).append(emptyLods(1)).u32(0).append(portalEntry()), true, 1, 0.0f, 1},
        {"blocks with data are stepped over",
         head(9).append(oneBox).append(Bytes().u32(2)).append(lod({{32, 3, 6}, {12, 1, 0}})).append(lod({{8, 5, 1}}))
             .u32(0).append(portalEntry()),
         true, 2, 0.0f, 1},
        {"extra lods read nothing for their entries",
         head(9).append(oneBox).append(emptyLods(3)).u32(1).u32(2).append(portalEntry()), true, 3, 300.0f, 1},
        {"an absent collision entry", head(9).append(collision({absent(), boxEntry(2)})).append(emptyLods(1)).u32(0).u32(0),
         true, 1, 0.0f, 0},
        {"version 7", head(7).append(oneBox).append(emptyLods(3)), false, 0, 0.0f, 0},
        {"version 11", head(11).append(oneBox).append(emptyLods(3)).u32(0).u32(0), false, 0, 0.0f, 0},
        {"an unknown embedded class", head(9).append(collision({embedded(0x12345678, boxCollisionStream(1))}))
             .append(emptyLods(3)).u32(0).u32(0),
         false, 0, 0.0f, 0},
        {"an unknown portal class", head(9).append(oneBox).append(emptyLods(3)).u32(0)
             .append(embedded(0x12345678, Bytes().u32(4))),
         false, 0, 0.0f, 0},
        {"a collision stream cut short", head(9).append(collision({boxEntry(1)}).truncated(60)), false, 0, 0.0f, 0},
        {"block bytes beyond the file", head(9).append(oneBox).u32(1).u32(1).u32(0).raw(c_zeros, 16).u32(0).u32(65536).u32(65536).u32(0).u32(0)
             .u32(0).u32(0),
         false, 0, 0.0f, 0},
        {"a lod count beyond the file", head(9).append(oneBox).u32(1000000).u32(0).u32(0), false, 0, 0.0f, 0},
        {"a material name beyond the file", head(9).append(oneBox).u32(1).u32(1).u32(0x7FFFFFFF).raw(c_zeros, 36), false, 0, 0.0f, 0},
        {"no portal word", head(9).append(oneBox).append(emptyLods(1)).u32(0), false, 0, 0.0f, 0},
        {"no file", Bytes(), false, 0, 0.0f, 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The index gives each case a file of its own, so the "no file" case cannot find one left
        // by an earlier case.
        const std::string file = "case" + std::to_string(&c - cases.data());
        if (c.file.size()) writeFile(file, c.file);
        RefPtr<StandardMeshTemplate> t = makeTemplate("case", file);
        // Asking for a distance does not start the read; makeMesh below does. Without this check,
        // a read at creation would go unnoticed.
        EXPECT_EQ(t->getLodDistance(2), 0.0f) << "nothing is read before first use";
        RefPtr<StandardMesh> mesh = makeMesh(*t);
        EXPECT_EQ(static_cast<bool>(mesh), c.loads);
        EXPECT_EQ(t->isLoaded(), c.loads);
        // A failed load has no lods, bounds or mesh to check, and mesh is null here.
        if (!c.loads) continue;
        EXPECT_EQ(t->getLods(), c.lods);
        EXPECT_EQ(t->getLodDistance(2), c.lodDistance2);
        EXPECT_EQ(mesh->getPortalCount(), c.portals);
        EXPECT_EQ(t->getBounds().max.y, 2.0f);
        // The square root of 6. Bounds and radius are the same in each loading case, whether the
        // collision holds boxEntry(1) or boxEntry(2).
        EXPECT_FLOAT_EQ(mesh->getRadius(), 2.4494898f);
        // The server keeps no render data: every kept lod is empty.
        for (const auto& kept : t->getLodBlocks()) EXPECT_TRUE(kept.empty());
    }
}

TEST_F(TemplateTest, AFailedReadIsTriedAgainAndAReloadKeepsTheCollisionMeshes) {
    using namespace sm;
    RefPtr<StandardMeshTemplate> t = makeTemplate("crate", "crate");
    // The file does not exist yet. The failure must not be remembered, because the same template
    // has to load once the file is written.
    EXPECT_FALSE(makeMesh(*t));
    writeFile("crate", head(9).append(collision({boxEntry(1), boxEntry(2)})).append(emptyLods(2)).u32(0).u32(0));
    RefPtr<StandardMesh> mesh = makeMesh(*t);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(t->getLods(), 2u);

    // Read once: later meshes need no file.
    std::filesystem::remove(dir.path() / "standardmesh/crate.sm");
    EXPECT_TRUE(makeMesh(*t));
    // The file is gone at this point, so whatever the mesh still reports afterwards comes from
    // memory. The template drops its loaded state and its lods, while the mesh made earlier keeps
    // answering with 2 lods and 8 vertices.
    t->reload();
    EXPECT_FALSE(t->isLoaded());
    EXPECT_EQ(t->getLods(), 0u);
    EXPECT_EQ(mesh->getLodCount(), 2u);
    EXPECT_EQ(mesh->getVertexCount(), 8u);
}

TEST_F(TemplateTest, LodDistancesAreStepsOf150UntilSetAndOnlyForLoadedLods) {
    std::vector<sm::Block> none;
    Bytes lods;
    lods.u32(10);
    for (int i = 0; i < 10; ++i) lods.append(sm::lod(none));
    writeFile("ten", sm::head(9).append(sm::collision({})).append(lods).u32(0).u32(0));
    RefPtr<StandardMeshTemplate> t = makeTemplate("ten", "ten");
    // Both calls come before the load. Index 10 is one past the ten lods, 0 to 9, and has no
    // effect; index 9 is stored but reads as 0 until the lods are loaded.
    t->setLodDistance(10, 5.0f);
    t->setLodDistance(9, 7.0f);
    EXPECT_EQ(t->getLodDistance(9), 0.0f);
    ASSERT_TRUE(t->load(false));
    EXPECT_EQ(t->getLodDistance(1), 150.0f);
    EXPECT_EQ(t->getLodDistance(8), 1200.0f);
    // The value set by hand wins over the default step, which would be 9 * 150 = 1350.
    EXPECT_EQ(t->getLodDistance(9), 7.0f);
    EXPECT_EQ(t->getLodDistance(10), 0.0f);
}

TEST_F(TemplateTest, NamesCreateTemplatesOnDemandAndTheBotsLoaderReadsItsOwnFolder) {
    writeFile("crate", sm::head(9).append(sm::collision({sm::boxEntry(1)})).append(sm::emptyLods(1)).u32(0).u32(0));
    // No template was made for this name; the manager creates it from the part before the colon
    // and takes the rest as the file.
    IGeometryTemplate* named = m_manager->getTemplate("StandardMesh:crate");
    ASSERT_NE(named, nullptr);
    auto* mesh = queryAs<IStandardMeshTemplate>(named, IID_IStandardMeshTemplate);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getFile(), "crate");
    IGeometry* g = named->createGeometry();
    ASSERT_NE(g, nullptr);
    // createGeometry returns a raw pointer with a reference that belongs to the caller, so it has
    // to be given back here.
    g->release();

    // Nothing of it is written back as script.
    auto* saveable = queryAs<world::IConsoleSaveable>(named, world::IID_IConsoleSaveable);
    ASSERT_NE(saveable, nullptr);
    auto out = RefPtr<io::MemStream>::adopt(new io::MemStream());
    EXPECT_FALSE(saveable->saveAsScript(static_cast<io::IMemStream*>(out.get())));
    EXPECT_EQ(out->size(), 0u);

    RefPtr<StandardMeshTemplate> bots = makeTemplate("", "crate");
    EXPECT_EQ(bots->getPathPrefix(), "StandardMesh/");
    // The prefix must be changed before the first successful load, as it decides which folder is
    // read. The load then fails although "standardmesh/crate.sm" exists, which proves there is no
    // fall-back to the default folder.
    bots->setPathPrefix("AIMeshes/");
    EXPECT_FALSE(bots->load(true));
    // Paths are taken in lower case.
    dir.write("aimeshes/crate.sm", dir.read("standardmesh/crate.sm"));
    EXPECT_TRUE(bots->load(true));
    EXPECT_EQ(bots->getColliders().size(), 1u);
}

// Blocks made here stand for what a renderer's reader would keep; the server's own reader keeps none.
class MergeTest : public MeshFixture {
protected:
    static MeshBlock block(const std::string& material, std::vector<uint8_t> vertices, std::vector<uint16_t> indices,
                           uint8_t flags = 0) {
        MeshBlock b;
        b.material = material;
        b.vertexData = std::move(vertices);
        b.indexData = std::move(indices);
        b.flags = flags;
        return b;
    }
    // Gives 16-bit indices as the index buffer holds them, low byte first: 258 becomes 2, 1.
    static std::vector<uint8_t> indexBytes(std::vector<uint16_t> indices) {
        std::vector<uint8_t> out;
        for (uint16_t i : indices) {
            out.push_back(static_cast<uint8_t>(i & 0xFF));
            out.push_back(static_cast<uint8_t>(i >> 8));
        }
        return out;
    }
    // Both globals outlast the test, so they are set back to fixed values here, also after a
    // failed ASSERT, since gtest still runs TearDown then.
    void TearDown() override {
        simplifyMeshes = 0;
        meshVertexSize = 32;
        MeshFixture::TearDown();
    }
};

TEST_F(MergeTest, WithoutSimplifyingEachBlockFillsItsOwnBuffers) {
    RefPtr<StandardMeshTemplate> t = makeTemplate("m", "m");
    auto& lods = t->getLodBlocks();
    lods.resize(2);
    lods[0].push_back(block("a", {1, 2, 3, 4}, {0, 1}));
    lods[0].push_back(block("b", {9, 9}, {}));
    // Moves each block's data into its buffers, after which holdsData is false. Block "b" has no
    // indices, and the second lod has no blocks; neither stops the build.
    t->buildLods();
    ASSERT_EQ(lods[0].size(), 2u);
    EXPECT_EQ(lods[0][0].vertexBuffer.bytes(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(lods[0][0].indexBuffer.bytes(), indexBytes({0, 1}));
    EXPECT_EQ(lods[0][1].vertexBuffer.bytes(), (std::vector<uint8_t>{9, 9}));
    EXPECT_FALSE(lods[0][0].holdsData());
    EXPECT_TRUE(lods[1].empty());
}

TEST_F(MergeTest, SimplifyingMergesTheFreeBlocksIntoTheFirstWithRaisedIndices) {
    simplifyMeshes = 1;
    // With 2 bytes per vertex, "small" has two vertices and "middle" has three.
    meshVertexSize = 2;
    RefPtr<StandardMeshTemplate> t = makeTemplate("m", "m");
    auto& lods = t->getLodBlocks();
    lods.resize(2);
    lods[0].push_back(block("small", {1, 1, 2, 2}, {0, 1}));
    // The largest block, but its flag keeps it out of the merge. It is also gone from the lod
    // afterwards, and only its material name remains.
    lods[0].push_back(block("kept apart", {7, 7, 7, 7, 7, 7, 7, 7}, {0}, c_blockKeepsApart));
    lods[0].push_back(block("middle", {3, 3, 4, 4, 5, 5}, {2, 0, 1}, 1));
    // Five blocks: the merged one takes the shared material name.
    for (int i = 0; i < 5; ++i) lods[1].push_back(block("x", {6, 6}, {0}));

    vdtest::LogCapture log;
    t->buildLods();
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(lods[0].size(), 1u);
    const MeshBlock& merged = lods[0][0];
    EXPECT_EQ(merged.vertexBuffer.bytes(), (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    // The indices of "middle" are raised by the two vertices already written: 2, 0, 1 become 4, 2,
    // 3.
    EXPECT_EQ(merged.indexBuffer.bytes(), indexBytes({0, 1, 4, 2, 3}));
    // Named after the block with the most vertex bytes, merged or not.
    EXPECT_EQ(merged.material, "kept apart");
    EXPECT_EQ(merged.flags, 0);
    ASSERT_EQ(lods[1].size(), 1u);
    EXPECT_EQ(lods[1][0].material, "/StandardMesh/SimplifiedMesh/SimplifiedMesh_Material0");
    EXPECT_EQ(lods[1][0].indexBuffer.bytes(), indexBytes({0, 1, 2, 3, 4}));
}

TEST_F(MergeTest, IndicesRaiseIn16BitsAndPartVerticesAreReported) {
    simplifyMeshes = 1;
    meshVertexSize = 1;
    RefPtr<StandardMeshTemplate> t = makeTemplate("wide", "wide");
    auto& lods = t->getLodBlocks();
    lods.resize(1);
    // 65535 vertices come first, so indices 1 and 2 of the next block become 65536 and 65537,
    // which wrap to 0 and 1 in 16 bits.
    lods[0].push_back(block("a", std::vector<uint8_t>(65535, 1), {0}));
    lods[0].push_back(block("b", {2, 2}, {1, 2}));
    t->buildLods();
    EXPECT_EQ(lods[0][0].indexBuffer.bytes(), indexBytes({0, 0, 1}));

    // Each block now has 6 bytes, one and a half vertices. The total of 12 bytes counts as 3
    // vertices, but each block adds only its whole one, so 2 are written and the difference is
    // logged.
    meshVertexSize = 4;
    lods.assign(1, {});
    lods[0].push_back(block("a", {1, 1, 1, 1, 1, 1}, {}));
    lods[0].push_back(block("b", {2, 2, 2, 2, 2, 2}, {0}));
    // Made after the first build, so it records only what the second one logs.
    vdtest::LogCapture log;
    t->buildLods();
    EXPECT_EQ(log.texts(c_DTError),
              (std::vector<std::string>{"createGeom:wide vertexCount:3 written:2 indexCount:1 written:1"}));
}

}  // namespace
}  // namespace meshtest
