/*
 * Lets a test play one bot's side of its exchanges with the manager. The test fills public fields
 * beforehand, the overrides answer from them, and public records take what each call brought for
 * the test to read afterwards. Calls that cost time go through `step`, which writes an optional
 * journal line and adds the cost to the wall clock of the `FakeAIClock` the bot was given. Bots
 * that share one clock and one journal therefore give a single order of steps and a single running
 * time. The bot owns neither of them, so both must outlive it.
 */
#pragma once
// A bot for the bot manager's tests and benchmarks, with an AI clock the test sets: the bot answers what the test
// gives it (level of detail, plan state, death, handle, path search replies) and records what it is asked; each
// of its steps moves the clock on by the step's set cost, so the manager's budgets and end times are exact.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "support/NeutralBot.h"

namespace testsupport {

// The AI's clock, moved only by the test and by the fake bots' steps.
class FakeAIClock final : public kesk::vd::ai::IAITimer {
public:
    float getTime() const override { return time; }
    float getFrameTime() const override { return frameTime; }
    double getWallClock() const override { return wallClock; }

    // The bots' steps add their costs here only; `time` and `frameTime` stay put until a test
    // writes them, so a costly step does not look like a later frame.
    double wallClock = 100.0;
    float time = 0.0f;
    float frameTime = 0.1f;
};

class FakeBot final : public NeutralBot {
public:
    using BotLodLevel = kesk::vd::ai::BotLodLevel;

    // What one call of `updatePathfinding` answers.
    struct PathReply {
        // These defaults are the answer of a bot with no queued replies: the call went well,
        // nothing was started and nothing is to be retried.
        bool ok = true;
        bool started = false;
        bool retry = false;
    };

    FakeBot(FakeAIClock& clock, uint32_t index, kesk::orn2::world::IPlayer* player = nullptr,
            std::vector<std::string>* journal = nullptr)
        : m_clock(clock), m_journal(journal), m_index(index), m_player(player) {}

    void setLodLevel(BotLodLevel level) override { lod = level; }
    BotLodLevel getLodLevel() const override { return lod; }

    bool act() override {
        ++acts;
        step("act", actCost);
        return true;
    }
    // The budget is recorded as it stood on entry and is never reduced here, so a caller learns
    // what the step took from the clock alone. The same holds for the other calls that take a
    // budget.
    uint32_t makeDecision(double* budget) override {
        decisionBudgets.push_back(*budget);
        step("decide", decisionCost);
        return 0;
    }
    void sense(double* budget) override {
        senseBudgets.push_back(*budget);
        step("sense", senseCost);
    }
    void updateMemory(double* budget) override {
        memoryBudgets.push_back(*budget);
        step("memory", memoryCost);
    }
    // Uses up one queued reply a call, oldest first. `started` must point somewhere, while `retry`
    // may be null; a queued `retry` is then lost with its reply.
    bool updatePathfinding(double* budget, bool* started, bool* retry) override {
        *started = false;
        if (retry) *retry = false;
        pathBudgets.push_back(*budget);
        PathReply reply;
        if (!pathReplies.empty()) {
            reply = pathReplies.front();
            pathReplies.pop_front();
        }
        // Whether the caller passed `retry` also picks the journal's word, which lets a test tell
        // the two kinds of call apart.
        step(retry ? "path start" : "path", pathCost);
        *started = reply.started;
        if (retry) *retry = reply.retry;
        return reply.ok;
    }
    void reportNoise(uint32_t heard) override {
        noises.push_back(heard);
        step("noise", noiseCost);
    }
    // Goes round `step`, so commits take no time and leave no journal line.
    void commitInputs(bool clearTriggers) override { commits.push_back(clearTriggers); }

    void resetAfterDeath() override { ++resetsAfterDeath; }
    bool updateVehicle(bool* noVehicle) override {
        ++vehicleUpdates;
        if (noVehicle) *noVehicle = false;
        return true;
    }
    bool setupBehaviours() override {
        ++behaviourSetups;
        return true;
    }

    bool hasPlan() const override { return planned; }
    bool isPlanFromVehicleDefault() const override { return planFromVehicleDefault; }
    void requestNewPlan() override { ++planRequests; }

    bool isDead() const override { return dead; }
    bool hasDied() const override { return died; }
    void setDied(bool value) override { died = value; }

