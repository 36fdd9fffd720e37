#include "Game/Connection/StreamManager.h"

#include <algorithm>

namespace kesk::vd {

using orn2::io::BitStream;

orn2::IBase* StreamManagerBase::queryInterface(uint32_t interfaceId) {
    if (interfaceId == orn2::IID_IBase || interfaceId == IID_IStreamManager) {
        return orn2::interfaceOf<IStreamManager>(this);
    }
    return nullptr;
}

void StreamManagerBase::setIndex(int32_t index) {
    if (m_index == -1) m_index = index;
}

void StreamManagerBase::setErrorState(int32_t state) {
    if (m_errorState == c_SMNoError) m_errorState = state;
}

PacketPartWriter::PacketPartWriter(BitStream& stream, uint32_t budget)
    : m_stream(stream), m_startBytes(stream.getSizeInBytes()), m_oldLimit(stream.getMaxSize()) {
    m_stream.savePosition(m_start);
    if (budget > 0) {
        // A limit of 0 means the buffer's own size, so any budget is smaller.
        const uint64_t wanted = uint64_t(m_startBytes) + budget;
        const uint32_t limit = m_oldLimit == 0 ? uint32_t(std::min<uint64_t>(wanted, UINT32_MAX))
                                               : uint32_t(std::min<uint64_t>(wanted, m_oldLimit));
        m_stream.setMaxSize(limit);
        m_capacityBits = uint32_t(std::min<uint64_t>(uint64_t(budget) * 8, UINT32_MAX));
    } else {
        m_capacityBits = m_stream.getBitPosition() + m_stream.getBitsLeft();
    }
}

PacketPartWriter::~PacketPartWriter() { m_stream.setMaxSize(m_oldLimit); }

bool PacketPartWriter::reserveHeader(uint32_t bits) {
    m_stream.markRollback();
    if (!m_stream.skipBits(bits)) {
        m_stream.rollback();
        return false;
    }
    m_stream.clearRollback();
    return true;
}

void PacketPartWriter::discard() {
    // The start may lie beyond the written size (bits skipped but not yet written, as the connection's mask is),
    // and the stream only moves to positions inside its size: widen it for the move, then set it back.
    const uint32_t startBits = m_start.m_bitPosition;
    const uint32_t coverBytes = std::max(m_startBytes, (startBits + 7) / 8);
    if (m_stream.getSizeInBits() < startBits) m_stream.setSize(coverBytes);
    m_stream.restorePosition(m_start);
    m_stream.setSize(m_startBytes);
}

bool PacketPartWriter::seekHeader() { return m_stream.setPosition(m_start); }

int32_t PacketPartWriter::finish() {
    m_stream.resetWritePosition();
    const uint32_t now = m_stream.getSizeInBytes();
    return int32_t(std::max<uint32_t>(1, now > m_startBytes ? now - m_startBytes : 0));
}

}  // namespace kesk::vd
