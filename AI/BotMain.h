#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/Bot.h"
#include "AI/MemoryEntry.h"
#include "AI/NoiseRecord.h"
#include "AI/PathFinding/AStarLocalSearch.h"
#include "AI/PotentialObstacle.h"
#include "AI/ShotFeedback.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/NodeResource.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2 {
class RandomGenerator;
struct Frustum;
}

namespace kesk::vd::ai {

class AIObject;
class IAIPathfinding;
class Information;
class PersonalityTableSet;
class PlanInterpreter;
class UrgencyGenerator;
class UrgencyMerger;

// An object gathered by one sensing cycle: its squared distance from the bot and the bot's side's information
// about it.
struct SensingCandidate {
    float distanceSquared;
    uint32_t handle;
};

// The bot: the whole state of one bot behind the bot interface. It drives its game player through one input
// record, runs the plan of the behaviour that bids highest through its vehicle kind's plan interpreter and
// keeps the weights, orders, targets and shot feedback that statements and behaviours leave with it. All AI
// times are the AI clock's game time; decision budgets are its wall clock.
//
// Its senses: sight looks at one distance shell of its view per cycle, nearest objects first, within its budget;
// what it saw is remembered, re-tested in turn and forgotten; what it hears is kept in noise records; fire events
// make its danger. Sight, memory and hearing live in BotSensing.cpp, BotMemory.cpp and BotHearing.cpp.
//
// Its path search and following live in BotPathSearch.cpp and its potential obstacles in BotObstacles.cpp. The moral
// tables, waypoint lists, behaviours, plans and interpreters are those of AI/PersonalityTableSet.h,
// AI/WaypointList.h, AI/BotBehaviour.h and AI/AIPlanInterpreter/PlanInterpreter.h.
class BotMain : public Bot {
public:
    class Path;

    static constexpr float c_mostNegative = -std::numeric_limits<float>::max();
    static constexpr float c_decisionBandLow = 0.87f;
    static constexpr float c_decisionBandHigh = 1.15f;
    static constexpr float c_parachuteHeight = 5.0f;
    static constexpr float c_poseHoldTime = 10.0f;
    static constexpr float c_proneAimDrop = 0.7f;
    // The input ids the bot writes; every other id stays absent from its record.
    static constexpr uint64_t c_inputMask = 0x3F | (1ull << 8) | (1ull << 10) | (0x7FFull << 14) | (3ull << 28);

    // Every argument but the player and the record may be null; the bot owns the player reference and the
    // record, not the rest.
    BotMain(AIPlayerRef* player, uint32_t botIndex, const float* baseWeights, float moralRate, int32_t combatParameter,
            float moral, const BotOrder* order, PersonalityTableSet* moralTable, BehaviourRecord* record,
            PlanInterpreter* interpreter, uint32_t side, UrgencyMerger* merger, UrgencyGenerator** mergerChildren);
    ~BotMain() override;

    // Class-wide: the behaviour count and the basic weights (one per behaviour id, kept by pointer) shared by
    // every bot; the settings set both.
    static void setBehaviourCount(uint8_t count) { s_behaviourCount = count; }
    static uint8_t getBehaviourCount() { return s_behaviourCount; }
    static void setBasicWeights(const float* weights) { s_basicWeights = weights; }
    static const float* getBasicWeights() { return s_basicWeights; }

