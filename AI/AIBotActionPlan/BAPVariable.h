#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BotScriptVariable.h"
#include "AI/AIPool.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Weapon;

// A typed cell that the statements of one plan share, registered in the bot's variable list, which owns it until
// the bot's next plan is built (`clearBotScriptVariables`). Statements read and write the value directly; deleting
// a variable never touches the statements that point to it. Each instance comes from a pool of its own.
template <typename T>
class BAPVariable final : public BotScriptVariable, public AIPooled<BAPVariable<T>, 64> {
public:
    explicit BAPVariable(BotScriptVariableList* ownerList, T initial = T{}) : value(initial), m_ownerList(ownerList) {}

    BotScriptVariableList* getOwnerList() const { return m_ownerList; }

    T value;

private:
    BotScriptVariableList* m_ownerList;
};

// The instances the plans keep: limits, counters and magazine counts; an object handle; thresholds and heat;
// whether an aim found a solution; an aim vector; the weapon a plan fires (not owned).
using BAPIntVariable = BAPVariable<int32_t>;
using BAPUnsignedVariable = BAPVariable<uint32_t>;
using BAPFloatVariable = BAPVariable<float>;
using BAPBoolVariable = BAPVariable<bool>;
using BAPVec3Variable = BAPVariable<orn2::Vec3>;
using BAPWeaponVariable = BAPVariable<Weapon*>;

// A new variable of the list, appended as its last element; an exhausted pool is fatal.
template <typename T>
BAPVariable<T>* createPlanVariable(BotScriptVariableList& list, T initial) {
    auto* made = new BAPVariable<T>(&list, initial);
    if (!made) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return nullptr;
    }
    list.emplace_back(made);
    return made;
}

// Computes a value from plan variables and stores it in its result variable. Owned by the one statement or
// condition that holds it; it never owns the variables.
class BAPExpression {
public:
    virtual ~BAPExpression() = default;
    virtual void evaluate() = 0;
    virtual BotScriptVariable* getResult() const = 0;
};

template <typename T>
class BAPOpAdd;

// result := left + right with 32-bit wrap-around; the result may be an operand, which makes it an in-place step
// (a counter stepped by a variable holding 1).
template <>
class BAPOpAdd<int32_t> final : public BAPExpression, public AIPooled<BAPOpAdd<int32_t>, 64> {
public:
    BAPOpAdd(BAPVariable<int32_t>* result, BAPVariable<int32_t>* left, BAPVariable<int32_t>* right)
        : m_result(result), m_left(left), m_right(right) {}

    void evaluate() override {
        m_result->value = int32_t(uint32_t(m_right->value) + uint32_t(m_left->value));
    }
    BotScriptVariable* getResult() const override { return m_result; }

private:
    BAPVariable<int32_t>* m_result;
    BAPVariable<int32_t>* m_left;
    BAPVariable<int32_t>* m_right;
};

// An addition from its pool, for an evaluate statement to own; an exhausted pool is fatal.
inline BAPOpAdd<int32_t>* createPlanAddition(BAPVariable<int32_t>* result, BAPVariable<int32_t>* left,
                                             BAPVariable<int32_t>* right) {
    auto* made = new BAPOpAdd<int32_t>(result, left, right);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace kesk::vd::ai
