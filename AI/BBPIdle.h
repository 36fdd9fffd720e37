#pragma once
#include <cstdint>
#include <memory>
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

    // The plan generator a pattern key of the idle behaviour names; null (with a warning) for any other.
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

// An aircraft idles under an idle label at the point where it was when the plan was built: its controls are reset
// once (look and buttons, not steering) and, while it moves faster than 0.1 or is airborne, it flies on towards
// that point with no end, at the bot's flight value as its minimum altitude (100 until the idle behaviour sets
// 50). A running plan is handed back while its root is still an idle label. A bot whose own handle does not
// resolve gets no tree.
class BBPIdle3d final : public BBPIdle {
public:
    explicit BBPIdle3d(int32_t behaviourId);
    int32_t getKind() const override { return 2; }
    // Stores the bot's flight value and raises its request.
    void setFlightValue(float value, Bot* bot);
    // 0 for a bot beyond the rows.
    float getFlightValue(Bot* bot);

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;

private:
    std::unique_ptr<float[]> m_flightValues;
};

}  // namespace kesk::vd::ai
