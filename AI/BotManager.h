#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/Bot.h"
#include "AI/IBotManager.h"

namespace kesk::vd::ai {

class IAITimer;
class Information;
class ManagedBot;
class PersonalityTableSet;
class SAI;

// The manager's view of one bot: the bot (owned), its scheduling state and its statistics. Made with the bot,
// ended only by the manager's reset.
struct BotRecord {
    std::unique_ptr<Bot> bot;
    // 2 while the action pass has the bot on the dead list, 0 once it is revived.
    uint32_t state = 0;
    // Grow by the level's priority each frame the bot is seen; 0 once it is served.
    uint32_t decisionPriority = 0;
    uint32_t pathPriority = 0;
    uint32_t sensingPriority = 0;
    bool pathSearchRunning = false;
    // AI frame time since the bot's last decision.
    double waitTime = 0.0;
    uint32_t actionSteps = 0;
    uint32_t decisionSteps = 0;
    uint32_t sensingSteps = 0;
    double actionTime = 0.0;
    double decisionTime = 0.0;
    double sensingTime = 0.0;
    bool lastPathSearchSucceeded = true;
    bool pathSearchPostponed = false;
    double pathTime = 0.0;
    // Reported against the bot since the last frame, credited to the bot of `damageAttacker`.
    float pendingDamage = 0.0f;
    uint32_t damageAttacker = 0;
};

// Owns every bot and shares the bots' part of each AI frame among them. Each frame's `action` revives the bots
// whose players live again, maps the controlled objects to their bots, applies the damage reported since the
// last frame and runs five passes, each on its own share of the budget and each ending at the first bot after
// its end time: the bots' plans (0.4 of the budget), then of the remaining 0.6 decisions and path searches by
// their quotients, and of what those leave 0.1 to the noise pass and 0.9 to sensing. Bots are chosen by level
// of detail, by how long they have waited and by priorities that grow while a bot is passed over; a pass that
// ends early resumes next frame by the order of its lists and queues. Time is the timer's wall clock.
//
// Bots come from a pool of the settings' most bots built with the manager (taken in order by `addBot`, each at
// the record index it takes), or are built when added unspawned; every added bot sees as far as the settings'
// view distance. A bot whose player dies waits on the dead list; a deactivated bot keeps its record without a
// player until a new AI player reuses it.
//
// Each bot the action pass reaches refills its armed object's weapons by the bot skill (`IPIArmament::addAmmoTime`).
//
// Seams: the strategic AI, once there is one, hears of each bot's death, respawn and change of vehicle (and
// `reuseDeactivatedBot` hands it the reused bot). The refill reaches the fire arms' magazines through their weapon
// models, at the rate each model gives.
class BotManager final : public IBotManager, public IBotManagerModifier {
public:
    static constexpr double c_actionShare = 0.4;
    static constexpr double c_noiseShare = 0.1;
    static constexpr double c_sensingShare = 0.9;
    // Bots sensed in one frame.
    static constexpr uint32_t c_sensingPlaces = 2;
    static constexpr size_t c_playerIdTableSize = 256;
    // A weapon is heard for this long (AI game seconds) after its last shot.
    static constexpr float c_shotNoiseTime = 3.0f;

    explicit BotManager(IAITimer& timer);
    ~BotManager() override;

    // The frame's entry, with the bots' share of the frame's AI time (wall-clock seconds).
    void action(const double& budget);

    // Takes a built bot into a new record, whose index is the record count: on the active list, or (not yet
    // spawned) on the dead list until its player lives. Its player id, when not negative, is entered in the
    // player-id table, which grows to hold it. The bot is the last added. The index.
    uint32_t enterBot(std::unique_ptr<Bot> bot, bool spawned);

    // The player becomes a bot of the side, on foot or put into the vehicle (which it, or an object above it, a
    // player must be able to control). Refused while the records are full (or the most bots is unset), for a
    // player that already has a bot, a player that is not the game's, a vehicle nobody can drive, and when what
    // the player then controls has no AI object. A refusal leaves no last-added bot.
    bool addBot(orn2::world::IPlayer* player, uint32_t side, PersonalityTableSet* moralTable,
                const float* baseWeights, orn2::world::IObject* vehicle);
    // A new bot for a player not yet spawned, on the dead list until its player lives; its callers check the
    // count. Always true.
    bool addUnspawnedBot(orn2::world::IPlayer* player, uint32_t side, PersonalityTableSet* moralTable,
                         const float* baseWeights);
    // The first deactivated bot, in the order they were deactivated, becomes the player's, renamed, on the dead
    // list until its player lives. False when none waits.
    bool reuseDeactivatedBot(orn2::world::IPlayer* player, uint32_t side, const std::string& name);
    // The first dead bot of the side is deactivated and loses its player; its index, or -1.
    int32_t releaseDeadBotOfSide(uint32_t side);
    // The player's bot, when it is dead, is deactivated and loses its player; its index, or -1 (also for a
    // living bot, which stays as it was).
    int32_t deactivateBot(int32_t playerId);
    // The game player goes: a bot that still holds it lets it go, and its id no longer names the bot.
    void forgetPlayer(orn2::world::IPlayer* player);
    const std::list<std::unique_ptr<ManagedBot>>& getPool() const { return m_botPool; }
    size_t getPlayerIdTableSize() const { return m_botIndexByPlayerId.size(); }
    void clearLastAddedBot() { m_lastAddedBot = nullptr; }

