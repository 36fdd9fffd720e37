#pragma once
// A bot for the plan language's tests and benchmarks: its input record takes every input unless the test says
// otherwise; its level of detail, life, handles, fire target, path, obstacles, debugger and current plan are the
// test's to set (its waypoint list and order too), and it records the paths asked of it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIFireEvent.h"
#include "AI/AIPlanInterpreter/BAPDebugger.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/MemoryEntry.h"
#include "AI/PlanGenerator.h"
#include "AI/ShotFeedback.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "support/NeutralBot.h"

namespace testsupport {

class PlanBot : public NeutralBot {
public:
    using BotLodLevel = kesk::vd::ai::BotLodLevel;

    explicit PlanBot(uint64_t inputMask = ~uint64_t(0)) {
        m_input = std::make_unique<kesk::vd::PlayerInput>();
        m_input->m_presentMask = inputMask;
    }
    ~PlanBot() override { delete plan; }

    kesk::vd::PlayerInput& input() { return *m_input; }
    // Takes what the builder answers as the bot's decision step installs it: a new root replaces (and deletes) the
    // current plan, and the bot runs whatever plan it has.
    kesk::vd::ai::BAPStatement* install(kesk::vd::ai::PlanGenerator& builder) {
        kesk::vd::ai::BAPStatement* root = builder.generatePlan(this);
        if (root != plan) {
            delete plan;
            plan = root;
        }
        running = root != nullptr;
        return root;
    }
    float value(uint32_t id) const { return m_input->m_values[id]; }

