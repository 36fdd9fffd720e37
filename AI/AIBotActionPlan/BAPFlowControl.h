#pragma once
#include <cstdint>
#include <string>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"

namespace kesk::vd::ai {

class BAPCondition;

// Branches, loops, waits and giving up. Each owns its condition(s) and blocks and runs its blocks through the
// bot's interpreter.
class BAPFlowControl : public BAPStatement {
protected:
    using BAPStatement::BAPStatement;
};

// Ends the plan or finishes by a condition. Mode 0: the plan ends (ok false) when the condition holds; mode 1:
// finishes when it holds; mode 2: finishes when it no longer holds. Without a condition modes 0 and 1 fail and
// mode 2 fails without finishing; any other mode always runs on.
class BAPFlowCEnd final : public BAPFlowControl, public AIPooled<BAPFlowCEnd, 10> {
public:
    // The condition may be null.
    BAPFlowCEnd(int32_t behaviourId, int32_t mode, BAPCondition* condition);
    ~BAPFlowCEnd() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTPlanEnd; }
    bool executesItself() const override { return true; }

private:
    BAPCondition* m_condition;
    int32_t m_mode;
};

// Runs the then-block while its condition holds, else the else-block (either may be null: finished at once).
// Without retest the condition is tested when the If starts and the chosen block runs to its end; with retest
// every step, and the If may switch blocks in the middle.
class BAPFlowCIf final : public BAPFlowControl, public AIPooled<BAPFlowCIf, 10> {
public:
    BAPFlowCIf(BAPCondition* condition, BAPStatement* thenBlock, BAPStatement* elseBlock, int32_t behaviourId,
               bool retest);
    ~BAPFlowCIf() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override;
    BAPStatementType getType() const override { return BAPSTIf; }
    bool executesItself() const override { return true; }
    void describe(int32_t detail, std::string& out) const override;

    BAPCondition* getCondition() const { return m_condition; }
    BAPStatement* getThen() const { return m_then; }
    BAPStatement* getElse() const { return m_else; }
    // The block chosen for the running pass; null between passes.
    BAPStatement* getCurrent() const { return m_current; }

private:
    BAPCondition* m_condition;
    BAPStatement* m_then;
    BAPStatement* m_else;
    BAPStatement* m_current = nullptr;
    bool m_retest;
};

// Runs until its condition holds.
class BAPFlowCWait final : public BAPFlowControl, public AIPooled<BAPFlowCWait, 10> {
public:
    BAPFlowCWait(BAPCondition* condition, int32_t behaviourId);
    ~BAPFlowCWait() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTWait; }
    bool executesItself() const override { return true; }

private:
    BAPCondition* m_condition;
};

// Runs its body while the condition holds; finishes only in a step that tests it and finds it false. Testing
// after each pass (the default) it tests before the first pass and after every finished pass, else every step.
class BAPFlowCWhile final : public BAPFlowControl, public AIPooled<BAPFlowCWhile, 10> {
public:
    BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, int32_t behaviourId);
    BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, bool testAfterPass, int32_t behaviourId);
    ~BAPFlowCWhile() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override;
    BAPStatementType getType() const override { return BAPSTWhile; }
    bool executesItself() const override { return true; }

    BAPCondition* getCondition() const { return m_condition; }
    BAPStatement* getBody() const { return m_body; }

private:
    BAPCondition* m_condition;
    BAPStatement* m_body;
    bool m_testNow = true;
    bool m_testAfterPass;
};

// Set flags the bot's own code reads outside the plan; each finishes in its step.
class BAPInterruptControl : public BAPStatement {
public:
    uint64_t getResourceMask() const override { return 0; }
    bool executesItself() const override { return true; }
};

// The vehicle the bot is changing into, for this step only (the bot clears it before every step).
class BAPICChangeVehicle final : public BAPInterruptControl, public AIPooled<BAPICChangeVehicle, 10> {
public:
    explicit BAPICChangeVehicle(uint32_t vehicle) : m_vehicle(vehicle) {}
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTICChangeVehicle; }
    uint32_t getVehicle() const { return m_vehicle; }

private:
    uint32_t m_vehicle;
};

// The bot scouts in this step (cleared before every step).
class BAPICScout final : public BAPInterruptControl, public AIPooled<BAPICScout, 10> {
public:
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTICScout; }
};

// Locks or frees the bot's turning until changed or the plan ends.
class BAPICTurnLock final : public BAPInterruptControl, public AIPooled<BAPICTurnLock, 10> {
public:
    explicit BAPICTurnLock(bool lock) : m_lock(lock) {}
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTICTurnLock; }
    bool locks() const { return m_lock; }

private:
    bool m_lock;
};

}  // namespace kesk::vd::ai
