#pragma once
#include <cstdint>

namespace kesk::vd {

// What a received client packet's header said, and what each manager noted in a sent one. Kept in memory only.
struct PacketHeader {
    uint8_t m_eventCount = 0;      // game events in the packet's list
    uint8_t m_eventSequence = 0;   // 5-bit sequence of that list
    uint8_t m_ghostCount = 0;
    uint8_t m_managerMask = 0;     // 6 bits: bit i set when the manager with index i wrote a part
    uint8_t m_chunkCount = 0;      // download chunks in the packet's list
    uint8_t m_chunkSequence = 0;   // 5-bit sequence of that list
    uint32_t m_packetNumber = 0;   // copy of the record's packet number
};

// The connection's memo of one sent client packet, handed to every manager's write and delivery notice.
struct PacketRecord {
    uint32_t m_packetNumber = 0;
    double m_sendTime = 0.0;  // seconds since start
    PacketHeader m_header;
};

}  // namespace kesk::vd