    // IBotManager
    uint32_t getBotCount() const override { return static_cast<uint32_t>(m_records.size()); }
    uint32_t getNumberOfActiveBots() const override;
    uint32_t getNumberOfDeactivedBots() const override { return static_cast<uint32_t>(m_deactivatedBots.size()); }
    Bot* getBot(uint32_t index) const override { return m_records[index]->bot.get(); }
    Bot* getBotChecked(uint32_t index) const override;
    Bot* getBotByPlayerId(int32_t playerId) const override;
    Bot* getBotByName(const std::string& name) const override;
    Bot* getBotByAIObject(AIObject* object) const override;
    Bot* getLastAddedBot() const override { return m_lastAddedBot; }
    void onVehicleChanged(int32_t playerId, AIObject* object) override;
    void onPlayerDied(int32_t playerId) override;
    void onPlayerRespawned(int32_t playerId) override;
    void addDamage(float amount, uint32_t botIndex, uint32_t attackerIndex) override;
    orn2::world::IObject* getChangeTargetObject(orn2::world::IPlayer* player) override;
    void onAddressedByPlayer(orn2::world::IPlayer* other, orn2::world::IPlayer* aiPlayer) override;
    bool reset() override;
    void setShowBotSense(bool show) override { m_showBotSense = show; }
    bool isShowBotSense() const override { return m_showBotSense; }

    // IBotManagerModifier
    void setLodLevelTicks(uint32_t full, uint32_t medium, uint32_t light) override;
    void setLodLevelPriority(uint32_t full, uint32_t medium, uint32_t light) override;
    void setPlannedDecisionMakingThreshold(const double& full, const double& medium, const double& light) override;
    void setUnplannedDecisionMakingThreshold(const double& full, const double& medium,
                                             const double& light) override;
    void setDecisionMakingInterleave(uint32_t planned, uint32_t unplanned) override;
    void setSensingQuotient(uint32_t sensing, uint32_t memoryUpdate) override;
    void setSystemQuotient(uint32_t decisionMaking, uint32_t pathfinding, uint32_t sensing) override;
    uint32_t getLodLevelFullTicks() const override { return m_lodTicks[BLLFull]; }
    uint32_t getLodLevelMediumTicks() const override { return m_lodTicks[BLLMedium]; }
    uint32_t getLodLevelLightTicks() const override { return m_lodTicks[BLLLight]; }
    uint32_t getLodLevelFullPriority() const override { return m_lodPriority[BLLFull]; }
    uint32_t getLodLevelMediumPriority() const override { return m_lodPriority[BLLMedium]; }
    uint32_t getLodLevelLightPriority() const override { return m_lodPriority[BLLLight]; }
    double getPlannedDecisionMakingThresholdFull() const override { return m_plannedThreshold[BLLFull]; }
    double getPlannedDecisionMakingThresholdMedium() const override { return m_plannedThreshold[BLLMedium]; }
    double getPlannedDecisionMakingThresholdLight() const override { return m_plannedThreshold[BLLLight]; }
    double getUnplannedDecisionMakingThresholdFull() const override { return m_unplannedThreshold[BLLFull]; }
    double getUnplannedDecisionMakingThresholdMedium() const override { return m_unplannedThreshold[BLLMedium]; }
    double getUnplannedDecisionMakingThresholdLight() const override { return m_unplannedThreshold[BLLLight]; }
    uint32_t getPlannedDecisionMakingInterleave() const override { return m_plannedInterleave; }
    uint32_t getUnplannedDecisionMakingInterleave() const override { return m_unplannedInterleave; }
    double getSensingQuotient() const override { return m_sensingQuotient; }
    double getMemoryUpdateQuotient() const override { return m_memoryUpdateQuotient; }
    double getSystemDecisionMakingQuotient() const override { return m_decisionMakingQuotient; }
    double getSystemPathfindingQuotient() const override { return m_pathfindingQuotient; }
    double getSystemSensingQuotient() const override {
        return 1.0 - m_pathfindingQuotient - m_decisionMakingQuotient;
    }
    void resetAllBotStatistics() override;
    void resetBotStatistics(uint32_t index) override;
    uint32_t getBotActionSteps(uint32_t index) const override;
    uint32_t getBotDecisionSteps(uint32_t index) const override;
    uint32_t getBotSensingSteps(uint32_t index) const override;
    double getBotActionTime(uint32_t index) const override;
    double getBotDecisionTime(uint32_t index) const override;
    double getBotSensingTime(uint32_t index) const override;
    bool isBotPathSearchRunning(uint32_t index) const override;
    bool hasBotPathSearchSucceeded(uint32_t index) const override;
    bool isBotPathSearchPostponed(uint32_t index) const override;
    double getBotPathTime(uint32_t index) const override;
    void enableBotScriptDebugger(bool on) override;