    // Bot
    void setLodLevel(BotLodLevel level) override { m_lodLevel = level; }
    BotLodLevel getLodLevel() const override { return m_lodLevel; }
    bool act() override;
    uint32_t makeDecision(double* budget) override;
    void emptyHook() override {}
    void addMoral(float delta) override;
    void sense(double* budget) override;
    void updateMemory(double* budget) override;
    bool updatePathfinding(double* budget, bool* started, bool* retry) override;
    void resetAfterDeath() override;
    bool updateVehicle(bool* noVehicle) override;
    bool setupBehaviours() override;
    float getParameterA() const override { return m_parameterA; }
    const float* getOrderWeights() const override { return m_orderWeights; }
    WaypointList* getWaypointList() const override { return m_waypoints.get(); }
    void setWaypointList(WaypointList* list) override;
    void setLandingZone(AILandingZone* zone) override { m_landingZone = zone; }
    AILandingZone* getLandingZone() const override { return m_landingZone; }
    bool setOrder(const BotOrder& order) override;
    bool setOrderWithTargets(const BotOrder& order, const std::vector<uint32_t>& targets) override;
    const std::vector<uint32_t>& getOrderTargets(uint8_t behaviourId) const override;
    bool hasPlan() const override { return !m_newPlanRequested; }
    bool isPlanFromVehicleDefault() const override { return m_planFromVehicleDefault; }
    void requestNewPlan() override { m_newPlanRequested = true; }
    BAPStatement* getCurrentPlan() const override { return m_plan; }
    void setCurrentPlan(BAPStatement* plan) override { m_plan = plan; }
    bool isTurnLocked() const override { return m_turnLock; }
    void setTurnLock(bool locked) override { m_turnLock = locked; }
    bool ordersEnabled() const override { return m_ordersEnabled; }
    bool isOrderBehaviour(uint8_t behaviourId) const override { return behaviourId == m_orderBehaviour; }
    bool isOrderTarget(uint32_t handle, const BotBehaviour* behaviour) const override;
    void setFireTarget(int32_t handle) override;
    int32_t getFireTarget() const override { return m_fireTarget; }
    float getFireTargetTime() const override { return m_fireTargetTime; }
    const std::vector<MemoryEntry*>& getEnemyEntries() const override { return m_enemyEntries; }
    MemoryEntry* getMemoryEntry(uint32_t handle) const override;
    bool addSensedNotification(uint32_t handle, int32_t amount) override;
    const std::vector<MemoryEntry*>& getNeutralEntries() const override { return m_neutralEntries; }
    const std::vector<FireEventRef>& getFireEvents() const override { return m_fireEvents; }
    float getDanger() const override { return m_danger; }
    float getDangerOwnType() const override { return m_dangerOwnType; }
    float getDangerRecent() const override { return m_dangerRecent; }
    const std::vector<NoiseRecord*>& getHeardList() const override { return m_heardList; }
    std::vector<uint32_t>& getSharedList() override { return m_sharedList; }
    int32_t getPlayerId() const override;
    int32_t getVehicleInputId() const override;
    AIPlayerRef* getPlayerRef() const override { return m_playerRef.get(); }
    void commitInputs(bool clearTriggers) override;
    bool isDead() const override;
    bool setSide(uint32_t side) override;
    void setName(const std::string& name) override;
    bool isDeactivated() const override { return m_deactivated; }
    void setDeactivated(bool deactivated) override { m_deactivated = deactivated; }
    uint32_t getAIHandle() const override { return m_aiHandle; }
    void setAIHandle(uint32_t handle) override { m_aiHandle = handle; }
    uint32_t getSide() const override { return m_side; }
    bool skipsChangeRamp() const override { return false; }
    uint32_t getBotIndex() const override { return m_botIndex; }
    BehaviourRecord* getBehaviourRecord() const override { return m_behaviourRecord.get(); }
    std::string getName() const override;
    bool requestPath(const orn2::Vec3& destination, int32_t kind, float radius) override;
    bool updatePathProgress() override;
    bool getNextPathPoint(bool* arrived, MapPos* cell) override;
    float getBodyRadius() override;
    uint32_t getWaypointCount() const override;
    int32_t getFirstWaypointIndex() const override;
    MapPos getWaypoint(int32_t index) const override;
    uint32_t getPathPointCount() const override;
    int32_t getNextPathIndex() const override;
    MapPos getPathPoint(int32_t index) const override;
    const orn2::Vec2* getPathEnd() const override;
    bool hasArrived() const override;
    uint32_t getPathMode() const override { return m_pathMode; }
    bool addPotentialObstacle(uint32_t handle) override;
    void getPotentialObstacles(std::vector<uint32_t>& out) const override;
    int32_t getSpawnGroup() const override;
    int32_t getKit() const override;
    void getSpawnGroupAndKit(int32_t* group, int32_t* kit) const override;
    void setSpawnGroupAndKit(int32_t group, int32_t kit) override;
    bool cannotAct() override;
    void enableScriptDebugger(bool on) override;
    BAPDebugger* getScriptDebugger() const override { return m_scriptDebugger.get(); }
    void reportContact(uint32_t projectileId, const orn2::world::IObject* object, const orn2::Vec3& point) override;
    void onCollision(uint32_t projectileId, const orn2::Vec3& point) override;
    void reportNoise(uint32_t handle) override;
    void addFireEvent(AIFireEvent* event, uint32_t key) override;
    void reportSighting(uint32_t handle, const orn2::Vec3& localPoint, int32_t boneIndex, Information* info) override;
    bool hasDied() const override { return m_died; }
    void setDied(bool died) override { m_died = died; }
    void addMoveUrgency(float urgency) override { m_moveUrgencySum += urgency; }
    void addFireUrgency(float urgency) override { m_fireUrgencySum += urgency; }
    float getMoveUrgencyAverage() const override { return m_moveUrgencyAverage; }
    // What the behaviours added since the last smoothing.
    float getMoveUrgencySum() const { return m_moveUrgencySum; }
    float getFireUrgencySum() const { return m_fireUrgencySum; }
    float getFireUrgencyAverage() const override { return m_fireUrgencyAverage; }
    bool getPathWatch(uint32_t* out) const override;
    void updateBelowObjects() override;
    void requestPose(uint32_t pose) override;
    void updateAirFlag() override;
    bool getAirFlag() const override { return m_airFlag; }
    void clearAddressed() override;
    void onAddressed(orn2::world::IPlayer* player, IBotManager* manager) override;
    int32_t getAddressedHandle() const override { return m_addressedHandle; }
    float getAddressedTime() const override { return m_addressedTime; }
    void setChangeTarget(uint32_t handle) override { m_changeTarget = handle; }
    uint32_t getChangeTarget() const override { return m_changeTarget; }
    void markScouting() override { m_scouting = true; }
    bool isScouting() const override { return m_scouting; }

