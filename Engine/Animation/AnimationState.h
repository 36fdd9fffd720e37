#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/BoneAnimation.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::orn2::animationTools {

class AnimationStateMachine;

// An animation of the machine's list under the file name a state asked for (compared exactly).
struct NamedAnimation {
    std::string fileName;
    std::unique_ptr<BoneAnimation> animation;
};

// Entry 0 of a state plays in third person, entry 1 in first person. A null animation is an empty slot.
struct AnimationEntry {
    NamedAnimation* animation = nullptr;
    float speed = 1.0f;  // runs per second; negative plays backwards
    bool loop = false;
};

// Fires when every condition holds: input id (-1 ends the conditions) within its inclusive range.
struct AnimationTransition {
    int32_t input[2] = {-1, -1};
    float range[2][2] = {};
    int32_t targetIndex = -1;  // -1 not looked up yet, -2 not found
    std::string targetName;    // emptied once looked up
};

struct IdleEntry {
    int32_t index = -1;  // not looked up yet
    std::string name;
};

// The waves of a camera-shake envelope: rotations in degrees, translations in world units, frequencies in
// radians per second.
enum CameraShakeWave : int32_t {
    CSWPitch = 0,
    CSWYaw,
    CSWRoll,
    CSWUpDown,
    CSWLeftRight,
    CSWInOut,
    CSWCount,
};

struct CameraShakeBlock {
    bool enabled = false;
    float timeToShake = 0.0f;
    struct Wave {
        float amplitude = 0.0f;
        float frequency = 0.0f;
    } waves[CSWCount];
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float minFactor = 0.0f;
};

// Flag bits of a state that its owner interprets.
constexpr uint32_t c_AsmHideWeapon = 2;
constexpr uint32_t c_AsmLockFreeLook = 4;
constexpr uint32_t c_AsmIsSwimming = 8;
constexpr uint32_t c_AsmIsClimbing = 16;
constexpr uint32_t c_AsmIsCrouching = 32;
constexpr uint32_t c_AsmIsLying = 64;
// The other states a state names.
constexpr int32_t c_AsmFaceState = 0;
constexpr int32_t c_AsmWeaponState = 1;
// A state's name for its owner's pose state, and the index it resolves to.
inline constexpr const char* c_poseStateName = "_POSE_";
constexpr int32_t c_poseStateIndex = 65535;

// One state of the animation state machine: up to two animations and the rules by which an animated object
// leaves it. Names of other states are looked up when first used and cached in the record that holds them.
// The playback instances of the animated objects read these rules through the three choosing operations.
class AnimationState {
public:
    AnimationState(AnimationStateMachine* machine, int32_t index, const std::string& name);

    int32_t getIndex() const { return m_index; }
    const std::string& getName() const { return m_name; }
    const std::vector<AnimationEntry>& getEntries() const { return m_entries; }
    std::vector<AnimationEntry>& getEntries() { return m_entries; }
    const std::vector<AnimationTransition>& getTransitions() const { return m_transitions; }
    const std::vector<IdleEntry>& getIdles() const { return m_idles; }
    const std::vector<std::string>& getRandomTransitionNames() const { return m_randomTransitionNames; }
    const std::vector<int32_t>& getRandomTransitionIndexes() const { return m_randomTransitionIndexes; }
    const std::map<std::string, int32_t>& getAnimationGroups() const { return m_animationGroups; }
    const CameraShakeBlock& getCameraShake(int32_t block) const { return m_cameraShake[block == 1 ? 1 : 0]; }
    const std::string& getReturnToName() const { return m_returnToName; }
    int32_t getReturnToIndex() const { return m_returnToIndex; }
    const std::string& getWhenDoneName() const { return m_whenDoneName; }
    int32_t getWhenDoneIndex() const { return m_whenDoneIndex; }
    const std::string& getOtherStateName(int32_t which) const { return m_otherStateNames[which == 1 ? 1 : 0]; }
    uint32_t getFlags() const { return m_flags; }
    float getSpeed(int32_t i) const { return m_speeds[i >= 0 && i < 3 ? i : 0]; }
    float getMorphFactor() const { return m_morphFactor; }
    int32_t getSoundTrigger() const { return m_soundTrigger; }
    bool getResetSkeleton() const { return m_resetSkeleton; }
    bool getItemTransition() const { return m_itemTransition; }
    bool getUseRandomStartTime() const { return m_useRandomStartTime; }
    bool getRemoveX() const { return m_removeX; }
    bool getRemoveY() const { return m_removeY; }
    bool getRemoveZ() const { return m_removeZ; }

