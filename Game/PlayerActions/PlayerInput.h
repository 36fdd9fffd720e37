#pragma once
#include <cstdint>

#include "Game/PlayerActions/PlayerInputMap.h"

namespace kesk::vd {

constexpr uint32_t c_playerInputCount = orn2::io::c_PINumInput;

// A player's controls for one tick: one value per player-input id and the ids that are present.
struct PlayerInput {
    float m_values[c_playerInputCount] = {};
    uint64_t m_presentMask = 0;
    // Ids whose value came from a device axis; only the control-map reader fills it.
    uint64_t m_analogMask = 0;

    bool isInputSet(uint32_t id) const { return id < c_playerInputCount && ((m_presentMask >> id) & 1u) != 0; }
    void setPresent(uint32_t id, bool present);
    // Stores 1 or 0, but only for an id that is present already. An id of the count or more is an error.
    void setInput(uint32_t id, bool on);
};

// The compact form every simulated input passes through: six 12-bit axes and the buttons as bits.
struct PackedPlayerInput {
    static constexpr uint32_t c_axisCount = 6;
    static constexpr uint32_t c_axisBits = 12;
    static constexpr uint32_t c_axisMax = (1u << c_axisBits) - 1;
    static constexpr uint32_t c_firstButton = orn2::io::c_PIFire;
    static constexpr uint32_t c_lastButton = orn2::io::c_PICameraMode4;
    // The one id carried in the second word, and its bit there.
    static constexpr uint32_t c_moreButtonsId = orn2::io::c_PICommunication;
    static constexpr uint32_t c_moreButtonsBit = 8;

    uint16_t m_axes[c_axisCount] = {};
    uint32_t m_buttons = 0;
    uint32_t m_moreButtons = 0;

    friend bool operator==(const PackedPlayerInput&, const PackedPlayerInput&) = default;
};

// A packed input and the simulation tick it belongs to.
struct PlayerAction {
    PackedPlayerInput m_input;
    int32_t m_tick = 0;

    friend bool operator==(const PlayerAction&, const PlayerAction&) = default;
};

void packPlayerInput(PackedPlayerInput& out, const PlayerInput& in);
// Values are cleared; present bits are only ever added.
void unpackPlayerInput(const PackedPlayerInput& in, PlayerInput& out);

}  // namespace kesk::vd
