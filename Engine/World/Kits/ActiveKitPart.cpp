/*
 * Runs a kit part that its player triggers: it fires in bursts, heats up, cools down, drives an
 * effect and an animation, and answers an acceleration for its current state. The template holds
 * the settings, which the console commands at the end fill in, and picks animation names by pose.
 * A part advances in one of two ways: update decides the state from input, or setState hands one
 * in and updateFromState plays it out. Both share the heat, the persistence counter and
 * m_animationState, which remembers what was last shown so that an animation is not started again
 * needlessly. init has to run first, because it finds the child that acts as the effect.
 */
#include "Engine/World/Kits/ActiveKitPart.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Io/Input/PlayerInputNames.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"

namespace kesk::orn2::world {

namespace activekitpart {
namespace {

// Ids past this are never pressed.
constexpr uint32_t c_lastPressableInput = 54;
// The comparison is strict: a value of exactly 0.5 is not a press.
constexpr float c_pressedAbove = 0.5f;
// Length of the upward test in isHeadroomClear, measured from the tested object's position.
constexpr float c_headroom = 5.0f;
// The soldier's state bits that tell it is in the air: airborne for long, and neither in free fall nor under
// its parachute.
constexpr uint32_t c_airBits = 0x6010;
// What must remain after masking with c_airBits, so 0x2000 and 0x10 have to be clear: 0x4000
// counts as in the air, 0x4010 does not.
constexpr uint32_t c_inAir = 0x4000;
constexpr uint32_t c_asmLying = 0x40;
constexpr uint32_t c_asmCrouching = 0x20;

// An argument is a 32-bit word: the player goes as its id.
uint32_t playerArgument(IPlayer* player) { return player ? static_cast<uint32_t>(player->getId()) : 0xFFFFFFFFu; }

}  // namespace
}  // namespace activekitpart

// A non-zero outer is refused with null before anything is allocated.
IBase* ActiveKitPartTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new ActiveKitPartTemplate(), interfaceId);
}

IObjectTemplate* ActiveKitPartTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ActiveKitPartTemplate) return this;
    return KitPartTemplate::queryClass(classId);
}

IObject* ActiveKitPartTemplate::createObject() { return new ActiveKitPart(this); }

// The order of the tests is the priority: being in the air beats lying, and lying beats crouching.
// With state bits 0x4000 and flags 0x40 the pose is AKPPInAir; with no air bits and flags 0x60 it
// is AKPPLying.
ActiveKitPartPose ActiveKitPartTemplate::choosePose(uint32_t asmFlags, uint32_t stateBits) {
    using namespace activekitpart;
    if ((stateBits & c_airBits) == c_inAir) return AKPPInAir;
    if (asmFlags & c_asmLying) return AKPPLying;
    if (asmFlags & c_asmCrouching) return AKPPCrouching;
    return AKPPDefault;
}

// When the pose has no fallback the answer is false and name keeps what the caller had in it.
bool ActiveKitPartTemplate::getFallbackAnim(std::string& name, uint32_t asmFlags, uint32_t stateBits) const {
    const std::string& fallback = m_fallbackAnims[choosePose(asmFlags, stateBits)];
    if (fallback.empty()) return false;
    name = fallback;
    return true;
}

// Answers a bit sum: 1 when the first name was filled, 2 when the second was, 3 for both and 0 for
// neither. A string whose bit is missing is left as the caller passed it.
int32_t ActiveKitPartTemplate::getAnims(std::string& first, std::string& second, uint32_t asmFlags,
                                        uint32_t stateBits) const {
    const ActiveKitPartPose pose = choosePose(asmFlags, stateBits);
    int32_t found = 0;
    if (!m_firstAnims[pose].empty()) {
        first = m_firstAnims[pose];
        found += 1;
    }
    if (!m_secondAnims[pose].empty()) {
        second = m_secondAnims[pose];
        found += 2;
    }
    return found;
}

// Turns the word for no animation into an empty string, which getAnims and getFallbackAnim test
// for. Only these two spellings count; "EMPTY" would be kept as a name.
std::string ActiveKitPartTemplate::assignAnimName(const std::string& name) {
    return name == "Empty" || name == "empty" ? std::string() : name;
}

// Without an object manager there is nothing to hit, so the way up counts as clear. The predicate
// gets the root of the object's hierarchy, or null when no object is given.
bool isHeadroomClear(const Vec3& position, IObject* object) {
    if (!objectManager) return true;
    ObjectAbovePredicator above(object ? getRootObject(object) : nullptr);
    IObject* hit = nullptr;
    return !objectManager->getNearestHit(&hit, nullptr, nullptr, nullptr, position,
                                         Vec3(0.0f, activekitpart::c_headroom, 0.0f), &above);
}

