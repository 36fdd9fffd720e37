#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/World/IGameNetworked.h"

namespace kesk::vd {

constexpr uint32_t IID_IGameServer = 120003;

// The hosting side of the game as the game events reach it: the delivery hooks through which they tell it what a
// client has acknowledged. The game server's own operations are reached on the game server itself.
class IGameServer : public IGameNetworked {
public:
    // The client of that connection has acknowledged the creation of the object with that network id.
    virtual void onObjectCreated(int connectionId, int networkId) = 0;
    // The client of that connection has acknowledged the map reset.
    virtual void onResetMapDelivered(int connectionId) = 0;

protected:
    ~IGameServer() override = default;
};

// The global game pointer: null until the network start creates the game server. The set-up owns the game and
// alone sets it; everybody else only reads it.
extern orn2::IBase* game;

}  // namespace kesk::vd
