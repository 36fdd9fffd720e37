#pragma once
#include <cstdint>
#include <vector>

#include "AI/IAIEnvironment.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

// A grid query keeps the informations its predicate accepts: the environment's information filter.
using IAIInformationGridPredicate = InformationFilter;

// One grid of what a side knows: the handles of its informations binned by where their objects stand on the
// ground plane (x, z). An entry keeps the position and radius its object had when it last moved, so a query reads
// no object it does not return; an entry whose handle stops resolving stays until a query with a predicate meets
// it (or its object goes, which takes its entries along).
class IAIInformationGrid {
public:
    virtual ~IAIInformationGrid() = default;

    // Appends the handles of the entries standing within `radius` of (x, z) that the predicate accepts. With a
    // predicate each entry is resolved first and one that no longer resolves is erased; without one every entry
    // within the radius is appended unresolved.
    virtual void collect(float x, float z, float radius, std::vector<uint32_t>& out,
                         IAIInformationGridPredicate* predicate) = 0;
    // Every entry, cell after cell: with either predicate given, an entry that no longer resolves is erased, one
    // the purge predicate accepts is erased and not appended, one the keep predicate rejects is not appended;
    // with neither, every entry is appended unresolved.
    virtual void collect(std::vector<uint32_t>& out, IAIInformationGridPredicate* keep,
                         IAIInformationGridPredicate* purge) = 0;
    // Appends once each entry whose bounding square (position ± radius) overlaps the rectangle from `low` to
    // `high` (corners on the ground plane, edges inside) and that the predicate accepts (none: all, unresolved).
    virtual void getObjectsInRectangle(const orn2::Vec2& low, const orn2::Vec2& high, std::vector<uint32_t>& out,
                                       IAIInformationGridPredicate* predicate) = 0;
};

}  // namespace kesk::vd::ai