    void getRecentShooters(std::vector<FireEventRef>& out) const override;
    // The time of the newest recent fire event of the key; false and -1000.0 when there is none.
    virtual bool getLastFireTime(uint32_t key, float* time);
    void acknowledgeCollision(uint32_t projectileId) override;
    const orn2::Vec3* reportShot(bool* follow, uint32_t projectileId, const orn2::Vec3& launchPoint) override;

    PlanInterpreter* getInterpreter() const override { return m_interpreter; }
    void setInterpreter(PlanInterpreter* interpreter) { m_interpreter = interpreter; }
    UrgencyMerger* getUrgencyMerger() const { return m_urgencyMerger; }
    UrgencyGenerator** getUrgencyChildren() const { return m_urgencyChildren; }
    const float* getBehaviourWeights() const { return m_behaviourWeights.get(); }
    // The behaviour under the record's id; null for none.
    BotBehaviour* getCurrentBehaviour() const;
    BotBehaviour* getBehaviour(uint32_t id) const { return id < s_behaviourCount ? m_behaviours[id] : nullptr; }
    const std::vector<std::vector<uint16_t>>& getBehaviourGroups() const { return m_behaviourGroups; }
    void requestVehicleCheck() override { m_vehicleCheckRequested = true; }
    bool isVehicleCheckRequested() const { return m_vehicleCheckRequested; }
    bool isDefaultPlanActive() const { return m_defaultPlanActive; }
    void resetInputs(bool steering, bool look, bool buttons) override;
    // Where to aim at a sighted soldier: its position, lowered when it lies.
    orn2::Vec3 poseAimPoint(AIObject* target) const;
    void setPrecisionTime(float time) override { m_precisionTime = time; }
    int32_t getStrengthThreshold() const override { return m_combatParameter; }
    float getPrecisionTime() const { return m_precisionTime; }
    float getScoutFactor() const override { return m_scoutFactor; }
    void setScoutFactor(float factor) override { m_scoutFactor = factor; }
    void recomputeWeights();
    void setBehaviour(BotBehaviour* behaviour, int32_t id);
    void resetBehaviours();
    float getSectorAge(uint32_t sector) const override {
        return sector < m_sectorAges.size() ? m_sectorAges[sector] : 0.0f;
    }
    void clearSectorAge(uint32_t sector) override {
        if (sector < m_sectorAges.size()) m_sectorAges[sector] = 0.0f;
    }
    void smoothUrgencies();
    // A shared point that stays at the origin.
    static const orn2::Vec3& originPointA();
    static const orn2::Vec3& originPointB();
    // The pose step, run at the end of every act step.
    void applyPose();

    float getMoral() const { return m_moral; }
    void setMoral(float moral) { m_moral = moral; }
    uint8_t getMoralBand() const { return m_moralBand; }
    void setMoralBand(uint8_t band) { m_moralBand = band; }
    const float* getMoralWeights() const { return m_moralWeights; }
    void setMoralWeights(const float* weights) { m_moralWeights = weights; }
    void setOrdersEnabled(bool enabled) { m_ordersEnabled = enabled; }
    // For the bot manager, which hands a bot built in advance to a player: the record index it takes, and the
    // caller's moral table and base weights (neither owned).
    void setBotIndex(uint32_t index) { m_botIndex = index; }
    void setMoralTable(PersonalityTableSet* table) { m_moralTable = table; }
    PersonalityTableSet* getMoralTable() const { return m_moralTable; }
    void setBaseWeights(const float* weights) { m_baseWeights = weights; }

