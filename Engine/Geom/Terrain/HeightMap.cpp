/*
 * Holds the ground as a square grid of 16-bit samples whose side is a power of two, and loads,
 * saves, intersects and edits it. load fills the samples together with the size, shift and mask
 * that the other methods index with; an empty sample list means no map, and they then return
 * without touching anything. Segment tests work in grid units, with x and z counted in samples and
 * y in sample values: intersectSegment walks the cells and intersectCell tests the two triangles
 * of each. The brush edits share one walk that wraps round the map's edges.
 */
#include "Engine/Geom/Terrain/HeightMap.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::geom {

IHeightMap* heightMap = nullptr;

namespace {

constexpr int c_maxShift = 11;
constexpr float c_epsilon = 1.1920929e-7f;
// Grid positions beyond this cannot name a cell as an int; such a segment never meets the ground.
constexpr float c_gridLimit = 1.0e8f;

enum class Width { None, EightBit, SixteenBit };

// The side's shift for a byte count, as an 8-bit or a 16-bit map.
Width sampleWidth(uint32_t bytes, int& shift) {
    // The two forms cannot be confused: 8-bit sizes are powers of four and 16-bit sizes are twice
    // that. For example 1048576 bytes is 4^10, an 8-bit map of side 1024, and 2097152 bytes is the
    // same side in 16 bits. The largest side accepted is 2048.
    for (int k = 0; k <= c_maxShift; ++k) {
        const uint32_t count = 1u << (2 * k);
        shift = k;
        if (bytes == count) return Width::EightBit;
        if (bytes == 2 * count) return Width::SixteenBit;
    }
    return Width::None;
}

// A NaN fails these comparisons too, so whatever passes can be converted to int.
bool finite(const Vec3& v) {
    return std::fabs(v.x) < c_gridLimit && std::fabs(v.y) < c_gridLimit && std::fabs(v.z) < c_gridLimit;
}

Vec3 minus(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }

// The plane of triangle a, b, c against the line; the hit point is written even when the caller then finds it
// outside the triangle.
bool intersectTrianglePlane(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& start, const Vec3& direction,
                            Vec3& hit) {
    Vec3 n = cross(minus(b, a), minus(c, a));
    n.normalize();
    const float d = dot(n, direction);
    // Only a line running against the normal counts, so the ground is hit from above and not from
    // below. The negated test also turns away a NaN.
    if (!(d < 0.0f)) return false;
    // t is measured in lengths of direction. From y 10 with direction y -12 over flat ground at 4,
    // d is -12 and t is 6 / 12 = 0.5, which puts the hit at y 4.
    const float t = -(dot(n, start) - dot(n, a)) / d;
    if (!(t > 0.0f)) return false;
    hit = Vec3(start.x + direction.x * t, start.y + direction.y * t, start.z + direction.z * t);
    return true;
}

// Clamps to the sample range and drops the fraction: 12.9 gives 12, and a negative value or NaN
// gives 0.
uint16_t toSample(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 65535.0f) return 65535;
    return static_cast<uint16_t>(static_cast<int>(value));
}

}  // namespace

IBase* HeightMap::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IHeightMap) return interfaceOf<IHeightMap>(this);
    if (interfaceId == IID_IHeightMapDeformable) return interfaceOf<IHeightMapDeformable>(this);
    return nullptr;
}

IBase* NullHeightMap::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IHeightMap) return interfaceOf<IHeightMap>(this);
    return nullptr;
}

void HeightMap::clear() {
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_sizeX = m_sizeZ = 0;
    m_shift = m_mask = 0;
}