// A part with an activater has to be switched on first. One without starts blocked, which is no
// lasting state: the next update decides anew between blocked, ready and firing.
ActiveKitPart::ActiveKitPart(ActiveKitPartTemplate* objectTemplate)
    : KitPart(objectTemplate),
      m_state(objectTemplate->m_activater != io::c_PINone ? AKPSSwitchedOff : AKPSBlocked) {}

ActiveKitPartTemplate* ActiveKitPart::getActiveTemplate() const {
    // The constructor takes nothing else.
    return static_cast<ActiveKitPartTemplate*>(getSimpleTemplate());
}

void ActiveKitPart::init() {
    KitPart::init();
    const std::string& effectName = getActiveTemplate()->m_defaultEffectTemplate;
    IObjectTemplate* effect =
        effectName.empty() || !objectTemplateManager ? nullptr : objectTemplateManager->getTemplate(effectName);
    // The first child made from the effect's template wins. Later children of the same template
    // are treated as ordinary ones by sendEffectMessages.
    if (effect)
        for (IObject* child = getFirstChild(); child && !m_effectChild; child = child->m_nextSibling)
            if (child->m_template == effect) m_effectChild = child;
    restartAnimation();
}

// The range test comes first because the index is then used to read the input arrays. The cast
// makes a negative id a huge number, so it fails the same test.
bool ActiveKitPart::pressed(const vd::PlayerInput& input, io::PlayerInputMap id) {
    const uint32_t index = static_cast<uint32_t>(id);
    return index <= activekitpart::c_lastPressableInput && input.isInputSet(index) &&
           input.m_values[index] > activekitpart::c_pressedAbove;
}

// Reaches direct children only. Firing sends 1 to the effect and 0 to the others, and the end of
// the effect sends the reverse; without an effect child all of them get toOthers.
void ActiveKitPart::sendEffectMessages(uint32_t toEffect, uint32_t toOthers, IPlayer* player) {
    const uint32_t argument = activekitpart::playerArgument(player);
    for (IObject* child = getFirstChild(); child; child = child->m_nextSibling)
        child->handleMessage(child == m_effectChild ? toEffect : toOthers, argument);
}

void ActiveKitPart::restartAnimation() {
    if (m_animation) m_animation->restart();
}

void ActiveKitPart::playAnimation(int32_t state) {
    if (m_animation) m_animation->play(state);
}

void ActiveKitPart::resetAnimation() { restartAnimation(); }

// Chooses by heat, not by m_state: from 1.0 up the overheated animation is shown even though
// update calls the state blocked. Without an animation m_animationState stays unchanged.
void ActiveKitPart::showBlocked() {
    if (!m_animation) return;
    if (m_heat < 1.0f) {
        playAnimation(AKPSBlocked);
        m_animationState = AKPSBlocked;
    } else {
        restartAnimation();
        playAnimation(AKPSOverheated);
        m_animationState = AKPSOverheated;
    }
}

// Called on ticks that are ready but not firing, to keep the effect alive for a while after a
// shot. With a persistence of 2 and a counter starting at 0, the ticks that see 0, 1 and 2 renew
// the effect, and the fourth sees 3 and ends it. The counter then stays there until the next shot
// resets it.
void ActiveKitPart::persistEffect(IPlayer* player, bool switchEffectOff) {
    const ActiveKitPartTemplate* t = getActiveTemplate();
    if (t->m_activeEffectPersistance < static_cast<float>(m_persistenceCounter)) {
        if (switchEffectOff) m_effectOn = false;
        sendEffectMessages(0, 1, player);
        if (m_animationState != AKPSReady) {
            playAnimation(AKPSReady);
            m_animationState = AKPSReady;
        }
        return;
    }
    ++m_persistenceCounter;
    if (m_effectChild) m_effectChild->handleMessage(1, activekitpart::playerArgument(player));
}

void ActiveKitPart::cool() {
    m_heat -= getActiveTemplate()->m_coolingFactor;
    if (m_heat < 0.0f) m_heat = 0.0f;
}

