#pragma once
// The control template of a soldier as the AI's tests give one: its view turns on the two mouse-look axes at a
// scale of 1, a roll sign of -1 (a turn to the right is a positive look value) and a pitch sign of +1, and its
// throttle is full from the given speed on.
#include <cstdint>
#include <memory>

#include "AI/AITemplatePlugIn.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace testsupport {

inline std::shared_ptr<kesk::vd::ai::AITemplateControlInfo> mouseLookControls(float throttleSensitivity) {
    auto controls = std::make_shared<kesk::vd::ai::AITemplateControlInfo>();
    controls->m_lookHorizontalControl.id = kesk::orn2::io::c_PIMouseLookX;
    controls->m_lookVerticalControl.id = kesk::orn2::io::c_PIMouseLookY;
    controls->m_rollSensitivity = -1.0f;
    controls->m_rollScale = 1.0f;
    controls->m_pitchSensitivity = 1.0f;
    controls->m_pitchScale = 1.0f;
    controls->m_throttleSensitivity = throttleSensitivity;
    return controls;
}

// Inputs by small numbers: drive throttle 0 and turn 1, aim horizontally by the given input and vertically by 4,
// look by 5 and 6. Aiming by input 1 shares the drive-turn input, as a vehicle that aims by turning does.
inline std::shared_ptr<kesk::vd::ai::AITemplateControlInfo> numberedControls(int32_t aimHorizontal = 3) {
    auto controls = std::make_shared<kesk::vd::ai::AITemplateControlInfo>();
    controls->m_driveThrottleControl.id = 0;
    controls->m_driveTurnControl.id = 1;
    controls->m_aimHorizontalControl.id = aimHorizontal;
    controls->m_aimVerticalControl.id = 4;
    controls->m_lookHorizontalControl.id = 5;
    controls->m_lookVerticalControl.id = 6;
    return controls;
}

}  // namespace testsupport