bool HeightMap::load(const std::string& name) {
    const std::string path = name + ".raw";
    io::StreamHolder file;
    if (!file.open(path, io::FDOpenExisting, io::FARead, 0)) {
        clear();
        VD_LOG_FATAL << formatString("HeightMap::load, %s does not exist\n", path.c_str());
        return false;
    }
    // The old map goes before the new size is checked, so any failure from here on leaves an empty
    // map.
    clear();
    const uint32_t bytes = file.size();
    int shift = 0;
    const Width width = sampleWidth(bytes, shift);
    if (width == Width::None) {
        // Neither a side nor a sample width is known here: the byte count is all there is to show.
        VD_LOG_FATAL << formatString("HeightMap::load, is not a valid heightmap %d %d\n", static_cast<int>(bytes), 0);
        return false;
    }
    const int side = 1 << shift;
    const uint32_t count = static_cast<uint32_t>(side) * static_cast<uint32_t>(side);
    std::vector<uint16_t> samples(count);
    if (width == Width::SixteenBit) {
        if (file.read(samples.data(), bytes) != bytes) return false;
        // The file is little-endian whatever the machine is.
        const auto* raw = reinterpret_cast<const uint8_t*>(samples.data());
        // raw looks at the same memory as samples. Swapping in place works because both bytes of
        // an element are read before that element is written.
        if constexpr (std::endian::native == std::endian::big)
            for (uint32_t i = 0; i < count; ++i)
                samples[i] = static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    } else {
        std::vector<uint8_t> high(count);
        if (file.read(high.data(), bytes) != bytes) return false;
        std::vector<uint8_t> low;
        io::StreamHolder detail;
        int detailShift = 0;
        // The detail file supplies the low bytes and is optional. It is used only if it is 8-bit
        // and has the same side; otherwise the low bytes are zero. High 0x12 with low 0x34 gives
        // 0x1234, and without detail 0x1200.
        if (detail.open(name + "_d.raw", io::FDOpenExisting, io::FARead, 0) &&
            sampleWidth(detail.size(), detailShift) == Width::EightBit && detailShift == shift) {
            low.resize(count);
            // A short read drops the detail but does not fail the load.
            if (detail.read(low.data(), count) != count) low.clear();
        }
        for (uint32_t i = 0; i < count; ++i)
            samples[i] = static_cast<uint16_t>((high[i] << 8) | (low.empty() ? 0 : low[i]));
    }
    // The members are set only after the reads have succeeded, so samples, side, shift and mask
    // always match.
    m_samples = std::move(samples);
    m_sizeX = m_sizeZ = side;
    m_shift = shift;
    m_mask = side - 1;
    return true;
}

