#pragma once
#include "AI/PathFinding/MapPos.h"

namespace kesk::vd::ai {

// Where a finished search hands its path: one call per path node, start first and goal last.
class IPathBuffer {
public:
    virtual void addPoint(const MapPos& point) = 0;
    virtual ~IPathBuffer() = default;
};

}  // namespace kesk::vd::ai
