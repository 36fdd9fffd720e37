/*
 * Creates fire-arms templates and the weapons built from them, and turns a template's settings
 * back into console script. Saving runs from saveAsScript through the base class, whose lines come
 * first, to fireArmsScript, which gathers this class's lines in one string. Apart from magazine
 * size, magazine count and velocity, a setting gets a line only when its test finds it worth
 * writing, so the text stays short and relies on a new template's initial values for the rest.
 */
#include "Engine/World/Weapons/FireArmsTemplate.h"

#include <sstream>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Io/Input/PlayerInputNames.h"
#include "Engine/World/BObject.h"
#include "Engine/World/Weapons/FireArms.h"

namespace kesk::orn2::world {

namespace firearmstemplate {
namespace {

// Must stay equal to the initial values of m_inputFire and m_inputReload in the class. If only the
// class changed, a template set to 8 would be saved without a line and come back with the other
// id.
constexpr int32_t c_defaultInputFire = 8;
constexpr int32_t c_defaultInputReload = 24;

// A player-input id by its script name; an id without one prints nothing.
io::PlayerInputMap inputName(int32_t id) { return static_cast<io::PlayerInputMap>(static_cast<uint32_t>(id)); }

}  // namespace
}  // namespace firearmstemplate

// A nonzero outer is turned down before anything is allocated, so that path has nothing to
// release.
IBase* FireArmsTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new FireArmsTemplate(), interfaceId);
}

IObject* FireArmsTemplate::createObject() { return new FireArms(this); }

// The own id is tested first and the rest goes up the base chain, so a derived template that falls
// back on this method still answers as a fire-arms template.
IObjectTemplate* FireArmsTemplate::queryClass(uint32_t classId) {
    if (classId == CID_FireArmsTemplate) return this;
    return AnimatedBundleTemplate::queryClass(classId);
}

// The name is looked up once, at the time of the call, and only the index is kept. The state
// therefore has to exist in the machine before this runs.
void FireArmsTemplate::setFireCameraShakeAnimationState(const std::string& name) {
    const animationTools::AnimationStateMachine* machine = animationTools::AnimationStateMachine::getInstance();
    if (machine) m_fireCameraShakeState = machine->getStateIndex(name);
}

// A failure in the base ends the save before any line of this class is written.
bool FireArmsTemplate::saveAsScript(io::IStream* out) {
    if (!AnimatedBundleTemplate::saveAsScript(out)) return false;
    return writeScript(out, fireArmsScript());
}

