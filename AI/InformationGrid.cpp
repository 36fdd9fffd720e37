/*
 * Sorts object handles into cells by ground position, so that circle and rectangle queries look
 * only at the cells they can touch. A grid keeps two records in step: the cell lists hold the
 * entries, and a map from handle to cell and slot finds an entry for a move or removal without a
 * search. The per-side set of grids is fed by object moves and handle releases; before a lookup or
 * a move it compares the settings with the shape it was built for and refills from the living
 * objects when they differ. A query with a predicate may also erase entries it reaches.
 */
#include "AI/InformationGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/IAISettings.h"
#include "Engine/Object/IObject.h"

namespace kesk::vd::ai {

namespace informationgrid {
namespace {

// Infinity and not-a-number take the fallback too, so the cell sizes divided from this are finite
// and above zero.
float usableSize(float size) {
    return size >= 1.0f && std::isfinite(size) ? size : InformationGrid::c_fallbackWorldSize;
}

// The cell of a coordinate along one axis, held to the grid (not-a-number goes to the first cell).
int32_t cellAlong(float at, float cell, int32_t dimension) {
    // With 64 cells of 64 units, 130 gives cell 2, -5 gives cell 0 and 5000 (index 78) gives cell
    // 63. The range is checked before the cast because converting a float too large for the
    // integer is undefined.
    const float index = std::floor(at / cell);
    if (!(index > 0.0f)) return 0;
    if (index >= static_cast<float>(dimension - 1)) return dimension - 1;
    return static_cast<int32_t>(index);
}

}  // namespace
}  // namespace informationgrid

InformationGrid::InformationGrid(float sizeX, float sizeZ, int32_t dimension) { reset(sizeX, sizeZ, dimension); }

void InformationGrid::reset(float sizeX, float sizeZ, int32_t dimension) {
    m_dimension = std::clamp(dimension, 1, c_mostDimension);
    m_cellX = informationgrid::usableSize(sizeX) / static_cast<float>(m_dimension);
    m_cellZ = informationgrid::usableSize(sizeZ) / static_cast<float>(m_dimension);
    m_mostRadius = 0.0f;
    // Cells and places are emptied together: a place left behind would name a slot that no longer
    // exists.
    m_cells.assign(static_cast<size_t>(m_dimension * m_dimension), {});
    m_spare.clear();
    m_where.clear();
}

std::vector<InformationGrid::Entry>& InformationGrid::filled(uint32_t cell) {
    std::vector<Entry>& entries = m_cells[cell];
    // Zero capacity marks a cell without a buffer, either never used or given up by takeOut.
    if (entries.capacity() == 0 && !m_spare.empty()) {
        entries = std::move(m_spare.back());
        m_spare.pop_back();
    }
    return entries;
}

int32_t InformationGrid::cellX(float x) const { return informationgrid::cellAlong(x, m_cellX, m_dimension); }
int32_t InformationGrid::cellZ(float z) const { return informationgrid::cellAlong(z, m_cellZ, m_dimension); }

void InformationGrid::place(uint32_t handle, float x, float z, float radius) {
    // A bad radius counts as a point. An infinite one would stay in m_mostRadius until the next
    // reset and make rectangle queries walk the whole grid.
    if (!(radius >= 0.0f) || !std::isfinite(radius)) radius = 0.0f;
    m_mostRadius = std::max(m_mostRadius, radius);
    const uint32_t cell = cellOf(x, z);
    const auto found = m_where.find(handle);
    if (found != m_where.end()) {
        if (found->second.cell == cell) {
            m_cells[cell][found->second.slot] = Entry{handle, x, z, radius};
            return;
        }
        // A move to another cell keeps the handle's place record.
        takeOut(found->second.cell, found->second.slot);
        // Fetched after takeOut, so a buffer that the old cell just gave up can serve the new one.
        // `found` is still valid, since takeOut changes places in the map but neither inserts nor
        // erases.
        std::vector<Entry>& entries = filled(cell);
        found->second = Place{cell, static_cast<uint32_t>(entries.size())};
        entries.push_back(Entry{handle, x, z, radius});
        return;
    }
    std::vector<Entry>& entries = filled(cell);
    m_where[handle] = Place{cell, static_cast<uint32_t>(entries.size())};
    entries.push_back(Entry{handle, x, z, radius});
}

void InformationGrid::remove(uint32_t handle) {
    const auto found = m_where.find(handle);
    if (found != m_where.end()) eraseAt(found->second.cell, found->second.slot);
}

void InformationGrid::eraseAt(uint32_t cell, uint32_t slot) {
    // The handle is read out of the slot first, because takeOut overwrites or pops that entry.
    m_where.erase(m_cells[cell][slot].handle);
    takeOut(cell, slot);
}

void InformationGrid::takeOut(uint32_t cell, uint32_t slot) {
    std::vector<Entry>& entries = m_cells[cell];
    if (slot + 1 != entries.size()) {
        // Removal in constant time, at the price of order: taking slot 0 from A, B, C leaves C, B,
        // and C's place changes from slot 2 to slot 0.
        entries[slot] = entries.back();
        if (const auto moved = m_where.find(entries[slot].handle); moved != m_where.end()) moved->second.slot = slot;
    }
    entries.pop_back();
    if (entries.empty() && entries.capacity() > 0) m_spare.push_back(std::move(entries));
}

// Without predicates the handle is appended unresolved, so a caller may receive one that no longer
// resolves. Otherwise an unresolvable handle is erased, and purge is asked before keep, so an
// entry both would accept is erased and not listed.
InformationGrid::Verdict InformationGrid::judge(const Entry& entry, IAIInformationGridPredicate* keep,
                                                IAIInformationGridPredicate* purge) const {
    if (!keep && !purge) return Verdict::append;
    Information* information = aiHandleTable ? aiHandleTable->resolve(entry.handle) : nullptr;
    if (!information) return Verdict::erase;
    if (purge && purge->accept(*information)) return Verdict::erase;
    if (keep && !keep->accept(*information)) return Verdict::skip;
    return Verdict::append;
}

template <typename Inside>
void InformationGrid::walk(float x0, float z0, float x1, float z1, std::vector<uint32_t>& out,
                           IAIInformationGridPredicate* keep, IAIInformationGridPredicate* purge,
                           const Inside& inside) {
    const int32_t lowX = cellX(x0), highX = cellX(x1), lowZ = cellZ(z0), highZ = cellZ(z1);
    for (int32_t cz = lowZ; cz <= highZ; ++cz)
        for (int32_t cx = lowX; cx <= highX; ++cx) {
            const uint32_t cell = static_cast<uint32_t>(cz * m_dimension + cx);
            std::vector<Entry>& entries = m_cells[cell];
            // An erased entry's place takes the last one, which is looked at next.
            for (uint32_t slot = 0; slot < entries.size();) {
                const Entry& entry = entries[slot];
                if (!inside(entry)) {
                    ++slot;
                    continue;
                }
                const Verdict verdict = judge(entry, keep, purge);
                if (verdict == Verdict::erase) {
                    eraseAt(cell, slot);
                    continue;
                }
                if (verdict == Verdict::append) out.push_back(entry.handle);
                ++slot;
            }
        }
}

void InformationGrid::collect(float x, float z, float radius, std::vector<uint32_t>& out,
                              IAIInformationGridPredicate* predicate) {
    if (!(radius >= 0.0f) || !std::isfinite(x) || !std::isfinite(z)) return;
    const float squared = radius * radius;
    // Only the entry's position counts here, not its radius: with a radius of 5, an entry 3 and 4
    // units away is just inside (25 <= 25), whatever its own size.
    walk(x - radius, z - radius, x + radius, z + radius, out, predicate, nullptr, [&](const Entry& entry) {
        const float dx = entry.x - x, dz = entry.z - z;
        return dx * dx + dz * dz <= squared;
    });
}

void InformationGrid::collect(std::vector<uint32_t>& out, IAIInformationGridPredicate* keep,
                              IAIInformationGridPredicate* purge) {
    // The longer side of the world, used on both axes; cellAlong holds the excess to the border
    // cells, so the walk covers the whole grid.
    const float far = static_cast<float>(m_dimension) * std::max(m_cellX, m_cellZ);
    walk(-far, -far, far, far, out, keep, purge, [](const Entry&) { return true; });
}

void InformationGrid::getObjectsInRectangle(const orn2::Vec2& low, const orn2::Vec2& high, std::vector<uint32_t>& out,
                                            IAIInformationGridPredicate* predicate) {
    const float x0 = std::min(low.x, high.x), x1 = std::max(low.x, high.x);
    const float z0 = std::min(low.y, high.y), z1 = std::max(low.y, high.y);
    if (!(x0 <= x1) || !(z0 <= z1)) return;
    // Entries are filed by their centre, so the walk is widened to find those that only reach in.
    // With 16-unit cells, a left edge at 100 and a largest radius of 10, an entry at 95 with
    // radius 8 stands in cell 5, while the edge itself is in cell 6.
    const float reach = m_mostRadius;
    walk(x0 - reach, z0 - reach, x1 + reach, z1 + reach, out, predicate, nullptr, [&](const Entry& entry) {
        return entry.x + entry.radius >= x0 && entry.x - entry.radius <= x1 && entry.z + entry.radius >= z0 &&
               entry.z - entry.radius <= z1;
    });
}

InformationGrids::InformationGrids() { follow(); }

InformationGrids::~InformationGrids() = default;

InformationGrids::Shape InformationGrids::currentShape() {
    if (!aiSettings) return Shape{0, 0.0f, 0.0f, AISettings::c_defaultInformationGridDimension};
    return Shape{std::clamp(aiSettings->getNSides(), 0, AIObject::c_sideCount - 1), aiSettings->getWorldMapSizeX(),
                 aiSettings->getWorldMapSizeZ(), aiSettings->getInformationGridDimension()};
}

void InformationGrids::follow() {
    const Shape shape = currentShape();
    // Cheap when nothing changed, which lets get and objectMoved call it each time.
    if (m_made && shape == m_shape) return;
    m_made = true;
    m_shape = shape;
    // Side 0 counts as well: 2 sides make 6 grids, and side 1's non-unit grid is at index 3.
    const size_t count = static_cast<size_t>(shape.sides + 1) * 2;
    // Existing grids are reset in place, not replaced, so pointers handed out by get stay valid.
    // Grids beyond a lowered side count are emptied too.
    for (auto& made : m_grids) made->reset(shape.sizeX, shape.sizeZ, shape.dimension);
    while (m_grids.size() < count)
        m_grids.push_back(std::make_unique<InformationGrid>(shape.sizeX, shape.sizeZ, shape.dimension));
    // Must come after m_shape is set and the grids are grown, since enter indexes by both.
    for (AIObject* object : AIObject::getLiving()) enter(*object);
}

IAIInformationGrid* InformationGrids::get(int32_t side, bool units) {
    follow();
    // grid() does no range check of its own, so the side is tested here, after follow has brought
    // the count up to date.
    if (side < 0 || side > m_shape.sides) return nullptr;
    return &grid(side, units);
}

void InformationGrids::objectMoved(AIObject& object) {
    follow();
    enter(object);
}

void InformationGrids::enter(AIObject& object) {
    orn2::world::IObject* owner = object.getOwner();
    if (!object.isPrimary() || !owner || (owner->m_flags & orn2::world::disabled)) return;
    const bool units = object.getTemplateFlags() & (1u << indexOf(AIObjectPlugInType::Unit));
    const orn2::Vec3 at = object.getPosition();
    const float radius = object.getRadius();
    // Shared objects run the loop once, for side 0; others run from 1 to the side count, which is
    // no turn at all when that count is 0.
    const int32_t first = object.isShared() ? 0 : 1, last = object.isShared() ? 0 : m_shape.sides;
    for (int32_t side = first; side <= last; ++side) {
        const uint32_t handle = object.getInformationHandle(side);
        if (handle != c_noHandle) grid(side, units).place(handle, at.x, at.z, radius);
    }
}

void InformationGrids::handleReleased(uint32_t handle) {
    // The handle alone tells neither side nor kind, so all grids are asked; those not holding it
    // do nothing.
    for (auto& made : m_grids) made->remove(handle);
}

}  // namespace kesk::vd::ai
