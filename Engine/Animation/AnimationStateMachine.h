#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimationState.h"
#include "Engine/Core/IStream.h"
#include "Engine/Io/Console/ConsoleNames.h"

namespace kesk::orn2::animationTools {

// The cache file of the animation list's names.
inline constexpr const char* c_animationCachePath = "cache/animationCache.dat";

// The one graph of animation states, built by the mod's animation scripts through the "AnimationStateMachine.*"
// commands, with the list of every bone animation its states name. A state is addressed by its position in the
// list; names compare without case in the index, exactly in setActiveState.
//
// Playback instances, which come with the animated objects that hold them, refer to states by index and into
// their entries: each is to note `generation()` when it is set into a state and to count as in no state once the
// generation has changed, since a second "AnimationStateMachine.init" frees every state of the machine before.
class AnimationStateMachine {
public:
    // Null before the first "AnimationStateMachine.init".
    static AnimationStateMachine* getInstance();
    // Frees the machine with its states and animations and makes a new, empty one.
    static void init();
    // Frees the machine with the animation module's shutdown; lookups then find none until the next init.
    static void destroy();
    // Counts the machines made: it changes with every init.
    static uint32_t generation();

    // Null for an index that is negative or not below the number of states.
    AnimationState* getState(int32_t index) const;
    int32_t getStateCount() const { return static_cast<int32_t>(m_states.size()); }
    // Without regard to case; -1 when no state has the name.
    int32_t getStateIndex(const std::string& name) const;
    // The state the state commands act on; null while there is no machine or it has no states.
    static AnimationState* getActiveState();
    // The same of this machine.
    AnimationState* activeState() const { return m_states.empty() ? nullptr : m_activeState; }
    // -1 for a symbol without a state; 0 beyond 255.
    int32_t getSpeakConnectionState(uint32_t symbol) const;

    // A name in use (in any case) is a fatal report.
    void createState(const std::string& name);
    // The first state of exactly that name. A name not found is a fatal report while a script runs (the
    // console's working path is set), and nothing otherwise.
    void setActiveState(const std::string& name);
    // The character's entry gets the state created last; a character above 127 is a fatal report.
    void addSpeakConnectionSymbol(const std::string& symbol);
    // Drops the state created last, name and all (a copy that got none of its animations).
    void removeLastState();
    void makeActive(AnimationState* state) { m_activeState = state; }

    // The animation read from the file of that name (exactly), read on the first request; null when it cannot
    // be read. The cached names are read first, when the list is empty.
    NamedAnimation* getAnimation(const std::string& fileName);
    // Reads the animation of every name in the cache file, dropping those whose file cannot be read. The cache
    // holds names only, so it never stands in for an animation's file.
    void loadAnimationCache();
    // The list's names, in order.
    void saveAnimationCache();
    const std::vector<std::unique_ptr<NamedAnimation>>& getAnimations() const { return m_animations; }

    void setDebugMode(bool debugMode) { m_debugMode = debugMode; }
    bool getDebugMode() const { return m_debugMode; }
    // Writes nothing: the states are made by their scripts, not saved.
    bool save(io::IStream* stream) const;

private:
    std::vector<std::unique_ptr<NamedAnimation>> m_animations;
    bool m_debugMode = false;
    std::vector<std::unique_ptr<AnimationState>> m_states;
    int32_t m_speakConnections[256];
    std::map<std::string, int32_t, consolenames::NoCaseLess> m_stateIndexByName;
    AnimationState* m_activeState = nullptr;

    AnimationStateMachine();
};

}  // namespace kesk::orn2::animationTools
