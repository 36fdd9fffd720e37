#include "Engine/Io/Net/NetServerThread.h"

#include "Engine/Io/Net/NetServer.h"

namespace kesk::orn2::io {

void NetServerThread::run() {
    network::ISocket* sockets[1] = {m_server->m_socket};
    bool quit = false;
    while (!quit) {
        ScopedLock threadLock(m_server->m_threadLock, c_threadLockTryMs);
        if (!threadLock.owns()) break;
        // Waits without the run lock, so the main thread's work goes on meanwhile; a stop wakes it at once.
        m_server->m_socketManager->select(sockets, m_server->m_wakeDescriptor, c_waitSeconds);
        ScopedLock runLock(m_server->m_runLock);
        m_server->update();
        PacketResult result;
        do {
            result = m_server->receiveLoop();
        } while (result != PRNoPacket && result != PRRecvBufferOverflow);
        quit = m_server->m_quit;
    }
}

}  // namespace kesk::orn2::io