    // For the aimer and for checks.
    ShotFeedback& getShotFeedback() { return *m_shotFeedback; }
    ShotFeedback* getShotRecord() override { return m_shotFeedback.get(); }
    float getLastShotTime() const override { return m_lastShotTime; }
    const PlayerInput& getInput() const { return *m_input; }
    PlayerInput& getInput() { return *m_input; }
    uint32_t getRequestedPose() const { return m_requestedPose; }
    bool isPoseChangePending() const { return m_poseChangePending; }
    const std::vector<uint32_t>& getBelowObjects() const { return m_belowObjects; }
    float getBelowObjectsTime() const { return m_belowObjectsTime; }
    float getVehicleChangeTime() const override { return m_vehicleChangeTime; }
    const std::vector<uint32_t>& getObjectsBelow() override {
        updateBelowObjects();
        return m_belowObjects;
    }
    float getLastSensingTime() const { return static_cast<float>(m_lastSensingTime); }
    uint32_t getSensingPhase() const { return m_sensingPhase; }
    uint32_t getSensingShell() const { return m_sensingShell; }
    uint32_t getNextCandidate() const { return m_nextCandidate; }
    const std::vector<SensingCandidate>& getSensingCandidates() const { return m_sensingCandidates; }
    const orn2::Frustum& getViewFrustum() const { return *m_viewFrustum; }
    const orn2::Frustum& getShellFrustum() const { return *m_shellFrustum; }
    size_t getMemorySize() const { return m_memory.size(); }
    size_t getNoiseRecordCount() const { return m_noiseList.size(); }

    // One hearing test of the object of `source` (the handle's information).
    bool canHear(uint32_t handle, Information* source);
    // One pass over the noise records within *budget; the heard list is rebuilt after it.
    void updateNoiseMemory(double* budget);
    // The generator every bot's hearing draws from.
    static orn2::RandomGenerator& hearingRandom();

    // The current path record becomes that of the mode (0 to 2); a search resource held for another mode is
    // given back.
    void selectPathMode(uint32_t mode);
    // The obstacles that moved off, grew old and far or became the change target are dropped, the circles of
    // the rest rebuilt and the waypoint list marked blocked where a circle covers its waypoint.
    void updatePotentialObstacles();
    const std::vector<GroundCircle>& getObstacleCircles() const { return m_obstacleCircles; }
    bool areObstaclesChanged() const { return m_obstaclesChanged; }
    // Direction moves find no cells: a static (0, 0, 0), nothing written.
    const MapPos* getDirectionStartCell(const orn2::Vec3& point, bool* valid) const;
    const MapPos* getNextDirectionCell(const orn2::Vec3& point, const orn2::Vec2* previous,
                                       const orn2::Vec2* current, bool* valid, bool* flag) const;
    const Path& getPath(uint32_t record) const { return *m_paths[record & 3]; }
    Path& getCurrentPath() const { return *m_currentPath; }
    int32_t getSearchTask() const { return m_searchTask; }

private:
    using MemoryByTime = std::pmr::multimap<float, std::unique_ptr<MemoryEntry>>;
    struct NoiseListEntry {
        float time;
        std::unique_ptr<NoiseRecord> record;
    };

