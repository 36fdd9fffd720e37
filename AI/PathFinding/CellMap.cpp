/*
 * Stores a grid of small values in pooled tiles, where slots with the same repeated word can point
 * at one shared tile. Reads and writes go from a point to its slot, then to a word and a shift
 * inside that slot's tile. The code tells shared tiles from private ones by looking for their
 * address in the uniform list, so that list has to stay correct whenever a tile is handed out,
 * replaced or given back. Area writes run in the order `makeTilesPrivate`, `setValue` or
 * `stampImage`, then optionally `shareTiles`. Content changes raise a flag that `getRevision`
 * turns into a new number.
 */
#include "AI/PathFinding/CellMap.h"

#include <algorithm>
#include <cstring>

#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/MapRevision.h"
#include "Engine/Core/IFileSystem.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::vd::ai {

namespace cellmap {
namespace {

constexpr uint32_t c_poolBlockBytes = 4096;
// Equals what `uniformIndexOf` returns for a tile outside the list, so `save` can write that
// result straight to the file as the mark that the tile's words follow.
constexpr int32_t c_privateTile = -1;
constexpr uint32_t c_headerWords = 5;

// Fixes the byte order as least significant first whatever the host uses; `wordAt` is the inverse.
void putWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(word >> shift));
}

uint32_t wordAt(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// All four bytes, little-endian, or false.
bool readWord(orn2::io::StreamHolder& file, uint32_t& word) {
    uint8_t bytes[4];
    if (file.read(bytes, 4) != 4) return false;
    word = wordAt(bytes);
    return true;
}

}  // namespace
}  // namespace cellmap

// A tile needs 2^(b + 2(t - c)) bits, and 5 is subtracted to count 32-bit words: 2-bit cells of
// edge 2 in tiles of edge 32 give 1 + 2 × 4 - 5 = 4, so 16 words. The result is at least two
// words. A 32-bit cell gets its mask as a constant because shifting a 32-bit value by 32 is
// undefined.
CellMap::CellMap(const std::string& name, int32_t cellSizeLog2, int32_t bitsPerCellLog2, int32_t tileSizeLog2,
                 int32_t sizeXLog2, int32_t sizeZLog2)
    : m_wordsPerTile(0),
      m_wordsPerTileLog2(std::max(1, bitsPerCellLog2 + 2 * (tileSizeLog2 - cellSizeLog2) - 5)),
      m_tileSize(1 << tileSizeLog2),
      m_tileSizeLog2(tileSizeLog2),
      m_tilesX(1 << (sizeXLog2 - tileSizeLog2)),
      m_tilesXLog2(sizeXLog2 - tileSizeLog2),
      m_tilesZ(1 << (sizeZLog2 - tileSizeLog2)),
      m_tilesZLog2(sizeZLog2 - tileSizeLog2),
      m_bitsPerCellLog2(bitsPerCellLog2),
      m_bitsPerCell(1 << bitsPerCellLog2),
      m_cellSizeLog2(cellSizeLog2),
      m_name(name),
      m_sizeXLog2(sizeXLog2),
      m_sizeZLog2(sizeZLog2),
      m_valueMask(m_bitsPerCell >= 32 ? 0xFFFFFFFFu : (1u << m_bitsPerCell) - 1u),
      m_tileMask(m_tileSize - 1) {
    // Members initialise in declaration order and this one precedes its logarithm, so it is set
    // here, before `tileBytes` is first used.
    m_wordsPerTile = 1 << m_wordsPerTileLog2;
    // A tile larger than the usual block gets blocks of its own size.
    m_tilePool = orn2::createMemoryPool(tileBytes(), std::max(cellmap::c_poolBlockBytes, tileBytes()), 0, 0);
    if (!m_tilePool) VD_LOG_FATAL << "AI::Allocation failed";
    m_tiles.assign(size_t(m_tilesX) * size_t(m_tilesZ), nullptr);
    makeAllFree();
}

CellMap::~CellMap() {
    // The pool's blocks go with the pool.
    if (m_tilePool) m_tilePool->release();
}

// Returns null after logging when the pool is absent or yields nothing; the tile's words are not
// initialised.
uint32_t* CellMap::takeTile() {
    void* tile = m_tilePool ? m_tilePool->allocate(tileBytes()) : nullptr;
    if (!tile) VD_LOG_FATAL << "AI::Allocation failed";
    return static_cast<uint32_t*>(tile);
}

