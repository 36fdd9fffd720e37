#pragma once
#include <cstdint>
#include <string>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIPool.h"

namespace kesk::vd::ai {

class BAPCondition;

// Waits until its condition holds. Its mask reserves inputs in a parallel combiner without writing them.
class BAPAIdle final : public BAPAction, public AIPooled<BAPAIdle, 10> {
public:
    BAPAIdle(BAPCondition* condition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId);
    ~BAPAIdle() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTIdle; }
    bool executesItself() const override { return true; }
    void describe(int32_t detail, std::string& out) const override;

private:
    BAPCondition* m_condition;
};

// Evaluates its expression once and finishes; without one it finishes without evaluating. From its own pool.
class BAPAEvaluate final : public BAPStatement, public AIPooled<BAPAEvaluate, 10> {
public:
    explicit BAPAEvaluate(BAPExpression* expression) : m_expression(expression) {}
    ~BAPAEvaluate() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTEvaluate; }
    bool executesItself() const override { return true; }

private:
    BAPExpression* m_expression;
};

// Tells the bot about an object it senses: kind 0 adds the amount to the notification count of the bot's
// sensing record of the object. Another kind is reported and otherwise ignored. Finishes in its step.
class BAPANotifyBot final : public BAPAction, public AIPooled<BAPANotifyBot, 10> {
public:
    // The variables are the plan's; either may be null (nothing is added then).
    BAPANotifyBot(uint32_t kind, BAPVariable<int32_t>* amount, BAPVariable<uint32_t>* object)
        : m_kind(kind), m_amount(amount), m_object(object) {}

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTNotifyBot; }
    bool executesItself() const override { return true; }

private:
    uint32_t m_kind;
    BAPVariable<int32_t>* m_amount;
    BAPVariable<uint32_t>* m_object;
};

// Wakes (or rests) the physics of the bot's own object, when that is a primary object and needs the change.
// Finishes in its step.
class BAPAPhysicsEnable final : public BAPAction, public AIPooled<BAPAPhysicsEnable, 10> {
public:
    explicit BAPAPhysicsEnable(bool enable) : m_enable(enable) {}

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTPhysicsEnable; }
    bool executesItself() const override { return true; }
    bool enables() const { return m_enable; }

private:
    bool m_enable;
};

// Marks the scout behaviour satisfied once its sense condition holds; its stop condition ends it untouched.
// Carried out by the sense entry.
class BAPASense final : public BAPAction, public AIPooled<BAPASense, 5> {
public:
    BAPASense(BAPCondition* senseCondition, BAPCondition* stopCondition, int32_t behaviourId);
    ~BAPASense() override;

    // Only reports that the kind needs its entry.
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTSense; }
    bool executesItself() const override { return false; }

    BAPCondition* getSenseCondition() const { return m_senseCondition; }
    BAPCondition* getStopCondition() const { return m_stopCondition; }

private:
    BAPCondition* m_senseCondition;
    BAPCondition* m_stopCondition;
};

// Asks the bot to refresh what it knows of its vehicle; finishes in its step.
class BAPAUpdateVehicle final : public BAPAction, public AIPooled<BAPAUpdateVehicle, 10> {
public:
    explicit BAPAUpdateVehicle(int32_t behaviourId) : BAPAction(0, 0, behaviourId) {}

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    uint64_t getResourceMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTUpdateVehicle; }
    bool executesItself() const override { return true; }
};

}  // namespace kesk::vd::ai
