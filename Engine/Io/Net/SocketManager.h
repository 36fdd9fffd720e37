#pragma once
#include "Engine/Io/Net/ISocketManager.h"

namespace kesk::network {

class SocketManager : public ISocketManager {
public:
    bool init() override { return true; }
    void shutdown() override {}
    std::string getLocalHostName() override { return "localhost"; }
    ISocket* createSocketTo(const std::string& addressText, uint32_t flag) override;
    ISocket* createSocket(const std::string& text, bool blocking) override;
    ISocket* createUnboundSocket() override;
    int32_t select(std::span<ISocket* const> sockets, float seconds) override { return select(sockets, -1, seconds); }
    int32_t select(std::span<ISocket* const> sockets, int32_t wakeDescriptor, float seconds) override;
};

// The process's one socket manager, created at network start-up and used by the network server and its thread.
extern ISocketManager* socketManager;
ISocketManager* createSocketManager();

}  // namespace kesk::network
