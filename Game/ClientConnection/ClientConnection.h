#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/ClientConnection/ConnectionType.h"
#include "Game/Connection/PacketRecord.h"

namespace kesk::vd {

class IPlayer;
class IStreamManager;
class PlayerActionManager;
class GameEventManager;
class GhostManagerBase;
class DownloadManager;
class ChatMessageQueue;
class IClientEventHandler;

// The game-level connection to one client: it builds each outgoing packet from its stream managers within the
// packet size limit, remembers every sent packet until the transport reports its fate, passes that fate on to
// the managers that wrote into it, and turns the round-trip times into the player's ping. Main thread only.
class ClientConnection {
public:
    static constexpr uint32_t c_maxStreamManagers = 6;
    static constexpr uint32_t c_maskBits = 6;
    static constexpr uint32_t c_streamBufferSize = 1024;
    static constexpr uint32_t c_challengeSize = 10;
    static constexpr uint32_t c_roundTripSamples = 32;
    // Round trips of this many seconds or more say nothing about the line and stay out of the mean.
    static constexpr float c_roundTripCeiling = 1.5f;
    static constexpr int32_t c_maxPing = 1023;
    static constexpr int32_t c_defaultUpdateRate = 20;
    static constexpr int32_t c_defaultPacketSizeLimit = 1400;

    // Bytes a manager wrote into the last packet and into all of them.
    struct ManagerStatistics {
        int32_t m_last = 0;
        int32_t m_total = 0;
    };

    ClientConnection();
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    void setConnectionId(int32_t id);
    int32_t getConnectionId() const { return m_connectionId; }
    // Copies 10 bytes, or without a source makes a 9-letter text with its terminating zero. Answers the stored
    // bytes.
    const uint8_t* setChallenge(const uint8_t* bytes);
    const uint8_t* getChallenge() const { return m_challenge; }
    void setConnectionType(ConnectionType type);
    ConnectionType getConnectionType() const { return m_connectionType; }
    // The row of the game server's table for the current type; the game server fills it.
    ConnectionTypeSettings& getConnectionTypeSettings() { return m_connectionTypeSettings; }
    void setPlayer(IPlayer* player);
    IPlayer* getPlayer() const { return m_player; }

    // A seventh manager is refused; a null one is ignored.
    void addStreamManager(IStreamManager* manager);
    IStreamManager* getStreamManager(int32_t index) const;
    uint32_t getStreamManagerCount() const { return uint32_t(m_streamManagers.size()); }
    const ManagerStatistics& getStatistics(uint32_t index) const { return m_statistics[index]; }
    void clearStatistics();

    PlayerActionManager& getPlayerActionManager() { return *m_playerActionManager; }
    GameEventManager& getGameEventManager() { return *m_gameEventManager; }
    GhostManagerBase& getGhostManager() { return *m_ghostManager; }
    DownloadManager& getDownloadManager() { return *m_downloadManager; }
    ChatMessageQueue& getChatQueue() { return *m_chatQueue; }

    // Builds the next packet into the send stream; false when a manager failed or the stream ended in error.
    bool sendPacket();
    // Reads the mask of the payload in the receive stream; false when the payload is too short for it.
    bool readPacketHeader();
    // The fate of the oldest packet in flight; false when none is in flight or the round trip went bad.
    bool processAck(const bool& delivered);
    void resetBitStream(uint32_t byteLimit);
    // The game server's step before `readPacketHeader`: the payload into the receive stream, in read mode. False
    // when it does not fit.
    bool loadReceivedPayload(const void* bytes, uint32_t n);
    // Reads the loaded payload: its header, then the part of each manager the mask names, in registration order.
    // A part that fails does not keep the later ones from reading. Right after the game event manager's part,
    // each event it released goes to `events` (after `onTransfer(0, id)`) and is destroyed; without a handler the
    // events stay in the manager. False when the header cannot be read or names a manager this connection lacks
    // (then nothing is read), or when a part failed. The download part, the last of a packet, is not read while
    // uploads are not accepted.
    bool readPacket(IClientEventHandler* events);
    // Whether the peer's uploads are read at all; the game server takes them only from a client that has joined.
    void setUploadsAccepted(bool accepted) { m_uploadsAccepted = accepted; }
    bool areUploadsAccepted() const { return m_uploadsAccepted; }

    orn2::io::BitStream& getSendStream() { return m_sendStream; }
    orn2::io::BitStream& getReceiveStream() { return m_receiveStream; }
    const PacketHeader& getLastReceivedHeader() const { return m_lastReceivedHeader; }
    uint32_t getSentPacketNumber() const { return m_sentPacketNumber; }
    uint32_t getReceivedPacketCount() const { return m_receivedPacketCount; }
    size_t getPacketsInFlight() const { return m_inFlight.size(); }
    double getRoundTripEstimate() const { return m_roundTripEstimate; }
    float getCreationTime() const { return m_creationTime; }