    void setLodLevel(BotLodLevel level) override { lod = level; }
    BotLodLevel getLodLevel() const override { return lod; }
    bool act() override { return true; }
    uint32_t makeDecision(double*) override { return 0; }
    void sense(double*) override {}
    void updateMemory(double*) override {}
    bool updatePathfinding(double*, bool* started, bool* retry) override {
        *started = false;
        if (retry) *retry = false;
        return true;
    }
    void reportNoise(uint32_t) override {}
    void commitInputs(bool) override {}
    void resetAfterDeath() override {}
    bool updateVehicle(bool* noVehicle) override {
        if (noVehicle) *noVehicle = false;
        return false;
    }
    bool setupBehaviours() override { return false; }
    bool hasPlan() const override { return running; }
    bool isPlanFromVehicleDefault() const override { return false; }
    void requestNewPlan() override {}
    bool isDead() const override { return dead; }
    bool hasDied() const override { return false; }
    void setDied(bool) override {}
    uint32_t getAIHandle() const override { return handle; }
    kesk::vd::ai::WaypointList* getWaypointList() const override { return waypointList; }
    void setAIHandle(uint32_t value) override { handle = value; }
    uint32_t getSide() const override { return 1; }
    uint32_t getBotIndex() const override { return index; }
    int32_t getPlayerId() const override { return playerId; }
    std::string getName() const override { return "planBot"; }
    uint32_t getChangeTarget() const override { return changeTarget; }
    void setChangeTarget(uint32_t value) override { changeTarget = value; }
    void markScouting() override { scouting = true; }
    bool isScouting() const override { return scouting; }
    kesk::vd::ai::BAPStatement* getCurrentPlan() const override { return plan; }
    void setCurrentPlan(kesk::vd::ai::BAPStatement* value) override { plan = value; }
    bool isTurnLocked() const override { return turnLocked; }
    void setTurnLock(bool locked) override { turnLocked = locked; }
    void requestPose(uint32_t pose) override { poses.push_back(pose); }
    kesk::vd::ai::PlanInterpreter* getInterpreter() const override { return interpreter; }
    void setScoutFactor(float factor) override { scoutFactor = factor; }
    float getScoutFactor() const override { return scoutFactor; }
    float getSectorAge(uint32_t k) const override { return k < 8 ? sectorAges[k] : 0.0f; }
    void clearSectorAge(uint32_t k) override {
        if (k < 8) sectorAges[k] = 0.0f;
    }
    void getRecentShooters(std::vector<kesk::vd::ai::FireEventRef>& out) const override {
        out.insert(out.end(), recentShooters.begin(), recentShooters.end());
    }
    float getDangerRecent() const override { return threat; }
    void requestVehicleCheck() override { vehicleCheckRequested = true; }
    kesk::vd::ai::MemoryEntry* getMemoryEntry(uint32_t seenOne) const override {
        return seenOne == seenHandle ? &seen : nullptr;
    }
    const std::vector<kesk::vd::ai::MemoryEntry*>& getEnemyEntries() const override { return enemies; }
    const std::vector<kesk::vd::ai::FireEventRef>& getFireEvents() const override { return fireEvents; }
    const std::vector<kesk::vd::ai::PerceptionRecord>& getPerceptions() const override { return perceptions; }
    kesk::vd::ai::ShotFeedback* getShotRecord() override { return &shot; }
    float getLastShotTime() const override { return lastShotTime; }
    void setPrecisionTime(float time) override { precisionTimes.push_back(time); }
    kesk::vd::ai::AIPlayerRef* getPlayerRef() const override { return playerRef; }
    bool ordersEnabled() const override { return ordersOn; }
    bool isOrderBehaviour(uint8_t id) const override { return orderBehaviour != 255 && id == orderBehaviour; }
    const std::vector<uint32_t>& getOrderTargets(uint8_t id) const override {
        return id == orderBehaviour ? orderTargets : noOrderTargets;
    }
    kesk::vd::ai::BehaviourRecord* getBehaviourRecord() const override { return record; }
    bool addSensedNotification(uint32_t sensed, int32_t amount) override {
        if (sensed != sensedHandle) return false;
        notifications += amount;
        return true;
    }
    void onAddressed(kesk::orn2::world::IPlayer*, kesk::vd::ai::IBotManager*) override {}
    int32_t getFireTarget() const override { return fireTarget; }
    float getFireTargetTime() const override { return fireTargetTime; }
    bool hasArrived() const override { return arrived; }
    uint32_t getWaypointCount() const override { return uint32_t(waypoints.size()); }
    int32_t getFirstWaypointIndex() const override { return waypoints.empty() ? -1 : 0; }
    kesk::vd::ai::MapPos getWaypoint(int32_t i) const override {
        return i >= 0 && size_t(i) < waypoints.size() ? waypoints[size_t(i)] : kesk::vd::ai::MapPos{};
    }
    bool requestPath(const Vec3& destination, int32_t kind, float radius) override {
        pathRequests.push_back({destination, kind, radius});
        return pathAccepted;
    }
    bool updatePathProgress() override {
        ++progressUpdates;
        return pathProgress;
    }
    bool getNextPathPoint(bool* flag, kesk::vd::ai::MapPos* cell) override {
        if (flag) *flag = pathFlag;
        if (cell) *cell = pathCell;
        return pathValid;
    }
    float getBodyRadius() override { return bodyRadius; }
    const kesk::orn2::Vec2* getPathEnd() const override { return &pathEnd; }
    void getPotentialObstacles(std::vector<uint32_t>& out) const override {
        out.insert(out.end(), obstacles.begin(), obstacles.end());
    }
    bool cannotAct() override {
        ++cannotActAsks;
        return dead;
    }
    void enableScriptDebugger(bool on) override {
        if (!on) m_debugger.reset();
        else if (!m_debugger) m_debugger = std::make_unique<kesk::vd::ai::BAPDebugger>();
    }
    kesk::vd::ai::BAPDebugger* getScriptDebugger() const override { return m_debugger.get(); }
    // The refresh finds the record of the air type it has been told.
    void updateAirFlag() override {
        ++airFlagUpdates;
        airborne = airborneOnRefresh;
    }
    bool getAirFlag() const override { return airborne; }
    // The fire events handed to it, by their shooter's key and flag; the events go back to their pool.
    void addFireEvent(kesk::vd::ai::AIFireEvent* event, uint32_t key) override {
        firesHeard.push_back({key, event->m_flag != 0, event->m_start, event->m_end});
        delete event;
    }
    struct FireEventSeen {
        uint32_t key;
        bool flagged;
        Vec3 start;
        Vec3 end;
    };
    std::vector<FireEventSeen> firesHeard;
    // Where the collision handler said its shots came down, by projectile.
    void onCollision(uint32_t projectileId, const Vec3& point) override { collisions.push_back({projectileId, point}); }
    struct CollisionSeen {
        uint32_t projectile;
        Vec3 point;
    };
    std::vector<CollisionSeen> collisions;
    int32_t playerId = -1;

