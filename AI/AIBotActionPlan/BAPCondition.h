#pragma once
#include <cstdint>
#include <vector>

#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/BotScriptVariable.h"
#include "AI/AIPool.h"

namespace kesk::vd::ai {

class Bot;
class Weapon;

// The condition kind codes: alphabetical by class, but for the bomb precision, weapon heat and the plan
// builders' comparison, which come last in their groups.
enum BAPConditionType : int32_t {
    BAPCTLookDeviation = 0,
    BAPCTPrecision = 1,
    BAPCTPrecision3d = 2,
    BAPCTBombPrecision3d = 3,
    BAPCTAnd = 4,
    BAPCTEndOfPath = 5,
    BAPCTFalse = 6,
    BAPCTGeneric1arg = 7,
    BAPCTGeneric2arg = 8,
    BAPCTInsideBattleZone = 9,
    BAPCTIteration = 10,
    BAPCTLineOfFire = 11,
    BAPCTNot = 12,
    BAPCTObjectBehind = 13,
    BAPCTObjectDistance = 14,
    BAPCTObjectDistanceToPoint = 15,
    BAPCTObjectEnemyOccupied = 16,
    BAPCTObjectExists = 17,
    BAPCTObjectHealth = 18,
    BAPCTObjectInFront = 19,
    BAPCTObjectInLandingZone = 20,
    BAPCTObjectInsideFrustum = 21,
    BAPCTObjectLineOfFire = 22,
    BAPCTObjectMoved = 23,
    BAPCTObjectOccupied = 24,
    BAPCTObjectSpeed = 25,
    BAPCTObjectTouchingLand = 26,
    BAPCTObjectValidAiming = 27,
    BAPCTObjectValidPosition = 28,
    BAPCTObjectVisible = 29,
    BAPCTOr = 30,
    BAPCTPointAt = 31,
    BAPCTPosition = 32,
    BAPCTSharedCondition = 33,
    BAPCTTime = 34,
    BAPCTTrue = 35,
    BAPCTWeaponMagAmmo = 36,
    BAPCTWeaponReadyToFire = 37,
    BAPCTWeaponTargetReachable = 38,
    BAPCTWeaponHeat = 39,
    BAPCTOpLessThan = 40,
};

// A test a plan asks for one bot, when its owner's protocol says. Several keep state between evaluations, so
// how often the owner asks is part of the owner's behaviour. Conditions come from their class's pool.
class BAPCondition {
public:
    virtual bool evaluate(Bot* bot) = 0;
    virtual int32_t getType() const = 0;
    virtual ~BAPCondition() = default;

    // The statement or operator that holds it; bookkeeping only, evaluation never reads it.
    void setParent(const void* parent) { m_parent = parent; }
    const void* getParent() const { return m_parent; }

protected:
    BAPCondition() = default;
    BAPCondition(const BAPCondition&) = delete;
    BAPCondition& operator=(const BAPCondition&) = delete;

private:
    const void* m_parent = nullptr;
};

// The base of the conditions that measure another statement of the same plan.
class BAPConnectedCondition : public BAPCondition {};

// The base of the conditions about one target object, named by its AI handle and looked up again at every
// evaluation, so a deleted target is seen at once (AI/AIBotActionPlan/BAPConObject.h).
class BAPConObject : public BAPCondition {
public:
    uint32_t getHandle() const { return m_handle; }

protected:
    explicit BAPConObject(uint32_t handle) : m_handle(handle) {}

    uint32_t m_handle;
};

// The base of the conditions about a weapon, reached through a plan variable so that they follow the plan's
// changes of weapon (AI/AIBotActionPlan/BAPConWeapon.h).
class BAPConWeapon : public BAPCondition {
protected:
    explicit BAPConWeapon(BAPVariable<Weapon*>* weaponVariable) : m_weaponVariable(weaponVariable) {}
    // Null for no variable or no weapon in it.
    Weapon* getWeapon() const { return m_weaponVariable ? m_weaponVariable->value : nullptr; }

    BAPVariable<Weapon*>* m_weaponVariable;
};

// An operator over an owned list of operands, deleted with it in list order.
class BAPBoleanOp : public BAPCondition {
public:
    ~BAPBoleanOp() override;
    virtual void addCondition(BAPCondition* condition) = 0;
    const std::vector<BAPCondition*>& getOperands() const { return m_operands; }

protected:
    BAPBoleanOp();
    // Adopts every condition of the list.
    explicit BAPBoleanOp(const std::vector<BAPCondition*>& conditions);
    void adopt(BAPCondition* condition);

