#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Engine/Animation/AnimationStateMachine.h"

namespace vdtest {

// A test client's own animation state machine for its scope, holding the sample level's states in the level's
// order: a soldier's states go on the wire as indexes ranged by the machine's count, which both sides must share.
class SampleLevelStates {
public:
    SampleLevelStates() {
        using kesk::orn2::animationTools::AnimationStateMachine;
        AnimationStateMachine::init();
        std::ifstream script(std::string(VD_SOURCE_DIR) + "/data/vd2740/levels/sample/animations/animationstates.con");
        EXPECT_TRUE(script.good());
        // A copied state counts as one more; its name does not matter here.
        int copies = 0;
        for (std::string line; std::getline(script, line);) {
            std::istringstream words(line);
            std::string command, name;
            words >> command >> name;
            if (command == "AnimationStateMachine.createState") AnimationStateMachine::getInstance()->createState(name);
            if (command == "AnimationStateMachine.copyState")
                AnimationStateMachine::getInstance()->createState("copy" + std::to_string(++copies));
        }
    }
    ~SampleLevelStates() { kesk::orn2::animationTools::AnimationStateMachine::destroy(); }
    SampleLevelStates(const SampleLevelStates&) = delete;
    SampleLevelStates& operator=(const SampleLevelStates&) = delete;
};

}  // namespace vdtest