    BotLodLevel lod = kesk::vd::ai::BLLFull;
    bool dead = false;
    bool arrived = false;
    bool airborne = false;
    bool airborneOnRefresh = true;
    int airFlagUpdates = 0;
    // The path: what was asked of it, and its answers.
    struct PathRequest {
        Vec3 destination;
        int32_t kind;
        float radius;
    };
    std::vector<PathRequest> pathRequests;
    bool pathAccepted = true;
    bool pathProgress = false;
    int progressUpdates = 0;
    bool pathValid = true;
    bool pathFlag = false;
    kesk::vd::ai::MapPos pathCell;
    // The points of its path, the first one next.
    std::vector<kesk::vd::ai::MapPos> waypoints;
    kesk::orn2::Vec2 pathEnd;
    float bodyRadius = 0.5f;
    std::vector<uint32_t> obstacles;
    uint32_t handle = kesk::vd::ai::c_noHandle;
    int32_t fireTarget = -1;
    float fireTargetTime = 0.0f;
    uint32_t index = 0;
    int cannotActAsks = 0;
    // The current plan, which the bot owns, and whether it runs it.
    kesk::vd::ai::BAPStatement* plan = nullptr;
    // The test's, not owned; none unless it sets one.
    kesk::vd::ai::WaypointList* waypointList = nullptr;
    bool running = false;
    // What the plan's interrupt controls and pose statements set.
    uint32_t changeTarget = kesk::vd::ai::c_noHandle;
    bool scouting = false;
    bool turnLocked = false;
    std::vector<uint32_t> poses;
    kesk::vd::ai::PlanInterpreter* interpreter = nullptr;
    float scoutFactor = 1.0f;
    // The bot's order: off, naming no behaviour (255), without targets or a decision record, until a test sets it.
    bool ordersOn = false;
    uint8_t orderBehaviour = 255;
    std::vector<uint32_t> orderTargets;
    std::vector<uint32_t> noOrderTargets;
    kesk::vd::ai::BehaviourRecord* record = nullptr;
    // The seconds each look direction went unwatched, and the newest fire event of each shooter: the test's.
    float sectorAges[8] = {};
    std::vector<kesk::vd::ai::FireEventRef> recentShooters;
    float threat = 0.0f;
    bool vehicleCheckRequested = false;
    // The one object the bot senses, and what notifications added to its record.
    uint32_t sensedHandle = kesk::vd::ai::c_noHandle;
    int32_t notifications = 0;
    // The one object the bot remembers seeing, and where on it.
    uint32_t seenHandle = kesk::vd::ai::c_noHandle;
    mutable kesk::vd::ai::MemoryEntry seen;
    // The remembered enemies and the fire events held, the test's.
    std::vector<kesk::vd::ai::MemoryEntry*> enemies;
    std::vector<kesk::vd::ai::FireEventRef> fireEvents;
    std::vector<kesk::vd::ai::PerceptionRecord> perceptions;
    // Its shot record and the time of its last shot.
    kesk::vd::ai::ShotFeedback shot;
    float lastShotTime = 0.0f;
    // Each time the precision conditions marked the aim precise; the player (none unless set).
    std::vector<float> precisionTimes;
    kesk::vd::ai::AIPlayerRef* playerRef = nullptr;

private:
    std::unique_ptr<kesk::vd::ai::BAPDebugger> m_debugger;
};

}  // namespace testsupport