    // The join as the game server follows it: the last debug number (-1 before the first), the content check's
    // verdict, when the client acknowledged its player, the identity text it answered the challenge with,
    // whether that answer passed, and the remote commands refused for a wrong password.
    int32_t getLastDebugNumber() const { return m_lastDebugNumber; }
    void setLastDebugNumber(int32_t number) { m_lastDebugNumber = number; }
    bool getContentCheckPassed() const { return m_contentCheckPassed; }
    void setContentCheckPassed(bool passed) { m_contentCheckPassed = passed; }
    float getConnectTime() const { return m_connectTime; }
    void setConnectTime(float seconds) { m_connectTime = seconds; }
    const std::string& getIdentity() const { return m_identity; }
    void setIdentity(const std::string& identity) { m_identity = identity; }
    bool hasPassedChallenge() const { return m_challengePassed; }
    void setChallengePassed(bool passed) { m_challengePassed = passed; }
    bool isMapReady() const { return m_mapReady; }
    void setMapReady(bool ready) { m_mapReady = ready; }
    int32_t countRefusedCommand() { return ++m_refusedCommands; }
    // True the first time only, so a client cannot fill the log with its debug numbers.
    bool firstDebugJump() { return !std::exchange(m_debugJumpReported, true); }

    // Values the game server keeps here and runs itself.
    void setTransportRoundTripTime(int32_t milliseconds) { m_transportRoundTripTime = milliseconds; }
    int32_t getTransportRoundTripTime() const { return m_transportRoundTripTime; }
    bool getGameServerFlag(uint32_t i) const { return i < 3 && m_gameServerFlags[i]; }
    void setGameServerFlag(uint32_t i, bool on) {
        if (i < 3) m_gameServerFlags[i] = on;
    }
    int32_t getUpdateRate() const { return m_updateRate; }
    void setUpdateRate(int32_t rate) { m_updateRate = rate; }
    int32_t getPacketSizeLimit() const { return m_packetSizeLimit; }
    void setPacketSizeLimit(int32_t bytes) { m_packetSizeLimit = bytes; }
    float& sendCountdown() { return m_sendCountdown; }
    float& serviceTimer() { return m_serviceTimer; }
    bool isSendBlocked() const { return m_sendBlocked; }
    void setSendBlocked(bool blocked) { m_sendBlocked = blocked; }

private:
    void evaluateRoundTrips();

    float m_creationTime = 0.0f;
    int32_t m_lastDebugNumber = -1;
    bool m_contentCheckPassed = false;
    float m_connectTime = 0.0f;
    std::string m_identity;
    bool m_challengePassed = false;
    bool m_mapReady = false;
    int32_t m_refusedCommands = 0;
    bool m_debugJumpReported = false;
    IPlayer* m_player = nullptr;
    bool m_gameServerFlags[3] = {false, false, true};
    int32_t m_updateRate = c_defaultUpdateRate;
    int32_t m_packetSizeLimit = c_defaultPacketSizeLimit;
    float m_sendCountdown = 0.0f;
    float m_serviceTimer = 0.0f;
    PlayerActionManager* m_playerActionManager = nullptr;
    GameEventManager* m_gameEventManager = nullptr;
    GhostManagerBase* m_ghostManager = nullptr;
    DownloadManager* m_downloadManager = nullptr;
    ChatMessageQueue* m_chatQueue = nullptr;
    std::deque<PacketRecord> m_inFlight;
    std::vector<IStreamManager*> m_streamManagers;
    std::vector<ManagerStatistics> m_statistics;
    uint32_t m_sentPacketNumber = 0;
    PacketHeader m_lastReceivedHeader;
    bool m_sendBlocked = false;
    bool m_uploadsAccepted = true;
    orn2::io::BitStream m_sendStream{c_streamBufferSize};
    orn2::io::BitStream m_receiveStream{c_streamBufferSize};
    int32_t m_connectionId = -1;
    float m_roundTripSamples[c_roundTripSamples] = {};
    int32_t m_sampleCount = 0;
    double m_roundTripEstimate = 0.0;
    ConnectionType m_connectionType = CTConnecting;
    ConnectionTypeSettings m_connectionTypeSettings;
    uint8_t m_challenge[c_challengeSize] = {};
    int32_t m_transportRoundTripTime = 0;
    uint32_t m_receivedPacketCount = 0;
};

}  // namespace kesk::vd
