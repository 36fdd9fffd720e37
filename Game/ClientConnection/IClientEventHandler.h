#pragma once
#include <cstdint>

namespace kesk::vd {

class GameEvent;

// Where the game events a client sent go once they have arrived in order. The caller keeps the event and
// destroys it when the call returns. The connection is being read meanwhile: a handler that wants the client
// gone queues the drop.
class IClientEventHandler {
public:
    virtual bool handleClientEvent(int32_t connectionId, GameEvent* event) = 0;

protected:
    virtual ~IClientEventHandler() = default;
};

}  // namespace kesk::vd
