/*
 * Chooses the ghost manager for a new connection: what the installed maker returns, or else a
 * placeholder that sends nothing.
 */
#include "Game/ClientConnection/GhostManagerSlot.h"

#include "Engine/Core/LogMessage.h"

namespace kesk::vd {

namespace {
GhostManagerMaker g_ghostManagerMaker = nullptr;
}

void setGhostManagerMaker(GhostManagerMaker maker) { g_ghostManagerMaker = maker; }

GhostManagerMaker getGhostManagerMaker() { return g_ghostManagerMaker; }

GhostManagerBase* createGhostManager() {
    if (g_ghostManagerMaker) return g_ghostManagerMaker();
    return new NoGhostManager;
}

// Clears the stream's error so that the parts after this one can still be read; the error state
// and the false answer report the failure instead.
bool NoGhostManager::readPacket(orn2::io::BitStream& stream) {
    stream.m_errorFlag = false;
    stream.m_errorCode = orn2::io::BitStream::ErrorNone;
    VD_LOG(orn2::c_DTWarning) << "Ghost part from connection " << m_connectionId << " cannot be read here";
    setErrorState(c_SMReceiveError);
    return false;
}

}  // namespace kesk::vd
