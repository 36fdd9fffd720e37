#pragma once
// A side's strategic map: a grid of cells over the world rectangle on which the side's knowledge is summed cell
// by cell, in two buffers, the current one that every reader uses and the back one that the update rebuilds.
// Per buffer: one temperature record per cell, five smoothed float layers (presence balance, top and static
// temperature, friendly and hostile strength), the cells' status and certainty, and the friendly and hostile
// force-statistics tables that the strategy conditions read. The grid operations (smoothing resumable by rows,
// the highest and the zero cells) are free functions.
//
// The update (AI/SAIMapUpdate.cpp) rebuilds the back buffer in 25 resumable phases under a deadline on the AI's
// wall clock: it collects what the side knows from the information grids, purges the side's own grids of what has
// grown too uncertain, lets each information add itself to its cell (AI/SAIMapContributions.cpp), smooths the
// layers, recomputes each cell's status and hands the statistics tables to the strategic AI before the swap.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AI/StrategyCondition.h"
#include "AI/TemperatureTree.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class ISAI;
class Information;

// A rectangular array of width × height elements, row-major: column c of row r is element r × width + c.
template <typename T>
struct SAIMapGrid {
    SAIMapGrid() = default;
    SAIMapGrid(int32_t w, int32_t h) : width(w), height(h), data(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    T& at(int32_t column, int32_t row) { return data[static_cast<size_t>(row) * width + column]; }
    const T& at(int32_t column, int32_t row) const { return data[static_cast<size_t>(row) * width + column]; }
    int32_t cells() const { return width * height; }

    int32_t width = 0;
    int32_t height = 0;
    std::vector<T> data;
};

// The wall clock in whole milliseconds, as the smoothing's deadline is given.
uint64_t wallClockMs();
// The AI's wall clock in whole milliseconds (the process's while no AI clock is set): what the map's update
// measures its budget on.
uint64_t aiWallClockMs();

// Where an unfinished update of a map resumes. The handle list keeps its room from cycle to cycle; the two count
// arrays (units of each side per cell, saturating at 255) exist from phase 5 and 6 to the end of a cycle.
struct SAIMapUpdateState {
    int32_t phase = 0;
    // The row, handle position or smoothing row the phase resumes at; 0 when a phase starts.
    int32_t cursor = 0;
    std::vector<uint32_t> handles;
    std::unique_ptr<uint8_t[]> friendlyCounts;
    std::unique_ptr<uint8_t[]> hostileCounts;
};

// Each cell of the target becomes the mean of its 3 × 3 neighbourhood in the source (edges 2 × 3, corners 2 × 2),
// one interior row at a time: before each row the clock is read, and at or past the deadline the row to resume at
// is stored and false answered. `row` is 0 for a new pass; true once the target is complete. A 1 × 1 grid is
// complete at once and its target not written. Source and target are different grids of one size.
bool smoothGrid(const SAIMapGrid<float>& source, SAIMapGrid<float>& target, uint64_t deadlineMs, int32_t& row,
                uint64_t (*clock)() = &wallClockMs);
// The indexes of the `count` highest cells, highest first; among equal values the lower index; -1 where fewer
// cells are above -1e20.
void findHighestCells(const SAIMapGrid<float>& grid, int32_t count, int32_t out[]);
// Appends every cell whose value is 0, in index order.
void findZeroCells(const SAIMapGrid<int32_t>& grid, std::vector<int32_t>& out);

class SAIMap {
public:
    // The modifiers are not owned; without them the map uses one shared table of 1.0 throughout. A map of one
    // column or one row but more than one cell is made 1 × 1, since the smoothing needs both neighbours.
    SAIMap(int32_t side, int32_t xDimension, int32_t yDimension, float minX, float minZ, float maxX, float maxZ,
           const TemperatureModifiers* modifiers);

    int32_t getSide() const { return m_side; }
    int32_t getXDimension() const { return m_xDimension; }
    int32_t getYDimension() const { return m_yDimension; }
    float getCellWidth() const { return m_cellWidth; }
    float getCellHeight() const { return m_cellHeight; }
    float getCellRadius() const { return m_cellRadius; }
    const TemperatureModifiers* getModifiers() const { return m_modifiers; }
    void setModifiers(const TemperatureModifiers* modifiers) {
        m_modifiers = modifiers ? modifiers : &defaultModifiers();
    }
    // The largest float until a script sets it: nothing counts as a fast attack before.
    float getThresholdSpeed() const { return m_thresholdSpeed; }
    void setThresholdSpeed(float speed) { m_thresholdSpeed = speed; }
    // The map keeps the dimensions it was made with.
    void setXDimension(int32_t) {}
    void setYDimension(int32_t) {}

    // The centre (world x, z) of the cell of the index.
    orn2::Vec2 getCellCentre(int32_t index) const;
    // The cell under the position (x and z), truncated toward zero, written in any case; true when it lies on the
    // map.
    bool worldToCell(int32_t& column, int32_t& row, const orn2::Vec3& position) const;

