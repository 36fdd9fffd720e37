#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;

// A player's flags word is changed and tested through a pair of masks: the bits to set and the bits to clear.
struct PlayerFlag {
    uint32_t set;
    uint32_t clear;

    // The negation: the same bits, asked to be off.
    constexpr PlayerFlag operator!() const { return {clear, set}; }
};

// The engine's player as the console commands reach it.
class IPlayer : public IBase {
public:
    virtual const std::string& getName() = 0;
    // flags = (flags | set) & ~clear
    virtual void changeFlags(uint32_t set, uint32_t clear) = 0;
    // True when every bit of `set` is on and every bit of `clear` is off.
    virtual bool hasFlags(uint32_t set, uint32_t clear) = 0;
    virtual IObject* getVehicle() = 0;
    // False when the vehicle refuses the player; no object with input id -1 leaves the vehicle.
    virtual bool setVehicle(IObject* vehicle, int32_t inputId) = 0;

protected:
    ~IPlayer() override = default;
};

}  // namespace kesk::orn2::world
