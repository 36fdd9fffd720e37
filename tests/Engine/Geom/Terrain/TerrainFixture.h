#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Geom/PatchTerrainModule.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Geom/Terrain/HeightMap.h"
#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Geom/Terrain/PatchTerrain.h"
#include "Engine/Geom/Terrain/PatchTerrainTemplate.h"
#include "Engine/Io/File/FileManager.h"
#include "../GeometryTemplateFixture.h"
#include "support/TempDir.h"

namespace terraintest {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

// A null terrain that counts its live instances, registered in place of the real one.
inline int liveNullTerrains = 0;
class CountingNullTerrain final : public NullTerrain {
public:
    CountingNullTerrain() { ++liveNullTerrains; }

protected:
    ~CountingNullTerrain() override { --liveNullTerrains; }
};

class CountingNullTerrainModule final : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_NullTerrain, c_nullTerrainClassName, createObject<CountingNullTerrain>});
    }
};

// Files under a temporary working folder through a file manager of the test's own, a fresh height map in the
// singleton holder, a class manager with the terrain module, and the terrain holder emptied at the end.
class TerrainFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_files = new io::FileManager();
        auto* unixFs = new io::UnixFileSystem();
        m_files->setFileSystem(unixFs);
        unixFs->release();
        m_savedFiles = io::fileManager;
        io::fileManager = m_files;
        m_savedHeightMap = heightMap;
        m_heightMap = static_cast<HeightMap*>(
            static_cast<IHeightMap*>(createObject<HeightMap>(IID_IHeightMap, 0)));
        heightMap = m_heightMap;
        geomtest::TemplateManagerFixture::registerModule(new PatchTerrainModule());
        geomtest::TemplateManagerFixture::registerModule(new CountingNullTerrainModule());
    }
    void TearDown() override {
        // Whatever a test installed goes; the null terrain the holder made is released with the holder's reset.
        setTerrain(nullptr);
        heightMap = m_savedHeightMap;
        static_cast<IHeightMap*>(m_heightMap)->release();
        io::fileManager = m_savedFiles;
        m_files->release();
    }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // A 16-bit map of the side from samples row by row.
    void writeMap(const std::string& name, const std::vector<uint16_t>& samples) {
        std::vector<uint8_t> bytes;
        for (uint16_t s : samples) {
            bytes.push_back(static_cast<uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<uint8_t>(s >> 8));
        }
        writeFile(name + ".raw", bytes);
    }
    RefPtr<PatchTerrainTemplate> makeTemplate(const std::string& file, float worldSize, float yScale) {
        auto t = RefPtr<PatchTerrainTemplate>::adopt(static_cast<PatchTerrainTemplate*>(
            static_cast<ITerrainTemplate*>(createObject<PatchTerrainTemplate>(IID_ITerrainTemplate, 0))));
        t->setName("Terrain");
        t->setFile(file);
        t->setWorldSize(worldSize);
        t->setYScale(yScale);
        return t;
    }
    // The terrain's one reference, as the carrier object would hold it; null when it did not load.
    RefPtr<PatchTerrain> createTerrain(PatchTerrainTemplate& t) {
        IGeometry* g = t.createGeometry();
        return RefPtr<PatchTerrain>::adopt(g ? static_cast<PatchTerrain*>(g) : nullptr);
    }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    std::unique_ptr<geomtest::TemplateManagerFixture> classes = std::make_unique<geomtest::TemplateManagerFixture>();
    HeightMap* m_heightMap = nullptr;
    IHeightMap* m_savedHeightMap = nullptr;
    io::FileManager* m_files = nullptr;
    io::IFileManager* m_savedFiles = nullptr;
};

}  // namespace terraintest
