#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/Net/PacketResult.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_INetServer = 0x2B9243FF;

// The UDP server the game talks to its clients through. Results are `PacketResult` values unless stated.
// Connection ids are 0..255; -1 names the server itself where an operation says so.
class INetServer : public IBase {
public:
    virtual PacketResult start(const std::string& addressText, uint32_t port, bool withThread) = 0;
    virtual void stop() = 0;
    virtual PacketResult send(int32_t connectionId, const void* data, uint32_t n, uint32_t flags) = 0;
    virtual PacketResult sendBitStream(int32_t connectionId, const BitStream& stream, uint32_t flags) = 0;
    virtual PacketResult flushAll() = 0;
    virtual PacketResult flush(int32_t connectionId) = 0;
    // The next payload (into `buffer`, which holds at least `getMaxPacketSize` bytes) or event of any connection.
    virtual PacketResult takeReceived(int32_t& connectionId, uint8_t* buffer, uint32_t& n) = 0;
    virtual PacketResult receive(int32_t& connectionId) = 0;
    virtual void setTimeout(uint32_t milliseconds) = 0;
    virtual uint32_t getTimeout() = 0;
    virtual void setBuildNumber(uint32_t buildNumber) = 0;
    virtual uint32_t getBuildNumber() = 0;
    virtual bool setPassword(const std::string& password) = 0;
    virtual bool setConnectKey(const std::string& key, int32_t slots) = 0;
    virtual bool setReservedSlots(const std::string& password, int32_t count) = 0;
    virtual std::string getPassword() = 0;
    virtual void setMaxConnections(uint32_t n) = 0;
    virtual uint32_t getMaxConnections() = 0;
    virtual bool addAddressToBanList(const std::string& address, const std::string& duration) = 0;
    virtual bool removeAddressFromBanList(const std::string& address) = 0;
    virtual void clearBanList() = 0;
    virtual bool getBanList(std::vector<std::string>& lines, bool humanReadable) = 0;
    // Bans by the player identity text the game supplies.
    virtual bool addKeyToBanList(const std::string& key, const std::string& duration) = 0;
    virtual bool removeKeyFromBanList(const std::string& key) = 0;
    virtual bool isKeyBanned(const std::string& key) = 0;
    // One bounded step of dropping the timed bans that have run out.
    virtual void expireBans() = 0;
    virtual bool popDeliveryResult(int32_t connectionId, bool& delivered) = 0;
    virtual PacketResult disconnect(int32_t connectionId, uint32_t reason, const std::string& text) = 0;
    virtual uint32_t getConnectionCount() = 0;
    virtual uint32_t getTimeMs() = 0;
    virtual uint32_t getMaxPacketSize() = 0;
    virtual float getPacketLoss() = 0;
    virtual void setPacketLoss(float ratio) = 0;
    virtual void setStatsGathering(int32_t connectionId, bool on) = 0;
    virtual bool getStatsGathering(int32_t connectionId) = 0;
    // Bytes sent/s, bytes received/s, datagrams sent/s, datagrams received/s, outgoing lost/s, incoming lost/s,
    // round trip in ms.
    virtual bool getStatistics(int32_t connectionId, float values[7]) = 0;
    virtual bool getRoundTripTime(int32_t connectionId, uint32_t& milliseconds) = 0;
    virtual bool getAddressText(int32_t connectionId, std::string& text) = 0;
    virtual uint32_t getAddressValue(int32_t connectionId) = 0;
    virtual std::string getLocalAddressText() = 0;

protected:
    ~INetServer() override = default;
};

}  // namespace kesk::orn2::io
