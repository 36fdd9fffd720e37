#pragma once
// The strategic AI of one side: the side's strategic map, its force estimates, its units (one record per bot, by
// bot index) and its candidate strategies. The AI main object gives it a slice of each of its turns; `update` is a
// resumable phase machine that checks its budget (0.95 of the slice, on the AI's wall clock) after every phase and
// resumes at the phase that is due on the next call. The bots and the strategic areas give and withdraw orders
// through the unit operations (AI/SAIUnits.cpp).
//
// The unit refresh (the force estimates) and the map's own update run in full (AI/SAIEstimates.cpp, AI/SAIMap*);
// the object pass and strategy choice (AI/SAIStrategy.cpp) and the distribution of forces (AI/SAIDistribution.cpp)
// make the strategic step; the spawn choice (AI/SAISpawnChoice.cpp) gives waiting units their kit and group, which
// the game's spawn pass then uses, and answers the game's question for a new bot player's group.
//
// Seam, a named step that does nothing yet: the game's respawn of a
// teleported bot.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AI/ISAI.h"
#include "AI/SAIUnit.h"

namespace kesk::vd::ai {

class AIObject;
class AIPlayerRef;
class AIStrategicObject;

// One candidate strategy of a side with its scores.
struct SAIStrategyEntry {
    float previousScore = 0.0f;
    float score = 0.0f;
    float chosenTime = 0.0f;
    int32_t extensions = 1;
    Strategy* strategy = nullptr;
};

class SAI : public ISAI {
public:
    using UnitSet = std::set<uint32_t>;
    // (bot index, the object it was ordered to or -1).
    using WaitingUnit = std::pair<int32_t, int32_t>;

    static constexpr float c_startTime = -1000.0f;
    static constexpr double c_budgetShare = 0.95;
    // How long a unit standing in the area of its order waits before the area orders it again.
    static constexpr float c_footReorderSeconds = 20.0f;
    static constexpr float c_vehicleReorderSeconds = 35.0f;
    static constexpr int32_t c_noRecordLocation = -22;
    static constexpr int32_t c_noRecordTarget = -44;
    static constexpr int32_t c_bestCellCount = 10;

    // The phases of `update`, by the number `phase` holds.
    enum Phase : int32_t {
        PStart = 18,
        PBegin = 0,
        PUnits = 2,
        PMap = 1,
        PStrategic = 3,
        PObjects = 5,
        PStrategy = 6,
        PTemperatures = 7,
        PBotPositions = 8,
        PDistribution = 9,
        PResources = 10,
        PDefence = 11,
        PAttack = 12,
        PArtillery = 13,
        PNoArea = 14,
    };

    // The map always has one cell; the dimensions are taken and not used.
    SAI(int32_t side, int32_t xDimension, int32_t yDimension, float minX, float minZ, float maxX, float maxZ);
    ~SAI() override;
    SAI(const SAI&) = delete;
    SAI& operator=(const SAI&) = delete;

    void addStrategy(Strategy* strategy) override;
    void update(float timeSlice) override;
    void selectBestCells() override;
    void addBot(Bot* bot) override;
    void requeueUnit(int32_t botIndex) override;
    void placeUnit(int32_t botIndex) override;
    // Also takes the bot off the new bots, so one added and removed before the next strategic step never
    // becomes a unit.
    void removeBot(Bot* bot) override;
    void setMapXDimension(int32_t) override {}
    void setMapYDimension(int32_t) override {}
    SAIMap* getSAIMap() override { return m_map.get(); }
    bool isHostileSide(int32_t side) const override { return bitOf(m_hostileSideMask, side); }
    bool isFriendlySide(int32_t side) const override { return bitOf(m_friendlySideMask, side); }
    float* getEnemyStrength() override { return m_enemyStrength; }
    float* getEnemyClassCount() override { return m_enemyClassCount; }
    // Entries 17 to 46 of the map's new tables (AI/SAIEstimates.cpp).
    void completeStatistics(float* friendly, float* hostile) override;
    void updateUnitLocation(int32_t botIndex) override;
    int32_t releaseAssignedUnits(int32_t objectId) override;
    bool releaseUnit(int32_t objectId, UnitIterator& at) override;
    // Two sets nothing fills.
    bool eraseMark(int32_t key) override { return m_marks.erase(key) != 0; }
    bool hasFlag(int32_t key) const override { return m_flags.count(key) != 0; }
    void eraseFlag(int32_t key) override { m_flags.erase(key); }
    int32_t assignUnit(UnitIterator& at, int32_t objectId, int32_t botIndex, bool attack) override;
    bool haveObjectsChanged() const override { return m_objectsChanged; }
    void addTeleportedBot(int32_t botIndex) override { m_teleportedBots.push_back(botIndex); }
    orn2::Vec2 getStrategyHeat(uint32_t index) const override;
    std::string listStrategies() const override;
    Strategy* getCurrentStrategy() const override;
    void addPendingSpawn(int32_t spawnGroup) override { ++m_pendingSpawns[spawnGroup]; }
    int32_t getPendingSpawns(int32_t spawnGroup) const override;
    int32_t getUnitLocation(int32_t botIndex) const override;
    int32_t getUnitTarget(int32_t botIndex) const override;
    int32_t getAssignedArea(int32_t botIndex) const override;
    // What the bot behaviours read of a unit: its location and the object it is ordered to (-22 and -44 without
    // a record, so that a bot unknown here never looks settled).
    int32_t getBotArea(int32_t botIndex) const { return getUnitLocation(botIndex); }
    int32_t getAssignedObjectId(int32_t botIndex) const { return getUnitTarget(botIndex); }