void ActiveKitPart::update(const vd::PlayerInput& input, uint32_t asmFlags, IPlayer* player) {
    const ActiveKitPartTemplate* t = getActiveTemplate();
    // Switching on uses up the whole tick: the trigger is first read on the next update, and the
    // same press cannot reach the switch-off test below.
    if (m_state == AKPSSwitchedOff) {
        if (pressed(input, t->m_activater)) m_state = AKPSBlocked;
    } else {
        // One bit of the negative mask is enough to block, while the positive mask needs all its
        // bits: a mask of 0x3 with flags 0x1 blocks. A positive mask of 0 asks for nothing.
        const bool masked = (asmFlags & t->m_negativeMask) != 0 || (asmFlags & t->m_positiveMask) != t->m_positiveMask;
        if (masked || m_heat >= 1.0f) {
            m_state = AKPSBlocked;
            if (m_animationState != AKPSBlocked) showBlocked();
        } else {
            bool fired = false;
            // A held trigger fires again as soon as the burst timer has run out, so the burst
            // period sets the rate of fire.
            if (pressed(input, t->m_trigger) && m_burstTimer <= 0.0f) {
                IObject* controlled = player ? player->getVehicle() : nullptr;
                // The test starts from the vehicle the player controls when there is one, else
                // from the part itself.
                IObject* tested = controlled ? controlled : this;
                // Renewed only when a shot is tried. getAcceleration goes on using the last answer
                // in the ticks between.
                m_headroom = isHeadroomClear(tested->getPosition(), tested);
                if (m_headroom) {
                    m_effectOn = true;
                    m_state = AKPSFiring;
                    // Heat may pass 1.0 here, and the shot still counts. From 0.9 with an
                    // increment of 0.2 it reaches 1.1; if cooling then takes 0.05, the next update
                    // finds 1.05 and blocks.
                    m_heat += t->m_activeHeatIncrement;
                    m_burstTimer = t->m_burstPeriod;
                    sendEffectMessages(1, 0, player);
                    restartAnimation();
                    playAnimation(AKPSFiring);
                    m_animationState = AKPSFiring;
                    m_persistenceCounter = 0;
                    fired = true;
                }
            }
            // Also reached when the trigger was pressed but the headroom was missing, so a refused
            // shot adds passive heat and leaves the burst timer alone.
            if (!fired) {
                m_state = AKPSReady;
                m_heat += t->m_passiveHeatIncrement;
                persistEffect(player, true);
            }
        }
        // Tested last so that switching off overrides the state just chosen, even a shot fired in
        // this same tick, whose heat and timer remain.
        if (pressed(input, t->m_activater)) {
            m_state = AKPSSwitchedOff;
            if (m_animationState != AKPSSwitchedOff) {
                restartAnimation();
                playAnimation(AKPSSwitchedOff);
                m_animationState = AKPSSwitchedOff;
            }
        }
    }
    // The timer and the cooling run in every state, including switched off and blocked; this is
    // how an overheated part recovers.
    m_burstTimer -= c_tickStep;
    cool();
}

void ActiveKitPart::updateFromState() {
    IPlayer* player = nullptr;
    // Climbs from the part to the nearest control object. If that one has no player the search
    // ends there and the tick does nothing, not even cooling.
    for (IObject* up = this; up && !player; up = up->m_parent)
        if (auto* control = queryAs<IPlayerControlObject>(up, IID_IPlayerControlObject)) {
            player = control->getPlayer();
            if (!player) return;
        }
    if (!player) return;
    const ActiveKitPartTemplate* t = getActiveTemplate();
    // Makes one setState with AKPSFiring give one shot: the first update finds the mark at 1,
    // clears it and plays the shot, and the next finds 0 and drops to ready.
    if (m_state == AKPSFiring) {
        if (m_freshFiring == 0.0f) m_state = AKPSReady;
        else m_freshFiring = 0.0f;
    }
    switch (m_state) {
        case AKPSFiring:
            m_heat += t->m_activeHeatIncrement;
            sendEffectMessages(1, 0, player);
            restartAnimation();
            playAnimation(AKPSFiring);
            m_animationState = AKPSFiring;
            // Starts one lower than in update, so the effect is renewed for one tick more: with a
            // persistence of 2, four ticks instead of three.
            m_persistenceCounter = -1;
            break;
        case AKPSReady:
            m_heat += t->m_passiveHeatIncrement;
            persistEffect(player, false);
            break;
        case AKPSOverheated:
        case AKPSBlocked:
            if (m_state != m_animationState) showBlocked();
            break;
        default: break;
    }
    cool();
}

// The state is stored unchecked. Setting firing again before the next updateFromState still gives
// a single shot.
void ActiveKitPart::setState(int32_t state) {
    m_state = state;
    if (state == AKPSFiring) m_freshFiring = 1.0f;
}

