#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IPlayer;

constexpr uint32_t IID_ISeatObjectTemplate = 50375;
constexpr uint32_t IID_ISeatObject = 50376;

// The bits of a seat's flags, as the "c_Seat" constants name them.
enum SeatFlag : int32_t {
    SeatShowHalfBodySoldier = 1,
    SeatShowFullBodySoldier = 2,
    SeatShowHeadOfSoldier = 4,
    SeatIsOutside = 8,
    SeatShowStandingSoldier = 16,
};

// The part of a vehicle position that shows its occupant: the position hands the entering player to its first
// seat, which seats the player's soldier in it, and takes the soldier back out when the player leaves.
class ISeatObject : public IBase {
public:
    virtual void enterSeat(IPlayer* player) = 0;
    virtual void exitSeat() = 0;
    virtual int32_t getSeatFlags() = 0;

protected:
    ~ISeatObject() override = default;
};

class ISeatObjectTemplate : public IBase {
public:
    // Ors the bits in; answers the flags after it.
    virtual int32_t addSeatFlags(int32_t flags) = 0;
    virtual int32_t getSeatFlags() = 0;
    virtual float getLeftAngleMultiplier() = 0;
    virtual float getRightAngleMultiplier() = 0;
    virtual float getHeadMaxAngleMultiplier() = 0;

protected:
    ~ISeatObjectTemplate() override = default;
};

}  // namespace kesk::orn2::world