    // For checks: the bot indexes on each list in order, the record, and the bots of each level the last action
    // pass met.
    const std::list<uint32_t>& getActiveBots() const { return m_activeBots; }
    const std::list<uint32_t>& getDeadBots() const { return m_deadBots; }
    const std::list<uint32_t>& getDeactivatedBots() const { return m_deactivatedBots; }
    const BotRecord* getRecord(uint32_t index) const;
    uint32_t getLodCount(uint32_t level) const { return level < c_botLodLevelCount ? m_lodCount[level] : 0; }
    uint32_t getNoiseCursor() const { return m_noiseCursor; }

private:
    using Queue = std::vector<BotRecord*>;

    void setDefaults();
    // The strategic AI of the bot's side while the strategic AI runs; null otherwise.
    static SAI* runningSAIOf(const Bot& bot);
    double clock() const;
    Information* resolve(const Bot& bot) const;
    // The record of the player's bot, or null.
    BotRecord* recordOfPlayer(int32_t playerId) const;
    // The player-id table names the bot of `index` (-1: none) under the id; a negative id is ignored.
    void setPlayerEntry(int32_t playerId, int32_t index);
    // The bot goes out of play without its player.
    void deactivate(Bot& bot);
    // The field of record `index`; zero for an index not below the count.
    template <typename T>
    T statistic(uint32_t index, T BotRecord::*field) const;

    void reviveBots();
    void rebuildBotMap();
    void applyPendingDamage();
    void updateActions(double budget);
    void updateDecisionMaking(double budget);
    void updatePathfinding(double budget);
    void updateNoise(double budget);
    void startSearching(BotRecord* record);
    // Answers the node after the one taken off.
    std::list<BotRecord*>::iterator endSearching(std::list<BotRecord*>::iterator node);
    void updateSensing(double budget);

    IAITimer& m_timer;
    Queue m_plannedDecisionQueue;
    Queue m_unplannedDecisionQueue;
    Queue m_sensingQueue;
    Queue m_pathQueue;
    std::list<BotRecord*> m_searchingBots;
    // The nodes of searches that ended, kept for the next ones to start.
    std::list<BotRecord*> m_spareSearchNodes;
    std::vector<std::unique_ptr<BotRecord>> m_records;
    std::list<uint32_t> m_activeBots;
    std::list<uint32_t> m_deadBots;
    std::list<uint32_t> m_deactivatedBots;
    std::vector<int32_t> m_botIndexByPlayerId;
    uint32_t m_lodPriority[c_botLodLevelCount] = {};
    uint32_t m_plannedInterleave = 0;
    uint32_t m_unplannedInterleave = 0;
    double m_plannedThreshold[c_botLodLevelCount] = {};
    double m_unplannedThreshold[c_botLodLevelCount] = {};
    uint32_t m_lodTicks[c_botLodLevelCount] = {};
    double m_decisionMakingQuotient = 0.0;
    double m_pathfindingQuotient = 0.0;
    double m_sensingQuotient = 0.0;
    double m_memoryUpdateQuotient = 0.0;
    uint32_t m_lodCount[c_botLodLevelCount] = {};
    uint32_t m_noiseCursor = 0;
    // A controlled object, its bot's place on the active list and the bot's record.
    struct BotOfObject {
        AIObject* object;
        uint32_t order;
        uint32_t index;
    };
    // The controlled objects and their bots, sorted by object, the first bot of the active list kept for each.
    std::vector<BotOfObject> m_botByAIObject;
    std::vector<BotRecord*> m_workList;
    // The noise pass's listeners: each active bot whose own object resolves, its side and where it is this frame.
    struct Listener {
        Bot* bot;
        int32_t side;
        orn2::Vec3 at;
    };
    std::vector<Listener> m_listeners;
    Bot* m_lastAddedBot = nullptr;
    bool m_showBotSense = false;
    // Built with the manager, taken from the front; kept over a reset, deleted with the manager.
    std::list<std::unique_ptr<ManagedBot>> m_botPool;
};

}  // namespace kesk::vd::ai
