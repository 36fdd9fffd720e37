#pragma once
#include <array>
#include <cstdint>

#include "Game/Downloads/DownloadManager.h"
#include "Game/GameServer/ClientLimits.h"

namespace kesk::vd {

class PacketPump;

// The requests of a client that reach every other client, each with its own pace.
enum class ClientRequest : uint8_t { Rename, TeamChange, Vote, Chat, Radio };
constexpr uint32_t c_clientRequestKinds = 5;

// What the game server lets a client do, and when, under its `ClientLimits`: a connection of an address that holds
// its share of connections still waiting for their challenge is refused, one that has not answered the challenge
// in time goes, each request that reaches every client keeps to its pace, and uploads stay within the quotas.
// Owned by the game server, which asks before it acts; it keeps a record per connection id, started afresh when a
// connection takes the id.
class ClientGate final : public IUploadQuota {
public:
    // The transport's connection ids.
    static constexpr int32_t c_maxConnections = 256;

    void setLimits(const ClientLimits& limits) { m_limits = limits; }
    const ClientLimits& getLimits() const { return m_limits; }

    // A new connection from the address (the transport's word), at `now` in seconds: its paces full and nothing
    // uploaded. False, with a warning, when the other connections of the address that wait for their challenge are
    // as many as one address may keep.
    bool admitConnection(const PacketPump& connections, int32_t connectionId, uint32_t address, double now);
    // Every connection that has not answered its challenge within the join time-out is queued for a drop with the
    // challenge's reason.
    void dropUnansweredJoins(PacketPump& pump, double now) const;
    // Whether the client's request is within its pace now; a refused one is told in the log at most once a second
    // for that client. False for an id no connection can have.
    bool allowRequest(int32_t connectionId, ClientRequest request, double now);
    // The same at the moment of the frame, which the game server sets before it takes in the clients' traffic.
    bool allowRequest(int32_t connectionId, ClientRequest request) { return allowRequest(connectionId, request, m_now); }
    void setFrameTime(double now) { m_now = now; }
    // A transfer of that many bytes counts against the client's quota and the quota of all; false, and nothing
    // counted, when either would be exceeded. The first refusal of a connection is told in the log.
    bool reserveUpload(int32_t connectionId, uint32_t bytes) override;
    uint64_t getUploaded(int32_t connectionId) const;
    uint64_t getTotalUploaded() const { return m_totalUploaded; }

private:
    struct Client {
        uint32_t address = 0;
        double connectTime = 0.0;
        std::array<float, c_clientRequestKinds> tokens{};
        std::array<double, c_clientRequestKinds> refilled{};
        double lastWarning = 0.0;
        bool warned = false;
        bool uploadRefused = false;
        uint64_t uploaded = 0;
    };
    static bool isValidId(int32_t connectionId) { return connectionId >= 0 && connectionId < c_maxConnections; }
    float rateOf(ClientRequest request) const;
    // Whether the client may be told of in the log now; at most once a second.
    bool mayWarn(Client& client, double now);

    ClientLimits m_limits;
    double m_now = 0.0;
    std::array<Client, c_maxConnections> m_clients{};
    uint64_t m_totalUploaded = 0;
};

}  // namespace kesk::vd
