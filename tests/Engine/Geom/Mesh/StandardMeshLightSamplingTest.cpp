/*
 * Builds small sample grids in memory, writes them as ".samples" files, loads them through the
 * sampler and compares what comes out with values worked out by hand. The usual path is load,
 * getSamples, light written into the caller's batch, setResults, then a look at the light map. The
 * image writer is replaced by a function that appends to one global record, which shows when an
 * image is written, under what name and with which pixels. That record and the working folder are
 * shared by the tests, so the fixture clears both before each one. The dilation step is also
 * tested by itself, and the last test goes through a mesh and its template instead of making the
 * sampler directly.
 */
#include "Engine/Geom/Mesh/StandardMeshLightSampling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/WorkingFolder.h"
#include "MeshFixture.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/RestoreGlobal.h"

namespace meshtest {
namespace standardmeshlightsamplingtest {
namespace {

// A ".samples" grid: the texels a surface covers, each at a point and with a normal of its own; the others empty.
struct SampleGrid {
    uint32_t width;
    uint32_t height;
    std::vector<std::pair<uint32_t, uint32_t>> used;  // (x, y)

    // Halves and quarters are exact in a float, so positions read back from a file can be compared
    // with plain equality. The different offsets for x and y also make a swap of the two axes
    // show.
    static Vec3 pointOf(uint32_t x, uint32_t y) { return Vec3(float(x) + 0.5f, 1.0f, float(y) + 0.25f); }
    static Vec3 normalOf(uint32_t x, uint32_t y) { return Vec3(0.0f, 1.0f, float(x * 10 + y)); }

    // The layout is two 4-byte sides, then one 24-byte record per texel, row by row, so texel (x,
    // y) has index y * width + x. A 2 × 2 grid takes 8 + 4 * 24 = 104 bytes.
    std::string bytes() const {
        std::string out;
        const auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
        put(&width, 4);
        put(&height, 4);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                bool isUsed = false;
                for (const auto& u : used) isUsed = isUsed || (u.first == x && u.second == y);
                const Vec3 p = isUsed ? pointOf(x, y) : Vec3();
                // For texel (0, 0) this equals normalOf(0, 0), so there only the position tells a
                // used texel from an empty one.
                const Vec3 n = isUsed ? normalOf(x, y) : Vec3(0, 1, 0);
                put(&p, sizeof p);
                put(&n, sizeof n);
            }
        return out;
    }
};

// What the sampler hands its image writer at its end.
struct Written {
    std::string name;
    std::vector<uint8_t> image;
    uint32_t width = 0;
    uint32_t height = 0;
};
// Lives as long as the test program, so entries stay from test to test unless SetUp clears them.
std::vector<Written> written;

bool recordImage(const std::string& name, const uint8_t* image, uint32_t width, uint32_t height) {
    // The pixels are copied because the tests read them after the sampler that passed the pointer
    // is gone. Widening to size_t first keeps the product from wrapping in 32 bits.
    written.push_back({name, std::vector<uint8_t>(image, image + size_t(width) * height), width, height});
    return false;
}

class LightSamplingTest : public MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        written.clear();
        workingFolder.clear();
    }
    // The folder is written in lower case although the tests load from "StandardMesh/", because
    // paths are lowered before the file is opened.
    void writeSamples(const std::string& file, const std::string& bytes) {
        dir.write("standardmesh/" + file + ".samples", bytes);
    }
    // A sampler that writes to the record, with one reference for the test.
    RefPtr<StandardMeshLightSampling> sampler() {
        return RefPtr<StandardMeshLightSampling>::adopt(new StandardMeshLightSampling(&recordImage));
    }
    RefPtr<StandardMeshLightSampling> loaded(const SampleGrid& grid) {
        writeSamples("grid", grid.bytes());
        RefPtr<StandardMeshLightSampling> s = sampler();
        // An ASSERT cannot be used here, since it needs a function that returns void. A failed
        // load is therefore reported and the test goes on with the unloaded sampler.
        EXPECT_TRUE(s->load("StandardMesh/grid", "maps/grid.tga"));
        return s;
    }

    // Constructed before SetUp runs, so it is in place before the folder is cleared there.
    vdtest::RestoreGlobal<std::string> folderOption{workingFolder};
};