    Information* resolveOwn() const;
    Information* resolveHandle(uint32_t handle) const;
    // How sight and the memory pass test and show their lines: the last argument of each line test, the colours
    // of a clear and a blocked line and how long one is shown.
    static constexpr int32_t c_senseLineMode = 1;
    static constexpr uint32_t c_clearLineColour = 16711680u;
    static constexpr uint32_t c_blockedLineColour = 255u;
    static constexpr float c_senseLineSeconds = 1.0f / 30.0f;
    // The AI clock's game time and wall clock; 0 without a clock.
    static float senseTime();
    static double senseWallClock();
    // Sensing: one gathering of the current shell, the processing of one candidate, the look sectors.
    void gatherCandidates(const orn2::Vec3& ownPosition, const orn2::Mat4& view, float viewDistance);
    void processCandidate(const SensingCandidate& candidate, Information& own, const orn2::Vec3& eye);
    void updateLookSectors(const orn2::Vec3& forward);
    // The vehicle left out of the sight test of an exposed soldier, or the exposed driver of a vehicle; null for
    // none.
    AIObject* sightCompanionOf(Information& target) const;
    // Where a soldier without bones is looked at: where its pose puts it (its position for an unknown pose).
    orn2::Vec3 soldierSightPoint(AIObject* target) const;
    static orn2::Vec3 toLocal(const orn2::Vec3& world, const AIObject& object);
    // The sighting goes to the bot of the sensor (the bot's primary object) and to the bots of its parts;
    // `skipSelf` leaves this bot out.
    void shareSighting(Information& own, uint32_t handle, const orn2::Vec3& localPoint, int32_t boneIndex,
                       Information* info, bool skipSelf);
    // Memory: the re-test of one entry (false: it was forgotten), forgetting, moving an entry to a new time.
    bool retestEntry(MemoryByTime::iterator at, AIObject* mine, const orn2::Vec3& eye);
    void forgetEntry(MemoryByTime::iterator at);
    MemoryByTime::iterator moveEntry(MemoryByTime::iterator at, float time);
    void rebuildMemoryLists();
    void updateDanger();
    void clearMemory();
    void destroyFireEvent(AIFireEvent* event);
    void setInput(uint32_t id, float value);
    void resetPaths();
    // Path search and following.
    int32_t pathVehicle() const;
    bool buildDetourStart(std::vector<orn2::Vec3>& out);
    bool startPath(Path& record, const std::vector<orn2::Vec3>& start, const orn2::Vec3& destination, uint32_t mode,
                   float radius);
    bool canKeepPath(Path& record, const MapPos& goalRegionCell);
    // A resource lent for the bot's search; false, with *retry set, when none is free.
    bool takeSearchTask(IAIPathfinding& service, bool* retry);
    bool strategicStep(Path& record, IAIPathfinding& service, bool* started, bool* retry);
    bool localStep(Path& record, IAIPathfinding& service, bool* started, bool* retry);
    void updatePathWatch(float distanceSquared);
    void restoreCoarsePoint(Path& record);
    void releaseSearchTask();
    // The change target as obstacles compare it: a part's handle becomes its primary's.
    uint32_t normalisedHandle(uint32_t handle) const;
    void clearHandlerRecord();
    // The handler's record for this bot becomes a pending result; the record is cleared.
    void takeHandlerRecord();
    // The plan from the vehicle kind's default behaviour; nothing when any part is missing.
    void fetchDefaultPlan();
    void installBuiltInPlan();
    void deletePlan();
    // A behaviour's weight in this decision step; the current behaviour's modifiers apply while a plan runs.
    float weightOf(uint16_t id, const BotBehaviour& behaviour, const BotBehaviour* current, double now) const;
    void appendToGroup(uint16_t id, uint8_t group);

    static uint8_t s_behaviourCount;
    static const float* s_basicWeights;

