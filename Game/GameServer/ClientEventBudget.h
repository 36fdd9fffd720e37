#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "Game/GameServer/ClientLimits.h"

namespace kesk::orn2::io {
class NetworkManager;
}

namespace kesk::vd {

// What a client's request may cost the others, beyond its own queue and state.
enum ClientCost : uint8_t {
    c_costsItsSender = 0,
    // Events queued for every client.
    c_fansOut = 1 << 0,
    // World objects made.
    c_makesObjects = 1 << 1,
    // Network ids taken.
    c_takesNetworkIds = 1 << 2,
};

// Every kind of request a client makes of the game server: each game event the dispatcher acts on, and what the
// server reads off the rest of its traffic (a chat line its fragments complete; the use, seat change and kit
// pick-up of its player's buttons).
enum class ClientRequest : uint8_t {
    ContentAnswer,
    DebugNumber,
    CreatePlayer,
    Rename,
    ConnectionType,
    PlayerAck,
    Vote,
    ChallengeAnswer,
    ScoutCamera,
    SpecialGame,
    ChatFragment,
    SpawnRequest,
    Suicide,
    WorldAck,
    TeamChange,
    Radio,
    RemoteCommand,
    KitChange,
    ChatLine,
    Use,
    SeatChange,
    KitPickup,
};
constexpr uint32_t c_clientRequestKinds = 22;

// How a kind is held. `Free`: it costs only its sender, whose own full queue drops it alone. `Once`: a step of the
// join, acted on once per connection. `Paced`: a pace of the limits, a second's worth at once.
enum class ClientBudget : uint8_t { Free, Once, Paced };

struct ClientEventRow {
    ClientRequest request;
    // The wire type of the event that carries it; -1 for what the server reads off other traffic.
    int32_t eventType;
    // As warnings name it: "kit changes".
    const char* name;
    uint8_t costs;
    ClientBudget budget;
    // The pace of a paced row, per second; 0 or less lifts it.
    float ClientLimits::*pace;
};

// The one table of what each kind of client request may cost the other clients and its budget, and each
// connection's spending of it. The dispatcher asks before it acts on any event, and an event type without a row
// is not acted on at all; the chat, the buttons and the spawns ask for the requests they read off other traffic.
// A request that takes network ids is also refused while fewer than `c_networkIdReserve` are free, so a client's
// requests never run the ids out. A refused request changes nothing; it is told in the log at most once a second
// for that client. Owned by the game server; a record per connection id, started afresh when a connection takes
// the id.
class ClientEventBudget {
public:
    // The transport's connection ids.
    static constexpr int32_t c_maxConnections = 256;
    // Ids kept for the level's and the server's own objects.
    static constexpr uint32_t c_networkIdReserve = 256;

    static std::span<const ClientEventRow> table();
    // The row of the event's wire type; null for a type the server does not act on.
    static const ClientEventRow* findEvent(int32_t eventType);
    static const ClientEventRow& rowOf(ClientRequest request);

    void setLimits(const ClientLimits& limits) { m_limits = limits; }
    // The moment the requests of this frame are weighed at, and the ids their objects would take; null: no network
    // manager, nothing to take.
    void setFrame(double now, const orn2::io::NetworkManager* networkIds) {
        m_now = now;
        m_networkIds = networkIds;
    }
    // A connection takes the id at `now`: every pace full, no join step taken.
    void startConnection(int32_t connectionId, double now);

    // Whether the event of the client is acted on now; false for a type without a row or an id no connection has.
    bool admitEvent(int32_t connectionId, int32_t eventType) {
        const ClientEventRow* row = findEvent(eventType);
        return row && admit(connectionId, *row, m_now);
    }
    // The same for a request read off other traffic, at the frame's moment or at `now`.
    bool admit(int32_t connectionId, ClientRequest request) { return admit(connectionId, rowOf(request), m_now); }
    bool admit(int32_t connectionId, ClientRequest request, double now) {
        return admit(connectionId, rowOf(request), now);
    }

    // The same for what a player's buttons do: a client's player is weighed under its connection's id, which it
    // shares; bots and a local player are the server's own.
    bool admitPlayer(int32_t playerId, bool clientPlayer, ClientRequest request) {
        return !clientPlayer || admit(playerId, request);
    }
    // Whether what the request made possible earlier (the spawn a spawn request asked for) may take its network
    // ids now; a refusal is told as the request's would be.
    bool networkIdsFor(int32_t connectionId, ClientRequest request);
    // Whether a failure of what a client's request asked for (the soldier of its spawn that could not be made) may
    // be told in the log now: at most once a second for a client, within the allowance its refusals share. The
    // server's own players' always are.
    bool mayTellFailureOf(int32_t playerId, bool clientPlayer) {
        if (!clientPlayer) return true;
        return isValidId(playerId) && mayWarn(m_clients[size_t(playerId)], m_now);
    }

private:
    struct Client {
        Client();
        std::array<float, c_clientRequestKinds> tokens{};
        std::array<double, c_clientRequestKinds> refilled{};
        uint32_t onceTaken = 0;
        double lastWarning = 0.0;
        bool warned = false;
    };
    static bool isValidId(int32_t connectionId) { return connectionId >= 0 && connectionId < c_maxConnections; }
    bool admit(int32_t connectionId, const ClientEventRow& row, double now);
    bool takePace(Client& client, const ClientEventRow& row, double now) const;
    bool networkIdsLeft() const;
    bool refuseForNetworkIds(int32_t connectionId, const ClientEventRow& row, double now);
    // Whether the client may be told of in the log now; at most once a second.
    static bool mayWarn(Client& client, double now);

    ClientLimits m_limits;
    double m_now = 0.0;
    const orn2::io::NetworkManager* m_networkIds = nullptr;
    std::array<Client, c_maxConnections> m_clients{};
};

}  // namespace kesk::vd
