#pragma once
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

// Whether a soldier on foot stands by a place: a living player of the player manager controls an object of the
// soldier template class whose squared distance to the place is below radius x radius. Every vehicle asks it at
// its half-second upkeep, against every player.
//
// No soldier moves during one pass of the world's frame updates, so while a `SoldiersOnFootPass` is open the
// first question gathers the soldiers' positions and the later ones of the pass share them. What a vehicle does
// in the pass can still end a soldier or free one (damage that destroys it or reaches its occupants): it then
// calls `forgetSoldiersOnFoot` and the next question gathers again. Outside a pass each question reads the
// players afresh. The answer is the same either way.
bool isSoldierOnFootWithin(const Vec3& at, float radius);
void forgetSoldiersOnFoot();

// One pass of the world's frame updates, for as long as it lives; passes opened inside it share its gathering.
// The gathering keeps its storage from pass to pass.
class SoldiersOnFootPass {
public:
    SoldiersOnFootPass();
    ~SoldiersOnFootPass();
    SoldiersOnFootPass(const SoldiersOnFootPass&) = delete;
    SoldiersOnFootPass& operator=(const SoldiersOnFootPass&) = delete;
};

}  // namespace kesk::orn2::world
