/*
 * Plays the state machine for one animated object: it keeps the object's current state, phase,
 * blend and camera shake, while the rules stay in the shared AnimationState objects.
 * checkTransitions switches states by input and update advances the animation and switches when it
 * is done; both may pass through several states in one call. setState merely notes the switch, and
 * the next update picks the animation entry that applyToSkeleton then shows. An index or entry
 * pointer is valid for one generation of the machine, so after a change of machine the queries
 * find no state until reset or setState is called.
 */
#include "Engine/Animation/AnimationStateInstance.h"

#include <cmath>
#include <cstdlib>

#include "Engine/Animation/AnimationState.h"
#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/BoneAnimation.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::orn2::animationTools {

namespace {

// A morph factor above this shows the new animation at full weight from its first update.
constexpr float c_instantMorphFactor = 1000.0f;
// The phase of a state without an animation to play: past its end, so it is done at once.
constexpr float c_donePhase = 100.0f;
// Switches reset the idle timer to this; the first update draws the real one.
constexpr float c_idleTimerAfterSwitch = 1000.0f;
// Below this the shake envelope counts as faded out.
constexpr float c_fadedOut = 0.001f;
// Lies below the -10 that updateCameraShake tests for, which makes it load the block's time limit
// afresh.
constexpr float c_shakeNotStarted = -20.0f;

// By setup, a lone entry is used whatever its kind, and otherwise entry 1 is. A state without
// entries gives 1 too, which updateStep finds out of range and treats as nothing to play.
uint32_t resolveSelector(uint32_t selector, size_t entryCount) {
    if (selector != c_entryBySetup) return selector;
    return entryCount == 1 ? 0u : 1u;
}

// A backward animation runs from 1 down to 0, so it has to start at its end.
float firstPhaseOfPlayOnce(const AnimationEntry& entry) { return entry.speed < 0.0f ? 1.0f : 0.0f; }

// Limits how many switches one call may make. States that lead to one another in a ring would
// otherwise recurse without end. Without a machine the limit is 0.
int32_t switchLimit() {
    const AnimationStateMachine* machine = AnimationStateMachine::getInstance();
    return machine ? machine->getStateCount() : 0;
}

}  // namespace

AnimationState* AnimationStateInstance::currentState() const {
    const AnimationStateMachine* machine = AnimationStateMachine::getInstance();
    // The state index was given for another machine and may mean a different state in this one.
    if (!machine || m_machineGeneration != AnimationStateMachine::generation()) return nullptr;
    return machine->getState(m_currentState);
}

// The entry pointers lead into states of the earlier machine, so they are dropped before anything
// can read them.
void AnimationStateInstance::takeMachine() {
    const uint32_t generation = AnimationStateMachine::generation();
    if (m_machineGeneration == generation) return;
    m_machineGeneration = generation;
    m_currentEntry = nullptr;
    m_outgoingEntry = nullptr;
}

void AnimationStateInstance::reset(int32_t state) {
    takeMachine();
    m_poseState = state;
    m_currentState = state;
    // Matches no state index, so the next update treats the state as newly entered.
    m_lastUpdatedState = -1;
    m_soundTriggerValue = 0;
    m_fireHeld = false;
    m_shakeTime = 0.0f;
    // Not below -10: a shake with a time limit that starts from here ends at once.
    m_shakeTimeLeft = -1.0f;
    m_idleTimer = 10.0f;
    m_currentEntry = nullptr;
    m_outgoingEntry = nullptr;
    m_shakeFade = 0.0f;
    m_shakeFadingIn = true;
    m_shakeBlock = 0;
    m_phase = 0.0f;
}

bool AnimationStateInstance::setState(int32_t state) {
    takeMachine();
    // Done before the comparison, so setting the same state again restarts the shake's time limit
    // although nothing else changes.
    m_shakeTimeLeft = c_shakeNotStarted;
    if (state == m_currentState) return false;
    m_currentState = state;
    m_idleTimer = c_idleTimerAfterSwitch;
    if (!m_outgoingEntry) {
        m_outgoingEntry = m_currentEntry;
        m_outgoingPhase = m_phase;
    }
    m_shakeFadingIn = true;
    m_shakeBlock = 0;
    // Makes the next update start the state's animation anew, even if the object has meanwhile
    // returned to the state it was last updated in.
    m_currentEntry = nullptr;
    m_shakeFade = 0.0f;
    return true;
}

