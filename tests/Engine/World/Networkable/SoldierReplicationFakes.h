/*
 * Stands in for a soldier without any engine behind it: getters return fields a test has set, and
 * most setters store into the same fields, so a value applied by a read can be compared on the
 * receiver. Where the number of calls matters they are appended to lists, which nothing here
 * clears; a test that wants the calls of one read clears them or notes their size first.
 */
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Animation/AnimationStateInstance.h"
#include "Engine/World/ISoldierReplication.h"
#include "ReplicationFakes.h"

namespace nettest {

// A soldier as its networkable sees it: what it offers is plain fields, and what the networkable hands it is
// kept, call by call, for the test to read.
class FakeSoldier : public ReplicatedObject, public ISoldierReplication {
public:
    using ReplicatedObject::ReplicatedObject;

    float getPointAngle() override { return pointAngle; }
    void setPointAngle(float v) override { pointAngle = v; }
    float getTurnAngle() override { return turnAngle; }
    void setTurnAngle(float v) override { turnAngle = v; }
    void getTurnLimits(float& left, float& right) override { left = turnLimits[0], right = turnLimits[1]; }
    void getPointLimits(float& up, float& down) override { up = pointLimits[0], down = pointLimits[1]; }
    void getMovementInput(int8_t& first, int8_t& second) override { first = input[0], second = input[1]; }
    void setMovementInput(int8_t first, int8_t second) override { input[0] = first, input[1] = second; }
    // Hands out the instances themselves, so a state set through the pointer changes lower or
    // upper. Other channels have none.
    animationTools::AnimationStateInstance* getAnimationChannel(int32_t channel) override {
        return channel == 0 ? &lower : channel == 1 ? &upper : nullptr;
    }
    // Recorded without touching lower or upper, which lets a test tell a state handed over by id
    // from one set on the instance.
    void setAnimationStateById(int32_t channel, int32_t state) override { statesById.emplace_back(channel, state); }
    uint32_t getActiveItem() override { return activeItem; }
    // The active item stays as it was; a receiver's choice shows in the list alone.
    void selectItem(int8_t index) override { selected.push_back(index); }
    uint16_t getNetworkStateBits() override { return stateBits; }
    void setNetworkStateBits(uint16_t bits) override { stateBits = bits; }
    void applyDamage(float amount) override { damage.push_back(amount); }
    bool isDead() override { return dead; }
    void setDead(bool on) override { dead = on; }
    bool isExplosionReacting() override { return exploding; }
    bool hasActiveKitPart() override { return hasKitPart; }
    int32_t getActiveKitPartState() override { return kitPartState; }
    void setActiveKitPartState(int32_t state) override { kitPartState = state, kitPartStates.push_back(state); }
    bool getActiveKitPartFlag() override { return kitPartFlag; }

    float pointAngle = 0.0f, turnAngle = 0.0f;
    // Left and right, and up and down below, differ in size on purpose: angles are coded over the
    // larger one both ways, 90 and 80 degrees.
    float turnLimits[2] = {-60.0f, 90.0f};
    float pointLimits[2] = {80.0f, -45.0f};
    int8_t input[2] = {0, 0};
    animationTools::AnimationStateInstance lower, upper;
    uint32_t activeItem = 0;
    uint16_t stateBits = 0;
    bool dead = false, exploding = false;
    bool hasKitPart = false, kitPartFlag = false;
    int32_t kitPartState = 1;
    std::vector<std::pair<int32_t, int32_t>> statesById;
    std::vector<int8_t> selected;
    std::vector<float> damage;
    std::vector<int32_t> kitPartStates;
};

}  // namespace nettest
