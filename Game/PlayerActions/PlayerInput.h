#pragma once
#include <cstdint>

#include "Engine/Io/Input/PlayerInput.h"
#include "Game/PlayerActions/PlayerInputMap.h"

namespace kesk::vd {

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