bool AnimationStateInstance::setStateByName(const std::string& name) {
    const AnimationStateMachine* machine = AnimationStateMachine::getInstance();
    if (!machine) return false;
    const int32_t index = machine->getStateIndex(name);
    // An unknown name leaves the state as it is. The result is also false when the object is
    // already in the named state.
    if (index == -1) return false;
    return setState(index);
}

uint32_t AnimationStateInstance::getStateFlags() const {
    const AnimationState* state = currentState();
    return state ? state->getFlags() : 0;
}

int32_t AnimationStateInstance::getStateSpeed(float& s0, float& s1, float& s2) const {
    const AnimationState* state = currentState();
    // The outputs are left untouched when there is no state.
    if (!state) return -1;
    s0 = state->getSpeed(0);
    s1 = state->getSpeed(1);
    s2 = state->getSpeed(2);
    return m_currentState;
}

int32_t AnimationStateInstance::getSoundTrigger() {
    m_soundTriggerValue = 0;
    const AnimationState* state = currentState();
    // A state without a trigger holds -1, which is reported as 0.
    if (state && state->getSoundTrigger() >= 0) m_soundTriggerValue = state->getSoundTrigger();
    return m_soundTriggerValue;
}

int32_t AnimationStateInstance::getOtherState(uint32_t which) const {
    AnimationState* state = currentState();
    // -1 means that the object has no state; a state without such a name answers -2 itself.
    return state ? state->getOtherState(static_cast<int32_t>(which)) : -1;
}

void AnimationStateInstance::addToAnimationSpeeds(float d0, float d1) {
    if (AnimationState* state = currentState()) state->addToAnimationSpeeds(d0, d1);
}

bool AnimationStateInstance::update(float dt, uint32_t entrySelector, const std::string& itemText) {
    return updateStep(dt, entrySelector, itemText, switchLimit());
}

// Advances the running animation or starts that of a newly entered state, then asks the state
// whether it is done. A switch found there is followed by calling itself with one switch fewer.
bool AnimationStateInstance::updateStep(float dt, uint32_t entrySelector, const std::string& itemText,
                                        int32_t switchesLeft) {
    AnimationState* state = currentState();
    if (!state) return false;
    const bool sameState = m_currentState == m_lastUpdatedState;
    // A state that resets the skeleton gives true on the first update in it. After that it stands
    // still until something else switches the state.
    if (sameState && state->getResetSkeleton()) return false;

    bool result = false;
    if (sameState && m_currentEntry) {
        // The phase counts runs: at speed 2 and factor 1, a step of 0.1 seconds adds 0.2. It is
        // not wrapped for loops, so a looping state with a when-done target leaves after its first
        // run.
        m_phase += dt * m_currentEntry->speed * m_speedFactor;
        // The morph factor is blend weight per second, so the default of 5 reaches full weight
        // after 0.2 seconds.
        m_blend += dt * state->getMorphFactor();
        if (m_blend >= 1.0f) {
            m_blend = 1.0f;
            m_outgoingEntry = nullptr;
        } else if (m_outgoingEntry) {
            m_outgoingPhase += dt * m_outgoingEntry->speed;
        }
    } else {
        if (!sameState) result = state->getResetSkeleton();
        m_lastUpdatedState = m_currentState;
        // Gives 4, 5, 6 or 7 whole seconds, so that objects entering a state together do not start
        // their idles together.
        m_idleTimer = static_cast<float>(std::rand() & 3) + 4.0f;
        const std::vector<AnimationEntry>& entries = state->getEntries();
        entrySelector = resolveSelector(entrySelector, entries.size());
        if (entrySelector < entries.size()) {
            const AnimationEntry& entry = entries[entrySelector];
            // Points into the state's own vector, so no entries may be added to the state while it
            // plays. An entry without an animation is timed like the others but shows nothing.
            m_currentEntry = &entry;
            // The new animation fades in over the pose the skeleton holds.
            m_outgoingEntry = nullptr;
            m_blend = state->getMorphFactor() > c_instantMorphFactor ? 1.0f : 0.0f;
            // A loop with neither a random start nor a start phase keeps the phase of the state
            // before it, so that one loop takes over from another at the same point.
            if (!entry.loop)
                m_phase = firstPhaseOfPlayOnce(entry);
            else if (state->getUseRandomStartTime())
                m_phase = static_cast<float>(std::rand() & 255) / 255.0f;
            else if (m_startPhase > 0.0f)
                m_phase = m_startPhase;
        } else {
            m_currentEntry = nullptr;
            m_outgoingEntry = nullptr;
            m_phase = c_donePhase;
        }
    }
    m_idleTimer -= dt;

    int32_t next = state->getStateWhenDone(m_phase, itemText);
    // A missing target is treated like the pose marker, so the object falls back to its pose state
    // instead of staying in a finished one.
    if (next == c_poseStateIndex || next == -2) next = m_poseState;
    if (next >= 0 && next != m_currentState && switchesLeft > 0) {
        setState(next);
        // The next state starts within the same update, so no frame passes without its animation.
        // The pose state is left for the next update to start.
        if (next != m_poseState) updateStep(dt, entrySelector, itemText, switchesLeft - 1);
    }
    return result;
}

