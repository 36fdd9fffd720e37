/*
 * Turns a view towards a world direction by writing two look axes, as mouse movement would.
 * mouseControl splits the direction along the view's right, up and forward axes, checks the
 * horizontal turn against the camera's rotation limits, and bends the components through response
 * into angles, from which rate makes the axis values. The angles go back to the caller, but stay
 * unwritten without a control info or when the limits rule the target out, so callers should
 * initialise them.
 */
#include "AI/AIPlanInterpreter/MouseControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIGeometry.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace mousecontrol {
namespace {

constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
constexpr float c_twoPi = 6.2831855f;
constexpr float c_limitSlack = 0.001f;
constexpr float c_maxRate = 4.0f;

float unit(float v) { return std::clamp(v, -1.0f, 1.0f); }

// The mouse's response: small components count for more than their share.
float response(float component) { return unit(signOf(component) * std::log10(9.0f * std::fabs(component) + 1.0f)); }

float rate(float sensitivity, float angle, float scale) {
    // Only the sign of the sensitivity counts, to flip the axis; the size comes from the curve and
    // the scale, and is capped at 4 either way.
    const float value = signOf(sensitivity) * signOf(angle) * sigmoidCurve(std::fabs(angle)) * scale;
    if (value > c_maxRate) return c_maxRate;
    return value <= -c_maxRate ? -c_maxRate : value;
}

uint32_t index(const PlayerInputBinding& binding) { return static_cast<uint32_t>(binding.id); }

}  // namespace
}  // namespace mousecontrol

namespace mc = mousecontrol;

IPIControlInfo* controlInfoOf(const Information& info) {
    // The cast relies on the plug-in type matching the class; a null plug-in stays null.
    return static_cast<IPIControlInfo*>(info.getPlugIn(InformationPlugInType::ControlInfo));
}

const orn2::Mat4& viewOf(const Bot& bot) {
    // Static, so that the returned reference outlives the call when the bot has no player.
    static const orn2::Mat4 identity = orn2::Mat4::identity();
    const AIPlayerRef* player = bot.getPlayerRef();
    return player ? player->getViewMatrix() : identity;
}

void mouseControl(const Vec3& direction, const orn2::Mat4& view, float& verticalAngle, float& horizontalAngle,
                  float deadZone, IPIControlInfo* controlInfo, PlayerInput& input) {
    writeBreadcrumb("AIPlanInterpreter/MouseControl", 52);
    if (!controlInfo) return;
    const AIObjectControlInfo& source = controlInfo->getSource();
    const AITemplateControlInfo& controls = source.getTemplate();
    const uint32_t vertical = mc::index(controls.m_lookVerticalControl);
    const uint32_t horizontal = mc::index(controls.m_lookHorizontalControl);
    const float s = mc::unit(orn2::dot(direction, view.row(1)));
    float r = mc::unit(orn2::dot(direction, view.row(0)));
    const float f = mc::unit(orn2::dot(direction, view.row(2)));

    const float minimum = controls.m_cameraRelativeMinRotation.x;
    const float maximum = controls.m_cameraRelativeMaxRotation.x;
    // Skipped when the limits allow at least a half turn each way.
    if (minimum > -mc::c_pi || maximum < mc::c_pi) {
        Vec3 rotation;
        source.getRelativeRotation(rotation);
        float theta = -(std::acos(r) - mc::c_halfPi);
        // Unfolds the angle for a target behind: 0.5 becomes pi - 0.5 = 2.64.
        if (f < 0.0f) theta = signOf(theta) * mc::c_pi - theta;
        const float wanted = theta + rotation.x;
        const auto release = [&] {
            setAxisInput(input, vertical, 0.0f);
            setAxisInput(input, horizontal, 0.0f);
        };
        if (wanted >= minimum - mc::c_limitSlack && wanted > maximum + mc::c_limitSlack) {
            // Past the upper limit, the same heading may be reachable the other way round. With
            // limits -4 and 1, a wanted 2.5 equals -3.78, so r = -1 forces a turn in the opposite
            // direction; with limits -1 and 1, a wanted 2 equals -4.28, and both axes are
            // released.
            if (wanted - mc::c_twoPi < minimum) return release();
            r = -1.0f;
        }
        if (wanted < minimum - mc::c_limitSlack) {
            // The mirror case below the lower limit, with r = 1 as the forced turn.
            if (wanted + mc::c_twoPi > maximum) return release();
            r = 1.0f;
        }
    }

    verticalAngle = std::acos(mc::response(s)) - mc::c_halfPi;
    horizontalAngle = std::acos(mc::response(r)) - mc::c_halfPi;
    // Both angles must be inside the zone, and they are the stretched ones: a component of 0.1
    // already counts as about 0.28 radians.
    if (std::fabs(verticalAngle) <= deadZone && std::fabs(horizontalAngle) <= deadZone) {
        setAxisInput(input, horizontal, 0.0f);
        setAxisInput(input, vertical, 0.0f);
        return;
    }
    // The right component shrinks again as a target moves behind, so a quarter turn is used in its
    // place to keep the turn from slowing there.
    if (f < 0.0f) horizontalAngle = signOf(horizontalAngle) * mc::c_halfPi;
    setAxisInput(input, vertical, mc::rate(controls.m_pitchSensitivity, verticalAngle, controls.m_pitchScale));
    setAxisInput(input, horizontal, mc::rate(controls.m_rollSensitivity, horizontalAngle, controls.m_rollScale));
}

}  // namespace kesk::vd::ai
