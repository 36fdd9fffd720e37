/*
 * Converts player input between its float form and the packed form that is stored and sent. Each
 * axis is scaled from its range to an integer from 0 to c_axisMax, and each button becomes one
 * bit. The trip is lossy: axes are quantised, and inputs that were never set come back as present,
 * centred or released.
 */
#include "Game/PlayerActions/PlayerInput.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/LogMessage.h"

namespace kesk::vd {

namespace {

// Axis values span [-16, 16].
constexpr float c_axisRange = 16.0f;

// An input that is not set counts as released whatever its value, and exactly 0.5 is still
// released.
bool pressed(const PlayerInput& in, uint32_t id) { return in.isInputSet(id) && in.m_values[id] > 0.5f; }

}  // namespace

void packPlayerInput(PackedPlayerInput& out, const PlayerInput& in) {
    for (uint32_t a = 0; a < PackedPlayerInput::c_axisCount; ++a) {
        const float value = in.isInputSet(a) ? in.m_values[a] : 0.0f;
        // A value that is not a number would make the conversion below undefined; it counts as centred.
        const float scaled = value / c_axisRange;
        const float x = std::isnan(scaled) ? 0.0f : std::clamp(scaled, -1.0f, 1.0f);
        // Moves -1..1 to 0..1 before scaling: a value of 8 gives 0.5, then 0.75, and is stored as
        // three quarters of c_axisMax, truncated.
        const float unit = (1.0f + x) * 0.5f;
        out.m_axes[a] = uint16_t(uint32_t(unit * float(PackedPlayerInput::c_axisMax)));
    }
    out.m_buttons = 0;
    out.m_moreButtons = 0;
    for (uint32_t b = PackedPlayerInput::c_firstButton; b <= PackedPlayerInput::c_lastButton; ++b) {
        // The first button takes bit 0, so a bit's number is the button's id less c_firstButton;
        // unpacking relies on the same offset.
        if (pressed(in, b)) out.m_buttons |= 1u << (b - PackedPlayerInput::c_firstButton);
    }
    if (pressed(in, PackedPlayerInput::c_moreButtonsId)) {
        out.m_moreButtons |= 1u << PackedPlayerInput::c_moreButtonsBit;
        VD_LOG(orn2::c_DTWarning)
            << "playeraction, input out of range, only supports 32:buttons at the momemnt. bit:"
            << (PackedPlayerInput::c_moreButtonsId - PackedPlayerInput::c_firstButton);
    }
}

void unpackPlayerInput(const PackedPlayerInput& in, PlayerInput& out) {
    std::fill(std::begin(out.m_values), std::end(out.m_values), 0.0f);
    for (uint32_t a = 0; a < PackedPlayerInput::c_axisCount; ++a) {
        out.setPresent(a, true);
        const float q = float(in.m_axes[a]);
        const float v = (2.0f * q / float(PackedPlayerInput::c_axisMax) - 1.0f) * c_axisRange;
        // Rounds to hundredths, so 7.9997 left over from quantising becomes 8.
        out.m_values[a] = std::round(v * 100.0f) / 100.0f;
    }
    for (uint32_t b = PackedPlayerInput::c_firstButton; b <= PackedPlayerInput::c_lastButton; ++b) {
        out.setPresent(b, true);
        out.setInput(b, ((in.m_buttons >> (b - PackedPlayerInput::c_firstButton)) & 1u) != 0);
    }
    out.setPresent(PackedPlayerInput::c_moreButtonsId, true);
    out.setInput(PackedPlayerInput::c_moreButtonsId,
                 ((in.m_moreButtons >> PackedPlayerInput::c_moreButtonsBit) & 1u) != 0);
}

}  // namespace kesk::vd
