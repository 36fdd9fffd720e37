/*
 * Turns the shared height map's samples into ground in world units. load() fills the singleton
 * `heightMap`, derives the scale factors, packs the material map and installs the terrain as its
 * last step. Height and normal queries then go from a world position to a cell with its four
 * corner samples, and from there to one of the cell's two triangles. Collision instead converts
 * the movement to grid units, lets the height map find the contact and converts that back. The
 * samples are not copied here, so answers follow whatever `heightMap` holds at the time.
 */
#include "Engine/Geom/Terrain/PatchTerrain.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Geom/Terrain/HeightMap.h"

namespace kesk::orn2::geom {

namespace patchterrain {
namespace {

constexpr float c_heightUnit = 0.00390625f;
// A movement must go into the ground by more than this; sliding along it or leaving it is no hit.
constexpr float c_facingLimit = -1e-5f;
// Grid positions are clamped to this before they become cell indexes, so a wild position cannot overflow an int;
// the map wraps long before it.
constexpr float c_indexLimit = 1.0e9f;

// The negated comparison also catches NaN, which becomes 0; converting NaN or an out-of-range
// float to int is undefined.
int truncated(float value) {
    if (!(value > -c_indexLimit)) return value != value ? 0 : -static_cast<int>(c_indexLimit);
    if (value > c_indexLimit) return static_cast<int>(c_indexLimit);
    return static_cast<int>(value);
}

}  // namespace
}  // namespace patchterrain

PatchTerrain::PatchTerrain(ITerrainTemplate* t) : m_template(RefPtr<ITerrainTemplate>::share(t)) {}

PatchTerrain::~PatchTerrain() { unload(); }

IBase* PatchTerrain::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_ITerrain:
            return interfaceOf<ITerrain>(this);
        case IID_IGeometry:
        case IID_IRenderable:
            return interfaceOf<IGeometry>(this);
        case IID_IVectorCollider:
            return interfaceOf<IVectorCollider>(this);
        case IID_ILightSampleable2:
            return interfaceOf<ILightSampleable2>(this);
        default:
            return nullptr;
    }
}

// The destructor relies on this to keep the global `terrain` from dangling. setTerrain() does not
// release this object, because it only owns null terrains it made itself.
void PatchTerrain::unload() {
    if (terrain == static_cast<ITerrain*>(this)) setTerrain(nullptr);
    m_worldSize = 0;
    m_inverseWorldSize = m_heightScale = m_cellSize = m_inverseCellSize = 0.0f;
    m_materialCellSize = m_inverseMaterialCellSize = 0.0f;
    m_materialMap.clear();
}

bool PatchTerrain::load() {
    // Whatever terrain was installed is only uninstalled: it belongs to its own carrier.
    setTerrain(nullptr);
    unload();
    // Height and material queries read the template unchecked; this return keeps a terrain without
    // one from being installed.
    if (!m_template) return false;
    // The singleton may still be missing afterwards, which the check on `deformable` covers.
    if (!heightMap && classManager) classManager->setSingletonClass("HeightMap", CID_HeightMap);
    auto* deformable = queryAs<IHeightMapDeformable>(heightMap, IID_IHeightMapDeformable);
    if (!deformable || !deformable->load(m_template->getFile())) return false;
    const int side = heightMap->getSizeX();
    if (side <= 0 || (side & (side - 1)) != 0) return false;

    // World size 2048 with side 1024 gives cells of 2 units. A world smaller than the side would
    // give a quotient of 0 and an infinite inverse. The negated tests below also reject NaN, and
    // the upper bound keeps the conversion to uint32_t defined.
    const float worldSize = m_template->getWorldSize();
    // The cell size is a whole-number quotient of the world size by the side, and every grid position is
    // divided by it.
    if (!(worldSize >= static_cast<float>(side)) || !(worldSize < 4294967296.0f)) {
        VD_LOG(c_DTWarning) << "PatchTerrain: world size " << worldSize << " of \"" << m_template->getName()
                            << "\" must be at least the height map's side " << side;
        return false;
    }
    // With a y scale of 2 the factor is 2 / 256 = 0.0078125, so the largest sample, 65535, stands
    // just under 512 units high.
    m_heightScale = m_template->getYScale() * patchterrain::c_heightUnit;
    m_worldSize = static_cast<uint32_t>(worldSize);
    m_inverseWorldSize = 1.0f / static_cast<float>(m_worldSize);
    m_cellSize = static_cast<float>(m_worldSize / static_cast<uint32_t>(side));
    m_inverseCellSize = 1.0f / m_cellSize;
    const int materialSize = m_template->getMaterialSize();
    if (materialSize > 0) {
        m_materialCellSize = static_cast<float>(m_worldSize / static_cast<uint32_t>(materialSize));
        m_inverseMaterialCellSize = 1.0f / m_materialCellSize;
    }
    m_textureLodFactor = 1900.0f;
    m_bounds.min = Vec3(0.0f, 0.0f, 0.0f);
    m_bounds.max = Vec3(static_cast<float>(m_worldSize), m_heightScale * 65535.0f, static_cast<float>(m_worldSize));
    m_bounds.updateRadii();

    io::StreamHolder materials;
    // A material file that cannot be opened is no failure: the map stays empty and every material
    // query answers 0.
    if (materialSize > 0 && materials.open(m_template->getMaterialMap() + ".raw", io::FDOpenExisting, io::FARead, 0)) {
        const uint64_t n = static_cast<uint64_t>(materialSize);
        // Two materials share a byte, so each row needs an even number of them.
        if ((n & 1) != 0 || materials.size() != n * n) return false;
        m_materialMap.assign(static_cast<size_t>(n * n / 2), 0);
        std::vector<uint8_t> row(static_cast<size_t>(n));
        for (uint64_t z = 0; z < n; ++z) {
            // After a short read the remaining rows keep the 0 they were assigned, which means no
            // material.
            if (materials.read(row.data(), static_cast<uint32_t>(n)) != n) break;
            // The even column goes into the high four bits, the odd one into the low four: 3 and 5
            // become 0x35. Only the low four bits of each source byte survive.
            uint8_t* packed = &m_materialMap[static_cast<size_t>(z * (n / 2))];
            for (uint64_t i = 0; i < n / 2; ++i)
                packed[i] = static_cast<uint8_t>((row[2 * i] << 4) | (row[2 * i + 1] & 15));
        }
    }
    m_water.level = m_template->getWaterLevel();
    m_water.waveHeight = m_template->getWaveHeight();
    setTerrain(this);
    return true;
}

