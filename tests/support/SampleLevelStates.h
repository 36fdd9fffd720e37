#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "Engine/Animation/AnimationStateMachine.h"

namespace vdtest {

// A test client's own animation state machine for its scope, holding the sample level's states in the level's
// order: a soldier's states go on the wire as indexes ranged by the machine's count, which both sides must share.
// A copied state is named as the level's copy names it: the active state's name with the old text replaced.
class SampleLevelStates {
public:
    SampleLevelStates() {
        using kesk::orn2::animationTools::AnimationStateMachine;
        AnimationStateMachine::init();
        std::ifstream script(std::string(VD_SOURCE_DIR) + "/data/vd2740/levels/sample/animations/animationstates.con");
        EXPECT_TRUE(script.good());
        std::string active;
        for (std::string line; std::getline(script, line);) {
            std::istringstream words(line);
            std::string command, name, oldText;
            words >> command >> name >> oldText;
            if (command == "AnimationStateMachine.createState") {
                AnimationStateMachine::getInstance()->createState(name);
                active = name;
            }
            if (command == "AnimationStateMachine.setActiveState") active = name;
            if (command == "AnimationStateMachine.copyState") {
                std::string copy = active;
                for (size_t at = copy.find(oldText); !oldText.empty() && at != std::string::npos;
                     at = copy.find(oldText, at + name.size()))
                    copy.replace(at, oldText.size(), name);
                AnimationStateMachine::getInstance()->createState(copy);
            }
        }
    }
    ~SampleLevelStates() { kesk::orn2::animationTools::AnimationStateMachine::destroy(); }
    SampleLevelStates(const SampleLevelStates&) = delete;
    SampleLevelStates& operator=(const SampleLevelStates&) = delete;

    // The state's index as the level numbers it, -1 for a name it lacks.
    int32_t index(const std::string& name) const {
        return kesk::orn2::animationTools::AnimationStateMachine::getInstance()->getStateIndex(name);
    }
};

}  // namespace vdtest
