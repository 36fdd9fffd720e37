#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_ISpawnGroups = 50321;

// What the round rules ask of the spawn groups, through the spawn point manager's queryInterface. The game's
// manager answers it; under a manager that does not, every team counts as owning a group.
class ISpawnGroups : public IBase {
public:
    // The numbers of the groups the team owns that have a spawn point, ascending. Refilled by every call.
    virtual const std::vector<uint32_t>& getGroupsOfTeam(int32_t team) = 0;
    // Whether a group the team does not own has spawn points and may change owner.
    virtual bool hasChangeableGroupNotOfTeam(int32_t team) = 0;

protected:
    ~ISpawnGroups() override = default;
};

}  // namespace kesk::orn2::world
