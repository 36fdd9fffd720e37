/*
 * Holds the rules of one animation state and decides which state follows it. Setters record other
 * states by name, so a rule may name a state that does not exist yet; the choosing functions look
 * the names up in the machine when they need them and cache the indexes. A state is shared by the
 * objects that are in it, so their own progress, such as the phase and the idle timer, comes in as
 * arguments. evaluateTransitions answers to input and falls back on getReturnToState, while
 * getStateWhenDone answers to the end of the animation. Negative results mean that there is no
 * state to switch to.
 */
#include "Engine/Animation/AnimationState.h"

#include <cstdlib>
#include <utility>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::orn2::animationTools {

namespace {

// The ends of the normal input range stand for any value beyond them.
float widenBound(float bound) {
    // The comparison is exact: a range of 0.5 to 1.0 becomes 0.5 to 999999 and accepts an input of
    // 3.0, while a range of 0.5 to 0.99 stays as it is.
    if (bound == -1.0f) return -999999.0f;
    if (bound == 1.0f) return 999999.0f;
    return bound;
}

}  // namespace

bool replaceAllText(std::string& text, const std::string& from, const std::string& to) {
    if (text.empty() || from.empty() || to.empty() || from == to) return false;
    bool replaced = false;
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Going on behind the inserted text keeps the loop finite when the new text contains the
        // old one: "a" to "aa" turns "aba" into "aabaa" and stops.
        position += to.size();
        replaced = true;
    }
    return replaced;
}

AnimationState::AnimationState(AnimationStateMachine* machine, int32_t index, const std::string& name)
    : m_machine(machine), m_index(index), m_name(name) {}

bool AnimationState::addAnimation(const std::string& fileName, float speed, bool loop) {
    // A full state counts as success, and the file is not even looked up.
    if (m_entries.size() >= 2) return true;
    NamedAnimation* named = m_machine->getAnimation(fileName);
    if (!named) return false;
    // The flags go to the animation record, which other states naming the same file share. They
    // have to be set on this state before the animation is added, because setRemoveXYZ does not
    // reach entries that are already there.
    if (m_removeX || m_removeY || m_removeZ) named->animation->setRemoveXYZ(m_removeX, m_removeY, m_removeZ);
    m_entries.push_back({named, speed, loop});
    // The first-person animation moves to entry 1, and entry 0 keeps its speed and loop flag but
    // has nothing to show. The state then has two entries, so a later addAnimation changes
    // nothing.
    if (m_entries.size() == 1 && fileName.find("1p") != std::string::npos) {
        m_entries.push_back(m_entries[0]);
        m_entries[0].animation = nullptr;
    }
    if (m_entries.size() == 2 && m_entries[1].animation &&
        m_entries[1].animation->fileName.find("/3P") != std::string::npos) {
        VD_LOG_FATAL << "3P animation used on 1P animation group error. path:" << m_entries[1].animation->fileName
                     << " state:" << m_name;
    }
    return true;
}

void AnimationState::setAnimationInfo(int32_t entry, float speed, bool loop) {
    if (entry < 0 || static_cast<size_t>(entry) >= m_entries.size()) return;
    m_entries[static_cast<size_t>(entry)].speed = speed;
    m_entries[static_cast<size_t>(entry)].loop = loop;
}

void AnimationState::addTransition(int32_t input, float min, float max, int32_t input2, float min2, float max2,
                                   const std::string& targetName) {
    AnimationTransition transition;
    transition.input[0] = input;
    transition.input[1] = input2;
    transition.range[0][0] = widenBound(min);
    transition.range[0][1] = widenBound(max);
    transition.range[1][0] = widenBound(min2);
    transition.range[1][1] = widenBound(max2);
    transition.targetIndex = -1;
    // The target stays a name until evaluateTransitions first reaches this transition.
    transition.targetName = targetName;
    m_transitions.push_back(std::move(transition));
}

void AnimationState::addToLatestTransition(int32_t input, float min, float max) {
    if (m_transitions.empty()) return;
    AnimationTransition& latest = m_transitions.back();
    latest.input[1] = input;
    latest.range[1][0] = min;
    latest.range[1][1] = max;
}

void AnimationState::setReturnToState(const std::string& name) { m_returnToName = name; }

void AnimationState::setWhenDoneState(const std::string& name) {
    m_whenDoneName = name;
    // Asks getStateWhenDone for a lookup. A state that was given no when-done name keeps the
    // initial -2 and skips the lookup.
    m_whenDoneIndex = -1;
}

void AnimationState::setOtherState(int32_t which, const std::string& name) {
    if (which != c_AsmFaceState && which != c_AsmWeaponState) return;
    m_otherStateNames[which] = name;
    m_otherStateIndexes[which] = -1;
}

int32_t AnimationState::getOtherState(int32_t which) {
    if (which != c_AsmFaceState && which != c_AsmWeaponState) return -2;
    // A name that was not found is cached as -2, which differs from -1, so it is not searched for
    // again.
    if (m_otherStateIndexes[which] != -1) return m_otherStateIndexes[which];
    const int32_t index = m_machine->getStateIndex(m_otherStateNames[which]);
    m_otherStateIndexes[which] = index == -1 ? -2 : index;
    return m_otherStateIndexes[which];
}

