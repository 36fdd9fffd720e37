#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/OldConsole.h"
#include "SkeletonFixture.h"
#include "support/BoneAnimationFileBytes.h"

namespace animtest {

// A fresh animation state machine over a temporary working folder, with the animation module's commands
// registered and the main console at full access.
class StateMachineFixture : public SkeletonFixture {
protected:
    StateMachineFixture() {
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
        AnimationStateMachine::init();
    }
    ~StateMachineFixture() override { io::mainConsole.setAccessLevel(m_savedAccess); }

    static AnimationStateMachine& machine() { return *AnimationStateMachine::getInstance(); }

    // A clip of one still bone over two frames, as `name` below the working folder (names reach the disk in
    // lower case).
    void writeClip(const std::string& name) {
        vdtest::BoneAnimationFileBytes file;
        file.header({"bone"}, 2, 15).track(vdtest::stillTrack(2, 32767));
        dir.write(name, file.bytes());
    }

    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }

    int32_t m_savedAccess = 0;
};

}  // namespace animtest