    // The spawn choice. A group drawn over the side's usable groups, each weighed by the temperature of the object
    // of most influence there, five bases more per free vehicle of its area less the spawns already pending there,
    // and at least a base (a tenth of the highest temperature); it counts one pending spawn. 0 when no group is
    // usable. A teleported bot is sent to it, and the game gives it to a new bot player.
    virtual int32_t chooseSpawnGroup();
    // A kit drawn over the kit templates the side may take, weighed by `computeKitWeight` against the six enemy
    // counts, and a group: the bot's own when it has one (nothing changes), after a draw above 0.5 the usable
    // group nearest to the object (squared ground distance below 1e9), else `chooseSpawnGroup`. False, with
    // group -1 and the kit, when the side owns no group. A side without an allowed kit keeps the bot's kit.
    bool chooseKitAndSpawnGroup(const float* enemyCounts, int32_t objectId, Bot& bot);
    // 1 + the sum over the six classes of (strength × enemies × the class's weight) squared.
    static float computeKitWeight(const float* enemyCounts, const int32_t* battleStrengths);

    // A map restart: scores and force estimates to 0 and a new cycle from the start; units and the strategy in
    // force stay.
    bool reset();
    // The entry becomes the strategy in force: the map takes its modifiers and every order and role of the side
    // is withdrawn. Nothing for the entry already in force.
    void selectStrategy(size_t entry);

    // The bot manager's notices: a dead bot waits for its spawn, a living one is placed again, and one whose
    // vehicle changed is re-filed where it stands.
    void onBotDied(int32_t botIndex) { requeueUnit(botIndex); }
    void onBotRespawned(int32_t botIndex) { placeUnit(botIndex); }
    void updateBotUnit(int32_t botIndex) { updateUnitLocation(botIndex); }
    void onBotVehicleChanged(int32_t botIndex) { updateUnitLocation(botIndex); }

    SAIMap* getMap() const { return m_map.get(); }
    int32_t getSide() const { return m_side; }
    int32_t getPhase() const { return m_phase; }
    float getLastStrategicTime() const { return m_lastStrategicTime; }
    bool isMapUpdateComplete() const { return m_mapUpdateComplete; }
    bool hasDistributionChanged() const { return m_distributionChanged; }
    int32_t getAttackStrength() const { return m_attackStrength; }
    int32_t getDefenceStrength() const { return m_defenceStrength; }
    int32_t getFreeStrength() const { return m_freeStrength; }
    bool isSurplusAttack() const { return m_surplusAttack; }
    bool isSurplusDefence() const { return m_surplusDefence; }
    const float* getOwnStrength() const { return m_ownStrength; }
    const float* getOwnClassCount() const { return m_ownClassCount; }
    uint32_t getFriendlySideMask() const { return m_friendlySideMask; }
    uint32_t getHostileSideMask() const { return m_hostileSideMask; }
    const int32_t* getBestCells() const { return m_bestCells; }
    const std::vector<SAIStrategyEntry>& getStrategies() const { return m_strategies; }
    // Null for an index outside the table or without a record.
    SAIUnit* getUnit(int32_t botIndex) const;
    size_t getUnitCapacity() const { return m_units.size(); }
    const std::vector<Bot*>& getNewBots() const { return m_newBots; }
    const std::list<WaitingUnit>& getWaitingUnits() const { return m_waitingUnits; }
    const std::list<int32_t>& getTeleportedBots() const { return m_teleportedBots; }
    UnitSet& unitsToDistribute() { return m_unitsToDistribute; }
    UnitSet& committedUnits() { return m_committedUnits; }

protected:
    // The steps of the phases; those filled by later work do nothing here. A test may follow or steer them.
    // The force estimates from the side's unit grid, halved each cycle (AI/SAIEstimates.cpp).
    virtual void updateUnits();
    // True when the map finished a whole update within the budget (seconds of wall clock).
    virtual bool updateMap(double budget);
    // One object's assessment for the side; true when the pass is through (AI/SAIStrategy.cpp).
    virtual bool updateStrategicObjects();
    // A forced strategy with an entry wins; otherwise the scores decide (see the file).
    virtual void chooseStrategy();
    virtual void modifyStrategicObjectsTemperatures();
    virtual void updateUnitStates();
    virtual void updateBotPos();
    // The distribution's phases (AI/SAIDistribution.cpp); the artillery's does nothing.
    virtual void updateDistr();
    virtual void distributeResources();
    virtual void distributeDefence();
    virtual void distributeAttack();
    virtual void distributeArtillery() {}
    virtual void distributeWNA();
    // A waiting unit is given its kit and spawn group from the side's estimate of the enemy classes.
    virtual void chooseKitAndSpawnGroup(int32_t lastTarget, Bot& bot) {
        chooseKitAndSpawnGroup(m_enemyClassCount, lastTarget, bot);
    }
    // The game spawns the player of a teleported bot anew at its group.
    virtual void respawnPlayer(AIPlayerRef&) {}

private:
    static bool bitOf(uint32_t mask, int32_t side) { return side >= 0 && side < 32 && ((mask >> side) & 1u) != 0; }
    // Runs the phases from `m_phase`; false when the call ends.
    bool runPhase(double start, double budget);
    // The phases from the strategy choice on.
    bool runStep(double start, double budget);
    bool spent(double start, double budget) const;
    // More than the settings' strategic interval of AI game time since the last strategic step.
    bool intervalPassed() const;
    // The bot's AI object when it is a unit; null otherwise.
    static AIObject* unitObjectOf(const Bot& bot);
    // The object the bot's position belongs to for this side; null when none rates it above 0.
    AIStrategicObject* objectOfPosition(const Bot& bot) const;
    void handOverTeleported(int32_t botIndex);
    void eraseFirstWaiting(int32_t botIndex);
    void reattributeArea(AIStrategicObject& area);
    void reorderIdleUnits(AIStrategicObject& area, float now);
    // A unit's strategic strengths (attack, defence, their mean); false without a unit record or plug-in.
    struct UnitStrengths {
        float attack = 0.0f;
        float defence = 0.0f;
        float mean = 0.0f;
    };
    bool strengthsOf(uint32_t botIndex, UnitStrengths& out) const;
    // Every attacker (or defender) role of the object is given up.
    void releaseRoles(AIStrategicObject& object, bool attackers);
    // The candidates of the list with a value above 0.1, highest first; the attack pass also counts its pool.
    void rankCandidates(const std::vector<AIStrategicObject*>& objects, bool defence, int32_t& pool);
    // The candidates from `first` on are dropped, and the orders to those in the attack mode given released.
    int32_t releaseCandidatesFrom(size_t first, bool attackMode);
    // The orders of the least valued candidate in that mode that has any.
    int32_t releaseLeastValued(bool attackMode);
    // Each takes one unit in turn, the lowest assignment ratio first, until none can; how many.
    int32_t recruitOneByOne(std::vector<AIStrategicObject*>& queue);
    // The kit drawn over the kit table; `keep` when the side may take none.
    int32_t drawKit(const float* enemyCounts, int32_t keep);