void AnimationState::addIdle(const std::string& name) { m_idles.push_back({-1, name}); }

void AnimationState::clearAllIdles() { m_idles.clear(); }

void AnimationState::addRandomTransition(const std::string& name) {
    m_randomTransitionNames.push_back(name);
    m_randomTransitionIndexes.push_back(-1);
}

void AnimationState::addAnimationGroup(const std::string& name) {
    m_animationGroups.emplace(name, static_cast<int32_t>(m_entries.size()));
}

// The sums stay in the state itself, so the change applies to whichever objects play it, and
// repeated calls add up.
void AnimationState::addToAnimationSpeeds(float d0, float d1) {
    if (m_entries.size() > 0) m_entries[0].speed += d0;
    if (m_entries.size() > 1) m_entries[1].speed += d1;
}

void AnimationState::copyFrom(const AnimationState& source) {
    if (&source == this) return;
    // The fields to keep are set aside, the whole object is assigned and they are put back. A
    // field added to the class is therefore copied unless it is saved here too. Indexes the source
    // has already looked up come along with its names.
    const int32_t soundTrigger = m_soundTrigger;
    const bool resetSkeleton = m_resetSkeleton;
    AnimationStateMachine* machine = m_machine;
    const int32_t index = m_index;
    std::string name = std::move(m_name);
    std::vector<AnimationEntry> entries = std::move(m_entries);
    *this = source;
    m_soundTrigger = soundTrigger;
    m_resetSkeleton = resetSkeleton;
    m_machine = machine;
    m_index = index;
    m_name = std::move(name);
    m_entries = std::move(entries);
}

void AnimationState::setRemoveXYZ(bool x, bool y, bool z) {
    m_removeX = x;
    m_removeY = y;
    m_removeZ = z;
}

void AnimationState::setSpeed(float s0, float s1, float s2) {
    m_speeds[0] = s0;
    m_speeds[1] = s1;
    m_speeds[2] = s2;
}

// Null for a block number other than 0 and 1 is what makes the setters ignore it.
CameraShakeBlock* AnimationState::shakeBlock(int32_t block, bool enable) {
    if (block != 0 && block != 1) return nullptr;
    CameraShakeBlock& shake = m_cameraShake[block];
    if (enable) shake.enabled = true;
    return &shake;
}

void AnimationState::setCameraShakeWave(int32_t block, CameraShakeWave wave, float amplitude, float frequency) {
    if (CameraShakeBlock* shake = shakeBlock(block, true)) shake->waves[wave] = {amplitude, frequency};
}

void AnimationState::setCameraShakePitch(int32_t block, float amplitude, float frequency) {
    setCameraShakeWave(block, CSWPitch, amplitude, frequency);
}
void AnimationState::setCameraShakeYaw(int32_t block, float amplitude, float frequency) {
    setCameraShakeWave(block, CSWYaw, amplitude, frequency);
}
void AnimationState::setCameraShakeRoll(int32_t block, float amplitude, float frequency) {
    setCameraShakeWave(block, CSWRoll, amplitude, frequency);
}
void AnimationState::setCameraShakeUpDown(int32_t block, float amplitude, float frequency) {
    setCameraShakeWave(block, CSWUpDown, amplitude, frequency);
}
void AnimationState::setCameraShakeLeftRight(int32_t block, float amplitude, float frequency) {
    setCameraShakeWave(block, CSWLeftRight, amplitude, frequency);
}
void AnimationState::setCameraShakeInOut(int32_t block, float amplitude, float frequency) {
    setCameraShakeWave(block, CSWInOut, amplitude, frequency);
}
void AnimationState::setCameraShakeFadeIn(int32_t block, float value) {
    if (CameraShakeBlock* shake = shakeBlock(block, true)) shake->fadeIn = value;
}
void AnimationState::setCameraShakeFadeOut(int32_t block, float value) {
    if (CameraShakeBlock* shake = shakeBlock(block, true)) shake->fadeOut = value;
}
void AnimationState::setCameraShakeMinFactor(int32_t block, float value) {
    if (CameraShakeBlock* shake = shakeBlock(block, true)) shake->minFactor = value;
}
void AnimationState::setCameraShakeTimeToShake(int32_t block, float value) {
    // A time limit alone does not switch the block on, so it needs one of the other setters as
    // well.
    if (CameraShakeBlock* shake = shakeBlock(block, false)) shake->timeToShake = value;
}

