/*
 * Holds the one state machine in a function-local holder and builds, names and finds its states.
 * createState appends a state and makes it the active one, so the state commands that follow act
 * on it. A state's position in the vector is its index, and the name map and the active pointer
 * refer to the same states, so the three have to change together.
 */
#include "Engine/Animation/AnimationStateMachine.h"

#include <algorithm>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::animationTools {

namespace {

std::unique_ptr<AnimationStateMachine>& machineHolder() {
    static std::unique_ptr<AnimationStateMachine> machine;
    return machine;
}

uint32_t s_generation = 0;

}  // namespace

AnimationStateMachine::AnimationStateMachine() {
    // -1 marks a symbol without a state, since 0 is the index of the first state.
    std::fill(std::begin(m_speakConnections), std::end(m_speakConnections), -1);
}

AnimationStateMachine* AnimationStateMachine::getInstance() { return machineHolder().get(); }

void AnimationStateMachine::init() {
    std::unique_ptr<AnimationStateMachine>& holder = machineHolder();
    // The old machine goes before the new one exists, so that nothing of it can be reached from the new.
    holder.reset();
    // The constructor is private, so std::make_unique could not reach it.
    holder.reset(new AnimationStateMachine());
    ++s_generation;
}

void AnimationStateMachine::destroy() {
    // Without a machine nothing is freed, so the generation stays as it is.
    if (!machineHolder()) return;
    machineHolder().reset();
    ++s_generation;
}

uint32_t AnimationStateMachine::generation() { return s_generation; }

AnimationState* AnimationStateMachine::getState(int32_t index) const {
    if (index < 0 || index >= getStateCount()) return nullptr;
    return m_states[static_cast<size_t>(index)].get();
}

int32_t AnimationStateMachine::getStateIndex(const std::string& name) const {
    const auto found = m_stateIndexByName.find(name);
    return found == m_stateIndexByName.end() ? -1 : found->second;
}

AnimationState* AnimationStateMachine::getActiveState() {
    const AnimationStateMachine* machine = getInstance();
    return machine ? machine->activeState() : nullptr;
}

int32_t AnimationStateMachine::getSpeakConnectionState(uint32_t symbol) const {
    return symbol <= 255 ? m_speakConnections[symbol] : 0;
}

void AnimationStateMachine::createState(const std::string& name) {
    if (getStateIndex(name) != -1) {
        VD_LOG_FATAL << "createState. State already exists:" << name;
        return;
    }
    const int32_t index = getStateCount();
    m_stateIndexByName.emplace(name, index);
    // The states sit behind unique_ptr, so pointers to them stay valid when the vector grows;
    // copyState relies on this.
    m_states.push_back(std::make_unique<AnimationState>(this, index, name));
    m_activeState = m_states.back().get();
}

void AnimationStateMachine::setActiveState(const std::string& name) {
    for (const std::unique_ptr<AnimationState>& state : m_states) {
        if (state->getName() == name) {
            m_activeState = state.get();
            return;
        }
    }
    const std::string& workingPath = io::mainConsole.getWorkingPath();
    if (workingPath.empty()) return;
    VD_LOG_FATAL << workingPath << " state not found: " << name;
}

void AnimationStateMachine::addSpeakConnectionSymbol(const std::string& symbol) {
    // As a signed byte, 128 to 255 turn negative and are refused below. An empty symbol uses slot
    // 0.
    const auto character = static_cast<int8_t>(symbol.empty() ? '\0' : symbol[0]);
    if (character < 0) {
        VD_LOG_FATAL << "addSpeakConnectionSymbol not found:" << symbol;
        return;
    }
    m_speakConnections[character] = getStateCount() - 1;
}

void AnimationStateMachine::removeLastState() {
    if (m_states.empty()) return;
    AnimationState* last = m_states.back().get();
    const auto found = m_stateIndexByName.find(last->getName());
    // Erases the name only if it still leads to this very state. This comes before pop_back, which
    // frees the name being looked up.
    if (found != m_stateIndexByName.end() && found->second == last->getIndex()) m_stateIndexByName.erase(found);
    if (m_activeState == last) m_activeState = nullptr;
    m_states.pop_back();
}

bool AnimationStateMachine::save(io::IStream*) const { return false; }

}  // namespace kesk::orn2::animationTools