std::string FireArmsTemplate::fireArmsScript() const {
    using firearmstemplate::inputName;
    std::ostringstream text;
    // Position and barrels hang on the projectile name: with an empty name neither is written,
    // even if they were set.
    if (!m_projectileTemplate.empty()) {
        text << "ObjectTemplate.projectileTemplate " << m_projectileTemplate << '\n';
        text << "ObjectTemplate.projectilePosition ";
        writeVec3(text, m_projectilePosition);
        text << '\n';
        // Position and rotation on one line, as the command that made the barrel takes them.
        for (size_t i = 0; i < m_fireArmsPositions.size(); ++i) {
            // The loop counts positions but reads both lists, so the lists must have equal length.
            // addFireArmsPosition keeps them so; code that touches the public vectors directly has
            // to do the same.
            text << "ObjectTemplate.addFireArmsPosition ";
            writeVec3(text, m_fireArmsPositions[i]);
            text << ' ';
            writeVec3(text, m_fireArmsRotations[i]);
            text << '\n';
        }
    }
    // Name and distribution share a line because setTracerTemplate takes both at once.
    if (!m_tracerTemplate.empty())
        text << "ObjectTemplate.setTracerTemplate " << m_tracerTemplate << ' ' << m_tracerDistribution << '\n';
    if (!m_visibleBarrelTemplate.empty())
        text << "ObjectTemplate.visibleBarrelTemplate " << m_visibleBarrelTemplate << '\n';
    // These three are written without a test, even at their initial 30, 3 and 200.
    text << "ObjectTemplate.magSize " << m_magSize << '\n';
    text << "ObjectTemplate.numOfMag " << m_numOfMag << '\n';
    text << "ObjectTemplate.velocity " << m_velocity << '\n';
    if (m_GUIIndex != 0) text << "ObjectTemplate.GUIIndex " << m_GUIIndex << '\n';
    if (m_hideDuringFireTime != 0.0f) text << "ObjectTemplate.hideDuringFireTime " << m_hideDuringFireTime << '\n';
    if (m_autoReload) text << "ObjectTemplate.autoReload 1\n";
    if (m_magType != 0) text << "ObjectTemplate.magType " << m_magType << '\n';
    if (m_ammoType != 0) text << "ObjectTemplate.ammoType " << m_ammoType << '\n';
    if (m_reloadTime != 1.0f) text << "ObjectTemplate.reloadtime " << m_reloadTime << '\n';
    // Speed and size of the recoil are saved only while the recoil force is on; with it off, a
    // changed value leaves no trace in the script.
    if (m_recoilSpeed != 0.0f && m_hasRecoilForce) text << "ObjectTemplate.recoilSpeed " << m_recoilSpeed << '\n';
    if (m_recoilSize != 1.0f && m_hasRecoilForce) text << "ObjectTemplate.recoilSize " << m_recoilSize << '\n';
    if (m_roundOfFire != 10.0f) text << "ObjectTemplate.roundOfFire " << m_roundOfFire << '\n';
    if (m_fireingForce != 0.0f) text << "ObjectTemplate.fireingForce " << m_fireingForce << '\n';
    if (m_inputFire != firearmstemplate::c_defaultInputFire)
        text << "ObjectTemplate.setInputFire " << inputName(m_inputFire) << '\n';
    if (m_inputReload != firearmstemplate::c_defaultInputReload)
        text << "ObjectTemplate.setInputReload " << inputName(m_inputReload) << '\n';
    if (m_autoFire) text << "ObjectTemplate.autoFire 1\n";
    // Here -1 means unset, so a field of view of 0 counts as a setting and is written.
    if (m_zoomFov != -1.0f) text << "ObjectTemplate.zoomFov " << m_zoomFov << '\n';
    if (m_soldierZoomFov != -1.0f) text << "ObjectTemplate.SoldierZoomFov " << m_soldierZoomFov << '\n';
    if (differs(m_soldierZoomPosition, 0.0f)) {
        text << "ObjectTemplate.soldierZoomPosition ";
        writeVec3(text, m_soldierZoomPosition);
        text << '\n';
    }
    if (differs(m_soldierCameraPosition, 0.0f)) {
        text << "ObjectTemplate.soldierCameraPosition ";
        writeVec3(text, m_soldierCameraPosition);
        text << '\n';
    }
    if (m_useScope) text << "ObjectTemplate.useScope 1\n";
    // Uses the stored time rather than getUnZoomBetweenFireTime, which would turn 0.25 into 1.
    if (m_unZoomBetweenFireTime != 0.0f)
        text << "ObjectTemplate.UnZoomBetweenFireTime " << m_unZoomBetweenFireTime << '\n';
    if (m_fireInCameraDof) text << "ObjectTemplate.fireInCameraDof 1\n";
    if (differs(m_rotationalSpeed, 0.0f)) {
        text << "ObjectTemplate.rotationalSpeed ";
        writeVec3(text, m_rotationalSpeed);
        text << '\n';
    }
    if (m_selfDestroy) text << "ObjectTemplate.selfDestroy 1\n";
    if (m_fireDelay != 0.0f) text << "ObjectTemplate.fireDelay " << m_fireDelay << '\n';
    if (m_heatAddWhenFire != 0.0f) text << "ObjectTemplate.heatAddWhenFire " << m_heatAddWhenFire << '\n';
    // The test reads the per-tick value, the line gives the per-second one: 3 per second is held
    // as 0.1 and written as 3 again, ready for setCoolDownPerSec to divide.
    if (m_coolDownPerTick != 0.0f) text << "ObjectTemplate.coolDownPerSec " << getCoolDownPerSec() << '\n';
    if (m_fireOnce) text << "ObjectTemplate.fireOnce 1\n";
    if (m_altFireOnce) text << "ObjectTemplate.altFireOnce 1\n";
    if (m_delayToUse != 0.0f) text << "ObjectTemplate.delayToUse " << m_delayToUse << '\n';
    // On by default, so it is the switched-off state that needs a line.
    if (!m_addRootSpeed) text << "ObjectTemplate.addRootSpeed 0\n";
    if (m_minDev != 0.0f) text << "ObjectTemplate.setMinDev " << m_minDev << '\n';
    // One nonzero value is enough to write all three, since the command takes them together, in
    // the order limit, per shot, recovery.
    if (m_fireDevLimit != 0.0f || m_fireDevPerShot != 0.0f || m_fireDevRecovery != 0.0f)
        text << "ObjectTemplate.setFireDev " << m_fireDevLimit << ' ' << m_fireDevPerShot << ' ' << m_fireDevRecovery
             << '\n';
    // The remaining recoil settings depend on this flag too. A distribution is left out when it is
    // of type CRD_NONE with its first value at 1 for up, or 0 for left and right.
    if (m_hasRecoilForce) {
        text << "ObjectTemplate.setHasRecoilForce 1\n";
        if (!m_goBackOnRecoil) text << "ObjectTemplate.setGoBackOnRecoil 0\n";
        if (m_recoilForceUp.type != CRD_NONE || m_recoilForceUp.a != 1.0f)
            text << "ObjectTemplate.setRecoilForceUp " << m_recoilForceUp << '\n';
        if (m_recoilForceLeftRight.type != CRD_NONE || m_recoilForceLeftRight.a != 0.0f)
            text << "ObjectTemplate.setRecoilForceLeftRight " << m_recoilForceLeftRight << '\n';
    }
    if (m_changeWeaponWhenNoAmmo) text << "ObjectTemplate.changeWeaponWhenNoAmmo 1\n";
    if (m_destroyVehicleWhenNoAmmo) text << "ObjectTemplate.destroyVehicleWhenNoAmmo 1\n";
    if (m_velocityDependentOnHeat) text << "ObjectTemplate.velocityDependentOnHeat 1\n";
    if (m_timeToNotAllowChange != 0.0f)
        text << "ObjectTemplate.timeToNotAllowChange " << m_timeToNotAllowChange << '\n';
    return text.str();
}

}  // namespace kesk::orn2::world
