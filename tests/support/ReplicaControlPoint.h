#pragma once
// A client's control point of the level: it shows each owner and held flag its networkable hands it, and starts
// with no owner heard (-1).
#include <cstdint>
#include <vector>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/IControlPointReplication.h"
#include "Engine/World/Networkable/ControlPointNetworkable.h"
#include "support/GameTestClient.h"

namespace vdtest {

class ReplicaControlPoint final : public kesk::orn2::world::PlayerObject,
                                  public kesk::orn2::world::IControlPointReplication {
public:
    ReplicaControlPoint() : PlayerObject(nullptr) {}
    int32_t getTeam() override { return team; }
    bool isHeld() override { return held; }
    void setTeam(int32_t t) override { team = t; }
    void setHeld(bool h) override { held = h; }

    int32_t team = -1;
    bool held = false;
};

// One of the level's points as the client's loading of the level makes it, appended to `made` (the client owns it).
inline GameTestClient::LevelGhost replicaPointGhost(std::vector<ReplicaControlPoint*>& made) {
    return GameTestClient::LevelGhost([&made]() -> kesk::orn2::world::IObject* {
        made.push_back(new ReplicaControlPoint());
        GameTestClient::attachReplica(made.back(), kesk::orn2::world::ControlPointNetworkableTraits::c_classId);
        return made.back();
    });
}

}  // namespace vdtest
