#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Io/Net/PacketResult.h"

namespace kesk::orn2::io {
class INetServer;
}

namespace kesk::vd {

class ClientConnection;
class IClientEventHandler;

// The game server's traffic with its clients over the network server, on the main thread: it takes what the
// transport received, keeps one `ClientConnection` per connected peer from its connect to its disconnect or
// time-out, lets each packet's managers read their parts, feeds the delivery results and round trips back to
// the connections and hands one packet per client to the transport. A client whose traffic fails is dropped at
// the end of the next receive, never while its packet is still being read.
class PacketPump {
public:
    // Drop reasons the peer is told with the disconnect.
    static constexpr uint32_t c_dropSendFailed = 28;
    static constexpr uint32_t c_dropReadFailed = 29;
    // The client's requests filled another client's game events: the reason of a refused event.
    static constexpr uint32_t c_dropFloodedQueue = 13;

    explicit PacketPump(orn2::io::INetServer& server);
    ~PacketPump();
    PacketPump(const PacketPump&) = delete;
    PacketPump& operator=(const PacketPump&) = delete;

    // Receives the game events of every client; without one they are destroyed unread. Not owned.
    void setEventHandler(IClientEventHandler* handler) { m_eventHandler = handler; }

    // Connects, packets and disconnects until the transport has nothing more, then the queued drops.
    void receiveNetwork();
    // One item of the transport. A payload of a known connection is loaded into its receive stream; one that
    // does not fit it becomes `PRFailed`.
    orn2::io::PacketResult pollNetwork(int32_t& connectionId);
    // Each connection's send and service timers run down by the frame time; its round trip and, in sending
    // order, the fate of its packets.
    void syncTimeAndAcks(float frameTime);
    // A packet to each connection whose send time has come, one per period of its update rate; a packet refused
    // for a full send buffer goes again next time, any other refusal drops the client. A full game event queue
    // drops the client whose requests filled it (`GameEventManager::findQueueFiller`). Without `dueOnly` every
    // connection gets its packet now, as before the connections are dropped.
    void sendToClients(bool dueOnly = true);

    void queueDrop(int32_t connectionId, uint32_t reason);
    // For any reason.
    bool isDropQueued(int32_t connectionId) const;
    // Destroys the connection and disconnects its peer with the reason; an id not in the table is ignored.
    void dropConnection(int32_t connectionId, uint32_t reason, const std::string& text);

    // Network players carry their connection id as player id. Null when absent.
    ClientConnection* findConnectionByPlayerId(int32_t connectionId) const;
    size_t getConnectionCount() const { return m_connections.size(); }
    // The connection table, by connection id.
    const std::map<int32_t, std::unique_ptr<ClientConnection>>& getConnections() const { return m_connections; }

private:
    void createConnection(int32_t connectionId);
    void readPacket(int32_t connectionId);
    void processDrops();

    orn2::io::INetServer& m_server;
    IClientEventHandler* m_eventHandler = nullptr;
    std::map<int32_t, std::unique_ptr<ClientConnection>> m_connections;
    std::vector<std::pair<int32_t, uint32_t>> m_drops;
    std::vector<uint8_t> m_receiveBuffer;
};

}  // namespace kesk::vd
