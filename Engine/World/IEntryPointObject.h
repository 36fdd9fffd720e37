#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IPlayer;

constexpr uint32_t IID_IEntryPointObject = 50022;

// The place on a vehicle where a player gets in; its input id names the position it leads to.
class IEntryPointObject : public IBase {
public:
    // Whether the player may get in here; `inputId` is where a caller may learn the position entered.
    virtual bool enter(IPlayer* player, int32_t* inputId, int32_t extra) = 0;
    virtual bool exit(IPlayer* player) = 0;
    // The occupant, for entry points that record one.
    virtual IPlayer* getPlayer() = 0;

protected:
    ~IEntryPointObject() override = default;
};

}  // namespace kesk::orn2::world
