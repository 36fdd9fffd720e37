#pragma once
#include <cstdint>

#include "Engine/Core/Thread.h"

namespace kesk::orn2::io {

class NetServer;

// Keeps the server's socket drained between frames: waits for traffic, then runs the server's update and receive
// loop under its run lock, as the main thread's `NetServer::receive` does. It never sends client packets.
class NetServerThread : public Thread {
public:
    static constexpr float c_waitSeconds = 3.0f;
    static constexpr uint32_t c_threadLockTryMs = 10;

    explicit NetServerThread(NetServer* server) : m_server(server) {}
    void run() override;

private:
    NetServer* m_server;
};

}  // namespace kesk::orn2::io
