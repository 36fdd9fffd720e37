#pragma once
#include <memory>
#include <vector>

namespace kesk::vd::ai {

// A variable of a bot's plans. Seam: the variables and their expressions come with the plan language (#108 and
// the plan variables of the behaviour plans); the bot keeps and owns its list.
class BotScriptVariable {
public:
    virtual ~BotScriptVariable() = default;
};

using BotScriptVariableList = std::vector<std::unique_ptr<BotScriptVariable>>;

}  // namespace kesk::vd::ai