TEST_F(LightSamplingTest, OneUsedTexelIsHandedOutOnce) {
    RefPtr<StandardMeshLightSampling> s = loaded({4, 4, {{1, 1}}});
    EXPECT_EQ(s->getWidth(), 4u);
    EXPECT_EQ(s->getHeight(), 4u);
    EXPECT_EQ(s->getVersion(), 1u);
    const LightSamplingInfo info = s->getInfo();
    EXPECT_EQ(info.usableSamples, 1u);
    for (uint32_t word : info.reserved) EXPECT_EQ(word, 0u);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(s->getLightMap(), std::vector<uint8_t>(16, 0));

    LightSample batch[10];
    // Stale values are put in first, so the checks below prove that getSamples resets light and
    // done itself and does not rely on a fresh batch.
    batch[0].light = Vec3(9, 9, 9);
    batch[0].done = true;
    ASSERT_EQ(s->getSamples(77, 10, batch), 1u);
    EXPECT_EQ(batch[0].position, SampleGrid::pointOf(1, 1));
    EXPECT_EQ(batch[0].normal, SampleGrid::normalOf(1, 1));
    EXPECT_EQ(batch[0].light, Vec3());
    EXPECT_FALSE(batch[0].done);
    // The single texel went out with the first call, so nothing is left even though the batch has
    // room for ten.
    EXPECT_EQ(s->getSamples(0, 10, batch), 0u);
}

TEST_F(LightSamplingTest, EachBatchOfResultsFillsExactlyItsOwnTexels) {
    // Five used texels of a 3 × 3 grid, empty ones between them.
    RefPtr<StandardMeshLightSampling> s = loaded({3, 3, {{1, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}}});
    EXPECT_EQ(s->getInfo().usableSamples, 5u);
    // Texels go out in index order, two at a time: (1, 0) is 1, (0, 1) is 3, (2, 1) is 5, (0, 2)
    // is 6 and (2, 2) is 8, which leaves one for the third batch.
    const std::vector<std::vector<uint32_t>> texelsOfBatch = {{1, 3}, {5, 6}, {8}};
    // Light 0.1 × (texel + 1), as bytes.
    const std::map<uint32_t, uint8_t> byteOf = {{1, 51}, {3, 102}, {5, 153}, {6, 178}, {8, 229}};
    std::vector<uint8_t> expected(9, 0);
    LightSample batch[2];
    for (size_t b = 0; b < texelsOfBatch.size(); ++b) {
        ASSERT_EQ(s->getSamples(0, 2, batch), texelsOfBatch[b].size()) << "batch " << b;
        for (size_t k = 0; k < texelsOfBatch[b].size(); ++k) {
            const uint32_t texel = texelsOfBatch[b][k];
            EXPECT_EQ(batch[k].position, SampleGrid::pointOf(texel % 3, texel / 3)) << "batch " << b;
            batch[k].light.x = 0.1f * float(texel + 1);
            expected[texel] = byteOf.at(texel);
        }
        // setResults takes no arguments: it reads the lights from the array given to the last
        // getSamples, so that array must still exist. In the third batch, batch[1] still holds the
        // light of texel 6, and the comparison of the whole map shows that it is not stored
        // anywhere new.
        EXPECT_TRUE(s->setResults());
        EXPECT_EQ(s->getLightMap(), expected) << "after batch " << b;
    }
    EXPECT_EQ(s->getSamples(0, 2, batch), 0u);
    EXPECT_TRUE(s->setResults()) << "an empty batch changes nothing";
    EXPECT_EQ(s->getLightMap(), expected);
}

TEST_F(LightSamplingTest, LightValuesAreStoredAsTruncatedBytes) {
    // Each value is multiplied by 255 and cut: 0.999 gives 254.7 and 0.5 gives 127.5. Rounding
    // would store 255 and 128, so these two cases tell the methods apart.
    const std::pair<float, uint8_t> cases[] = {{1.0f, 255}, {0.999f, 254}, {0.0f, 0}, {0.5f, 127}, {0.0019f, 0}};
    std::vector<std::pair<uint32_t, uint32_t>> used;
    for (uint32_t x = 0; x < std::size(cases); ++x) used.emplace_back(x, 0);
    // The grid is one row high, so case i is texel i and also sample i of the batch.
    RefPtr<StandardMeshLightSampling> s = loaded({uint32_t(std::size(cases)), 1, used});
    LightSample batch[std::size(cases)];
    ASSERT_EQ(s->getSamples(0, 10, batch), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) batch[i].light.x = cases[i].first;
    s->setResults();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(s->getLightMap()[i], cases[i].second) << cases[i].first;
}

// Rows of an image, top first.
std::vector<uint8_t> image(std::initializer_list<std::initializer_list<uint8_t>> rows) {
    std::vector<uint8_t> out;
    for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
    return out;
}