    std::unique_ptr<SAIMap> m_map;
    // The unit refresh's list, kept from cycle to cycle.
    std::vector<uint32_t> m_unitHandles;
    bool m_mapUpdateComplete = false;
    int32_t m_bestCells[c_bestCellCount] = {};
    UnitSet m_unitsToDistribute;
    std::vector<std::unique_ptr<SAIUnit>> m_units;
    std::list<WaitingUnit> m_waitingUnits;
    std::vector<Bot*> m_newBots;
    int32_t m_attackStrength = 0;
    int32_t m_defenceStrength = 0;
    UnitSet m_committedUnits;
    std::list<int32_t> m_teleportedBots;
    std::vector<SAIStrategyEntry> m_strategies;
    size_t m_currentStrategy = 0;
    float m_enemyStrength[6] = {};
    float m_enemyClassCount[6] = {};
    float m_ownStrength[6] = {};
    float m_ownClassCount[6] = {};
    int32_t m_phase = PStart;
    float m_lastStrategicTime = c_startTime;
    int32_t m_side;
    uint32_t m_friendlySideMask;
    uint32_t m_hostileSideMask;
    bool m_distributionChanged = true;
    bool m_objectsChanged = false;
    bool m_restartObjectPass = true;
    size_t m_objectCursor = 0;
    std::map<int32_t, int32_t> m_pendingSpawns;
    std::set<int32_t> m_marks;
    std::set<int32_t> m_flags;
    // The spawn choice's tables, refilled by every choice.
    struct KitChoice {
        float weight;
        int32_t kitType;
    };
    struct SpawnCandidate {
        int32_t spawnGroup;
        float temperature;
        int32_t unitCount;
    };
    std::vector<KitChoice> m_kitTable;
    std::vector<SpawnCandidate> m_spawnCandidates;
    std::vector<int32_t> m_sideGroups;
    std::vector<uint32_t> m_freeVehicles;
    // The distribution's state and tables.
    struct Candidate {
        int32_t objectId;
        float value;
    };
    int32_t m_freeStrength = 0;
    bool m_surplusAttack = false;
    bool m_surplusDefence = false;
    std::vector<Candidate> m_candidates;
    std::vector<int32_t> m_targets;
    std::vector<AIStrategicObject*> m_queue;
};

// Makes the strategic AI of a side.
std::unique_ptr<SAI> createSAI(int32_t side, int32_t xDimension, int32_t yDimension, float minX, float minZ,
                               float maxX, float maxZ);

}  // namespace kesk::vd::ai
