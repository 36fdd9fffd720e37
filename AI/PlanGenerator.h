#pragma once

namespace kesk::vd::ai {

class BAPStatement;
class Bot;

// The builder of one behaviour's plans: one object serves every bot of the behaviour and keeps a plan request
// per bot.
//
// Seam: the generators of each behaviour family come with the behaviour plans; the tests fake them.
class PlanGenerator {
public:
    virtual ~PlanGenerator() = default;
    // A new plan, or the bot's current one when this generator built it.
    virtual BAPStatement* generatePlan(Bot* bot) = 0;
    virtual bool isPlanRequested(Bot* bot) = 0;
    virtual void clearPlanRequest(Bot* bot) = 0;
    virtual void requestPlan(Bot* bot) = 0;
};

}  // namespace kesk::vd::ai