TEST(LightMapDilationTest, AnEmptyInteriorTexelTakesTheMeanOfItsLitNeighbours) {
    struct Case {
        const char* what;
        uint32_t width, height;
        std::vector<uint8_t> before, after;
    };
    // Zero means unlit and is left out of the mean: 100 and 50 give 75, while 1 and 2 give 1. In
    // the 5 × 3 case only the texel beside the 40 is filled; reading values just written would
    // carry the 40 along the whole middle row. With two columns or two rows there is no interior,
    // so nothing changes.
    const Case cases[] = {
        {"100 and 50 make 75", 3, 3, image({{100, 0, 0}, {0, 0, 50}, {0, 0, 0}}),
         image({{100, 0, 0}, {0, 75, 50}, {0, 0, 0}})},
        {"the mean rounds down; lit texels keep their values", 3, 3, image({{1, 0, 0}, {0, 0, 0}, {0, 0, 2}}),
         image({{1, 0, 0}, {0, 1, 0}, {0, 0, 2}})},
        {"a texel with only empty neighbours waits, and a border texel is never filled", 5, 5,
         image({{0, 0, 0, 0, 0}, {0, 90, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}),
         image({{0, 0, 0, 0, 0}, {0, 90, 90, 0, 0}, {0, 90, 90, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})},
        {"no value written in a pass is read in it", 5, 3, image({{0, 0, 0, 0, 0}, {40, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}),
         image({{0, 0, 0, 0, 0}, {40, 40, 0, 0, 0}, {0, 0, 0, 0, 0}})},
        {"fewer than three columns", 2, 3, image({{0, 9}, {0, 0}, {9, 0}}), image({{0, 9}, {0, 0}, {9, 0}})},
        {"fewer than three rows", 3, 2, image({{0, 9, 0}, {9, 0, 9}}), image({{0, 9, 0}, {9, 0, 9}})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = c.before;
        // One call is one pass, done in place on the vector.
        dilateLightMap(pixels, c.width, c.height);
        EXPECT_EQ(pixels, c.after) << c.what;
    }
}

TEST_F(LightSamplingTest, TheLastReleaseWritesTheLightMapDilatedThriceUnderTheWorkingFolder) {
    workingFolder = "work/";
    RefPtr<StandardMeshLightSampling> s = loaded({9, 9, {{4, 4}, {8, 8}}});
    LightSample batch[2];
    ASSERT_EQ(s->getSamples(0, 2, batch), 2u);
    // The small excess gives about 200.26 before the cut, so float error cannot bring the stored
    // byte down to 199.
    batch[0].light.x = 200.0f / 255.0f + 0.001f;
    batch[1].light.x = 1.0f;
    s->setResults();
    ASSERT_EQ(s->getLightMap()[4 * 9 + 4], 200);
    // Takes the count to two and back to one, which must not trigger the write. The reset below
    // drops the final reference.
    s->addRef();
    s->release();
    EXPECT_TRUE(written.empty()) << "only the last release writes";
    s.reset();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, "work/maps/grid.tga");
    EXPECT_EQ(written[0].width, 9u);
    EXPECT_EQ(written[0].height, 9u);
    // The 200 at (4, 4) spreads one ring per pass, to 3, 2 and then 1. At (6, 6) the second pass
    // finds exactly two lit neighbours, 200 at (5, 5) and 255 at (7, 7), both filled by the first
    // pass.
    const auto at = [&](uint32_t x, uint32_t y) { return written[0].image[y * 9 + x]; };
    EXPECT_EQ(at(4, 4), 200);
    EXPECT_EQ(at(1, 1), 200) << "three rings out: the third pass reached it";
    EXPECT_EQ(at(1, 4), 200);
    EXPECT_EQ(at(0, 0), 0) << "border";
    EXPECT_EQ(at(8, 8), 255) << "a lit border texel keeps its value";
    EXPECT_EQ(at(7, 7), 255) << "filled from the border in the first pass";
    EXPECT_EQ(at(6, 6), 227) << "(200 + 255) / 2 in the second";
}

TEST_F(LightSamplingTest, AFileThatDoesNotHoldItsGridFailsTheLoad) {
    const std::string full = SampleGrid{2, 2, {{0, 0}}}.bytes();
    // Swaps the 8 bytes of the header for a square grid of the given side and keeps the 96 bytes
    // of records, so only the claimed size is wrong.
    const auto withSides = [&](uint32_t side) {
        std::string bytes;
        bytes.append(reinterpret_cast<const char*>(&side), 4).append(reinterpret_cast<const char*>(&side), 4);
        return bytes + full.substr(8);
    };
    // A side of 0x10000 gives 2^32 texels, which is 0 in 32 bits; a size computed that way would
    // seem to fit the file. The 6-byte case ends in the middle of the height.
    const std::pair<const char*, std::string> cases[] = {
        {"no height", full.substr(0, 6)},
        {"one record short", full.substr(0, full.size() - 24)},
        {"a byte short", full.substr(0, full.size() - 1)},
        {"a grid of 2^32 - 131071 texels, far beyond the file", withSides(0xFFFF)},
        {"a grid beyond 32 bits", withSides(0x10000)},
    };
    for (const auto& [what, bytes] : cases) {
        writeSamples("short", bytes);
        RefPtr<StandardMeshLightSampling> s = sampler();
        EXPECT_FALSE(s->load("StandardMesh/short", "maps/short.tga")) << what;
        EXPECT_FALSE(s->hasLightMap()) << what;
        EXPECT_EQ(s->getInfo().usableSamples, 0u) << what;
        LightSample batch[4];
        EXPECT_EQ(s->getSamples(0, 4, batch), 0u) << what;
    }
    RefPtr<StandardMeshLightSampling> missing = sampler();
    EXPECT_FALSE(missing->load("StandardMesh/none", "maps/none.tga"));
    writeSamples("short", full);
    RefPtr<StandardMeshLightSampling> whole = sampler();
    EXPECT_TRUE(whole->load("StandardMesh/short", "maps/short.tga")) << "the same file whole";
    whole.reset();
    missing.reset();
    // By now the failed samplers of the loop, the one without a file and the one that loaded have
    // all been released, and only the last of these left a record.
    ASSERT_EQ(written.size(), 1u) << "a sampler that never loaded writes nothing";
    EXPECT_EQ(written[0].name, "maps/short.tga");
}

// The running game's level, as the mesh asks it.
class LevelGame final : public testsupport::NeutralSimpleObjectGame {
public:
    const std::string& getGameLevelPath() override { return path; }
    std::string path = "levels/l/";
};

TEST_F(LightSamplingTest, AMeshMakesItsSamplerFromItsTemplatesFileAndNamesItsLightMapForTheLevel) {
    writeFile("crate", sm::head(9).append(sm::collision({sm::boxEntry(1)})).append(sm::emptyLods(1)).u32(0).u32(0));
    RefPtr<StandardMeshTemplate> house = makeTemplate("house", "crate");
    RefPtr<StandardMesh> mesh = makeMesh(*house);
    ASSERT_TRUE(mesh);
    Mat4 placed = Mat4::identity();
    // Row 3 holds the translation. The values are chosen to show the cut towards zero in the light
    // map's name: -5.5 becomes -5, where rounding down would give -6.
    placed.setRow(3, {12.9f, -5.5f, 3.0f});
    mesh->setTransform(&placed);
    auto* sampleable = queryAs<ILightSampleable2>(static_cast<IStandardMesh*>(mesh.get()), IID_ILightSampleable2);
    ASSERT_NE(sampleable, nullptr);
    EXPECT_EQ(sampleable->createLightSampling(), nullptr) << "no samples file";

    writeSamples("crate", SampleGrid{2, 1, {{1, 0}}}.bytes());
    LevelGame game;
    // Declared after the game, so it is destroyed first and the global never points to a dead
    // object.
    vdtest::RestoreGlobal<world::ISimpleObjectGame*> holder(world::simpleObjectGame, &game);
    ILightSampling2* made = sampleable->createLightSampling();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->queryInterface(IID_ILightSampling2), made);
    EXPECT_EQ(made->queryInterface(IID_ILightSampleable2), nullptr);
    auto* lights = static_cast<StandardMeshLightSampling*>(made);
    // The name joins the level path, the template's name and the three whole coordinates with
    // dashes, so "--5" is a separator followed by a minus sign. The template is "house", while the
    // samples came from its file, "crate".
    EXPECT_EQ(lights->getLightmapName(), "levels/l/ObjectLightmaps/house_12--5-3.tga");
    EXPECT_EQ(lights->getInfo().usableSamples, 1u);
    EXPECT_TRUE(sampleable->releaseLightSampling(made));

    // 20 of the 56 bytes: the header and half of the first record.
    writeSamples("crate", SampleGrid{2, 1, {{1, 0}}}.bytes().substr(0, 20));
    EXPECT_EQ(sampleable->createLightSampling(), nullptr) << "a short file";
}

}  // namespace
}  // namespace standardmeshlightsamplingtest
}  // namespace meshtest
