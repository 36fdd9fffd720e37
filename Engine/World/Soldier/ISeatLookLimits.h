#pragma once

namespace kesk::orn2::world {

// What a seat template tells the soldier seated in it about the reach of its look: multipliers of the soldier
// template's turn and point limits and of the head's lead limit. The seat template (`SeatObjectTemplate`) answers it.
class ISeatLookLimits {
public:
    virtual float getLeftAngleMultiplier() = 0;
    virtual float getRightAngleMultiplier() = 0;
    virtual float getHeadMaxAngleMultiplier() = 0;
    virtual float getUpAngleMultiplier() = 0;
    virtual float getDownAngleMultiplier() = 0;

protected:
    ~ISeatLookLimits() = default;
};

}  // namespace kesk::orn2::world