    uint32_t getAIHandle() const override { return handle; }
    void setAIHandle(uint32_t value) override { handle = value; }
    uint32_t getSide() const override { return side; }
    uint32_t getBotIndex() const override { return m_index; }
    kesk::vd::ai::AIPlayerRef* getPlayerRef() const override { return &m_player; }
    int32_t getPlayerId() const override { return m_player.getPlayerId(); }
    std::string getName() const override { return m_player.getName(); }
    uint32_t getChangeTarget() const override { return changeTarget; }
    int32_t getSpawnGroup() const override { return spawnGroup; }
    int32_t getKit() const override { return kit; }
    void getSpawnGroupAndKit(int32_t* group, int32_t* kitOut) const override {
        if (group) *group = spawnGroup;
        if (kitOut) *kitOut = kit;
    }
    void setSpawnGroupAndKit(int32_t group, int32_t kitType) override {
        spawnGroup = group;
        kit = kitType;
        ++spawnChoices;
    }
    bool addPotentialObstacle(uint32_t value) override {
        // Inserting at the lower bound keeps the list sorted and free of repeats: 7, 3, 7 leaves
        // 3, 7. A repeat is answered with true as well.
        auto at = std::lower_bound(potentialObstacles.begin(), potentialObstacles.end(), value);
        if (at == potentialObstacles.end() || *at != value) potentialObstacles.insert(at, value);
        return true;
    }
    // Appends to `out` and leaves what it already held.
    void getPotentialObstacles(std::vector<uint32_t>& out) const override {
        out.insert(out.end(), potentialObstacles.begin(), potentialObstacles.end());
    }
    void onAddressed(kesk::orn2::world::IPlayer* player, kesk::vd::ai::IBotManager*) override {
        addressedBy.push_back(player);
    }
    // Counts each call, also one that asks for the setting already in force.
    void enableScriptDebugger(bool on) override { ++debuggerSwitches, debugger = on; }

    // What the test sets.
    BotLodLevel lod = kesk::vd::ai::BLLFull;
    bool planned = false;
    bool planFromVehicleDefault = false;
    bool dead = false;
    bool died = false;
    uint32_t handle = kesk::vd::ai::c_noHandle;
    uint32_t side = 1;
    // What the spawn choice gave the bot's player, and how often it did.
    int32_t spawnGroup = 0;
    int32_t kit = -1;
    int32_t spawnChoices = 0;
    uint32_t changeTarget = kesk::vd::ai::c_noHandle;
    double actCost = 0.0;
    double decisionCost = 0.0;
    double senseCost = 0.0;
    double memoryCost = 0.0;
    double pathCost = 0.0;
    double noiseCost = 0.0;
    // Emptied from the front as the calls come, so queue one reply for each call that needs its
    // own answer.
    std::deque<PathReply> pathReplies;

    // What the bot was asked.
    uint32_t acts = 0;
    // The potential obstacles handed over, each once, ascending as the bot keeps them.
    std::vector<uint32_t> potentialObstacles;
    std::vector<double> decisionBudgets;
    std::vector<double> senseBudgets;
    std::vector<double> memoryBudgets;
    std::vector<double> pathBudgets;
    std::vector<uint32_t> noises;
    std::vector<bool> commits;
    uint32_t resetsAfterDeath = 0;
    uint32_t vehicleUpdates = 0;
    uint32_t behaviourSetups = 0;
    uint32_t planRequests = 0;
    std::vector<kesk::orn2::world::IPlayer*> addressedBy;
    uint32_t debuggerSwitches = 0;
    bool debugger = false;

private:
    // The one place where a bot moves the clock. With index 2 and a cost of 0.25, a `sense` at
    // 100.0 journals "sense 2" and leaves the clock at 100.25. A cost of 0 is still journalled.
    void step(const char* what, double cost) {
        if (m_journal) m_journal->push_back(std::string(what) + " " + std::to_string(m_index));
        m_clock.wallClock += cost;
    }

    FakeAIClock& m_clock;
    std::vector<std::string>* m_journal;
    uint32_t m_index;
    // Mutable because the const `getPlayerRef` hands out a pointer through which the reference can
    // be changed.
    mutable kesk::vd::ai::AIPlayerRef m_player;
};

}  // namespace testsupport
