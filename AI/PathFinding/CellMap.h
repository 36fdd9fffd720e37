#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/PathFinding/MapPos.h"

namespace kesk::orn2 {
class IMemoryPool;
}

namespace kesk::vd::ai {

struct BitImage;

// A grid of small unsigned values (1, 2, 4 or 8 bits a cell) over the AI's world map in the x-z plane, kept in
// square tiles. A tile all of whose words repeat one 32-bit value is shared: every slot with that content points
// at one uniform tile, so large empty or full areas cost one tile. A new map has the uniform tiles of fill 0 and
// of all ones, in that order, and reads 0 everywhere.
//
// Writers do not copy on write: before writing into an area they give its slots tiles of their own with
// `makeTilesPrivate`, and may fold equal tiles back into uniform ones with `shareTiles`. `setValue`, `raiseValue`
// and `getValue` check nothing: the point lies inside the map and the value fits the cell. Tiles come from a pool
// the map owns.
//
// Sizes are base-2 logarithms: the cell edge c, the bits per cell b, the tile edge t and the extents, with
// c <= t <= each extent. Cell (cx, cz) of a tile is the cell index cz × 2^(t - c) + cx, its bits start at
// index × 2^b, and bit k of a tile is bit k mod 32 of word k / 32; no cell straddles two words.
class CellMap {
public:
    CellMap(const std::string& name, int32_t cellSizeLog2, int32_t bitsPerCellLog2, int32_t tileSizeLog2,
            int32_t sizeXLog2, int32_t sizeZLog2);
    virtual ~CellMap();
    CellMap(const CellMap&) = delete;
    CellMap& operator=(const CellMap&) = delete;

    virtual void setValue(const MapPos& point, uint32_t value);
    // Stores the value only when the cell holds less.
    virtual void raiseValue(const MapPos& point, uint32_t value);
    virtual uint32_t getValue(const MapPos& point) const;
    // getValue without the virtual call, for scans that read many cells of one map in a row.
    uint32_t cellValue(const MapPos& point) const {
        const uint32_t bit = bitOf(point);
        return (m_tiles[slotOf(point)][bit >> 5] >> (bit & 31u)) & m_valueMask;
    }

    // Over the tile columns from.x >> t to to.x >> t and the rows from.z >> t to to.z >> t, inclusive. The
    // rectangle wraps around the map's edges: an end not beyond its start goes round once more, so from == to
    // covers the whole map.
    // Each visited slot on a uniform tile gets a copy of it of its own.
    void makeTilesPrivate(const MapPos& from, const MapPos& to);
    // Each visited slot whose tile equals a uniform tile points at that one instead.
    void shareTiles(const MapPos& from, const MapPos& to);

    void addUniformTile(uint32_t fill);
    // The tile's place in the uniform list, by identity; -1 when it is not there.
    int32_t uniformIndexOf(const uint32_t* tile) const;
    // The first uniform tile with the same words, else the tile itself.
    uint32_t* findEqualUniformTile(uint32_t* tile) const;

    // The tiled file, folder + name + ".raw". `save` shares equal tiles first. `load` takes only a file of this
    // map's header; a file it cannot take whole (another header, more uniform tiles than slots and two, an index
    // outside the list, a short file) leaves the map all 0, as a new map. False when the file does not open.
    bool save(const std::string& folder);
    bool load(const std::string& folder);
    // The 8-bit image, folder + name + "8Bit.raw": one byte per cell, rows by increasing z. Values are scaled to
    // 0..255 on writing and cut back to the cell's bits on reading, which leaves every tile private. A short image
    // stops the reading with false.
    bool write8Bit(const std::string& folder) const;
    bool read8Bit(const std::string& folder);

    // Sets the value at each set pixel of the image, centred on (x, z): pixel (i, j) lands on
    // (x - width / 2 + i, z - height / 2 + j), and only inside the map geometry. The caller makes the area's
    // tiles private first.
    void stampImage(int32_t x, int32_t z, uint32_t value, const BitImage& image);

    const std::string& getName() const { return m_name; }
    int32_t getTilesX() const { return m_tilesX; }
    int32_t getTilesZ() const { return m_tilesZ; }
    int32_t getWordsPerTile() const { return m_wordsPerTile; }
    int32_t getBitsPerCell() const { return m_bitsPerCell; }
    // The tile of a slot, slot = tileZ × tiles along x + tileX.
    const uint32_t* getTile(int32_t slot) const { return m_tiles[size_t(slot)]; }
    const std::vector<uint32_t*>& getUniformTiles() const { return m_uniformTiles; }
    // A number of `nextMapRevision` that changes with any write to the cells since it was last read, and only
    // then: answers read from the cells under one revision hold while it stays.
    uint64_t getRevision() const;

private:
    size_t slotOf(const MapPos& point) const {
        return size_t((point.z >> m_tileSizeLog2) << m_tilesXLog2) + size_t(point.x >> m_tileSizeLog2);
    }
    uint32_t bitOf(const MapPos& point) const {
        const uint32_t cz = uint32_t((point.z & m_tileMask) >> m_cellSizeLog2);
        const uint32_t cx = uint32_t((point.x & m_tileMask) >> m_cellSizeLog2);
        return (cz << (m_tileSizeLog2 - m_cellSizeLog2) | cx) << m_bitsPerCellLog2;
    }
    uint32_t* takeTile();
    void giveBack(uint32_t* tile);
    // Every tile back to the pool and the uniform list emptied.
    void releaseTiles();
    // The state of a new map: the two uniform tiles and every slot on the fill-0 one.
    void makeAllFree();
    bool isUniform(const uint32_t* tile) const { return uniformIndexOf(tile) >= 0; }
    template <typename Visit>
    void forTileRectangle(const MapPos& from, const MapPos& to, Visit visit);
    uint32_t tileBytes() const { return uint32_t(m_wordsPerTile) * 4u; }

    int32_t m_wordsPerTile;
    int32_t m_wordsPerTileLog2;
    int32_t m_tileSize;
    int32_t m_tileSizeLog2;
    int32_t m_tilesX;
    int32_t m_tilesXLog2;
    int32_t m_tilesZ;
    int32_t m_tilesZLog2;
    int32_t m_bitsPerCellLog2;
    int32_t m_bitsPerCell;
    int32_t m_cellSizeLog2;
    std::vector<uint32_t*> m_tiles;
    std::vector<uint32_t*> m_uniformTiles;
    std::string m_name;
    orn2::IMemoryPool* m_tilePool = nullptr;
    // Derived once: the map's own extents, the cell's value mask and the in-tile coordinate mask.
    int32_t m_sizeXLog2;
    int32_t m_sizeZLog2;
    uint32_t m_valueMask;
    int32_t m_tileMask;
    // Drawn when read after a write, so a build's many writes cost a flag each.
    mutable uint64_t m_revision = 0;
    mutable bool m_written = true;
};

}  // namespace kesk::vd::ai
