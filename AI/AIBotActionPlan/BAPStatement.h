#pragma once
#include <cstdint>

namespace kesk::vd::ai {

// One statement of a bot's plan, the root of its statement tree; deleted through its destructor. It carries an
// owner link: the behaviour that handed it over, then the bot that runs it.
//
// Seam: the statement kinds, their resource masks, pools and the trace ring come with the plan language (#107,
// #108); until then this is all the bot needs of a plan.
class BAPStatement {
public:
    virtual ~BAPStatement() = default;

    // The bot or the behaviour that holds the plan now; compared, never called through.
    void setOwner(const void* owner) { m_owner = owner; }
    const void* getOwner() const { return m_owner; }

protected:
    BAPStatement() = default;
    BAPStatement(const BAPStatement&) = delete;
    BAPStatement& operator=(const BAPStatement&) = delete;

private:
    const void* m_owner = nullptr;
};

// What builds the one plan a bot makes itself, right after its vehicle changed: a trigger of one input whose
// conditions are constant.
//
// Seam: the trigger statement and the constant conditions come with the plan language (#107), which sets the
// maker; until then none is set and the bot goes without that plan, which it would drop unrun at its next act
// step anyway.
class BuiltInPlanMaker {
public:
    virtual ~BuiltInPlanMaker() = default;
    // A trigger of `input` with an always-true first and an always-false second condition, the resource mask
    // in two words and the behaviour id; null when it cannot be made.
    virtual BAPStatement* makeTrigger(uint32_t input, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId) = 0;
};

inline BuiltInPlanMaker* builtInPlanMaker = nullptr;

}  // namespace kesk::vd::ai