    // Rebuilds the back buffer for the strategic AI within the budget (seconds of the AI's wall clock); true when
    // this call finished the cycle and made it current. False when the deadline stopped it (the next call goes on
    // where it stopped) or when the phase is out of range.
    bool update(ISAI& sai, float budget);
    // What one information adds to its cell of buffer b: temperatures, and for a side's own or enemy
    // information its layers, counts and statistics; its temperature becomes the rise of the cell's top
    // temperature. An information off the map changes nothing.
    void addInformation(Information& information, const ISAI& sai, int32_t buffer);
    // A cell's next status from its last one, its smoothed balance and whether own or enemy units stand in it;
    // false (nothing to write) for a last status outside Owned, Hostile and Neutral.
    static bool nextStatus(int32_t previous, float balance, bool own, bool enemy, int32_t& next);
    SAIMapUpdateState& getUpdateState() { return m_updateState; }
    const SAIMapUpdateState& getUpdateState() const { return m_updateState; }

    // 0 everywhere but Security and UnitConstant, which are 1.
    static void resetStatistics(float friendly[c_statisticsEntries], float hostile[c_statisticsEntries]);

    int32_t getCurrent() const { return m_current; }
    const float* getFriendlyStatistics() const { return m_friendlyStatistics[m_current]; }
    const float* getHostileStatistics() const { return m_hostileStatistics[m_current]; }
    // An entry of the current friendly table, as the map's update leaves it; an entry outside the table is
    // ignored.
    void setFriendlyStatistic(int32_t entry, float value) {
        if (entry >= 0 && entry < c_statisticsEntries) m_friendlyStatistics[m_current][entry] = value;
    }
    // The current buffer's layers.
    const SAIMapGrid<float>& getPresenceBalance() const { return m_presenceBalance[m_current]; }
    const SAIMapGrid<float>& getTopTemperature() const { return m_topTemperature[m_current]; }
    const SAIMapGrid<float>& getStaticTemperature() const { return m_staticTemperature[m_current]; }
    const SAIMapGrid<float>& getFriendlyStrength() const { return m_friendlyStrength[m_current]; }
    const SAIMapGrid<float>& getHostileStrength() const { return m_hostileStrength[m_current]; }
    const SAIMapGrid<int32_t>& getStatus() const { return m_status[m_current]; }
    const SAIMapGrid<float>& getCertainty() const { return m_certainty[m_current]; }
    const std::vector<Temperature>& getTemperatures() const { return m_temperatures[m_current]; }
    // The same of either buffer (0 or 1): the one that is being rebuilt is the other than `getCurrent`.
    const float* getFriendlyStatistics(int32_t buffer) const { return m_friendlyStatistics[buffer & 1]; }
    const float* getHostileStatistics(int32_t buffer) const { return m_hostileStatistics[buffer & 1]; }
    const SAIMapGrid<float>& getPresenceBalance(int32_t buffer) const { return m_presenceBalance[buffer & 1]; }
    const SAIMapGrid<float>& getFriendlyStrength(int32_t buffer) const { return m_friendlyStrength[buffer & 1]; }
    const SAIMapGrid<float>& getHostileStrength(int32_t buffer) const { return m_hostileStrength[buffer & 1]; }
    const std::vector<Temperature>& getTemperatures(int32_t buffer) const { return m_temperatures[buffer & 1]; }

    static const TemperatureModifiers& defaultModifiers();

private:
    using Layer = SAIMapGrid<float>;
    SAIMap(int32_t side, std::pair<int32_t, int32_t> dimensions, float minX, float minZ, float maxX, float maxZ,
           const TemperatureModifiers* modifiers);
    // One phase of the update, or as much of it as the deadline allows: true when the phase is through.
    bool runPhase(ISAI& sai, int32_t buffer, uint64_t deadlineMs);
    // The rows of a row phase from the cursor; false when the deadline stopped them.
    template <typename Cell>
    bool forRows(uint64_t deadlineMs, const Cell& cell);
    bool contribute(ISAI& sai, int32_t buffer, uint64_t deadlineMs);
    // The smoothing of phases 9 to 22: which layer goes into which grid.
    bool smoothPhase(int32_t buffer, uint64_t deadlineMs);

    int32_t m_side;
    int32_t m_xDimension;
    int32_t m_yDimension;
    float m_minX, m_minZ, m_maxX, m_maxZ;
    float m_cellWidth;
    float m_cellHeight;
    float m_cellRadius;
    float m_friendlyStatistics[2][c_statisticsEntries];
    float m_hostileStatistics[2][c_statisticsEntries];
    float m_thresholdSpeed;
    int32_t m_current = 0;
    Layer m_presenceBalance[2];
    Layer m_topTemperature[2];
    Layer m_staticTemperature[2];
    Layer m_friendlyStrength[2];
    Layer m_hostileStrength[2];
    Layer m_scratch;
    SAIMapGrid<int32_t> m_status[2];
    std::vector<Temperature> m_temperatures[2];
    Layer m_certainty[2];
    SAIMapUpdateState m_updateState;
    const TemperatureModifiers* m_modifiers;
};

}  // namespace kesk::vd::ai
