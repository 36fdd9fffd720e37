#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// What the objective mode's ticket rules read of the objectives and of the objective manager. The objective
// manager sets the holder below while it exists; without one no team has a root objective.
class IRootObjectives {
public:
    virtual ~IRootObjectives() = default;
    // The progress of the team's root objective, 0 to 1; false when the team has none.
    virtual bool getRootObjectiveProgress(int32_t team, float& progress) = 0;
    // The defending team (0 for none: every team attacks), and whether the attackers' and the defenders' deaths
    // cost them tickets.
    virtual int32_t getDefenderTeam() { return 0; }
    virtual bool getAttackerLoseTicketsOnDeath() { return false; }
    virtual bool getDefenderLoseTicketsOnDeath() { return false; }
};

inline IRootObjectives* rootObjectives = nullptr;

}  // namespace kesk::orn2::world
