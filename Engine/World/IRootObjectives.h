#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// What the objective mode's ticket rules read of the objectives. The objective manager sets the holder below
// while it exists; without one no team has a root objective.
class IRootObjectives {
public:
    virtual ~IRootObjectives() = default;
    // The progress of the team's root objective, 0 to 1; false when the team has none.
    virtual bool getRootObjectiveProgress(int32_t team, float& progress) = 0;
};

inline IRootObjectives* rootObjectives = nullptr;

}  // namespace kesk::orn2::world
