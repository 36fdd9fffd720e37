#pragma once
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Game/GameServer/GameRules.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// The console's side of the round rules: each command reads a rule of the running game server's record and writes
// it through the game server, in the rule's own type. Active while a game server exists.
class GameRuleCommands {
public:
    static GameRuleCommands* active() {
        static GameRuleCommands commands;
        return runningGameServer() ? &commands : nullptr;
    }
    template <auto Rule>
    RuleValue<Rule> get() const {
        return runningGameServer()->getRules().*Rule;
    }
    template <auto Rule>
    void set(RuleValue<Rule> value) {
        runningGameServer()->setRule<Rule>(value);
    }
};

// A rule as a property ("game.spawnDelay", "game.spawnDelay 5"), and as a setter alone ("game.setMinorVictory").
template <auto Rule>
using RuleProperty = orn2::ConsoleProperty<&GameRuleCommands::get<Rule>, &GameRuleCommands::set<Rule>>;
template <auto Rule>
using RuleSetter = orn2::ConsoleMethod<&GameRuleCommands::set<Rule>>;

}  // namespace kesk::vd
