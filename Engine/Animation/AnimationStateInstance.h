#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Mat4.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::orn2::animationTools {

class AnimationState;
struct AnimationEntry;
class Skeleton;

// The entry selector that picks the first-person entry where a state has two and the only one otherwise.
constexpr uint32_t c_entryBySetup = 58;

// One object's place in the animation state machine: its state, the entry it plays with phase and weight, the
// idle and camera-shake timers and the pose state it falls back to. Its owner lets it switch each frame (by the
// player's input, or by the return-to rule without input), advances it and poses a skeleton with it.
//
// Every operation but reset, setState and getStateIndex answers its none value while there is no machine, the
// current state is none or the machine was made again since the instance was put into its state (the entries it
// points at are gone with the old machine). One update or checkTransitions follows at most as many switches as
// the machine has states, so rules that switch back and forth at once cannot recurse without end. Its draws use
// the C library's rand().
class AnimationStateInstance {
public:
    void reset(int32_t state);
    // True when the state changed; the new state is entered by the next update.
    bool setState(int32_t state);
    // False for a name no state has.
    bool setStateByName(const std::string& name);
    int32_t getStateIndex() const { return m_currentState; }
    uint32_t getStateFlags() const;
    // The state's three speeds; -1 with the outputs untouched for none, else the state index.
    int32_t getStateSpeed(float& s0, float& s1, float& s2) const;
    int32_t getSoundTrigger();
    // 0 face, 1 weapon; -1 for none.
    int32_t getOtherState(uint32_t which) const;
    void addToAnimationSpeeds(float d0, float d1);

    // Advances the state, entering it on the first update after a switch and moving on when it is done. True
    // when it entered a state that resets the skeleton. The selector picks the entry (0 third person, 1 first
    // person, c_entryBySetup); the item text completes the name of an item transition's target.
    bool update(float dt, uint32_t entrySelector, const std::string& itemText);
    // Switches along the transitions that the input satisfies; the state's speeds go to the outputs.
    void checkTransitions(const vd::PlayerInput& input, float& s0, float& s1, float& s2);
    // Switches to the return-to state (or an idle) without looking at any input.
    void advanceToNextState();
    // Poses the skeleton with the entry the last update chose; the selector only gates it.
    void applyToSkeleton(Skeleton& skeleton, uint32_t entrySelector, int32_t depthLimit) const;
    // That entry of the state at the current phase with full weight.
    void applyAnimationEntry(Skeleton& skeleton, uint32_t entry, int32_t depthLimit) const;
    // The camera-shake matrix of the current state's shake blocks; false, with m the identity, when nothing
    // shakes.
    bool updateCameraShake(Mat4& m, float dt, float scale);

    float m_speedFactor = 1.0f;
    bool m_fireHeld = false;
    float m_shakeTime = 0.0f;
    // Below -10 the shake has not started.
    float m_shakeTimeLeft = -20.0f;
    float m_shakeFade = 0.0f;
    bool m_shakeFadingIn = true;
    // The block playing; -1 once the shake has finished.
    int8_t m_shakeBlock = 0;
    int32_t m_soundTriggerValue = 0;
    int32_t m_poseState = 0;
    int32_t m_currentState = -2;
    // Differs from the current state right after a switch.
    int32_t m_lastUpdatedState = -1;
    float m_idleTimer = 10.0f;
    const AnimationEntry* m_currentEntry = nullptr;
    // 0 to 1 is one run of the animation.
    float m_phase = 0.0f;
    float m_blend = 0.0f;
    const AnimationEntry* m_outgoingEntry = nullptr;
    float m_outgoingPhase = 0.0f;
    // Where a looping animation starts when above zero; the owner sets it.
    float m_startPhase = 0.0f;

private:
    AnimationState* currentState() const;
    // Forgets the entries of a machine made again since the instance last took a state.
    void takeMachine();
    bool updateStep(float dt, uint32_t entrySelector, const std::string& itemText, int32_t switchesLeft);
    void checkStep(const vd::PlayerInput& input, float& s0, float& s1, float& s2, int32_t switchesLeft);

    uint32_t m_machineGeneration = 0;
};

}  // namespace kesk::orn2::animationTools
