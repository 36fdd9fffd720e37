#pragma once
#include <memory>
#include <vector>

namespace kesk::vd::ai {

// A variable of a bot's plans (AI/AIBotActionPlan/BAPVariable.h), so the bot's list can hold and delete variables
// of every type alike; the bot keeps and owns its list.
class BotScriptVariable {
public:
    virtual ~BotScriptVariable() = default;
};

using BotScriptVariableList = std::vector<std::unique_ptr<BotScriptVariable>>;

}  // namespace kesk::vd::ai
