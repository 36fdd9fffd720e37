#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::vd {

constexpr uint32_t IID_IGameServer = 120003;

// The game server's interface as far as the game events call it: the delivery hooks that tell it a client has
// acknowledged what it was sent. The game server's other operations join this interface with it.
class IGameServer : public orn2::IBase {
public:
    // The client of that connection has acknowledged the creation of the object with that network id.
    virtual void onObjectCreated(int connectionId, int networkId) = 0;
    // The client of that connection has acknowledged the map reset.
    virtual void onResetMapDelivered(int connectionId) = 0;
};

// The global game pointer: null until the network start creates the game server. The set-up owns the game and
// alone sets it; everybody else only reads it.
extern orn2::IBase* game;

}  // namespace kesk::vd
