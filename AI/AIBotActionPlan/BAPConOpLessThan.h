#pragma once
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

// left < right of two plan variables, each first refreshed by its expression when it has one, so an expression
// writing a compared variable is seen fresh. Strict and ordered: equal values and not a number are false. It owns
// its expressions, never the variables. Instances for float and int, each from a pool of its own.
template <typename T>
class BAPConOpLessThan final : public BAPCondition, public AIPooled<BAPConOpLessThan<T>, 64> {
public:
    BAPConOpLessThan(BAPExpression* leftExpression, BAPVariable<T>* left, BAPExpression* rightExpression,
                     BAPVariable<T>* right)
        : m_leftExpression(leftExpression), m_left(left), m_rightExpression(rightExpression), m_right(right) {}
    ~BAPConOpLessThan() override {
        delete m_leftExpression;
        delete m_rightExpression;
    }

    bool evaluate(Bot*) override {
        if (m_leftExpression) m_leftExpression->evaluate();
        if (m_rightExpression) m_rightExpression->evaluate();
        return m_left->value < m_right->value;
    }
    int32_t getType() const override { return BAPCTOpLessThan; }

private:
    BAPExpression* m_leftExpression;
    BAPVariable<T>* m_left;
    BAPExpression* m_rightExpression;
    BAPVariable<T>* m_right;
};

// A comparison from its class's pool, with its parent still to be set by whoever adopts it; an exhausted pool is
// fatal.
template <typename T>
BAPConOpLessThan<T>* createPlanLessThan(BAPExpression* leftExpression, BAPVariable<T>* left,
                                        BAPExpression* rightExpression, BAPVariable<T>* right) {
    auto* made = new BAPConOpLessThan<T>(leftExpression, left, rightExpression, right);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

extern template class BAPConOpLessThan<float>;
extern template class BAPConOpLessThan<int32_t>;

}  // namespace kesk::vd::ai