void CellMap::giveBack(uint32_t* tile) {
    if (tile && m_tilePool) m_tilePool->free(tile);
}

void CellMap::releaseTiles() {
    m_written = true;
    for (uint32_t*& tile : m_tiles) {
        // Private tiles go back while the uniform list is still filled. With the list emptied
        // first, a shared tile would look private and be freed once for each slot on it.
        if (tile && !isUniform(tile)) giveBack(tile);
        tile = nullptr;
    }
    for (uint32_t* tile : m_uniformTiles) giveBack(tile);
    m_uniformTiles.clear();
}

// `front` is the fill-0 tile because it is added first.
void CellMap::makeAllFree() {
    releaseTiles();
    addUniformTile(0u);
    addUniformTile(0xFFFFFFFFu);
    std::fill(m_tiles.begin(), m_tiles.end(), m_uniformTiles.front());
}

// Writes straight into the slot's tile, so on a uniform tile the change would show in every slot
// sharing it. With 2-bit cells, a cell at bit 34 sits in word 1 at shift 2, and a value of 5 is
// stored as 1.
void CellMap::setValue(const MapPos& point, uint32_t value) {
    m_written = true;
    const uint32_t bit = bitOf(point);
    uint32_t& word = m_tiles[slotOf(point)][bit >> 5];
    const uint32_t shift = bit & 31u;
    // A value wider than the cell keeps to its own bits.
    word = (word & ~(m_valueMask << shift)) | ((value & m_valueMask) << shift);
}

void CellMap::raiseValue(const MapPos& point, uint32_t value) {
    if (getValue(point) < value) setValue(point, value);
}

uint32_t CellMap::getValue(const MapPos& point) const { return cellValue(point); }

uint64_t CellMap::getRevision() const {
    // A number is drawn only if something was written since the last call, so repeated reads
    // return the same one. The flag starts out true, which gives a new map a number at its first
    // read.
    if (m_written) {
        m_revision = nextMapRevision();
        m_written = false;
    }
    return m_revision;
}

template <typename Visit>
void CellMap::forTileRectangle(const MapPos& from, const MapPos& to, Visit visit) {
    const int32_t firstColumn = from.x >> m_tileSizeLog2;
    int32_t lastColumn = to.x >> m_tileSizeLog2;
    // With 8 columns, from column 6 to column 1 makes the last one 9, and the mask maps 6 to 9
    // onto 6, 7, 0 and 1. Equal ends at column 0 run from 0 to 8 and visit column 0 twice, so a
    // visitor must cope with meeting a slot again. The mask works because tile counts are powers
    // of two.
    if (lastColumn <= firstColumn) lastColumn += m_tilesX;
    const int32_t firstRow = from.z >> m_tileSizeLog2;
    int32_t lastRow = to.z >> m_tileSizeLog2;
    if (lastRow <= firstRow) lastRow += m_tilesZ;
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t column = firstColumn; column <= lastColumn; ++column)
            visit(m_tiles[size_t((row & (m_tilesZ - 1)) << m_tilesXLog2) + size_t(column & (m_tilesX - 1))]);
}

void CellMap::makeTilesPrivate(const MapPos& from, const MapPos& to) {
    forTileRectangle(from, to, [this](uint32_t*& slot) {
        if (!isUniform(slot)) return;
        uint32_t* tile = takeTile();
        // Without memory the slot stays on the shared tile.
        if (!tile) return;
        // The cells read the same after the copy, so the revision need not change; the same holds
        // for `shareTiles`.
        std::memcpy(tile, slot, tileBytes());
        slot = tile;
    });
}

void CellMap::shareTiles(const MapPos& from, const MapPos& to) {
    forTileRectangle(from, to, [this](uint32_t*& slot) {
        // A uniform tile stays, even one equal to an earlier entry of the list: giving it back would leave the
        // list naming a block the pool hands out again.
        if (isUniform(slot)) return;
        uint32_t* uniform = findEqualUniformTile(slot);
        // Getting the slot's own tile back means no uniform tile matches it.
        if (uniform == slot) return;
        giveBack(slot);
        slot = uniform;
    });
}

