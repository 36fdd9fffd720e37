/*
 * Turns what a bot wants into key and axis values in its player input map. Writes go through
 * setInput, and commitInputs hands the whole map to the player reference. Pose changes run as a
 * small state machine: requestPose stores a wish, applyPose works the crouch and lie keys step by
 * step until the object reports that pose, and new wishes are refused meanwhile. The remaining
 * helpers tell whether the bot may act and where to aim at a target.
 */
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace botcontrols {
namespace {

using namespace orn2::io;

float clockTime() { return aiTimer ? aiTimer->getTime() : 0.0f; }

}  // namespace
}  // namespace botcontrols

using namespace botcontrols;

void BotMain::setInput(uint32_t id, float value) {
    // The write is silently dropped without an input map or when the map does not report the id as
    // set, so callers need no checks of their own.
    if (m_input && m_input->isInputSet(id)) m_input->m_values[id] = value;
}

void BotMain::resetInputs(bool steering, bool look, bool buttons) {
    const Information* own = resolveOwn();
    const bool soldier = own && own->hasType(ITSoldier);
    if (steering) {
        setInput(c_PIYaw, 0.0f);
        setInput(c_PIPitch, 0.0f);
        setInput(c_PIRoll, 0.0f);
        // A flying vehicle keeps its throttle.
        if (!own || !own->hasType(ITAir)) setInput(c_PIThrottle, 0.0f);
    }
    if (look) {
        setInput(c_PIMouseLookX, 0.0f);
        setInput(c_PIMouseLookY, 0.0f);
    }
    if (buttons) {
        setInput(c_PIFire, 0.0f);
        setInput(c_PIAltFire, 0.0f);
        for (uint32_t id = c_PIMenuSelect1; id <= c_PIMenuSelect6; ++id) setInput(id, 0.0f);
        // A living soldier keeps its pose keys.
        if (isDead() || !soldier) {
            setInput(c_PICrouch, 0.0f);
            setInput(c_PILie, 0.0f);
        }
        setInput(c_PIUse, 0.0f);
        setInput(c_PIReload, 0.0f);
    }
}

void BotMain::commitInputs(bool clearTriggers) {
    if (!m_input) return;
    if (clearTriggers) {
        setInput(c_PILie, 0.0f);
        setInput(c_PIFire, 0.0f);
        setInput(c_PIAltFire, 0.0f);
        setInput(c_PIReload, 0.0f);
    }
    if (m_playerRef) m_playerRef->submitInput(*m_input);
}

void BotMain::requestPose(uint32_t pose) {
    if (!m_poseChangePending) m_requestedPose = pose;
}

void BotMain::applyPose() {
    const float now = clockTime();
    // After a change the bot keeps its pose for c_poseHoldTime, counted from the last step that
    // still found the pose unreached; a wish for pose 3 is exempt. Only the lie key is released,
    // so a crouch key already held stays down.
    if (m_requestedPose != 3 && !m_poseChangePending && now < m_poseChangeTime + c_poseHoldTime) {
        setInput(c_PILie, 0.0f);
        return;
    }
    const Information* own = resolveOwn();
    const AIObject* object = own ? own->getObject() : nullptr;
    if (!object) return;
    const int32_t current = object->getPose();
    if (current < 1 || current > 3) {
        m_requestedPose = 1;
        m_poseChangePending = false;
        return;
    }
    if (m_requestedPose < 1 || m_requestedPose > 3) {
        // World state, not set-up, leads here: the request is ignored.
        if (current != 1) VD_LOG(orn2::c_DTWarning) << "Internal error, unknown pose.";
        return;
    }
    // Crouch is held as long as pose 2 is wanted, while lie is pressed only until the pose is
    // reached. Going from 3 to 1 gives crouch 0 and lie 1, then lie 0 once the object reports 1.
    const bool reached = static_cast<uint32_t>(current) == m_requestedPose;
    float crouch = 0.0f;
    float lie = 0.0f;
    if (m_requestedPose == 2) crouch = 1.0f;
    // Lying down and standing up from lying are both a press of the lie key.
    else if (!reached && (m_requestedPose == 3 || current == 3)) lie = 1.0f;
    setInput(c_PICrouch, crouch);
    setInput(c_PILie, lie);
    if (reached) {
        m_poseChangePending = false;
    } else {
        m_poseChangeTime = now;
        m_poseChangePending = true;
    }
}

bool BotMain::cannotAct() {
    if (m_playerRef && m_playerRef->isAlive()) {
        // On the first call after a revival m_wasDead is still set, so the bot sits out that call
        // too and acts from the next one.
        if (!m_wasDead) return false;
        m_wasDead = false;
        return true;
    }
    m_wasDead = true;
    return true;
}

void BotMain::updateAirFlag() {
    const Information* own = resolveOwn();
    m_airFlag = own && own->hasType(ITAir);
}

orn2::Vec3 BotMain::poseAimPoint(AIObject* target) const {
    if (!target) return orn2::Vec3();
    orn2::Vec3 point = target->getPosition();
    const int32_t pose = target->getPose();
    if (pose == 3) point.y -= c_proneAimDrop;
    else if (pose != 1 && pose != 2) VD_LOG(orn2::c_DTWarning) << "Unknown pose";
    return point;
}

}  // namespace kesk::vd::ai