    // A third call on a state with two entries is ignored. A file whose animation does not load adds nothing and
    // gives false. A first-person file ("1p" in its name) given first becomes entry 1 beside an empty entry 0.
    bool addAnimation(const std::string& fileName, float speed, bool loop);
    // An entry number beyond the last entry is ignored.
    void setAnimationInfo(int32_t entry, float speed, bool loop);
    // Bounds of exactly -1.0 and 1.0 stand for any value beyond them.
    void addTransition(int32_t input, float min, float max, int32_t input2, float min2, float max2,
                       const std::string& targetName);
    // The second condition of the last transition, its bounds as given.
    void addToLatestTransition(int32_t input, float min, float max);
    void setReturnToState(const std::string& name);
    void setWhenDoneState(const std::string& name);
    // Only 0 (face) and 1 (weapon).
    void setOtherState(int32_t which, const std::string& name);
    // The cached index, looked up on first use; -2 for none, a name not found or another `which`.
    int32_t getOtherState(int32_t which);
    void addIdle(const std::string& name);
    void clearAllIdles();
    void addRandomTransition(const std::string& name);
    // The group maps to the number of entries the state has now; a name given before keeps its number.
    void addAnimationGroup(const std::string& name);
    void addToAnimationSpeeds(float d0, float d1);
    // Every field but the sound trigger, the reset flag, the machine, the index, the name and the entries.
    void copyFrom(const AnimationState& source);

    void setSoundTrigger(int32_t trigger) { m_soundTrigger = trigger; }
    void setResetSkeleton() { m_resetSkeleton = true; }
    void setRemoveXYZ(bool x, bool y, bool z);
    void setItemTransition() { m_itemTransition = true; }
    void setUseRandomStartTime(bool use) { m_useRandomStartTime = use; }
    void setFlag(int32_t bits) { m_flags |= static_cast<uint32_t>(bits); }
    void setMorphFactor(float factor) { m_morphFactor = factor; }
    void setSpeed(float s0, float s1, float s2);

    // Blocks 0 and 1; other numbers are ignored. Every setter but the time to shake enables its block.
    void setCameraShakePitch(int32_t block, float amplitude, float frequency);
    void setCameraShakeYaw(int32_t block, float amplitude, float frequency);
    void setCameraShakeRoll(int32_t block, float amplitude, float frequency);
    void setCameraShakeUpDown(int32_t block, float amplitude, float frequency);
    void setCameraShakeLeftRight(int32_t block, float amplitude, float frequency);
    void setCameraShakeInOut(int32_t block, float amplitude, float frequency);
    void setCameraShakeFadeIn(int32_t block, float value);
    void setCameraShakeFadeOut(int32_t block, float value);
    void setCameraShakeMinFactor(int32_t block, float value);
    void setCameraShakeTimeToShake(int32_t block, float value);

    // The target of the first transition whose conditions all hold, else getReturnToState; the state's speeds
    // go to the outputs. -2 the one time a target's name is found missing.
    int32_t evaluateTransitions(const vd::PlayerInput& input, float& s0, float& s1, float& s2, float idleTimer);
    // The return-to state (its own index without a name, c_poseStateIndex for "_POSE_"), or a random idle once
    // the idle timer has run out on a state that returns to itself.
    int32_t getReturnToState(float idleTimer);
    // The when-done target once the phase has left 0..1; at once the item or random transition of a state
    // without one; -1 for no switch, -2 for a target not found.
    int32_t getStateWhenDone(float phase, const std::string& itemText);
    // Some transition tests the input id in a condition before its first unused one.
    bool hasTransitionOnInput(int32_t input) const;

    // What copyState rewrites in a copy: every transition target, idle, return-to, when-done and other-state
    // name, with every `from` replaced by `to`.
    void replaceStateNames(const std::string& from, const std::string& to);

private:
    CameraShakeBlock* shakeBlock(int32_t block, bool enable);
    void setCameraShakeWave(int32_t block, CameraShakeWave wave, float amplitude, float frequency);

    int32_t m_soundTrigger = -1;
    bool m_resetSkeleton = false;
    bool m_removeX = false;
    bool m_removeY = false;
    bool m_removeZ = false;
    bool m_itemTransition = false;
    bool m_useRandomStartTime = false;
    std::vector<std::string> m_randomTransitionNames;
    std::vector<int32_t> m_randomTransitionIndexes;
    uint32_t m_flags = 0;
    AnimationStateMachine* m_machine;
    float m_morphFactor = 5.0f;
    int32_t m_returnToIndex = -1;
    std::string m_returnToName;
    CameraShakeBlock m_cameraShake[2];
    int32_t m_whenDoneIndex = -2;
    std::string m_whenDoneName;
    float m_speeds[3] = {1.0f, 1.0f, 1.0f};
    std::vector<IdleEntry> m_idles;
    std::vector<AnimationTransition> m_transitions;
    int32_t m_index;
    std::string m_name;
    std::vector<AnimationEntry> m_entries;
    std::map<std::string, int32_t> m_animationGroups;
    std::string m_otherStateNames[2];
    int32_t m_otherStateIndexes[2] = {-2, -2};
};

// Replaces every `from` in the text by `to`, searching on after each inserted `to`. False, with the text
// unchanged, when nothing was replaced or any of the three is empty or `from` equals `to`.
bool replaceAllText(std::string& text, const std::string& from, const std::string& to);

}  // namespace kesk::orn2::animationTools
