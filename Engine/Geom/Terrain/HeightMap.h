#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Geom/Terrain/IHeightMap.h"

namespace kesk::orn2::geom {

// The level's elevation grid, filled from ".raw" files: the byte count alone tells the side (a power of two up
// to 2048) and whether the samples are 8 or 16 bits wide.
class HeightMap : public IHeightMap, public IHeightMapDeformable {
    VD_IMPLEMENT_REFCOUNT

public:
    HeightMap() = default;
    IBase* queryInterface(uint32_t interfaceId) override;

    void clear() override;
    bool intersectSegment(const Vec3& start, const Vec3& end, const Vec3& direction, Vec3& hit) override;
    int getSizeX() override { return m_sizeX; }
    int getSizeZ() override { return m_sizeZ; }
    // An empty map answers 0: a terrain that outlived its level may still ask after another level's load failed.
    int getSample(int x, int z) override {
        if (m_samples.empty()) return 0;
        return m_samples[(static_cast<uint32_t>(z & m_mask) << m_shift) + static_cast<uint32_t>(x & m_mask)];
    }
    const uint16_t* getSamples() override { return m_samples.empty() ? nullptr : m_samples.data(); }

    bool load(const std::string& name) override;
    bool save(const std::string& name, bool eightBit, bool withDetail) override;
    void deformUnsupported1() override { unsupported(); }
    void deformUnsupported2() override { unsupported(); }
    void deformUnsupported3() override { unsupported(); }
    void deformUnsupported4() override { unsupported(); }
    void deformUnsupported5() override { unsupported(); }
    void blendBrush(float x, float z, IHeightMap* brush, float target) override;
    void smoothBrush(float x, float z, IHeightMap* brush, float strength) override;

    // Tests one cell's two triangles against the line from `start` along `direction`.
    bool intersectCell(int x, int z, const Vec3& start, const Vec3& direction, Vec3& hit);

protected:
    virtual ~HeightMap() = default;

private:
    void unsupported();
    // Calls `apply(sampleIndex, weight)` for every map sample under the brush.
    template <typename F>
    void forEachUnderBrush(float x, float z, IHeightMap* brush, F apply);

    int m_sizeX = 0;
    int m_sizeZ = 0;
    int m_shift = 0;
    int m_mask = 0;
    std::vector<uint16_t> m_samples;
};

// The height map the geometry core declares for the singleton before the real one replaces it.
class NullHeightMap : public IHeightMap {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t interfaceId) override;
    void clear() override {}
    bool intersectSegment(const Vec3&, const Vec3&, const Vec3&, Vec3&) override { return false; }
    int getSizeX() override { return -1; }
    int getSizeZ() override { return -1; }
    int getSample(int, int) override { return -1; }
    const uint16_t* getSamples() override { return nullptr; }

protected:
    virtual ~NullHeightMap() = default;
};

}  // namespace kesk::orn2::geom
