#include "Engine/Io/Net/NetServerThread.h"

#include "Engine/Io/Net/NetServer.h"

namespace kesk::orn2::io {

void NetServerThread::run() {
    network::ISocket* sockets[1] = {m_server->m_socket};
    bool quit = false;
    while (!quit) {
        if (!m_server->m_threadLock.tryLock(c_threadLockTryMs)) break;
        // Waits without the run lock, so the main thread's work goes on meanwhile.
        m_server->m_socketManager->select(sockets, c_waitSeconds);
        m_server->m_runLock.lock();
        m_server->update();
        PacketResult result;
        do {
            result = m_server->receiveLoop();
        } while (result != PRNoPacket && result != PRRecvBufferOverflow);
        quit = m_server->m_quit;
        m_server->m_runLock.unlock();
        m_server->m_threadLock.unlock();
    }
}

}  // namespace kesk::orn2::io