void CellMap::addUniformTile(uint32_t fill) {
    uint32_t* tile = takeTile();
    if (!tile) return;
    std::fill(tile, tile + m_wordsPerTile, fill);
    m_uniformTiles.push_back(tile);
}

int32_t CellMap::uniformIndexOf(const uint32_t* tile) const {
    for (size_t i = 0; i < m_uniformTiles.size(); ++i)
        if (m_uniformTiles[i] == tile) return int32_t(i);
    return -1;
}

// Compares contents, where `uniformIndexOf` compares addresses.
uint32_t* CellMap::findEqualUniformTile(uint32_t* tile) const {
    for (uint32_t* uniform : m_uniformTiles)
        if (std::memcmp(uniform, tile, tileBytes()) == 0) return uniform;
    return tile;
}

bool CellMap::save(const std::string& folder) {
    // Equal ends cover the whole map. Sharing happens even if the file then fails to open, so
    // tiles made private earlier may be shared again and need `makeTilesPrivate` before the next
    // write.
    shareTiles(MapPos{}, MapPos{});
    orn2::io::StreamHolder file;
    if (!file.open(folder + m_name + ".raw", orn2::io::FDCreateAlways, orn2::io::FAReadWrite, 0)) return false;
    std::vector<uint8_t> bytes;
    for (int32_t value : {m_tilesXLog2, m_tilesZLog2, m_tileSizeLog2, m_cellSizeLog2, m_bitsPerCellLog2})
        cellmap::putWord(bytes, uint32_t(value));
    cellmap::putWord(bytes, uint32_t(m_uniformTiles.size()));
    // One word stands for the whole tile, which holds only while nothing has been written through
    // a shared tile. A map of 4 slots with 2 uniform tiles and one private tile of 16 words takes
    // 5 + 1 + 2 + 4 + 16 = 28 words.
    for (const uint32_t* uniform : m_uniformTiles) cellmap::putWord(bytes, uniform[0]);
    for (const uint32_t* tile : m_tiles) {
        const int32_t index = uniformIndexOf(tile);
        cellmap::putWord(bytes, uint32_t(index));
        if (index == cellmap::c_privateTile)
            for (int32_t w = 0; w < m_wordsPerTile; ++w) cellmap::putWord(bytes, tile[w]);
    }
    // A short write (a full disk) is a failed save, not a map half on disk reported as written.
    return bytes.size() <= UINT32_MAX && file.write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
}

bool CellMap::load(const std::string& folder) {
    orn2::io::StreamHolder file;
    if (!file.open(folder + m_name + ".raw", orn2::io::FDOpenExisting, orn2::io::FARead, 0)) return false;
    // Comes after the open, so a missing file leaves the map untouched. From here the slots are
    // null until they are filled below or by `makeAllFree`.
    releaseTiles();
    bool ok = true;
    uint32_t header[cellmap::c_headerWords];
    for (uint32_t& word : header) ok = ok && cellmap::readWord(file, word);
    const int32_t own[cellmap::c_headerWords] = {m_tilesXLog2, m_tilesZLog2, m_tileSizeLog2, m_cellSizeLog2,
                                                 m_bitsPerCellLog2};
    for (uint32_t i = 0; ok && i < cellmap::c_headerWords; ++i) ok = int32_t(header[i]) == own[i];
    uint32_t uniformCount = 0;
    // The limit keeps a damaged count from taking tiles without end.
    ok = ok && cellmap::readWord(file, uniformCount) && uniformCount <= m_tiles.size() + 2;
    for (uint32_t i = 0; ok && i < uniformCount; ++i) {
        uint32_t fill = 0;
        ok = cellmap::readWord(file, fill);
        if (ok) addUniformTile(fill);
    }
    std::vector<uint8_t> bytes(tileBytes());
    for (size_t slot = 0; ok && slot < m_tiles.size(); ++slot) {
        uint32_t index = 0;
        ok = cellmap::readWord(file, index);
        if (ok && int32_t(index) != cellmap::c_privateTile) {
            // The comparison is unsigned, so a negative index other than the private mark fails
            // too, as does one whose uniform tile could not be allocated.
            ok = index < m_uniformTiles.size();
            if (ok) m_tiles[slot] = m_uniformTiles[index];
        } else if (ok) {
            ok = file.read(bytes.data(), tileBytes()) == tileBytes();
            // The tile is taken only once its bytes are in, so a short read leaves no tile outside
            // the slots.
            uint32_t* tile = ok ? takeTile() : nullptr;
            ok = tile != nullptr;
            if (!ok) break;
            for (int32_t w = 0; w < m_wordsPerTile; ++w) tile[w] = cellmap::wordAt(&bytes[size_t(w) * 4]);
            m_tiles[slot] = tile;
        }
    }
    // Tiles placed before the failure are given back through their slots; slots not reached are
    // null and skipped.
    if (!ok) makeAllFree();
    return ok;
}