    std::vector<BAPCondition*> m_operands;
};

// True unless an operand is false; stops at the first false one. An empty list is true.
class BAPConAnd final : public BAPBoleanOp, public AIPooled<BAPConAnd, 10> {
public:
    BAPConAnd() = default;
    explicit BAPConAnd(const std::vector<BAPCondition*>& conditions) : BAPBoleanOp(conditions) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTAnd; }
    void addCondition(BAPCondition* condition) override { adopt(condition); }
};

// False unless an operand is true; stops at the first true one. An empty list is false.
class BAPConOr final : public BAPBoleanOp, public AIPooled<BAPConOr, 10> {
public:
    BAPConOr() = default;
    explicit BAPConOr(const std::vector<BAPCondition*>& conditions) : BAPBoleanOp(conditions) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTOr; }
    void addCondition(BAPCondition* condition) override { adopt(condition); }
};

// The negation of its one operand: the first it is given, later ones are ignored and stay unowned. Without an
// operand it is false.
class BAPConNot final : public BAPBoleanOp, public AIPooled<BAPConNot, 10> {
public:
    BAPConNot() = default;
    explicit BAPConNot(BAPCondition* condition) { addCondition(condition); }
    explicit BAPConNot(const std::vector<BAPCondition*>& conditions) {
        if (!conditions.empty()) addCondition(conditions.front());
    }
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTNot; }
    void addCondition(BAPCondition* condition) override {
        if (m_operands.empty()) adopt(condition);
    }
};

// One condition tested once and read by several statements: the shared condition that owns it evaluates and
// publishes into a cell; each copy made with `share` reads the cell (false until the first publication). The
// cell lives until the last shared condition referring to it is gone.
class BAPConSharedCondition final : public BAPCondition, public AIPooled<BAPConSharedCondition, 10> {
public:
    explicit BAPConSharedCondition(BAPCondition* condition);
    ~BAPConSharedCondition() override;
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTSharedCondition; }
    // A copy from the pool that reads the same cell and owns no condition; null when the pool has no block.
    BAPConSharedCondition* share();

private:
    // Pooled as the conditions are: every fire plan built makes shared conditions.
    struct Cell : AIPooled<Cell, 32> {
        bool value = false;
        uint32_t references = 1;
    };
    explicit BAPConSharedCondition(Cell* cell) : m_result(cell) {}

    Cell* m_result;
    BAPCondition* m_condition = nullptr;
};

// True once `duration` of AI time has passed, then again after each further `duration`: counted from the last
// end (a fixed rhythm that catches up) or from the moment it held. Unstarted, the timer starts at its first
// evaluation.
class BAPConTime final : public BAPCondition, public AIPooled<BAPConTime, 10> {
public:
    BAPConTime(float duration, bool fromLastEnd, bool started);
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTTime; }
    float getEndTime() const { return m_endTime; }

private:
    float m_endTime;
    float m_duration;
    bool m_started;
    bool m_fromLastEnd;
};

// False for the first count - 1 evaluations, true from the count-th on (at once for 1 or less).
class BAPConIteration final : public BAPCondition, public AIPooled<BAPConIteration, 5> {
public:
    explicit BAPConIteration(int32_t count) : m_count(count) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTIteration; }

private:
    int32_t m_count;
};

// A test of the plan builder's own, handed back its argument word.
class BAPConGeneric1arg final : public BAPCondition, public AIPooled<BAPConGeneric1arg, 5> {
public:
    using Test = bool (*)(uintptr_t argument, Bot* bot);
    BAPConGeneric1arg(uintptr_t argument, Test test) : m_argument(argument), m_test(test) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTGeneric1arg; }

private:
    uintptr_t m_argument;
    Test m_test;
};

// The same, with a preparing call first whose answer is ignored.
class BAPConGeneric2arg final : public BAPCondition, public AIPooled<BAPConGeneric2arg, 5> {
public:
    using Test = BAPConGeneric1arg::Test;
    BAPConGeneric2arg(uintptr_t argument, Test prepare, Test test)
        : m_argument(argument), m_prepare(prepare), m_test(test) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTGeneric2arg; }

private:
    uintptr_t m_argument;
    Test m_prepare;
    Test m_test;
};

// Whether the bot stands at the end of its current path.
class BAPConEndOfPath final : public BAPCondition, public AIPooled<BAPConEndOfPath, 10> {
public:
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTEndOfPath; }
};

class BAPConTrue final : public BAPCondition, public AIPooled<BAPConTrue, 20> {
public:
    bool evaluate(Bot*) override { return true; }
    int32_t getType() const override { return BAPCTTrue; }
};

class BAPConFalse final : public BAPCondition, public AIPooled<BAPConFalse, 20> {
public:
    bool evaluate(Bot*) override { return false; }
    int32_t getType() const override { return BAPCTFalse; }
};

// The plan builders empty the bot's plan variables before each new plan: each is deleted in list order.
void clearBotScriptVariables(BotScriptVariableList& variables);

}  // namespace kesk::vd::ai