// A ready part pushes only if the last headroom test passed; switched off, blocked and overheated
// parts answer a default vector.
Vec3 ActiveKitPart::getAcceleration() const {
    const ActiveKitPartTemplate* t = getActiveTemplate();
    if (m_state == AKPSFiring) return t->m_activeAcceleration;
    if (m_state == AKPSReady && m_headroom) return t->m_passiveAcceleration;
    return Vec3();
}

namespace activekitpart {
namespace {

using T = ActiveKitPartTemplate;

constexpr auto& part = activeTemplateOf<T, CID_ActiveKitPartTemplate>;
// Defined ahead of the commands that take it, since objects of one source file are constructed in
// the order they are defined.
const ConsoleTypes c_vec3Argument{nullptr, {"orn2::Vec3"}};

// Each command below takes its own row of the kit part's group, 1 to 23 with no repeats.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFActiveKitPart, row); }

ConsoleMethod<&T::setActiveAcceleration> s_setActiveAcceleration(at(1), "setActiveAcceleration", c_vec3Argument,
                                                                 &part);
ConsoleMethod<&T::setPassiveAcceleration> s_setPassiveAcceleration(at(2), "setPassiveAcceleration", c_vec3Argument,
                                                                   &part);
// The console name is the string exactly as spelled here, double s included, so scripts have to
// use that spelling.
ConsoleMethod<&T::addToPossitiveMask> s_addToPossitiveMask(at(3), "addToPossitiveMask", &part);
ConsoleMethod<&T::addToNegativeMask> s_addToNegativeMask(at(4), "addToNegativeMask", &part);
ConsoleMethod<&T::setTrigger> s_setTrigger(at(5), "setTrigger", &part);
ConsoleMethod<&T::setActivater> s_setActivater(at(6), "setActivater", &part);
ConsoleMethod<&T::setInAirFallbackAnimOverride> s_setInAirFallbackAnimOverride(at(7), "setInAirFallbackAnimOverride",
                                                                               &part);
ConsoleMethod<&T::setDefaultFallbackAnimOverride> s_setDefaultFallbackAnimOverride(
    at(8), "setDefaultFallbackAnimOverride", &part);
ConsoleMethod<&T::setCrouchingFallbackAnimOverride> s_setCrouchingFallbackAnimOverride(
    at(9), "setCrouchingFallbackAnimOverride", &part);
ConsoleMethod<&T::setLyingFallbackAnimOverride> s_setLyingFallbackAnimOverride(at(10), "setLyingFallbackAnimOverride",
                                                                               &part);
ConsoleMethod<&T::setDefaultAnims> s_setDefaultAnims(at(11), "setDefaultAnims", &part);
ConsoleMethod<&T::setInAirAnims> s_setInAirAnims(at(12), "setInAirAnims", &part);
ConsoleMethod<&T::setCrouchingAnims> s_setCrouchingAnims(at(13), "setCrouchingAnims", &part);
ConsoleMethod<&T::setLyingAnims> s_setLyingAnims(at(14), "setLyingAnims", &part);
ConsoleProperty<&T::getActiveHeatIncrement, &T::setActiveHeatIncrement> s_activeHeatIncrement(
    at(15), "activeHeatIncrement", &part);
ConsoleProperty<&T::getPassiveHeatIncrement, &T::setPassiveHeatIncrement> s_passiveHeatIncrement(
    at(16), "passiveHeatIncrement", &part);
ConsoleProperty<&T::getCoolingFactor, &T::setCoolingFactor> s_coolingFactor(at(17), "coolingFactor", &part);
// A ConsoleField is bound to the member itself, with no getter or setter named, unlike the
// ConsoleProperty entries around it.
ConsoleField<&T::m_damping> s_damping(at(18), "damping", &part);
ConsoleField<&T::m_burstTime> s_burstTime(at(19), "burstTime", &part);
ConsoleProperty<&T::getBurstFrequency, &T::setBurstFrequency> s_burstFrequency(at(20), "burstFrequency", &part);
ConsoleField<&T::m_overrideAirMovementInhibitations> s_overrideAirMovementInhibitations(
    at(21), "overrideAirMovementInhibitations", &part);
ConsoleProperty<&T::getActiveEffectPersistance, &T::setActiveEffectPersistance> s_activeEffectPersistance(
    at(22), "activeEffectPersistance", &part);
ConsoleField<&T::m_defaultEffectTemplate> s_defaultEffectTemplate(at(23), "defaultEffectTemplate", &part);

}  // namespace
}  // namespace activekitpart

}  // namespace kesk::orn2::world
