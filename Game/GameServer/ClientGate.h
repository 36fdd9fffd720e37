#pragma once
#include <array>
#include <cstdint>

#include "Game/Downloads/DownloadManager.h"
#include "Game/GameServer/ClientLimits.h"

namespace kesk::vd {

class PacketPump;

// Which connections the game server keeps, under its `ClientLimits`: a connection of an address that holds its
// share of connections still waiting for their challenge is refused, one that has not answered the challenge in
// time goes, and uploads stay within the quotas. What a client's requests may cost is `ClientEventBudget`'s.
// Owned by the game server, which asks before it acts; it keeps a record per connection id, started afresh when a
// connection takes the id.
class ClientGate final : public IUploadQuota {
public:
    // The transport's connection ids.
    static constexpr int32_t c_maxConnections = 256;

    void setLimits(const ClientLimits& limits) { m_limits = limits; }
    const ClientLimits& getLimits() const { return m_limits; }

    // A new connection from the address (the transport's word), at `now` in seconds: nothing uploaded. False, with
    // a warning, when the other connections of the address that wait for their challenge are as many as one
    // address may keep.
    bool admitConnection(const PacketPump& connections, int32_t connectionId, uint32_t address, double now);
    // Every connection that has not answered its challenge within the join time-out is queued for a drop with the
    // challenge's reason.
    void dropUnansweredJoins(PacketPump& pump, double now) const;
    // A transfer of that many bytes counts against the client's quota and the quota of all; false, and nothing
    // counted, when either would be exceeded. The first refusal of a connection is told in the log.
    bool reserveUpload(int32_t connectionId, uint32_t bytes) override;
    uint64_t getUploaded(int32_t connectionId) const;
    uint64_t getTotalUploaded() const { return m_totalUploaded; }

private:
    struct Client {
        uint32_t address = 0;
        double connectTime = 0.0;
        bool uploadRefused = false;
        uint64_t uploaded = 0;
    };
    static bool isValidId(int32_t connectionId) { return connectionId >= 0 && connectionId < c_maxConnections; }

    ClientLimits m_limits;
    std::array<Client, c_maxConnections> m_clients{};
    uint64_t m_totalUploaded = 0;
};

}  // namespace kesk::vd