int32_t AnimationState::evaluateTransitions(const vd::PlayerInput& input, float& s0, float& s1, float& s2,
                                            float idleTimer) {
    s0 = m_speeds[0];
    s1 = m_speeds[1];
    s2 = m_speeds[2];
    // Worked out before the transitions are tested, so the return-to name and the idles get looked
    // up on the first call even if a transition fires.
    const int32_t fallback = getReturnToState(idleTimer);
    for (AnimationTransition& transition : m_transitions) {
        // The target was found missing earlier, so the transition is passed over and the ones
        // after it get their chance.
        if (transition.targetIndex == -2) continue;
        if (transition.targetIndex == -1) {
            const int32_t index = m_machine->getStateIndex(transition.targetName);
            transition.targetIndex = index == -1 ? -2 : index;
            transition.targetName.clear();
        }
        bool holds = true;
        for (int k = 0; k < 2; ++k) {
            const int32_t id = transition.input[k];
            // Without a first condition the transition cannot fire; without a second one the first
            // decides alone.
            if (id == -1) {
                if (k == 0) holds = false;
                break;
            }
            const auto bit = static_cast<uint32_t>(id);
            // An input that is not set counts as 0, so a range of 0 to 0.5 also holds while the
            // input is absent.
            const float value = input.isInputSet(bit) ? input.m_values[bit] : 0.0f;
            // Written so that a value that is no number fails.
            if (!(transition.range[k][0] <= value && value <= transition.range[k][1])) {
                holds = false;
                break;
            }
        }
        if (holds) return transition.targetIndex;
    }
    return fallback;
}

int32_t AnimationState::getReturnToState(float idleTimer) {
    if (m_returnToIndex == -1) {
        if (m_itemTransition || m_returnToName.empty()) {
            m_returnToIndex = m_index;
        } else if (m_returnToName == c_poseStateName) {
            m_returnToIndex = c_poseStateIndex;
        } else {
            m_returnToIndex = m_machine->getStateIndex(m_returnToName);
            // The index stays -1 here, so the next call searches for the name again.
            if (m_returnToIndex == -1) VD_LOG_FATAL << "return to " << m_returnToName << " not found";
        }
        // Idles are looked up together with the return-to state and not afterwards. They have to
        // be added before the first call, since a later one would keep the index -1.
        for (size_t i = 0; i < m_idles.size();) {
            IdleEntry& idle = m_idles[i];
            if (idle.index == -1) idle.index = m_machine->getStateIndex(idle.name);
            if (idle.index == -1) {
                // The next idle slides into position i, so i must not advance. Dropping unknown
                // names leaves the random choice below with idles that exist.
                m_idles.erase(m_idles.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
    // The own state as return-to means that the object would stay here. With three idles, a random
    // number of 7 picks 7 % 3 = 1, the second one.
    if (idleTimer < 0.0f && m_returnToIndex == m_index && !m_idles.empty())
        return m_idles[static_cast<size_t>(std::rand()) % m_idles.size()].index;
    return m_returnToIndex;
}

int32_t AnimationState::getStateWhenDone(float phase, const std::string& itemText) {
    if (m_whenDoneIndex == -1) {
        if (m_whenDoneName == c_poseStateName) {
            // The marker is a positive index, so it passes the test for a missing target below and
            // waits for the end of the animation like a real state.
            m_whenDoneIndex = c_poseStateIndex;
        } else {
            const int32_t index = m_machine->getStateIndex(m_whenDoneName);
            m_whenDoneIndex = index == -1 ? -2 : index;
        }
    }
    // Without a usable when-done target the phase plays no part: an item or random transition is
    // offered on the first call.
    if (m_whenDoneIndex < 0) {
        if (m_itemTransition) {
            // The target is this state's name with the item text appended. The text can differ
            // from call to call, so the result is not cached.
            const int32_t index = m_machine->getStateIndex(m_name + itemText);
            return index == -1 ? -2 : index;
        }
        if (!m_randomTransitionIndexes.empty()) {
            const size_t i = static_cast<size_t>(std::rand()) % m_randomTransitionIndexes.size();
            // Looked up when first drawn. A name that is not found leaves -1, which means no
            // switch this time, and is searched for again at its next draw.
            if (m_randomTransitionIndexes[i] == -1)
                m_randomTransitionIndexes[i] = m_machine->getStateIndex(m_randomTransitionNames[i]);
            return m_randomTransitionIndexes[i];
        }
        return -1;
    }
    // The ends themselves do not count as done, because a forward animation starts at exactly 0
    // and a backward one at exactly 1. A phase of 1.02 or -0.01 gives the target.
    return phase > 1.0f || phase < 0.0f ? m_whenDoneIndex : -1;
}

bool AnimationState::hasTransitionOnInput(int32_t input) const {
    for (const AnimationTransition& transition : m_transitions) {
        for (int32_t id : transition.input) {
            // Stops where evaluateTransitions stops, so an id behind an unused condition does not
            // count.
            if (id == -1) break;
            if (id == input) return true;
        }
    }
    return false;
}

// Rewrites names and leaves cached indexes alone, so it has to run before the copy's rules are
// first looked up. A transition that was already looked up has an empty name and is not changed.
void AnimationState::replaceStateNames(const std::string& from, const std::string& to) {
    for (AnimationTransition& transition : m_transitions) replaceAllText(transition.targetName, from, to);
    for (IdleEntry& idle : m_idles) replaceAllText(idle.name, from, to);
    replaceAllText(m_returnToName, from, to);
    replaceAllText(m_whenDoneName, from, to);
    for (std::string& name : m_otherStateNames) replaceAllText(name, from, to);
}

}  // namespace kesk::orn2::animationTools
