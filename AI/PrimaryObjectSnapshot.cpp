#include "AI/PrimaryObjectSnapshot.h"

#include <algorithm>
#include <cmath>

#include "AI/AIObject.h"
#include "AI/AIStrategicObject.h"
#include "Engine/Object/IObject.h"

namespace kesk::vd::ai {

namespace primaryobjectsnapshot {
namespace {

// About one object a cell, and never more cells a side than this.
constexpr int32_t c_mostCells = 256;

// Cells along an extent, from a wanted count; one for an extent that is empty or too wide to divide.
int32_t cellsAlong(float extent, float wanted) {
    if (!(extent > 0.0f) || !std::isfinite(extent)) return 1;
    return std::clamp(static_cast<int32_t>(std::ceil(wanted)), 1, c_mostCells);
}

}  // namespace
}  // namespace primaryobjectsnapshot

using namespace primaryobjectsnapshot;

bool PrimaryObjectSnapshot::counts(const AIObject& object) {
    const orn2::world::IObject* owner = object.getOwner();
    return object.isPrimary() && owner && !(owner->m_flags & orn2::world::disabled);
}

int32_t PrimaryObjectSnapshot::cellOf(float value, float min, float scale, int32_t count) {
    if (scale == 0.0f) return 0;
    const float at = (value - min) * scale;
    if (!(at > 0.0f)) return 0;
    if (at >= static_cast<float>(count)) return count - 1;
    return static_cast<int32_t>(at);
}

void PrimaryObjectSnapshot::take() {
    m_objects.clear();
    m_loose.clear();
    float minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
    for (AIObject* object : AIObject::getLiving()) {
        if (!counts(*object)) continue;
        const orn2::Vec3 at = object->getPosition();
        m_loose.push_back({at.x, at.z, static_cast<uint32_t>(m_objects.size())});
        m_objects.push_back(object);
        // Points at infinity (or not numbers) stay out of the extent; the edge cells take them.
        if (std::isfinite(at.x) && std::isfinite(at.z)) {
            minX = std::min(minX, at.x);
            maxX = std::max(maxX, at.x);
            minZ = std::min(minZ, at.z);
            maxZ = std::max(maxZ, at.z);
        }
    }
    const bool placed = minX <= maxX;
    const float width = placed ? maxX - minX : 0.0f;
    const float depth = placed ? maxZ - minZ : 0.0f;
    const float count = static_cast<float>(m_loose.size());
    // Square-ish cells, about as many as objects.
    const bool flat = !(width > 0.0f && depth > 0.0f) || !std::isfinite(width) || !std::isfinite(depth);
    const float aspect = flat ? 1.0f : width / depth;
    m_columns = cellsAlong(width, flat ? count : std::sqrt(count * aspect));
    m_rows = cellsAlong(depth, flat ? count : count / static_cast<float>(m_columns));
    m_minX = placed ? minX : 0.0f;
    m_minZ = placed ? minZ : 0.0f;
    m_scaleX = m_columns > 1 ? static_cast<float>(m_columns) / width : 0.0f;
    m_scaleZ = m_rows > 1 ? static_cast<float>(m_rows) / depth : 0.0f;

    // Counting sort by cell: stable, so each cell keeps the walk's order.
    const size_t cells = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    m_cellStart.assign(cells + 1, 0);
    m_cellOfLoose.clear();
    for (const Entry& entry : m_loose) {
        const int32_t cell = cellOf(entry.z, m_minZ, m_scaleZ, m_rows) * m_columns +
                             cellOf(entry.x, m_minX, m_scaleX, m_columns);
        m_cellOfLoose.push_back(cell);
        ++m_cellStart[static_cast<size_t>(cell) + 1];
    }
    for (size_t i = 1; i <= cells; ++i) m_cellStart[i] += m_cellStart[i - 1];
    m_entries.resize(m_loose.size());
    // m_found serves as each cell's next free place while binning.
    m_found.assign(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < m_loose.size(); ++i)
        m_entries[m_found[static_cast<size_t>(m_cellOfLoose[i])]++] = m_loose[i];
    m_found.clear();
    m_taken = true;
}

void PrimaryObjectSnapshot::drop() {
    m_taken = false;
    m_objects.clear();
    m_loose.clear();
    m_entries.clear();
}

void PrimaryObjectSnapshot::collectInRectangle(const orn2::Vec2& corner, const orn2::Vec2& centre,
                                               std::vector<AIObject*>& out) {
    if (!m_taken) return;
    const float farX = 2.0f * centre.x - corner.x;
    const float farZ = 2.0f * centre.y - corner.y;
    const int32_t left = cellOf(corner.x, m_minX, m_scaleX, m_columns);
    const int32_t right = cellOf(farX, m_minX, m_scaleX, m_columns);
    const int32_t top = cellOf(corner.y, m_minZ, m_scaleZ, m_rows);
    const int32_t bottom = cellOf(farZ, m_minZ, m_scaleZ, m_rows);
    m_found.clear();
    for (int32_t row = top; row <= bottom; ++row)
        for (int32_t column = left; column <= right; ++column) {
            const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
            for (uint32_t i = m_cellStart[cell]; i < m_cellStart[cell + 1]; ++i) {
                const Entry& entry = m_entries[i];
                if (cornerRectangleHolds(corner, centre, {entry.x, entry.z})) m_found.push_back(entry.order);
            }
        }
    // Each cell is in order already; only a rectangle over several needs the merge.
    if (left != right || top != bottom) std::sort(m_found.begin(), m_found.end());
    for (const uint32_t order : m_found) out.push_back(m_objects[order]);
}

}  // namespace kesk::vd::ai
