/*
 * Hands out the samples of a mesh's light sample grid in batches, collects the light computed for
 * them in a one-byte-per-texel map and passes that map to a writer on destruction. After load, a
 * caller alternates getSamples and setResults until getSamples returns 0. The two share the batch
 * start, its size and the caller's buffer, so each batch's results must be stored before the next
 * is fetched.
 */
#include "Engine/Geom/Mesh/StandardMeshLightSampling.h"

#include <cstdint>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/WorkingFolder.h"
#include "Engine/Geom/Mesh/ColourChannel.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::geom {

// Writes nothing and reports failure for every image.
bool writeLightmapImage(const std::string&, const uint8_t*, uint32_t, uint32_t) { return false; }

// Fills each zero texel inside the border with the average of its nonzero neighbours: neighbours
// of 100 and 50 give 75. Nonzero texels and the outermost rows and columns stay as they are.
void dilateLightMap(std::vector<uint8_t>& image, uint32_t width, uint32_t height) {
    if (width < 3 || height < 3 || image.size() < uint64_t(width) * height) return;
    // Reading from a copy keeps texels filled in this pass from feeding the next ones, so one pass
    // spreads light by one texel only.
    const std::vector<uint8_t> read = image;
    for (uint32_t y = 1; y + 1 < height; ++y)
        for (uint32_t x = 1; x + 1 < width; ++x) {
            if (read[y * width + x] != 0) continue;
            uint32_t sum = 0, count = 0;
            for (uint32_t row = y - 1; row <= y + 1; ++row)
                for (uint32_t column = x - 1; column <= x + 1; ++column) {
                    const uint8_t value = read[row * width + column];
                    sum += value;
                    count += value != 0;
                }
            if (count != 0) image[y * width + x] = static_cast<uint8_t>(sum / count);
        }
}

IBase* StandardMeshLightSampling::queryInterface(uint32_t interfaceId) {
    return interfaceId == IID_IBase || interfaceId == IID_ILightSampling2 ? interfaceOf<ILightSampling2>(this)
                                                                          : nullptr;
}

bool StandardMeshLightSampling::load(const std::string& baseName, const std::string& lightmapName) {
    m_lightmapName = lightmapName;
    io::StreamHolder file;
    if (!file.open(baseName + c_lightSamplesExtension, io::FDOpenExisting, io::FARead, 0)) return false;
    io::IStream* stream = file.get();
    uint32_t width = 0, height = 0;
    if (!io::readUInt32(stream, width) || !io::readUInt32(stream, height)) return false;
    // The grid must fit the file: no texel is taken from bytes that were never read.
    const uint64_t count = uint64_t(width) * height;
    // The product is taken in 64 bits, so 65536 × 65536 is refused here instead of wrapping to 0.
    if (count > UINT32_MAX || count * sizeof(Sample) > stream->bytesLeft()) return false;
    m_samples.assign(count, Sample{});
    const auto bytes = static_cast<uint32_t>(count * sizeof(Sample));
    if (bytes != 0 && !io::readRaw(stream, m_samples.data(), bytes)) {
        m_samples.clear();
        return false;
    }
    m_width = width;
    m_height = height;
    m_usableSamples = 0;
    for (const Sample& sample : m_samples) m_usableSamples += !isEmpty(sample);
    m_lightMap.assign(count, 0);
    // Set only once everything has been read; without it the destructor writes no image.
    m_hasLightMap = true;
    m_cursor = m_batchStart = m_batchSize = 0;
    return true;
}

LightSamplingInfo StandardMeshLightSampling::getInfo() {
    LightSamplingInfo info;
    info.usableSamples = m_usableSamples;
    return info;
}

uint32_t StandardMeshLightSampling::getSamples(uint32_t, uint32_t maxCount, LightSample* buffer) {
    // The buffer is kept, not copied: the caller fills in the light there, and it must stay alive
    // until setResults has read it.
    m_batch = buffer;
    m_batchStart = m_cursor;
    m_batchSize = 0;
    const auto total = static_cast<uint32_t>(m_samples.size());
    while (m_cursor < total && maxCount > 0) {
        const Sample& sample = m_samples[m_cursor++];
        // Empty texels use up the cursor but not maxCount, so a batch can span more texels than it
        // has samples.
        if (isEmpty(sample)) continue;
        LightSample& out = buffer[m_batchSize++];
        out.position = sample.position;
        out.normal = sample.normal;
        out.light = Vec3();
        out.done = false;
        --maxCount;
    }
    return m_batchSize;
}

bool StandardMeshLightSampling::setResults() {
    // The batch's usable samples again, skipping the empty ones as getSamples did.
    const size_t total = m_samples.size();
    size_t index = m_batchStart;
    // With texel 1 empty, a batch of two starting at 0 stores its results at texels 0 and 2. Only
    // the x channel of the light is kept.
    for (uint32_t k = 0; k < m_batchSize; ++k, ++index) {
        while (index < total && isEmpty(m_samples[index])) ++index;
        if (index >= total) break;
        m_lightMap[index] = colourChannel(m_batch[k].light.x);
    }
    return true;
}

StandardMeshLightSampling::~StandardMeshLightSampling() {
    if (!m_hasLightMap) return;
    // The passes work on a copy, each one carrying light a texel further into the zero areas, and
    // the writer gets the result under the working folder.
    std::vector<uint8_t> image = m_lightMap;
    for (int pass = 0; pass < c_lightMapDilationPasses; ++pass) dilateLightMap(image, m_width, m_height);
    if (m_writer) m_writer(workingFolder + m_lightmapName, image.data(), m_width, m_height);
}

}  // namespace kesk::orn2::geom
