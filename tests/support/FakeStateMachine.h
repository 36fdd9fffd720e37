#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"

namespace vdtest {

// A state of the fake machine: its flag word, its face and weapon companions, its three speeds, its sound
// trigger and the pitch of its first camera-shake block (0 for none).
struct FakeState {
    FakeState(std::string stateName, uint32_t stateFlags = 0, std::string faceState = {}, std::string weaponState = {})
        : name(std::move(stateName)), flags(stateFlags), face(std::move(faceState)), weapon(std::move(weaponState)) {}

    std::string name;
    uint32_t flags = 0;
    std::string face;
    std::string weapon;
    std::array<float, 3> speeds{};
    int32_t soundTrigger = 0;
    float shakePitch = 0.0f;
};

// The animation state machine for its scope, built from a table in place of the mod's scripts: states without
// animations, in the order added. The machine goes with the scope.
class FakeStateMachine {
public:
    FakeStateMachine() { kesk::orn2::animationTools::AnimationStateMachine::init(); }
    ~FakeStateMachine() { kesk::orn2::animationTools::AnimationStateMachine::destroy(); }
    FakeStateMachine(const FakeStateMachine&) = delete;
    FakeStateMachine& operator=(const FakeStateMachine&) = delete;

    static kesk::orn2::animationTools::AnimationStateMachine& machine() {
        return *kesk::orn2::animationTools::AnimationStateMachine::getInstance();
    }

    FakeStateMachine& add(const FakeState& row) {
        machine().createState(row.name);
        kesk::orn2::animationTools::AnimationState* state = machine().getState(machine().getStateCount() - 1);
        if (row.flags) state->setFlag(static_cast<int32_t>(row.flags));
        if (!row.face.empty()) state->setOtherState(0, row.face);
        if (!row.weapon.empty()) state->setOtherState(1, row.weapon);
        state->setSpeed(row.speeds[0], row.speeds[1], row.speeds[2]);
        state->setSoundTrigger(row.soundTrigger);
        if (row.shakePitch != 0.0f) state->setCameraShakePitch(0, row.shakePitch, 1.0f);
        return *this;
    }
    FakeStateMachine& add(std::initializer_list<const char*> names) {
        for (const char* name : names) add(FakeState{name});
        return *this;
    }
    // Every state a soldier template looks up by place, less the ones named, then "HandSign_Freeze" with the six
    // signs after it and "FaceLook".
    FakeStateMachine& addSoldierStates(std::initializer_list<const char*> leftOut = {}) {
        for (const char* name : kesk::orn2::world::soldierStateNames()) {
            bool skipped = false;
            for (const char* left : leftOut) skipped = skipped || std::string(left) == name;
            if (!skipped && index(name) < 0) add(FakeState{name});
        }
        add({"HandSign_Freeze", "HandSign_1", "HandSign_2", "HandSign_3", "HandSign_4", "HandSign_5", "HandSign_6"});
        return add({"FaceLook"});
    }
    static int32_t index(const std::string& name) { return machine().getStateIndex(name); }
};

}  // namespace vdtest
