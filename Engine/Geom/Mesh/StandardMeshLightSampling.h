#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/Geom/ILightSampleable2.h"

namespace kesk::orn2::geom {

inline constexpr const char* c_lightSamplesExtension = ".samples";
// Passes that fill the empty texels around the lit ones before a light map is written.
constexpr int c_lightMapDilationPasses = 3;

// Writes a light map image of width × height bytes; this server draws nothing and writes none, so it answers false.
bool writeLightmapImage(const std::string& fileName, const uint8_t* image, uint32_t width, uint32_t height);
using LightmapImageWriter = bool (*)(const std::string& fileName, const uint8_t* image, uint32_t width,
                                     uint32_t height);

// One pass over an image of width × height bytes: an interior texel that is 0 takes the mean (rounded down) of the
// non-zero texels of the 3 × 3 block around it, read before the pass wrote anything. Border texels, and images
// narrower or lower than 3, stay as they are.
void dilateLightMap(std::vector<uint8_t>& image, uint32_t width, uint32_t height);

// The offline light sampler of one placed standard mesh: the texels of its light map that a surface covers, read
// from "<base>.samples" (u32 width, u32 height, then a 24-byte position and normal per texel, row by row; the
// position (0, 0, 0) marks a texel no surface covers), handed to a tracer in batches, their light values taken as
// bytes, and the light map written at its last release: three dilation passes, then the image writer under
// "+workingFolder" + its name. Nothing on the server asks a mesh for one.
class StandardMeshLightSampling final : public ILightSampling2 {
    VD_IMPLEMENT_REFCOUNT

public:
    // The writer is handed the finished light map; the mesh's samplers use writeLightmapImage.
    explicit StandardMeshLightSampling(LightmapImageWriter writer = &writeLightmapImage) : m_writer(writer) {}
    StandardMeshLightSampling(const StandardMeshLightSampling&) = delete;
    StandardMeshLightSampling& operator=(const StandardMeshLightSampling&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    // Keeps the name and reads the samples. False when the file does not open, or when it is shorter than its
    // grid or its grid does not fit 32 bits; such a sampler holds no light map.
    bool load(const std::string& baseName, const std::string& lightmapName);

    uint32_t getVersion() override { return 1; }
    LightSamplingInfo getInfo() override;
    uint32_t getSamples(uint32_t unused, uint32_t maxCount, LightSample* buffer) override;
    // Each value × 255 truncated toward zero, of which the low 8 bits are kept (1.0 gives 255, 0.999 254).
    bool setResults() override;

    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    const std::vector<uint8_t>& getLightMap() const { return m_lightMap; }
    bool hasLightMap() const { return m_hasLightMap; }
    const std::string& getLightmapName() const { return m_lightmapName; }

private:
    // One texel of the ".samples" grid as the file lays it down.
    struct Sample {
        Vec3 position;
        Vec3 normal;
    };
    static_assert(sizeof(Sample) == 24, "a sample record is 24 bytes");

    ~StandardMeshLightSampling() override;
    static bool isEmpty(const Sample& sample) {
        return sample.position.x == 0.0f && sample.position.y == 0.0f && sample.position.z == 0.0f;
    }

    std::vector<Sample> m_samples;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_usableSamples = 0;
    std::vector<uint8_t> m_lightMap;
    bool m_hasLightMap = false;
    uint32_t m_cursor = 0;
    uint32_t m_batchStart = 0;
    uint32_t m_batchSize = 0;
    LightSample* m_batch = nullptr;
    std::string m_lightmapName;
    LightmapImageWriter m_writer;
};

}  // namespace kesk::orn2::geom
