/*
 * Carries player actions over the connection in both directions. The sender keeps a short window
 * of recent actions and writes all of it into each packet, with one tick number for the first. The
 * receiver rebuilds the other ticks by counting up, decodes everything into m_received, and only
 * then hands the unseen actions to the player's buffer. Because only the first tick travels, the
 * actions pushed for sending must have consecutive ticks.
 */
#include "Game/PlayerActions/PlayerActionManager.h"

#include <cstdint>

#include "Engine/Core/LogMessage.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/IPlayer.h"

namespace kesk::vd {

using orn2::c_DTWarning;
using orn2::io::BitStream;

PlayerActionManager::PlayerActionManager() {
    // The neutral input is packed rather than zeroed, because a packed axis of 0 unpacks to -16,
    // full deflection, and not to centre.
    PackedPlayerInput idle;
    packPlayerInput(idle, PlayerInput());
    for (PlayerAction& entry : m_window) entry = PlayerAction{idle, 0};
}

void PlayerActionManager::pushAction(const PlayerAction& action) {
    if (m_windowCount < c_windowSize) {
        m_window[m_windowCount++] = action;
        return;
    }
    // A full window drops its oldest action: holding ticks 7, 8 and 9, a push of 10 leaves 8, 9
    // and 10.
    for (uint32_t i = 1; i < c_windowSize; ++i) m_window[i - 1] = m_window[i];
    m_window[c_windowSize - 1] = action;
}

void PlayerActionManager::writeAction(BitStream& stream, const PlayerAction& action) {
    for (uint16_t axis : action.m_input.m_axes) stream.writeBits(axis & PackedPlayerInput::c_axisMax, PackedPlayerInput::c_axisBits);
    stream.writeBits(action.m_input.m_buttons, 32);
}

void PlayerActionManager::readAction(BitStream& stream, PlayerAction& action) {
    for (uint16_t& axis : action.m_input.m_axes) axis = uint16_t(stream.readBits(PackedPlayerInput::c_axisBits));
    action.m_input.m_buttons = stream.readBits(32);
}

int32_t PlayerActionManager::writePacket(BitStream& stream, PacketRecord&, uint32_t budget) {
    if (!m_player) return 0;
    PacketPartWriter part(stream, budget);
    if (!part.reserveHeader(c_countBits)) return 0;

    if (m_windowCount > 0) {
        stream.writeSignedInt(m_window[0].m_tick, c_tickBits);
        for (uint32_t i = 0; i < m_windowCount; ++i) writeAction(stream, m_window[i]);
    }
    if (stream.m_errorFlag) {
        VD_LOG_FATAL << "PlayerActionManager failed to write stream size " << stream.getSizeInBytes()
                     << " numNewActions " << m_windowCount;
        stream.m_errorFlag = false;
        stream.m_errorCode = BitStream::ErrorNone;
        setErrorState(c_SMReceiveError);
        part.discard();
        return 0;
    }
    if (m_windowCount == 0) {
        part.discard();
        return 0;
    }
    // The count goes into the space reserved at the start, after the actions have been written
    // without error.
    part.seekHeader();
    stream.writeBits(m_windowCount, c_countBits);
    return part.finish();
}

bool PlayerActionManager::receiveError(BitStream& stream, const char* what) {
    stream.m_errorFlag = false;
    stream.m_errorCode = BitStream::ErrorNone;
    VD_LOG(c_DTWarning) << "Player action part from connection " << m_connectionId << ": " << what;
    setErrorState(c_SMReceiveError);
    return false;
}

bool PlayerActionManager::readPacket(BitStream& stream) {
    const uint32_t start = stream.getBitPosition();
    const uint32_t count = stream.readBits(c_countBits);
    if (stream.m_errorFlag) return receiveError(stream, "too short for the action count");
    // Four bits can say up to 15 while m_received holds 6, so this must precede the loop that
    // fills it.
    if (count > c_receiveCapacity) return receiveError(stream, "more actions than the receive buffer holds");
    if (count > 0) {
        const int32_t firstTick = stream.readSignedInt(c_tickBits);
        // The ticks of the later actions are first + i; a first tick that close to the top would overflow.
        if (int64_t(firstTick) + int64_t(count) - 1 > int64_t(INT32_MAX))
            return receiveError(stream, "tick numbers beyond the tick range");
        for (uint32_t i = 0; i < count; ++i) {
            readAction(stream, m_received[i]);
            // These bits are not sent, and m_received is reused between packets, so they are
            // cleared by hand.
            m_received[i].m_input.m_moreButtons = 0;
            m_received[i].m_tick = firstTick + int32_t(i);
        }
        // One check covers the whole loop and comes before applyActions, so a truncated packet
        // pushes none of its actions.
        if (stream.m_errorFlag) return receiveError(stream, "too short for its actions");
    }
    applyActions(count);
    m_bitsRead = stream.getBitPosition() - start;
    return true;
}

void PlayerActionManager::applyActions(uint32_t count) {
    if (!m_player) return;
    ActionBuffer& buffer = m_player->getActionBuffer();
    for (uint32_t i = 0; i < count; ++i) {
        // With 8 applied last, a packet of ticks 7, 8 and 9 pushes only 9. Gaps are accepted, but
        // a skipped tick arriving later is dropped. The start value of -1 lets tick 0 through.
        if (m_received[i].m_tick > m_lastAppliedTick) {
            m_lastAppliedTick = m_received[i].m_tick;
            buffer.push(m_received[i]);
        }
    }
}

}  // namespace kesk::vd
