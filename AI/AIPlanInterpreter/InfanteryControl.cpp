/*
 * Turns a wanted direction, a reset or a pose change into values in a player's input record.
 * moveInfantery compares the direction with the view on the ground plane to choose between walking
 * and standing, hands the turning to mouseControl, then sets the throttle. The functions keep no
 * state between calls, so a turn or pose change advances only as the caller repeats the call with
 * a fresh view or pose. Direct writes go through store, which skips inputs the record does not
 * have set.
 */
#include "AI/AIPlanInterpreter/InfanteryControl.h"

#include <algorithm>
#include <cmath>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIDebugRenderer.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/MouseControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;
namespace io = orn2::io;

namespace infanterycontrol {
namespace {

constexpr float c_halfPi = 1.5707964f;
// How far to a side of the view a soldier still walks: 31.5 degrees.
constexpr double c_walkCone = 0.5497787;
constexpr uint32_t c_red = 0xFFFF0000u, c_green = 0xFF00FF00u, c_blue = 0xFF0000FFu;
constexpr float c_lineSeconds = 0.025f;

void store(PlayerInput& input, uint32_t index, float value) {
    if (input.isInputSet(index)) input.m_values[index] = value;
}

// The axis is a ground-plane vector, so its y is added to world z and the line stays level.
void draw(const Vec3& from, const Vec2& axis, uint32_t colour) {
    if (aiDebugRenderer)
        aiDebugRenderer->drawLine(from, Vec3(from.x + axis.x, from.y, from.z + axis.y), colour, c_lineSeconds);
}

}  // namespace
}  // namespace infanterycontrol

namespace ic = infanterycontrol;

bool moveInfantery(const Vec3& direction, PlayerInput& input, const orn2::Mat4& transform, const orn2::Mat4& view,
                   IPIControlInfo* controlInfo, bool* turning, float speed) {
    writeBreadcrumb("AIPlanInterpreter/InfanteryControl", 111);
    const Vec2 forward(view.m[2][0], view.m[2][2]);
    Vec2 d(direction.x, direction.z);
    d.normalize();
    // The view's forward loses length on the ground plane when the view is pitched, so its
    // perpendicular is normalized before the angle is taken.
    Vec2 right(forward.y, -forward.x);
    right.normalize();
    const bool none = d.x == 0.0f && d.y == 0.0f;
    // Zero straight ahead and negative to the right; only its size is used. A direction behind
    // folds to the same range, which is why along is tested as well.
    const float angle =
        none ? 0.0f : std::acos(std::clamp(d.x * right.x + d.y * right.y, -1.0f, 1.0f)) - ic::c_halfPi;
    const float along = none ? 1.0f : d.x * forward.x + d.y * forward.y;
    const Vec3 position = transform.row(3);
    ic::draw(position, d, ic::c_red);
    ic::draw(position, right, ic::c_green);
    ic::draw(position, forward, ic::c_blue);

    // At 30 degrees off the view (0.524) the soldier walks; at 40 degrees (0.698) it stands and
    // turns.
    const bool walking = along >= 0.0f && std::fabs(double(angle)) <= ic::c_walkCone;
    const float v = walking ? speed : 0.0f;
    *turning = !walking;
    float vertical = 0.0f, horizontal = 0.0f;
    // The full direction goes in, height included, so the view also pitches towards it. With no
    // direction the view's own forward axis is passed, which asks for no turn.
    mouseControl(none ? view.row(2) : direction, view, vertical, horizontal, 0.0f, controlInfo, input);

    const float sensitivity = controlInfo ? controlInfo->getSource().getTemplate().m_throttleSensitivity : 0.0f;
    // With a sensitivity of 0.5, a speed of 0.2 stores 0.4, and standing stores 0. A sensitivity
    // of 0, also used without a control info, fails this strict comparison, so the division by
    // zero is never reached.
    if (std::fabs(v) < sensitivity)
        ic::store(input, io::c_PIThrottle, v / sensitivity);
    else
        setInput(input, io::c_PIThrottle, signOf(v));
    return true;
}

bool resetInfanteryControls(PlayerInput& input, bool steering, bool look, bool buttons) {
    writeBreadcrumb("AIPlanInterpreter/InfanteryControl", 199);
    // The groups are independent, and the look axes sit in two of them, so asking for both just
    // zeroes them twice.
    if (steering)
        for (uint32_t index : {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch, io::c_PIThrottle, io::c_PIMouseLookX,
                               io::c_PIMouseLookY})
            ic::store(input, index, 0.0f);
    if (look)
        for (uint32_t index : {io::c_PIMouseLookX, io::c_PIMouseLookY}) ic::store(input, index, 0.0f);
    if (buttons)
        for (uint32_t index : {io::c_PIFire, io::c_PIMenuSelect1, io::c_PIMenuSelect2, io::c_PIMenuSelect3,
                               io::c_PIUse, io::c_PIAltFire, io::c_PIReload})
            ic::store(input, index, 0.0f);
    return true;
}

bool changeInfanteryPose(PlayerInput& input, int32_t currentPose, int32_t wantedPose) {
    // Must come before the table lookup, which uses each pose minus one as an index.
    if (currentPose < 1 || currentPose > 3 || wantedPose < 1 || wantedPose > 3) {
        // The pose is the soldier's, read from the world: nothing a plan can be blamed for ending the server.
        VD_LOG(orn2::c_DTWarning) << "Internal error, unknown pose.";
        return false;
    }
    // Crouch toggles crouching, lie toggles lying: each from the current pose (rows) to the wanted one (columns).
    struct Press {
        bool crouch, lie;
    };
    static constexpr Press c_presses[3][3] = {
        {{false, false}, {true, false}, {false, true}},
        {{true, false}, {false, false}, {false, true}},
        {{false, true}, {true, false}, {false, false}},
    };
    // From crouching (2) to lying (3) this reads row 1, column 2: lie alone is pressed.
    const auto [crouch, lie] = c_presses[currentPose - 1][wantedPose - 1];
    // Both inputs are written each time, so pressing one releases the other, and a pose that
    // already matches releases both.
    ic::store(input, io::c_PICrouch, crouch ? 1.0f : 0.0f);
    ic::store(input, io::c_PILie, lie ? 1.0f : 0.0f);
    return true;
}

}  // namespace kesk::vd::ai
