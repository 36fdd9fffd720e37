#pragma once
#include <cstdint>

#include "AI/BBPFire2d.h"

namespace kesk::vd::ai {

// The fire plan builder of a bot with a guided weapon of its own: the 2-D vehicle fire plan (AI/BBPFire2d.h) in
// its looking form. Within 0.95 of the weapon's reach the bot fires cycle after cycle while looking at the
// target; beyond it a mobile bot drives closer looking at it, and one that cannot move marks the target given up.
class BBPFireGuided final : public BBPFire2d {
public:
    explicit BBPFireGuided(int32_t behaviourId) : BBPFire2d(behaviourId, "BBPFireGuided", Pointing::Look) {}

    int32_t getFireType() const override { return 6; }
};

}  // namespace kesk::vd::ai
