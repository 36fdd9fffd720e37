/*
 * Keeps one record per connection id and judges joins and uploads by it. Admission wipes the
 * record and stamps address and time; the join time-out later reads that time, and the count of
 * waiting joins reads the addresses. Wiping leaves the running upload total alone, so a client
 * that reconnects gets a new quota of its own but not a new share of the total.
 */
#include "Game/GameServer/ClientGate.h"

#include "Engine/Core/LogMessage.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/JoinHandshake.h"
#include "Game/GameServer/PacketPump.h"

namespace kesk::vd {

using orn2::c_DTWarning;

namespace {

// Unlike the join limits, a quota of 0 or less lifts nothing: it leaves no bytes to upload.
uint64_t quotaBytes(int32_t quota) { return quota > 0 ? uint64_t(quota) : 0; }

}  // namespace

bool ClientGate::admitConnection(const PacketPump& connections, int32_t connectionId, uint32_t address, double now) {
    if (!isValidId(connectionId)) return false;
    Client& client = m_clients[size_t(connectionId)];
    client = Client();
    client.address = address;
    client.connectTime = now;
    if (m_limits.maxJoiningPerAddress <= 0) return true;
    int32_t waiting = 0;
    for (const auto& [id, connection] : connections.getConnections()) {
        // Connections already queued for a drop no longer take up the address's share.
        if (id == connectionId || !isValidId(id) || connection->hasPassedChallenge() || connections.isDropQueued(id))
            continue;
        if (m_clients[size_t(id)].address == address) ++waiting;
    }
    // At a limit of 8, seven others waiting still admit this one and eight refuse it.
    if (waiting < m_limits.maxJoiningPerAddress) return true;
    VD_LOG(c_DTWarning) << "Client " << connectionId << ": its address has " << waiting
                        << " connections waiting to join already, the client is dropped";
    return false;
}

void ClientGate::dropUnansweredJoins(PacketPump& pump, double now) const {
    // Written so that a NaN also turns the time-out off.
    if (!(m_limits.joinTimeOut > 0.0f)) return;
    for (const auto& [id, connection] : pump.getConnections()) {
        if (!isValidId(id) || connection->hasPassedChallenge() || pump.isDropQueued(id)) continue;
        if (now - m_clients[size_t(id)].connectTime <= double(m_limits.joinTimeOut)) continue;
        VD_LOG(c_DTWarning) << "Client " << id << ": no answer to the challenge within " << m_limits.joinTimeOut
                            << " seconds, the client is dropped";
        pump.queueDrop(id, c_dropFailedCheck);
    }
}

bool ClientGate::reserveUpload(int32_t connectionId, uint32_t bytes) {
    if (!isValidId(connectionId)) return false;
    Client& client = m_clients[size_t(connectionId)];
    // The sums are 64-bit, so a huge request cannot wrap round to below the quota. Landing exactly
    // on the quota is allowed.
    if (client.uploaded + bytes <= quotaBytes(m_limits.uploadQuota) &&
        m_totalUploaded + bytes <= quotaBytes(m_limits.totalUploadQuota)) {
        client.uploaded += bytes;
        m_totalUploaded += bytes;
        return true;
    }
    if (!client.uploadRefused)
        VD_LOG(c_DTWarning) << "Client " << connectionId << ": an upload of " << bytes
                            << " bytes is beyond the upload quota and is refused";
    client.uploadRefused = true;
    return false;
}

uint64_t ClientGate::getUploaded(int32_t connectionId) const {
    return isValidId(connectionId) ? m_clients[size_t(connectionId)].uploaded : 0;
}

}  // namespace kesk::vd