    std::unique_ptr<BAPDebugger> m_scriptDebugger;
    BotLodLevel m_lodLevel = BLLFull;
    bool m_newPlanRequested = true;
    bool m_planFromVehicleDefault = false;
    uint32_t m_botIndex;
    const float* m_baseWeights;
    float m_moralRate;
    float m_parameterA = 1.0f;
    int32_t m_combatParameter;
    uint32_t m_side;
    float m_scoutFactor = 0.0f;
    float m_moral;
    uint8_t m_moralBand = 255;
    // One 1.0 per behaviour id: the bot's own order, and the moral weights of a bot without a moral table.
    std::unique_ptr<float[]> m_unitWeights;
    const float* m_orderWeights = nullptr;
    const float* m_moralWeights = nullptr;
    std::unique_ptr<BehaviourRecord> m_behaviourRecord;
    bool m_ordersEnabled = true;
    bool m_vehicleCheckRequested = false;
    bool m_defaultPlanActive = false;
    bool m_vehicleChanged = false;
    bool m_died = false;
    bool m_deactivated = false;
    std::unique_ptr<float[]> m_behaviourWeights;
    std::vector<std::vector<uint16_t>> m_behaviourGroups;
    std::unique_ptr<BotBehaviour*[]> m_behaviours;
    BAPStatement* m_plan = nullptr;
    bool m_turnLock = false;
    std::unique_ptr<WaypointList> m_waypoints;
    AILandingZone* m_landingZone = nullptr;
    PersonalityTableSet* m_moralTable;
    std::vector<uint32_t> m_orderTargets;
    std::vector<uint32_t> m_noTargets;
    uint8_t m_orderBehaviour = 255;
    uint32_t m_aiHandle = c_noHandle;
    PlanInterpreter* m_interpreter;
    UrgencyMerger* m_urgencyMerger;
    UrgencyGenerator** m_urgencyChildren;
    std::unique_ptr<AIPlayerRef> m_playerRef;
    std::unique_ptr<orn2::Frustum> m_viewFrustum;
    std::unique_ptr<orn2::Frustum> m_shellFrustum;
    double m_lastSensingTime = -1000000.0;
    uint32_t m_sensingMode = 0;
    std::vector<SensingCandidate> m_sensingCandidates;
    uint32_t m_sensingShell = 0;
    uint32_t m_sensingPhase = 0;
    uint32_t m_nextCandidate = 0;
    // Reused by each gathering and each line test.
    std::vector<AIObject*> m_gathered;
    std::vector<AIObject*> m_sightExclusion;
    // What the bot sees comes and goes all round: the memory's nodes go back to a free list of the bot's own.
    orn2::NodeResource m_memoryNodes;
    std::pmr::map<uint32_t, MemoryByTime::iterator> m_memory{&m_memoryNodes};
    MemoryByTime m_memoryByTime{&m_memoryNodes};
    MemoryByTime::iterator m_memoryCursor = m_memoryByTime.end();
    std::vector<MemoryEntry*> m_enemyEntries;
    std::vector<MemoryEntry*> m_neutralEntries;
    std::vector<FireEventRef> m_fireEvents;
    std::map<uint32_t, AIFireEvent*> m_fireEventsByKey;
    float m_danger = 0.0f;
    float m_dangerOwnType = 0.0f;
    float m_dangerRecent = 0.0f;
    // The handles that have a noise record, in ascending order: a list that keeps its room, where a tree would
    // take a node for every noise.
    std::vector<uint32_t> m_noiseMemory;
    // Oldest pass first; vectors that keep their room, as a queue turning over would take and free its blocks.
    std::vector<NoiseListEntry> m_noiseList;
    std::vector<NoiseListEntry> m_noiseKept;
    std::vector<NoiseRecord*> m_heardList;
    float m_lastShotTime = 0.0f;
    std::unique_ptr<ShotFeedback> m_shotFeedback;
    std::vector<uint32_t> m_sharedList;
    uint32_t m_pathMode = 0;
    std::array<std::unique_ptr<Path>, 4> m_paths;
    Path* m_currentPath = nullptr;
    bool m_pathEnd = true;
    float m_bodyRadius = -1.0f;
    int32_t m_lastCellX = -1000000;
    int32_t m_lastCellZ = -1000000;
    int32_t m_searchTask = -1;
    std::vector<GroundCircle> m_obstacleCircles;
    std::map<uint32_t, std::unique_ptr<PotentialObstacle>> m_potentialObstacles;
    bool m_obstaclesChanged = false;
    // The start points of the last request, kept between requests.
    std::vector<orn2::Vec3> m_detourStart;
    uint32_t m_changeTarget = c_noHandle;
    float m_moveUrgencyAverage = 0.0f;
    float m_fireUrgencyAverage = 0.0f;
    float m_moveUrgencySum = 1.0f;
    float m_fireUrgencySum = 1.0f;
    std::vector<orn2::Vec3> m_aimPoints;
    int32_t m_fireTarget = -1;
    float m_fireTargetTime = 0.0f;
    float m_precisionTime = c_mostNegative;
    std::unique_ptr<std::array<uint32_t, 2>> m_pathWatch;
    float m_belowObjectsTime = 0.0f;
    std::vector<uint32_t> m_belowObjects;
    uint32_t m_requestedPose = 1;
    float m_poseChangeTime = c_mostNegative;
    bool m_poseChangePending = false;
    bool m_airFlag = false;
    bool m_wasDead = false;
    int32_t m_addressedHandle = -1;
    float m_addressedTime = c_mostNegative;
    bool m_scouting = false;
    std::array<float, 8> m_sectorAges{};
    float m_sectorTime = -100.0f;
    std::vector<uint32_t> m_handleBuffer;
    float m_vehicleChangeTime = 0.0f;
    std::vector<uint16_t> m_evaluated;
};

}  // namespace kesk::vd::ai
