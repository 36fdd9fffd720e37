#pragma once
#include "AI/AIBotActionPlan/BotScriptVariable.h"

namespace kesk::vd::ai {

// A typed cell that the statements of one plan share, registered in the bot's variable list, which owns it.
// Statements read and write the value directly.
// Seam: the variables' pools and the plan builders that make them come with the behaviour plans' variables.
template <typename T>
class BAPVariable final : public BotScriptVariable {
public:
    explicit BAPVariable(BotScriptVariableList* ownerList, T initial = T{}) : value(initial), m_ownerList(ownerList) {}

    BotScriptVariableList* getOwnerList() const { return m_ownerList; }

    T value;

private:
    BotScriptVariableList* m_ownerList;
};

// Computes a value from plan variables and stores it in its result variable. Owned by the one statement or
// condition that holds it; it never owns the variables.
// Seam: the expressions themselves come with the behaviour plans' variables.
class BAPExpression {
public:
    virtual ~BAPExpression() = default;
    virtual void evaluate() = 0;
    virtual BotScriptVariable* getResult() const = 0;
};

}  // namespace kesk::vd::ai
