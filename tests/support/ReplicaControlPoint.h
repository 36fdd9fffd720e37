#pragma once
// A client's control point of the level: it shows each owner and held flag its networkable hands it, and starts
// with no owner heard (-1).
#include <cstdint>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/IControlPointReplication.h"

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

}  // namespace vdtest
