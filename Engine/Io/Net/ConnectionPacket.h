#pragma once
#include <cstdint>

#include "Engine/Core/LittleEndian.h"

namespace kesk::orn2::io {

// The datagram format below the client packet. Every datagram starts with a 7-byte header:
//   byte 0       connection id
//   byte 1       bits 0-5 sequence, bits 6-7 acknowledged sequence bits 0-1
//   byte 2       bits 0-3 acknowledged sequence bits 2-5, bits 4-7 datagram type
//   bytes 3-6    acknowledgement bits (bit i: sequence acknowledged - i was received)
// Multi-byte fields are little-endian and unaligned.

constexpr uint32_t c_maxDatagramSize = 1472;
constexpr uint32_t c_datagramHeaderSize = 7;
constexpr uint32_t c_dataHeaderSize = 9;
constexpr uint32_t c_maxPayloadSize = c_maxDatagramSize - c_dataHeaderSize;  // 1,463
constexpr uint32_t c_protocolVersion = 0x1002;
constexpr uint32_t c_sequenceMask = 63;

enum DatagramType : uint8_t {
    DatagramConnectRequest = 0x1,
    DatagramAccept = 0x2,
    DatagramRefusal = 0x3,
    DatagramAcceptAck = 0x4,
    DatagramDisconnect = 0x5,
    DatagramPing = 0x7,
    DatagramPingReply = 0x8,
    DatagramProbe = 0x9,
    DatagramProbeReply = 0xA,
    DatagramData = 0xF,
};

// Whole sizes of the fixed-size datagrams.
constexpr uint32_t c_connectRequestSize = 84;
constexpr uint32_t c_acceptSize = 13;
constexpr uint32_t c_refusalSize = 16;
constexpr uint32_t c_acceptAckSize = 8;
constexpr uint32_t c_disconnectSize = 524;
constexpr uint32_t c_pingSize = 13;
constexpr uint32_t c_pingReplySize = 17;
constexpr uint32_t c_probeReplySize = 136;

// Field offsets.
constexpr uint32_t c_requestVersionOffset = 8;
constexpr uint32_t c_requestBuildOffset = 12;
constexpr uint32_t c_requestPasswordOffset = 16;
constexpr uint32_t c_requestPasswordSize = 64;
constexpr uint32_t c_requestKeyOffset = 80;
constexpr uint32_t c_requestKeySize = 4;
constexpr uint32_t c_acceptIdOffset = 8;
constexpr uint32_t c_acceptClockOffset = 9;
constexpr uint32_t c_refusalReasonOffset = 8;
constexpr uint32_t c_disconnectReasonOffset = 8;
constexpr uint32_t c_disconnectTextOffset = 12;
constexpr uint32_t c_disconnectTextSize = 512;
constexpr uint32_t c_pingClockOffset = 8;
constexpr uint32_t c_pingHasSentOffset = 12;
constexpr uint32_t c_pingReplyEchoOffset = 8;
constexpr uint32_t c_pingReplyClockOffset = 12;
constexpr uint32_t c_pingReplyHasSentOffset = 16;
constexpr uint32_t c_probeReplyTextOffset = 8;
constexpr uint32_t c_dataLengthOffset = 7;

// Reasons of a refusal datagram.
enum RefusalReason : uint32_t {
    RefusalServerFull = 2,
    RefusalWrongPassword = 17,
    RefusalAddressBanned = 22,
    RefusalVersionLower = 23,
    RefusalVersionHigher = 24,
    RefusalReservedSlots = 30,
};

inline uint32_t datagramType(const uint8_t* d) { return d[2] >> 4; }
inline void setDatagramType(uint8_t* d, uint32_t type) { d[2] = uint8_t((d[2] & 0x0F) | (type << 4)); }
inline uint32_t datagramSequence(const uint8_t* d) { return d[1] & c_sequenceMask; }
inline uint32_t datagramAcknowledged(const uint8_t* d) { return uint32_t(d[1] >> 6) | uint32_t(d[2] & 0x0F) << 2; }
inline uint32_t datagramAckBits(const uint8_t* d) { return loadLE32(d + 3); }

// Writes the acknowledged sequence and its bits, keeping the sequence and the type.
inline void stampAcknowledgement(uint8_t* d, uint32_t acknowledged, uint32_t bits) {
    d[1] = uint8_t((d[1] & c_sequenceMask) | (acknowledged & 3) << 6);
    d[2] = uint8_t((d[2] & 0xF0) | ((acknowledged >> 2) & 0x0F));
    storeLE32(d + 3, bits);
}

// The 6-bit distance from `from` forward to `to`; 1 to 31 counts as newer.
inline uint32_t sequenceDistance(uint32_t to, uint32_t from) { return (to - from) & c_sequenceMask; }

}  // namespace kesk::orn2::io
