#pragma once
#include <cstdint>
#include <ostream>

namespace kesk::orn2::io {

// Result code of every transport operation and code of the events the network server queues.
enum PacketResult : uint32_t {
    PROk = 0,
    PRNewConnection = 1,
    PRServerIsFull = 2,
    PRConnectFailed = 4,
    PRInvalidParam = 5,
    PRSocketFailed = 6,
    PRAllocFailed = 7,
    PRNoPacket = 8,
    PRFailed = 9,
    PRTimeOut = 10,
    PRIgnored = 11,
    PRSystem = 12,
    PRDisconnect = 13,
    PRRecvBufferOverflow = 14,
    PRSendBufferOverflow = 15,
    PRPacketTooBig = 16,
    PRInvalidPassword = 17,
    PRConnecting = 18,
    PRInvalidReservedPassword = 30,
};

// The printed name; "Unknown" for any value without one.
const char* packetResultName(PacketResult result);

std::ostream& operator<<(std::ostream& out, PacketResult result);

}  // namespace kesk::orn2::io