bool CellMap::write8Bit(const std::string& folder) const {
    orn2::io::StreamHolder file;
    if (!file.open(folder + m_name + "8Bit.raw", orn2::io::FDCreateAlways, orn2::io::FAReadWrite, 0)) return false;
    const int32_t columns = 1 << (m_sizeXLog2 - m_cellSizeLog2);
    const int32_t rows = 1 << (m_sizeZLog2 - m_cellSizeLog2);
    // Cells wider than a byte scale to 0.
    const uint32_t scale = 255u / m_valueMask;
    std::vector<uint8_t> row(static_cast<size_t>(columns));
    bool ok = true;
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i)
            row[size_t(i)] = uint8_t(getValue(MapPos{i << m_cellSizeLog2, 0, j << m_cellSizeLog2}) * scale);
        ok = ok && file.write(row.data(), uint32_t(columns)) == uint32_t(columns);
    }
    return ok;
}

bool CellMap::read8Bit(const std::string& folder) {
    // Needed because `setValue` writes in place. It runs before the open, so the tiles end up
    // private even when the file is missing.
    makeTilesPrivate(MapPos{}, MapPos{});
    orn2::io::StreamHolder file;
    if (!file.open(folder + m_name + "8Bit.raw", orn2::io::FDOpenExisting, orn2::io::FARead, 0)) return false;
    const int32_t columns = 1 << (m_sizeXLog2 - m_cellSizeLog2);
    const int32_t rows = 1 << (m_sizeZLog2 - m_cellSizeLog2);
    // Keeping the top bits undoes the scaling of `write8Bit`: for 2-bit cells the shift is 6, and
    // 170 >> 6 is 2 again.
    const uint32_t shift = m_bitsPerCell < 8 ? uint32_t(8 - m_bitsPerCell) : 0u;
    std::vector<uint8_t> row(static_cast<size_t>(columns));
    for (int32_t j = 0; j < rows; ++j) {
        // Rows read before a short one keep their new values.
        if (file.read(row.data(), uint32_t(columns)) != uint32_t(columns)) return false;
        for (int32_t i = 0; i < columns; ++i)
            setValue(MapPos{i << m_cellSizeLog2, 0, j << m_cellSizeLog2}, uint32_t(row[size_t(i)]) >> shift);
    }
    return true;
}

// Pixels are map units, not cells, so several can fall into one cell and a single set pixel is
// enough to write it; clear pixels change nothing. A width of 5 at x = 10 covers 8 to 12, a width
// of 4 covers 8 to 11. Pixels beyond the edge are dropped, not wrapped as in `forTileRectangle`.
void CellMap::stampImage(int32_t x, int32_t z, uint32_t value, const BitImage& image) {
    // 64-bit positions keep a centre near the limits of int32_t from overflowing before the bounds
    // test.
    const int64_t left = int64_t(x) - int64_t(image.width / 2);
    const int64_t top = int64_t(z) - int64_t(image.height / 2);
    // The map's own extents as well, should it be smaller than the geometry.
    const int64_t endX = std::min(int64_t(AIMapGeometry::maskX) + 1, int64_t(1) << m_sizeXLog2);
    const int64_t endZ = std::min(int64_t(AIMapGeometry::maskZ) + 1, int64_t(1) << m_sizeZLog2);
    for (uint32_t i = 0; i < image.width; ++i) {
        const int64_t px = left + i;
        if (px < 0 || px >= endX) continue;
        for (uint32_t j = 0; j < image.height; ++j) {
            const int64_t pz = top + j;
            if (pz < 0 || pz >= endZ || !image.get(i, j)) continue;
            setValue(MapPos{int32_t(px), 0, int32_t(pz)}, value);
        }
    }
}

}  // namespace kesk::vd::ai
