#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "AI/IAIInformationGrid.h"

namespace kesk::vd::ai {

class AIObject;

// The grid itself: `dimension` × `dimension` cells over the world from (0, 0) to its size; an object outside
// stands in the nearest border cell, so nothing is lost off the map.
class InformationGrid final : public IAIInformationGrid {
public:
    static constexpr int32_t c_mostDimension = 256;

    // A size below 1 (a level that names none) takes `c_fallbackWorldSize`; the dimension is held to 1 to
    // `c_mostDimension` so that a script's number cannot ask for any amount of memory.
    InformationGrid(float sizeX, float sizeZ, int32_t dimension);
    // Empty, with that shape.
    void reset(float sizeX, float sizeZ, int32_t dimension);

    // The entry of the handle goes to (x, z) with the radius; a handle not held yet is added.
    void place(uint32_t handle, float x, float z, float radius);
    // Nothing for a handle not held.
    void remove(uint32_t handle);
    size_t size() const { return m_where.size(); }

    void collect(float x, float z, float radius, std::vector<uint32_t>& out,
                 IAIInformationGridPredicate* predicate) override;
    void collect(std::vector<uint32_t>& out, IAIInformationGridPredicate* keep,
                 IAIInformationGridPredicate* purge) override;
    void getObjectsInRectangle(const orn2::Vec2& low, const orn2::Vec2& high, std::vector<uint32_t>& out,
                               IAIInformationGridPredicate* predicate) override;

    // The strategic map's extent.
    static constexpr float c_fallbackWorldSize = 4096.0f;

private:
    struct Entry {
        uint32_t handle;
        float x, z, radius;
    };
    struct Place {
        uint32_t cell, slot;
    };
    // What a walk does with an entry it reached.
    enum class Verdict { append, skip, erase };

    int32_t cellX(float x) const;
    int32_t cellZ(float z) const;
    uint32_t cellOf(float x, float z) const {
        return static_cast<uint32_t>(cellZ(z) * m_dimension + cellX(x));
    }
    // Resolves the entry only when a predicate asks about it.
    Verdict judge(const Entry& entry, IAIInformationGridPredicate* keep, IAIInformationGridPredicate* purge) const;
    void eraseAt(uint32_t cell, uint32_t slot);
    // Takes the entry out of its cell, the cell's last entry moving into its slot; the handle's place stays.
    void takeOut(uint32_t cell, uint32_t slot);
    // Walks the cells from (x0, z0) to (x1, z1) and hands each entry `inside` accepts to the verdict.
    template <typename Inside>
    void walk(float x0, float z0, float x1, float z1, std::vector<uint32_t>& out, IAIInformationGridPredicate* keep,
              IAIInformationGridPredicate* purge, const Inside& inside);

    int32_t m_dimension;
    float m_cellX, m_cellZ;
    // The largest radius ever placed: how far past a rectangle an overlapping entry may stand.
    float m_mostRadius = 0.0f;
    // The cell's entries, taking a spare buffer when it has none, so that objects moving into cells not held
    // before reuse the buffers of cells they left.
    std::vector<Entry>& filled(uint32_t cell);

    std::vector<std::vector<Entry>> m_cells;
    // Buffers of cells that emptied, kept with their capacity.
    std::vector<std::vector<Entry>> m_spare;
    std::unordered_map<uint32_t, Place> m_where;
};

// The grids the environment keeps for each side from 0 to the AI settings' number of sides: one of the
// informations whose AI template has the unit plug-in, one of all others. An object shared by every side is held
// in side 0's grids under its one handle; any other primary object in each side's grids (1 up) under that side's
// handle, so the grids of side 0 and of a side together list each object once. Parts are reached through their
// primary objects. The grids follow the settings (sides, world map size, grid dimension): when those change they
// are made again from the living AI objects, as they are when first made.
class InformationGrids {
public:
    InformationGrids();
    ~InformationGrids();
    InformationGrids(const InformationGrids&) = delete;
    InformationGrids& operator=(const InformationGrids&) = delete;

    // Null for a side outside 0 to the number of sides. A grid, once made, lasts as long as the environment.
    IAIInformationGrid* get(int32_t side, bool units);
    // The object's entries go where it stands now; an object whose owner is disabled is left where it was.
    void objectMoved(AIObject& object);
    // A handle given back: its entries go.
    void handleReleased(uint32_t handle);

private:
    struct Shape {
        int32_t sides;
        float sizeX, sizeZ;
        int32_t dimension;
        bool operator==(const Shape&) const = default;
    };
    static Shape currentShape();
    // Made again when the settings' shape has changed.
    void follow();
    void enter(AIObject& object);

    InformationGrid& grid(int32_t side, bool units) {
        return *m_grids[static_cast<size_t>(side * 2 + (units ? 0 : 1))];
    }

    Shape m_shape{};
    bool m_made = false;
    // Two per side, units first; grown with the sides, never shrunk.
    std::vector<std::unique_ptr<InformationGrid>> m_grids;
};

}  // namespace kesk::vd::ai
