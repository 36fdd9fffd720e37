#pragma once
#include <fstream>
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
        const std::string command = "AnimationStateMachine.createState ";
        for (std::string line; std::getline(script, line);)
            if (line.rfind(command, 0) == 0) AnimationStateMachine::getInstance()->createState(line.substr(command.size()));
    }
    ~SampleLevelStates() { kesk::orn2::animationTools::AnimationStateMachine::destroy(); }
    SampleLevelStates(const SampleLevelStates&) = delete;
    SampleLevelStates& operator=(const SampleLevelStates&) = delete;
};

}  // namespace vdtest
