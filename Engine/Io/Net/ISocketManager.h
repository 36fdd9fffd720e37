#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "Engine/Io/Net/ISocket.h"

namespace kesk::network {

// Factory of sockets and the place where a thread waits for traffic. Created sockets belong to the caller, who
// deletes them.
class ISocketManager {
public:
    virtual bool init() = 0;
    virtual void shutdown() = 0;
    virtual std::string getLocalHostName() = 0;
    virtual ISocket* createSocketTo(const std::string& addressText, uint32_t flag) = 0;
    virtual ISocket* createSocket(const std::string& text, bool blocking) = 0;
    virtual ISocket* createUnboundSocket() = 0;
    // Waits until one of the sockets is readable or the time has passed; the system call's result.
    virtual int32_t select(std::span<ISocket* const> sockets, float seconds) = 0;
    // The same, and also ends the wait when `wakeDescriptor` (ignored when negative) becomes readable.
    virtual int32_t select(std::span<ISocket* const> sockets, int32_t wakeDescriptor, float seconds) = 0;
    virtual ~ISocketManager() = default;
};

}  // namespace kesk::network