bool HeightMap::save(const std::string& name, bool eightBit, bool withDetail) {
    io::IFileManager* files = io::fileManager;
    if (!files || m_samples.empty()) return false;
    const uint32_t count = static_cast<uint32_t>(m_samples.size());
    // The 16-bit form is written low byte first by hand, which matches what load expects on any
    // machine.
    if (!eightBit) {
        std::vector<uint8_t> bytes(2 * count);
        for (uint32_t i = 0; i < count; ++i) {
            bytes[2 * i] = static_cast<uint8_t>(m_samples[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(m_samples[i] >> 8);
        }
        return files->writeFile(name + ".raw", bytes.data(), 2 * count, true);
    }
    // The 8-bit form splits each sample in two. Without the detail file the low byte is lost:
    // 0x1234 comes back as 0x1200.
    std::vector<uint8_t> high(count);
    std::vector<uint8_t> low(count);
    for (uint32_t i = 0; i < count; ++i) {
        high[i] = static_cast<uint8_t>(m_samples[i] >> 8);
        low[i] = static_cast<uint8_t>(m_samples[i] & 0xFF);
    }
    bool written = files->writeFile(name + ".raw", high.data(), count, true);
    // The detail file is written even if the first write failed; the result is true only when both
    // succeeded.
    if (withDetail) written = files->writeFile(name + "_d.raw", low.data(), count, true) && written;
    return written;
}

void HeightMap::unsupported() { VD_LOG_FATAL << "unsupported function"; }

bool HeightMap::intersectCell(int x, int z, const Vec3& start, const Vec3& direction, Vec3& hit) {
    const auto corner = [&](int cx, int cz) {
        return Vec3(static_cast<float>(cx), static_cast<float>(getSample(cx, cz)), static_cast<float>(cz));
    };
    const Vec3 c00 = corner(x, z);
    const Vec3 c10 = corner(x + 1, z);
    const Vec3 c01 = corner(x, z + 1);
    const Vec3 c11 = corner(x + 1, z + 1);
    // Must run after the plane test, which fills hit. The bounds include the edges, so a hit on
    // the shared diagonal is accepted by either triangle and leaves no gap.
    const auto inside = [&](bool (*accept)(float, float)) {
        const float u = hit.x - static_cast<float>(x);
        const float v = hit.z - static_cast<float>(z);
        return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f && accept(u, v);
    };
    // The diagonal alternates like a chessboard. Cell (2, 4) has an even sum and is split from c00
    // to c11, along u = v; cell (2, 3) is odd and is split from c10 to c01, along u + v = 1.
    if (((x + z) & 1) == 0) {
        if (intersectTrianglePlane(c00, c01, c11, start, direction, hit) &&
            inside([](float u, float v) { return u <= v; }))
            return true;
        return intersectTrianglePlane(c00, c11, c10, start, direction, hit) &&
               inside([](float u, float v) { return u >= v; });
    }
    if (intersectTrianglePlane(c00, c01, c10, start, direction, hit) &&
        inside([](float u, float v) { return u <= 1.0f - v; }))
        return true;
    return intersectTrianglePlane(c10, c01, c11, start, direction, hit) &&
           inside([](float u, float v) { return u >= 1.0f - v; });
}

// A line walk over the cells, one row (or column) of the major axis per step. The error term tells when the line
// leaves the current cell sideways within the step.
bool HeightMap::intersectSegment(const Vec3& start, const Vec3& end, const Vec3& direction, Vec3& hit) {
    if (m_samples.empty() || !finite(start) || !finite(end) || !finite(direction)) return false;
    // The y range the line covers, cut to what a sample can hold. From y 300 with direction y -500
    // it is 0 to 300. The walk ends once the line enters a cell outside it.
    const float low = std::max(0.0f, std::min(start.y, start.y + direction.y));
    const float high = std::min(65535.0f, std::max(start.y, start.y + direction.y));
    const float dx = end.x - start.x;
    const float dz = end.z - start.z;
    // floor, not a cast, keeps the fraction between 0 and 1 for negative positions: -0.25 is cell
    // -1 with fraction 0.75.
    int cell[2] = {static_cast<int>(std::floor(start.x)), static_cast<int>(std::floor(start.z))};
    const float fraction[2] = {start.x - static_cast<float>(cell[0]), start.z - static_cast<float>(cell[1])};
    // A vertical line stays in one cell, and the slope below would divide by zero.
    if (dx == 0.0f && dz == 0.0f) return intersectCell(cell[0], cell[1], start, direction, hit);

    // Index 0 is x, 1 is z; `major` names the axis advanced every step.
    const int major = std::fabs(dx) > std::fabs(dz) ? 0 : 1;
    const int minor = 1 - major;
    const float dMajor = major == 0 ? dx : dz;
    const float dMinor = major == 0 ? dz : dx;
    // At most 1, because the major axis has the larger change; one step therefore crosses at most
    // one cell border sideways.
    const float slope = std::fabs(dMinor / dMajor);
    const int minorStep = dMinor >= 0.0f ? 1 : -1;
    const int majorStep = dMajor >= 0.0f ? 1 : -1;
    const float fMajor = fraction[major];
    const float fMinor = fraction[minor];
    // How far past the cell's side border the line is when it reaches the end of this step. Going
    // up on both axes with slope 0.5, fMajor 0.2 and fMinor 0.8 it is 0.5 * 0.8 + 0.8 - 1 = 0.2,
    // so the line leaves sideways first.
    float error = dMajor < 0.0f ? (dMinor >= 0.0f ? slope * fMajor + fMinor - 1.0f : fMajor * slope - fMinor)
                                : (dMinor >= 0.0f ? slope * (1.0f - fMajor) + fMinor - 1.0f
                                                  : (1.0f - fMajor) * slope - fMinor);
    const float h = (end.y - start.y) / std::fabs(dMajor);
    // The line's y where it would have entered the first cell, traced back from the start. With y
    // 100, h -4 and fMajor 0.25 going up, entering is 101 and leaving is 97.
    float entering = dMajor < 0.0f ? start.y - (1.0f - fMajor) * h : start.y - fMajor * h;

    // Cheap rejection before the triangle tests: if all four corners lie below the lowest y of the
    // line in this step, the ground cannot reach it.
    const auto reaches = [&](int x, int z, float lowest) {
        return static_cast<float>(getSample(x, z)) >= lowest || static_cast<float>(getSample(x + 1, z)) >= lowest ||
               static_cast<float>(getSample(x, z + 1)) >= lowest ||
               static_cast<float>(getSample(x + 1, z + 1)) >= lowest;
    };
    const auto test = [&](float lowest) {
        return reaches(cell[0], cell[1], lowest) && intersectCell(cell[0], cell[1], start, direction, hit);
    };
    const int size[2] = {m_sizeX, m_sizeZ};
    while (true) {
        const float leaving = entering + h;
        const float lowest = std::min(entering, leaving);
        if (test(lowest)) return true;
        // The line passes through the side neighbour within this same step, so that cell is tested
        // as well before the major axis moves on.
        if (error > c_epsilon) {
            cell[minor] += minorStep;
            if (cell[minor] < 0 || cell[minor] > size[minor] - 2) return false;
            if (test(lowest)) return true;
            error -= 1.0f;
        } else if (error >= -c_epsilon) {
            cell[minor] += minorStep;
            error -= 1.0f;
        }
        // Carries the overshoot to the next border. With the 0.2 above, the side step makes it
        // -0.8 and a slope of 0.5 gives -0.3, so the next step stays in its row.
        error += slope;
        cell[major] += majorStep;
        entering = leaving;
        if (!(entering >= low && entering <= high)) return false;
        if (cell[0] < 0 || cell[0] > size[0] - 1 || cell[1] < 0 || cell[1] > size[1] - 1) return false;
    }
}

template <typename F>
void HeightMap::forEachUnderBrush(float x, float z, IHeightMap* brush, F apply) {
    // The limit on x and z keeps the casts to int below within range.
    if (!brush || m_samples.empty() || !std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > c_gridLimit ||
        std::fabs(z) > c_gridLimit)
        return;
    const int width = brush->getSizeX();
    const int depth = brush->getSizeZ();
    if (width <= 0 || depth <= 0) return;
    // The mask wraps positions because the side is a power of two: with side 1024, 1030 becomes 6
    // and -1 becomes 1023. A brush over the edge goes on at the opposite side.
    const int x0 = static_cast<int>(x) & m_mask;
    const int z0 = static_cast<int>(z) & m_mask;
    for (int r = 0; r < depth; ++r) {
        const uint32_t row = static_cast<uint32_t>((z0 + r) & m_mask) << m_shift;
        for (int c = 0; c < width; ++c) {
            const int column = (x0 + c) & m_mask;
            apply(row + static_cast<uint32_t>(column), brush->getSample(c, r), column, (z0 + r) & m_mask);
        }
    }
}

void HeightMap::blendBrush(float x, float z, IHeightMap* brush, float target) {
    forEachUnderBrush(x, z, brush, [&](uint32_t index, int w, int, int) {
        const float h = static_cast<float>(m_samples[index]);
        // The brush sample is a weight, with 65535 reaching the target in full. From 1000 towards
        // 2000, a weight of 32768 gives 1500.
        m_samples[index] = toSample(h + (target - h) * static_cast<float>(w) / 65535.0f);
    });
}

void HeightMap::smoothBrush(float x, float z, IHeightMap* brush, float strength) {
    // Reading from a copy makes the result independent of the order the samples are visited in.
    const std::vector<uint16_t> copy = m_samples;
    const auto copied = [&](int cx, int cz) {
        return static_cast<int>(
            copy[(static_cast<uint32_t>(cz & m_mask) << m_shift) + static_cast<uint32_t>(cx & m_mask)]);
    };
    forEachUnderBrush(x, z, brush, [&](uint32_t index, int w, int column, int row) {
        if (w == 0) return;
        // The mean covers the sample and its eight neighbours, wrapped at the edges. Nine samples
        // add up to at most 589815, which fits an int.
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) sum += copied(column + i, row + j);
        const float a = static_cast<float>(sum / 9);
        const float h = static_cast<float>(m_samples[index]);
        // strength scales the weight. At full weight and strength 0.5, a sample of 100 with a mean
        // of 160 becomes 130.
        m_samples[index] = toSample(h + (a - h) * static_cast<float>(w) * strength / 65535.0f);
    });
}

}  // namespace kesk::orn2::geom
