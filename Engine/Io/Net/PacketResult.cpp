/*
 * Turns result codes into names, as text or straight into a stream.
 */
#include "Engine/Io/Net/PacketResult.h"

namespace kesk::orn2::io {

const char* packetResultName(PacketResult result) {
    // There is no default case, so a compiler that checks enum switches can point out a new code
    // without a name.
    switch (result) {
        case PROk: return "PROk";
        case PRNewConnection: return "PRNewConnection";
        case PRServerIsFull: return "PRServerIsFull";
        case PRConnectFailed: return "PRConnectFailed";
        case PRInvalidParam: return "PRInvalidParam";
        case PRSocketFailed: return "PRSocketFailed";
        case PRAllocFailed: return "PRAllocFailed";
        case PRNoPacket: return "PRNoPacket";
        case PRFailed: return "PRFailed";
        case PRTimeOut: return "PRTimeOut";
        case PRIgnored: return "PRIgnored";
        case PRSystem: return "PRSystem";
        case PRDisconnect: return "PRDisconnect";
        case PRRecvBufferOverflow: return "PRRecvBufferOverflow";
        case PRSendBufferOverflow: return "PRSendBufferOverflow";
        case PRPacketTooBig: return "PRPacketTooBig";
        case PRInvalidPassword: return "PRInvalidPassword";
        case PRConnecting: return "PRConnecting";
        case PRInvalidReservedPassword: return "PRInvalidReservedPassword";
    }
    // Reached for numbers that are no enumerator, such as 3, which lies in the gap between
    // PRServerIsFull and PRConnectFailed.
    return "Unknown";
}

// Without this overload the unscoped enum would print as a plain number.
std::ostream& operator<<(std::ostream& out, PacketResult result) { return out << packetResultName(result); }

}  // namespace kesk::orn2::io