PatchTerrain::Cell PatchTerrain::cellAt(float x, float z) const {
    const float gx = x * m_inverseCellSize;
    const float gz = z * m_inverseCellSize;
    const int ix = patchterrain::truncated(gx);
    const int iz = patchterrain::truncated(gz);
    return cellOf(ix, iz, gx - static_cast<float>(ix), gz - static_cast<float>(iz));
}

// Without a height map the corners count as 0, so getHeight() answers the sea floor.
PatchTerrain::Cell PatchTerrain::cellOf(int ix, int iz, float u, float v) const {
    Cell c;
    c.ix = ix;
    c.iz = iz;
    c.u = u;
    c.v = v;
    IHeightMap* map = heightMap;
    const auto sample = [&](int i, int j) { return map ? static_cast<float>(map->getSample(c.ix + i, c.iz + j)) : 0.0f; };
    c.h00 = sample(0, 0);
    c.h10 = sample(1, 0);
    c.h01 = sample(0, 1);
    c.h11 = sample(1, 1);
    c.even = ((c.ix + c.iz) & 1) == 0;
    return c;
}

// Even cells are split along u = v, odd ones along u + v = 1. Each branch starts from its
// triangle's right-angle corner and adds the slopes along the two cell edges. In an even cell at u
// 0.25, v 0.75 with h00 100, h01 200 and h11 300, that is 200 + 100 * 0.25 - 100 * 0.25 = 200.
float PatchTerrain::getHeight(float x, float z) {
    const Cell c = cellAt(x, z);
    float h;
    if (c.even)
        h = c.v >= c.u ? c.h01 + (c.h11 - c.h01) * c.u + (c.h00 - c.h01) * (1.0f - c.v)
                       : c.h10 + (c.h11 - c.h10) * c.v + (c.h00 - c.h10) * (1.0f - c.u);
    else
        h = c.u + c.v < 1.0f ? c.h00 + (c.h10 - c.h00) * c.u + (c.h01 - c.h00) * c.v
                             : c.h11 + (c.h01 - c.h11) * (1.0f - c.u) + (c.h10 - c.h11) * (1.0f - c.v);
    const float height = h * m_heightScale;
    // Ground whose samples are all 0 lies at the sea floor, which scripts may move during the round.
    return height == 0.0f ? m_template->getSeaFloorLevel() : height;
}

float PatchTerrain::getHeightAbove(const Vec3& p) { return p.y - getHeight(p.x, p.z); }

Vec3& PatchTerrain::getNormal(float x, float z, Vec3& out) {
    out = m_blendVertexNormals ? blendedNormal(x, z) : triangleNormal(cellAt(x, z));
    return out;
}

// The branches must match the triangle choice in getHeight(). Each is the cross product of two
// cell edges, with signs set by the corner they leave. The y part is the squared cell size, so the
// normal points upward: size 2 and a rise of 2 along x give (-4, 4, 0), a 45 degree slope.
Vec3 PatchTerrain::triangleNormal(const Cell& c) const {
    Vec3 out;
    const float s = m_cellSize;
    const float up = s * s;
    if (c.even) {
        if (c.v < c.u) {
            const float a = (c.h00 - c.h10) * m_heightScale;
            const float b = (c.h11 - c.h10) * m_heightScale;
            out = Vec3(s * a, up, -s * b);
        } else {
            const float a = (c.h11 - c.h01) * m_heightScale;
            const float b = (c.h00 - c.h01) * m_heightScale;
            out = Vec3(-s * a, up, s * b);
        }
    } else if (c.u + c.v < 1.0f) {
        const float a = (c.h10 - c.h00) * m_heightScale;
        const float b = (c.h01 - c.h00) * m_heightScale;
        out = Vec3(-s * a, up, -s * b);
    } else {
        const float a = (c.h01 - c.h11) * m_heightScale;
        const float b = (c.h10 - c.h11) * m_heightScale;
        out = Vec3(s * a, up, s * b);
    }
    out.normalize();
    return out;
}

