#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

class ClientConnection;
class GameEvent;

// Where the game events a client sent go once they have arrived in order. The caller keeps the event and
// destroys it when the call returns. The connection is being read meanwhile: a handler that wants the client
// gone queues the drop.
class IClientEventHandler {
public:
    virtual bool handleClientEvent(int32_t connectionId, GameEvent* event) = 0;
    // A peer has just connected and its connection entered the table; nothing has been sent to it yet.
    virtual void onConnectionCreated(ClientConnection&) {}
    // The connection is about to be dropped at the end of a receive; the answer is the text its peer is told.
    virtual std::string onConnectionDropping(int32_t /*connectionId*/) { return std::string(); }
    // The connection's packet is due and about to be assembled.
    virtual void onPacketDue(ClientConnection&) {}

protected:
    virtual ~IClientEventHandler() = default;
};

}  // namespace kesk::vd