void AnimationStateInstance::checkTransitions(const vd::PlayerInput& input, float& s0, float& s1, float& s2) {
    checkStep(input, s0, s1, s2, switchLimit());
}

void AnimationStateInstance::checkStep(const vd::PlayerInput& input, float& s0, float& s1, float& s2,
                                       int32_t switchesLeft) {
    AnimationState* state = currentState();
    // Input cannot move the object out of a state that resets the skeleton.
    if (!state || state->getResetSkeleton()) return;
    // Before the first update in a state its real idle timer is not drawn yet. The large value
    // keeps getReturnToState from choosing an idle too early.
    if (m_currentState != m_lastUpdatedState) m_idleTimer = c_idleTimerAfterSwitch;

    if (m_currentEntry && !m_currentEntry->loop && state->hasTransitionOnInput(io::c_PIFire)) {
        const bool pressed = input.isInputSet(io::c_PIFire) && input.m_values[io::c_PIFire] > 0.0f;
        // Pressing fire again restarts a play-once animation, while holding it down lets the
        // animation run on. m_fireHeld remembers the last check to tell the two apart.
        if (pressed && !m_fireHeld) m_phase = firstPhaseOfPlayOnce(*m_currentEntry);
        m_fireHeld = pressed;
    }

    int32_t next = state->evaluateTransitions(input, s0, s1, s2, m_idleTimer);
    // Negative means that the chosen target does not exist, and the own index means to stay.
    if (next < 0 || next == m_currentState) return;
    if (next == c_poseStateIndex) {
        next = m_poseState;
        if (next == m_currentState) return;
    }
    if (switchesLeft <= 0) return;
    setState(next);
    // The same input is tested against the new state until a state stays. The speeds are
    // overwritten by each state that is evaluated, so the caller gets those of the last one.
    checkStep(input, s0, s1, s2, switchesLeft - 1);
}

void AnimationStateInstance::advanceToNextState() {
    AnimationState* state = currentState();
    if (!state) return;
    if (m_currentState != m_lastUpdatedState) m_idleTimer = c_idleTimerAfterSwitch;
    // Leaves the state by its return-to rule or a random idle, without looking at input.
    const int32_t next = state->getReturnToState(m_idleTimer);
    // The pose marker goes to setState as it is, unlike in update and checkTransitions.
    if (next >= 0 && next != m_currentState) setState(next);
}

void AnimationStateInstance::applyToSkeleton(Skeleton& skeleton, uint32_t entrySelector, int32_t depthLimit) const {
    const AnimationState* state = currentState();
    // The selector merely has to name an entry the state has; what is shown is the entry that
    // update chose.
    if (!state || !m_currentEntry || entrySelector >= state->getEntries().size()) return;
    if (!m_currentEntry->animation) return;
    BoneAnimation& animation = *m_currentEntry->animation->animation;
    // The animation is shared by the states that name its file and they may differ in looping, so
    // the flag is set before each use.
    animation.setLoop(m_currentEntry->loop);
    animation.applyToSkeleton(skeleton, m_phase, m_blend, depthLimit);
}

