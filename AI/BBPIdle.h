#pragma once
#include <cstdint>
#include <string>

#include "AI/BBPPattern.h"

namespace kesk::vd::ai {

// The idle plans, what a bot runs when nothing better bids: on the ground and on foot the bot's controls are
// released for as long as the plan runs, While(true, ResetControls(steering, look, buttons)), and the running
// plan is handed back while the bot runs it. The idle behaviour (AI/BBIdle.h) asks the builder's kind and raises
// the request through the kind's own call.
//
// Seam: the aircraft's idle, `BBPIdle3d` (kind 2, a flight value per bot and a move towards where it was), comes
// with the flying moves and the idle wrapper; until then its key builds no generator and says so.
class BBPIdle : public BBPPattern {
public:
    // 1 ground vehicles, 2 aircraft, 3 soldiers on foot.
    virtual int32_t getKind() const = 0;

    // The plan generator a pattern key of the idle behaviour names; null (with a warning for the aircraft's) for
    // any other.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

protected:
    using BBPPattern::BBPPattern;
    // The ground and foot tree: the while statement is taken from its pool first, then its body and condition.
    BAPStatement* buildReleasingLoop() const;
};

class BBPIdle2d final : public BBPIdle {
public:
    explicit BBPIdle2d(int32_t behaviourId) : BBPIdle(behaviourId, "BBPIdle2d") {}
    int32_t getKind() const override { return 1; }
    void request(Bot* bot) { requestPlan(bot); }

protected:
    BAPStatement* build(Bot*) override { return buildReleasingLoop(); }
};

class BBPIdleInfantery final : public BBPIdle {
public:
    explicit BBPIdleInfantery(int32_t behaviourId) : BBPIdle(behaviourId, "BBPIdleInfantery") {}
    int32_t getKind() const override { return 3; }
    void request(Bot* bot) { requestPlan(bot); }

protected:
    BAPStatement* build(Bot*) override { return buildReleasingLoop(); }
};

}  // namespace kesk::vd::ai
