#pragma once
#include <cstdint>
#include <string>

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd::ai {

class AIPlayerRef;
class IBotManager;

// A bot's level of detail: how much of its work the bot manager schedules. Every per-level setting holds the
// first three in this order; a bot at `BLLNone` gains no priority and makes no decision.
enum BotLodLevel : uint32_t { BLLFull = 0, BLLMedium = 1, BLLLight = 2, BLLNone = 3 };

constexpr uint32_t c_botLodLevelCount = 3;

// One bot as the bot manager reaches it: a game player that the AI drives. The manager owns it, calls its steps
// under the budgets it hands out (seconds of wall clock), and hears from it what it needs to schedule it. Plain
// and abstract: no reference count.
//
// Seam: these are the operations the bot manager asks of a bot. The rest of the bot's interface (orders,
// weights, targets, memory, paths, shot feedback) and its one implementation, `BotMain` (AI/BotMain.h), come
// with the bot itself (#106); until then the bots the manager drives are the test support's fakes.
class Bot {
public:
    virtual ~Bot() = default;

    virtual void setLodLevel(BotLodLevel level) = 0;
    virtual BotLodLevel getLodLevel() const = 0;

    // One step of the bot's plan; the manager ignores the result.
    virtual bool act() = 0;
    // The bot's decision step within *budget.
    virtual uint32_t makeDecision(double* budget) = 0;
    // Sight, then the memory of what was seen, each within its *budget.
    virtual void sense(double* budget) = 0;
    virtual void updateMemory(double* budget) = 0;
    // The bot's path search within *budget: false when it failed. The bot clears the flags first; *started is
    // set while a search runs on into later frames, *retry (when given) when the bot wants to start one later.
    virtual bool updatePathfinding(double* budget, bool* started, bool* retry) = 0;
    // A loud object of the handle (the bot's side's information about it) is within earshot.
    virtual void reportNoise(uint32_t handle) = 0;
    // The bot's inputs go to its player; with true the trigger inputs are cleared first.
    virtual void commitInputs(bool clearTriggers) = 0;

    // The player died: the bot drops its plan and its state of play.
    virtual void resetAfterDeath() = 0;
    // The object the player controls is looked at again; *noVehicle (when given) says it has none.
    virtual bool updateVehicle(bool* noVehicle) = 0;
    virtual bool setupBehaviours() = 0;

    // The bot runs a plan it chose; one of its vehicle kind's default behaviour does not count as chosen.
    virtual bool hasPlan() const = 0;
    virtual bool isPlanFromVehicleDefault() const = 0;
    virtual void requestNewPlan() = 0;

    // Its player is not alive, or the bot is switched off.
    virtual bool isDead() const = 0;
    // The death was reported (by the manager's hook); cleared when the player is back.
    virtual bool hasDied() const = 0;
    virtual void setDied(bool died) = 0;

    // The handle of the side's information about the object the bot controls; `c_noHandle` for none.
    virtual uint32_t getAIHandle() const = 0;
    virtual void setAIHandle(uint32_t handle) = 0;
    virtual uint32_t getSide() const = 0;
    virtual uint32_t getBotIndex() const = 0;
    virtual AIPlayerRef* getPlayerRef() const = 0;
    virtual int32_t getPlayerId() const = 0;
    virtual std::string getName() const = 0;
    // The handle of the vehicle the bot wants to enter; `c_noHandle` for none.
    virtual uint32_t getChangeTarget() const = 0;
    // A player of the bot's own team has asked the bot for its place.
    virtual void onAddressed(orn2::world::IPlayer* player, IBotManager* manager) = 0;
    // Makes (true) or deletes (false) the bot's plan debugger; a bot that has one keeps it.
    virtual void enableScriptDebugger(bool on) = 0;

protected:
    Bot() = default;
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;
};

}  // namespace kesk::vd::ai