// Shows a chosen entry at full weight, without blending, at the phase of the running animation. It
// therefore also works for an entry that update did not choose.
void AnimationStateInstance::applyAnimationEntry(Skeleton& skeleton, uint32_t entry, int32_t depthLimit) const {
    const AnimationState* state = currentState();
    if (!state || entry >= state->getEntries().size()) return;
    const AnimationEntry& chosen = state->getEntries()[entry];
    if (!chosen.animation) return;
    BoneAnimation& animation = *chosen.animation->animation;
    animation.setLoop(chosen.loop);
    animation.applyToSkeleton(skeleton, m_phase, 1.0f, depthLimit);
}

bool AnimationStateInstance::updateCameraShake(Mat4& m, float dt, float scale) {
    // Set before the early returns, so the caller can use the matrix even when the result is
    // false.
    m = Mat4::identity();
    // State 0 never shakes.
    if (m_currentState <= 0) return false;
    AnimationState* state = currentState();
    if (!state || m_shakeBlock == -1) return false;

    // Block 2 is where the envelope goes after the second block has faded out.
    const CameraShakeBlock* block = m_shakeBlock == 2 ? nullptr : &state->getCameraShake(m_shakeBlock);
    if (!block || !block->enabled) {
        m_shakeTime = 0.0f;
        m_shakeTimeLeft = c_shakeNotStarted;
        // Marks the shake as over; later calls return early until setState or reset starts again
        // at block 0.
        m_shakeBlock = -1;
        // A state that only shakes has nowhere to go on its own.
        if (state->getEntries().empty() && state->getTransitions().empty() && state->getReturnToIndex() == -1 &&
            !state->getItemTransition())
            reset(0);
        return false;
    }

    // -20 means not started and loads the limit, while a running timer has not yet fallen below
    // -10.
    if (block->timeToShake > 0.0f && m_shakeTimeLeft < -10.0f) m_shakeTimeLeft = block->timeToShake;
    m_shakeTimeLeft -= dt;
    m_shakeTime += dt;
    if (block->timeToShake > 0.0f && m_shakeTimeLeft <= 0.0f) {
        // An expired time limit puts the whole object back to state 0, not just its shake.
        reset(0);
        return false;
    }

    if (m_shakeFadingIn) {
        // The fade-in is a rate per second: 2 reaches full strength after half a second, and 0
        // starts at full strength.
        m_shakeFade = block->fadeIn > 0.0f ? m_shakeFade + block->fadeIn * dt : 1.0f;
        if (m_shakeFade >= 1.0f) {
            m_shakeFade = 1.0f;
            m_shakeFadingIn = false;
        }
    } else if (block->fadeOut > 0.0f) {
        m_shakeFade -= block->fadeOut * dt;
        if (m_shakeFade < c_fadedOut) {
            m_shakeFade = 0.0f;
            ++m_shakeBlock;
            m_shakeFadingIn = true;
        }
    }
    // A minimum can keep the block from ending: with a minimum of 0.5, a fade-out of 1 and steps
    // of 0.1 seconds, the strength drops to 0.4 and is raised to 0.5 again.
    if (m_shakeFade < block->minFactor) m_shakeFade = block->minFactor;

    const float s = m_shakeFade * scale;
    const float t = m_shakeTime;
    auto wave = [&](CameraShakeWave which) {
        const CameraShakeBlock::Wave& w = block->waves[which];
        return std::sin(w.frequency * t) * w.amplitude * s;
    };
    Mat4 turn;
    if (block->waves[CSWPitch].amplitude != 0.0f) {
        turn.setRotationX(wave(CSWPitch));
        m = m * turn;
    }
    if (block->waves[CSWYaw].amplitude != 0.0f) {
        turn.setRotationY(wave(CSWYaw));
        m = m * turn;
    }
    if (block->waves[CSWRoll].amplitude != 0.0f) {
        turn.setRotationZ(wave(CSWRoll));
        m = m * turn;
    }
    // The shifts are added to the finished rotation, so they are not turned by it.
    if (block->waves[CSWLeftRight].amplitude != 0.0f) m.m[3][0] += wave(CSWLeftRight);
    if (block->waves[CSWUpDown].amplitude != 0.0f) m.m[3][1] += wave(CSWUpDown);
    if (block->waves[CSWInOut].amplitude != 0.0f) m.m[3][2] += wave(CSWInOut);
    return true;
}

}  // namespace kesk::orn2::animationTools