// This is one triangle's normal, not an average: at offset (0, 0) an even cell picks its v >= u
// triangle and an odd cell the one at its own corner.
Vec3 PatchTerrain::getVertexNormal(int i, int j) const { return triangleNormal(cellOf(i, j, 0.0f, 0.0f)); }

Vec3 PatchTerrain::getSmoothedVertexNormal(int i, int j) const {
    Vec3 sum;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) sum = add(sum, getVertexNormal(i + di, j + dj));
    sum.normalize();
    return sum;
}

Vec3 PatchTerrain::blendedNormal(float x, float z) const {
    const Cell c = cellAt(x, z);
    const Vec3 across0 =
        add(scale(getVertexNormal(c.ix, c.iz), 1.0f - c.u), scale(getVertexNormal(c.ix + 1, c.iz), c.u));
    const Vec3 across1 =
        add(scale(getVertexNormal(c.ix, c.iz + 1), 1.0f - c.u), scale(getVertexNormal(c.ix + 1, c.iz + 1), c.u));
    Vec3 out = add(scale(across0, 1.0f - c.v), scale(across1, c.v));
    // A blend of unit vectors that differ is shorter than 1, so it needs its length restored.
    out.normalize();
    return out;
}

float PatchTerrain::getHeightAndNormal(float x, float z, Vec3& out) {
    getNormal(x, z, out);
    return getHeight(x, z);
}

float PatchTerrain::getSlope(float x, float z) {
    Vec3 n;
    getNormal(x, z, n);
    // Rounding can push n.y slightly past 1, where acos would answer NaN.
    return std::acos(std::clamp(n.y, -1.0f, 1.0f));
}

int PatchTerrain::getMaterial(float x, float z) {
    if (!(x >= 0.0f) || x > getWorldSizeX() || !(z >= 0.0f) || z > getWorldSizeZ() || m_materialMap.empty())
        return 0;
    const int mx = patchterrain::truncated(x * m_inverseMaterialCellSize);
    const int mz = patchterrain::truncated(z * m_inverseMaterialCellSize);
    const int64_t n = m_template->getMaterialSize();
    // With size 256, column 5 of row 2 lies in byte 2 + 2 * 128 = 258, in the low half because 5
    // is odd. The clamp is needed because a position on the far edge can give a row past the last,
    // and the template's size may have changed since loading.
    int64_t index = (mx >> 1) + static_cast<int64_t>(mz) * (n >> 1);
    index = std::clamp<int64_t>(index, 0, static_cast<int64_t>(m_materialMap.size()) - 1);
    const uint8_t packed = m_materialMap[static_cast<size_t>(index)];
    return (mx & 1) ? (packed & 15) : (packed >> 4);
}

bool PatchTerrain::collide(bool, const Mat4& transform, const Vec3& start, const Vec3& movement, Vec3& outNormal,
                           Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth, uint32_t*) {
    IHeightMap* map = heightMap;
    if (!map) return false;
    const Vec3 end(start.x + movement.x, start.y + movement.y, start.z + movement.z);
    // The scaling has no offset, so it serves positions and the movement vector alike.
    const auto toGrid = [&](const Vec3& p) {
        return Vec3(p.x * m_inverseCellSize, p.y / m_heightScale, p.z * m_inverseCellSize);
    };
    Vec3 contact;
    if (!map->intersectSegment(toGrid(start), toGrid(end), toGrid(movement), contact)) return false;
    contact = Vec3(contact.x * m_cellSize, contact.y * m_heightScale, contact.z * m_cellSize);
    Vec3 normal;
    getNormal(contact.x, contact.z, normal);
    const Vec3 position = transform.row(3);
    const Vec3 past(end.x - contact.x - position.x, end.y - contact.y - position.y, end.z - contact.z - position.z);
    // The height map also reports hits beyond `end`, and the sign of the depth sorts them out.
    // With a zero transform position and flat ground at y 10, a fall from 12 to 8 gives depth -2
    // and hits; a fall from 12 to 11 gives depth 1 and does not, though the outputs are still
    // written.
    const float depth = dot(past, normal);
    const float approach = dot(normal, movement);
    outNormal = normal;
    outContact = contact;
    outDepth = depth;
    outTravelDepth = depth;
    outApproach = approach;
    return approach < patchterrain::c_facingLimit && depth <= 0.0f;
}

}  // namespace kesk::orn2::geom
