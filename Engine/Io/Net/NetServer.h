#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Mutex.h"
#include "Engine/Io/Net/BanList.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Io/Net/ISocketManager.h"
#include "Engine/Io/Net/NetConnection.h"
#include "Engine/Io/Net/NetTime.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_NetServer = 0x68EC88FE;

class NetServerThread;

// The game's UDP server: one non-blocking socket, the handshake with its bans, passwords, reserved and reconnect
// slots and version checks, a `NetConnection` per peer, pings, time-outs and the ban lists. The network thread and
// the main thread share it under the run lock, which every operation below takes.
class NetServer : public INetServer {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr uint32_t c_defaultPort = 14567;
    static constexpr uint32_t c_defaultMaxConnections = 64;
    static constexpr uint32_t c_connectionLimit = 256;
    static constexpr uint32_t c_defaultTimeoutMs = 30000;
    static constexpr uint32_t c_pingIntervalMs = 3000;
    static constexpr int64_t c_reconnectWindowMs = 180000;
    static constexpr uint32_t c_passwordLimit = 32;
    static constexpr uint32_t c_connectKeyLimit = 4;
    static constexpr uint32_t c_bansExpiredPerCall = 10;
    // A connect request's source may be forged, so an accept that is never acknowledged holds a place only this
    // long, and one address is answered for only this many such at a time; further requests go unanswered.
    static constexpr uint32_t c_connectingTimeoutMs = 5000;
    static constexpr uint32_t c_maxConnectingPerAddress = 4;

    NetServer();
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    PacketResult start(const std::string& addressText, uint32_t port, bool withThread) override;
    void stop() override;
    PacketResult send(int32_t connectionId, const void* data, uint32_t n, uint32_t flags) override;
    PacketResult sendBitStream(int32_t connectionId, const BitStream& stream, uint32_t flags) override;
    PacketResult flushAll() override;
    PacketResult flush(int32_t connectionId) override;
    PacketResult takeReceived(int32_t& connectionId, uint8_t* buffer, uint32_t& n) override;
    PacketResult receive(int32_t& connectionId) override;
    void setTimeout(uint32_t milliseconds) override;
    uint32_t getTimeout() override;
    void setBuildNumber(uint32_t buildNumber) override;
    uint32_t getBuildNumber() override;
    bool setPassword(const std::string& password) override;
    bool setConnectKey(const std::string& key, int32_t slots) override;
    bool setReservedSlots(const std::string& password, int32_t count) override;
    std::string getPassword() override;
    void setMaxConnections(uint32_t n) override;
    uint32_t getMaxConnections() override;
    bool addAddressToBanList(const std::string& address, const std::string& duration) override;
    bool removeAddressFromBanList(const std::string& address) override;
    void clearBanList() override;
    bool getBanList(std::vector<std::string>& lines, bool humanReadable) override;
    bool popDeliveryResult(int32_t connectionId, bool& delivered) override;
    PacketResult disconnect(int32_t connectionId, uint32_t reason, const std::string& text) override;
    uint32_t getConnectionCount() override;
    uint32_t getTimeMs() override { return millisecondsSince(m_startTime); }
    uint32_t getMaxPacketSize() override { return c_maxDatagramSize; }
    float getPacketLoss() override;
    void setPacketLoss(float ratio) override;
    void setStatsGathering(int32_t connectionId, bool on) override;
    bool getStatsGathering(int32_t connectionId) override;
    bool getStatistics(int32_t connectionId, float values[7]) override;
    bool getRoundTripTime(int32_t connectionId, uint32_t& milliseconds) override;
    bool getAddressText(int32_t connectionId, std::string& text) override;
    uint32_t getAddressValue(int32_t connectionId) override;
    std::string getLocalAddressText() override;

    bool addKeyToBanList(const std::string& key, const std::string& duration) override;
    bool removeKeyFromBanList(const std::string& key) override;
    bool isKeyBanned(const std::string& key) override;
    // Removes run-out timed bans, a few entries per call; called every frame.
    void expireBans() override;

protected:
    ~NetServer() override;

private:
    friend class NetServerThread;

    bool startThread();
    void stopThread();
    void closeWakeDescriptor();

    // The steps the network thread and `receive` run, with the run lock held.
    void update();
    PacketResult receiveLoop();
    void handleDatagram(uint32_t n, uint32_t t);
    void handleConnectRequest(const uint8_t* d, const network::SocketAddress& source, uint32_t t);
    void handleConnected(int32_t id, NetConnection& c, uint8_t* d, uint32_t n, uint32_t t);
    PacketResult disconnectLocked(int32_t connectionId, uint32_t reason, const std::string& text);
    // Ends a connected peer's old connection when it asks to connect again: the game sees PRDisconnect and drops
    // it, and the peer, who started over, is told nothing.
    void closeForReconnect(NetConnection& c, uint32_t t);
    void sendAccept(int32_t id, NetConnection& c, uint32_t t);
    void sendRefusal(const network::SocketAddress& to, uint32_t reason);
    void sendProbeReply(const network::SocketAddress& to);

    NetConnection* find(int32_t connectionId);
    bool isPendingRemoval(int32_t connectionId) const;
    // The peer's live (connecting or connected) connection, if any.
    NetConnection* findLiveByAddress(const network::SocketAddress& address, int32_t& id);
    // Connections that hold a place on the server: every record but the closed ones.
    uint32_t occupiedCount() const;
    // Connections of the address, any port, whose accept is not acknowledged yet.
    uint32_t connectingCount(const network::SocketAddress& address) const;

    std::map<int32_t, std::unique_ptr<NetConnection>> m_connections;
    // The id where `takeReceived` goes on; kept as an id so removals never leave it dangling.
    int32_t m_takePosition = INT32_MIN;
    std::vector<int32_t> m_pendingRemovals;
    std::deque<int32_t> m_freeIds;
    uint32_t m_maxConnections = c_defaultMaxConnections;
    uint32_t m_port = c_defaultPort;
    network::ISocket* m_socket = nullptr;
    network::ISocketManager* m_socketManager = nullptr;
    uint8_t m_ownId = 0;
    bool m_started = false;
    bool m_quit = false;
    std::string m_infoText;  // text of the probe reply; nothing sets it
    uint32_t m_buildNumber = 0;
    uint32_t m_timeout = c_defaultTimeoutMs;
    std::string m_password;
    std::string m_reconnectPassword;
    std::string m_reservedPassword;
    TimeOfDay m_startTime;
    bool m_threadEnabled = true;
    BanList m_keyBans;
    BanList m_addressBans;
    int32_t m_reconnectSlots = 0;
    int32_t m_reservedSlots = 0;
    int32_t m_freeReservedSlots = 0;
    Mutex m_runLock;
    Mutex m_threadLock;
    NetServerThread* m_thread = nullptr;
    // Readable once a stop wants the thread to end, so its wait for traffic ends at once; open while it runs.
    int32_t m_wakeDescriptor = -1;
    uint32_t m_lastUpdateTime = 0;
    std::string m_addressText;
    int64_t m_reconnectWindow = 0;
    // Where received datagrams land: one byte more than a datagram may have.
    std::unique_ptr<uint8_t[]> m_receiveBuffer;
};

}  // namespace kesk::orn2::io
