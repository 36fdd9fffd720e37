#pragma once
#include <cstdint>

#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd {

constexpr uint32_t c_playerInputCount = orn2::io::c_PINumInput;

// A player's controls for one tick: one value per player-input id and the ids that are present.
struct PlayerInput {
    float m_values[c_playerInputCount] = {};
    uint64_t m_presentMask = 0;
    // Ids whose value came from a device axis; only the control-map reader fills it.
    uint64_t m_analogMask = 0;

    bool isInputSet(uint32_t id) const { return id < c_playerInputCount && ((m_presentMask >> id) & 1u) != 0; }
    // Down in this input: present, and above half way.
    bool isPressed(uint32_t id) const { return isInputSet(id) && m_values[id] > 0.5f; }
    void setPresent(uint32_t id, bool present);
    // Stores 1 or 0, but only for an id that is present already. An id of the count or more is an error.
    void setInput(uint32_t id, bool on);
};

}  // namespace kesk::vd
