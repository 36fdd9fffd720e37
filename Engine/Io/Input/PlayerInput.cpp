/*
 * Updates a player's control values and presence bits; setPresent has to mark an id before
 * setInput can store a value for it.
 */
#include "Engine/Io/Input/PlayerInput.h"

#include "Engine/Core/LogMessage.h"

namespace kesk::vd {

void PlayerInput::setPresent(uint32_t id, bool present) {
    if (id >= c_playerInputCount) return;
    // The shift is done in 64 bits because ids go past 31, where a plain int would overflow.
    const uint64_t bit = uint64_t(1) << id;
    m_presentMask = present ? (m_presentMask | bit) : (m_presentMask & ~bit);
}

void PlayerInput::setInput(uint32_t id, bool on) {
    if (id >= c_playerInputCount) {
        VD_LOG_FATAL << "2 setInput out of range: " << id << ". Max is: " << c_playerInputCount;
        return;
    }
    if (isInputSet(id)) m_values[id] = on ? 1.0f : 0.0f;
}

}  // namespace kesk::vd
