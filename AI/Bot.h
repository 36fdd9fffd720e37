#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BotScriptVariable.h"
#include "AI/PathFinding/MapPos.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::orn2::world {
class IObject;
class IPlayer;
}  // namespace kesk::orn2::world

namespace kesk::vd::ai {

class AIFireEvent;
class AILandingZone;
class AIPlayerRef;
class BAPDebugger;
class BAPStatement;
class BotBehaviour;
class IBotManager;
class Information;
struct ShotFeedback;
class PlanInterpreter;
class WaypointList;
struct BehaviourRecord;
struct MemoryEntry;
struct NoiseRecord;

// A bot's level of detail: how much of its work the bot manager schedules. Every per-level setting holds the
// first three in this order; a bot at `BLLNone` gains no priority and makes no decision.
enum BotLodLevel : uint32_t { BLLFull = 0, BLLMedium = 1, BLLLight = 2, BLLNone = 3 };

constexpr uint32_t c_botLodLevelCount = 3;

// One object a bot perceives: its side's information about it, where and when it was last perceived, and whether
// it is in view.
struct PerceptionRecord {
    uint32_t handle = 0;
    orn2::Vec3 position;
    uint8_t visible = 0;
    float time = 0.0f;
};

// A fire event a bot holds, under the key it came with (its shooter's handle).
struct FireEventRef {
    AIFireEvent* event = nullptr;
    uint32_t key = 0;
};

// An order for a bot: one weight per behaviour id (kept by pointer, not copied) and the behaviour it names.
struct BotOrder {
    const float* m_weights = nullptr;
    uint8_t m_behaviourId = 255;
};

// One bot as the rest of the AI reaches it (the bot manager, plan statements, behaviours and their plan
// generators, the collision handler): a game player that the AI drives. `BotMain` (AI/BotMain.h) is its one
// implementation. Plain and abstract: no reference count.
class Bot {
public:
    virtual ~Bot() = default;

    virtual void setLodLevel(BotLodLevel level) = 0;
    virtual BotLodLevel getLodLevel() const = 0;

    // One step of the bot's plan: true while the bot still has a valid plan. The manager ignores the result.
    virtual bool act() = 0;
    // The bot's decision step within *budget: the number of behaviours fully evaluated.
    virtual uint32_t makeDecision(double* budget) = 0;
    virtual void emptyHook() = 0;
    // The moral value moves by the bot's moral rate times delta, and the moral table is applied.
    virtual void addMoral(float delta) = 0;
    // Sight, then the memory of what was seen, each within its *budget.
    virtual void sense(double* budget) = 0;
    virtual void updateMemory(double* budget) = 0;
    // The bot's path search within *budget: false when it failed. The bot clears the flags first; *started is
    // set while a search runs on into later frames, *retry (when given) when the bot wants to start one later.
    virtual bool updatePathfinding(double* budget, bool* started, bool* retry) = 0;
    // The player died: the bot drops its plan and its state of play.
    virtual void resetAfterDeath() = 0;
    // The object the player controls is looked at again; *noVehicle (when given) says it has none. True when
    // the bot's vehicle bookkeeping changed.
    virtual bool updateVehicle(bool* noVehicle) = 0;
    // The behaviours of the controlled object's vehicle kind; false when the bot controls nothing it knows.
    virtual bool setupBehaviours() = 0;

    virtual float getParameterA() const = 0;
    virtual const float* getOrderWeights() const = 0;
    virtual WaypointList* getWaypointList() const = 0;
    // The bot takes the list; the one before is deleted.
    virtual void setWaypointList(WaypointList* list) = 0;
    // The zone of the bot's beach-landing order (not owned; null for none), set by the lists of that kind.
    virtual void setLandingZone(AILandingZone* zone) = 0;
    virtual AILandingZone* getLandingZone() const = 0;
    // False, changing nothing, while the bot's orders are disabled.
    virtual bool setOrder(const BotOrder& order) = 0;
    virtual bool setOrderWithTargets(const BotOrder& order, const std::vector<uint32_t>& targets) = 0;
    // The order's targets for its own behaviour, an empty list for any other.
    virtual const std::vector<uint32_t>& getOrderTargets(uint8_t behaviourId) const = 0;

    // The bot runs a plan it chose; one of its vehicle kind's default behaviour does not count as chosen.
    virtual bool hasPlan() const = 0;
    virtual bool isPlanFromVehicleDefault() const = 0;
    virtual void requestNewPlan() = 0;
    virtual BAPStatement* getCurrentPlan() const = 0;
    // Stores the plan as it is: the caller deletes the one before, and no flag changes.
    virtual void setCurrentPlan(BAPStatement* plan) = 0;
    virtual bool isTurnLocked() const = 0;
    virtual void setTurnLock(bool locked) = 0;
    virtual bool ordersEnabled() const = 0;
    virtual bool isOrderBehaviour(uint8_t behaviourId) const = 0;
    virtual bool isOrderTarget(uint32_t handle, const BotBehaviour* behaviour) const = 0;
    // A new fire target starts the shot feedback over; the same one changes nothing.
    virtual void setFireTarget(int32_t handle) = 0;
    virtual int32_t getFireTarget() const = 0;
    virtual float getFireTargetTime() const = 0;
    // What the bot remembers: the seen objects of other sides and the neutral ones (rebuilt by each memory pass),
    // the entry of a handle (null when not remembered), the fire events it holds, its danger (in all, for its
    // own vehicle type, and for its own type from the newest event of each key) and the objects it hears.
    // `getDangerRecent` is the threat level the pose rules read.
    virtual const std::vector<MemoryEntry*>& getEnemyEntries() const = 0;
    virtual MemoryEntry* getMemoryEntry(uint32_t handle) const = 0;
    virtual const std::vector<MemoryEntry*>& getNeutralEntries() const = 0;
    virtual const std::vector<FireEventRef>& getFireEvents() const = 0;
    virtual float getDanger() const = 0;
    virtual float getDangerOwnType() const = 0;
    virtual float getDangerRecent() const = 0;
    virtual const std::vector<NoiseRecord*>& getHeardList() const = 0;
    virtual std::vector<uint32_t>& getSharedList() = 0;
    virtual int32_t getPlayerId() const = 0;
    virtual int32_t getVehicleInputId() const = 0;
    virtual AIPlayerRef* getPlayerRef() const = 0;
    // The bot's inputs go to its player; with true the trigger inputs are cleared first.
    virtual void commitInputs(bool clearTriggers) = 0;
    // Clears the steering, look and button groups of inputs, each where the input mask allows; nothing for a bot
    // that keeps no such groups.
    virtual void resetInputs(bool /*steering*/, bool /*look*/, bool /*buttons*/) {}
    // Its player is not alive, or the bot is switched off.
    virtual bool isDead() const = 0;
    virtual bool setSide(uint32_t side) = 0;
    virtual void setName(const std::string& name) = 0;
    virtual bool isDeactivated() const = 0;
    virtual void setDeactivated(bool deactivated) = 0;
    // The handle of the side's information about the object the bot controls; `c_noHandle` for none.
    virtual uint32_t getAIHandle() const = 0;
    virtual void setAIHandle(uint32_t handle) = 0;
    virtual uint32_t getSide() const = 0;
    // False: the change behaviour ramps its urgency in after a change of vehicle.
    virtual bool skipsChangeRamp() const { return true; }
    // The AI time at which the bot last changed the object it controls.
    virtual float getVehicleChangeTime() const { return 0.0f; }
    // What the bot perceives. Seam: no bot keeps perception records yet, so the list is empty.
    virtual const std::vector<PerceptionRecord>& getPerceptions() const {
        static const std::vector<PerceptionRecord> none;
        return none;
    }
    // The handles of the objects without a mobile plug-in under the bot's current object (within its radius on the
    // ground), of its side and side 0, looked up afresh.
    virtual const std::vector<uint32_t>& getObjectsBelow() {
        static const std::vector<uint32_t> none;
        return none;
    }
    virtual uint32_t getBotIndex() const = 0;
    virtual BehaviourRecord* getBehaviourRecord() const = 0;
    virtual std::string getName() const = 0;

    // A path to the destination within the radius (kind 1 a path-finding move, 0 to an object, 2 and 3 share a
    // third record); false, the record unchanged, when no path can be had.
    virtual bool requestPath(const orn2::Vec3& destination, int32_t kind, float radius) = 0;
    // Drops the points every path has left behind; true when the current one made progress.
    virtual bool updatePathProgress() = 0;
    // The cell to steer to now; false without a usable path.
    virtual bool getNextPathPoint(bool* arrived, MapPos* cell) = 0;
    // Within this of a point the bot counts as there: its clearance, at least 0.495.
    virtual float getBodyRadius() = 0;
    // The current path's strategic points, its local points ahead and its goal.
    virtual uint32_t getWaypointCount() const = 0;
    // 0 with strategic points, -1 without.
    virtual int32_t getFirstWaypointIndex() const = 0;
    virtual MapPos getWaypoint(int32_t index) const = 0;
    virtual uint32_t getPathPointCount() const = 0;
    // The local point steered to; -1 without local points.
    virtual int32_t getNextPathIndex() const = 0;
    virtual MapPos getPathPoint(int32_t index) const = 0;
    virtual const orn2::Vec2* getPathEnd() const = 0;
    virtual bool hasArrived() const = 0;
    virtual uint32_t getPathMode() const = 0;
    // An object that may stand in the bot's way; true when it is among them afterwards.
    virtual bool addPotentialObstacle(uint32_t handle) = 0;
    // Appends their handles, ascending.
    virtual void getPotentialObstacles(std::vector<uint32_t>& out) const = 0;

    virtual int32_t getSpawnGroup() const = 0;
    virtual int32_t getKit() const = 0;
    virtual void getSpawnGroupAndKit(int32_t* group, int32_t* kit) const = 0;
    virtual void setSpawnGroupAndKit(int32_t group, int32_t kit) = 0;
    // True while the player is dead and once more on the first question after it lives again.
    virtual bool cannotAct() = 0;
    // Makes (true) or deletes (false) the bot's plan debugger; a bot that has one keeps it.
    virtual void enableScriptDebugger(bool on) = 0;
    virtual BAPDebugger* getScriptDebugger() const = 0;
    BotScriptVariableList& getVariables() { return *m_variables; }
    // The strategic AI asked for the bot's (re)spawn and it waits for it.
    void setSpawnPending(bool pending) { m_spawnPending = pending; }
    bool isSpawnPending() const { return m_spawnPending; }
    // The record the bot's plan writes its player's inputs into; null for none.
    PlayerInput* getPlayerInput() const { return m_input.get(); }
    // The bot takes the event, which the collision handler made for it.
    virtual void addFireEvent(AIFireEvent* event, uint32_t key) = 0;

    // The bot's projectile struck a world object: the fire target's, or another one.
    virtual void reportContact(uint32_t projectileId, const orn2::world::IObject* object,
                               const orn2::Vec3& point) = 0;
    virtual void onCollision(uint32_t projectileId, const orn2::Vec3& point) = 0;
    // The bot's weapon fired a projectile: *follow says whether the collision handler should follow it; the
    // point it measures against is answered.
    virtual const orn2::Vec3* reportShot(bool* follow, uint32_t projectileId, const orn2::Vec3& launchPoint) = 0;
    // The projectile went away: the handler stops following it for this bot.
    virtual void acknowledgeCollision(uint32_t projectileId) = 0;
    // A loud object of the handle (the bot's side's information about it) is within earshot.
    virtual void reportNoise(uint32_t handle) = 0;
    // The death was reported (by the manager's hook); cleared when the player is back.
    virtual bool hasDied() const = 0;
    virtual void setDied(bool died) = 0;
    virtual void addMoveUrgency(float urgency) = 0;
    virtual void addFireUrgency(float urgency) = 0;
    virtual float getMoveUrgencyAverage() const = 0;
    virtual float getFireUrgencyAverage() const = 0;
    // *out := the second path counter; true when it exceeds 3000.
    virtual bool getPathWatch(uint32_t* out) const = 0;
    virtual void updateBelowObjects() = 0;
    virtual void requestPose(uint32_t pose) = 0;
    virtual void updateAirFlag() = 0;
    virtual bool getAirFlag() const = 0;
    virtual void clearAddressed() = 0;
    // A player of the bot's own team has asked the bot for its place.
    virtual void onAddressed(orn2::world::IPlayer* player, IBotManager* manager) = 0;
    virtual int32_t getAddressedHandle() const = 0;
    virtual float getAddressedTime() const = 0;
    // The handle of the vehicle the bot wants to enter; `c_noHandle` for none.
    virtual void setChangeTarget(uint32_t handle) = 0;
    virtual uint32_t getChangeTarget() const = 0;
    virtual void markScouting() = 0;
    virtual bool isScouting() const = 0;
    // The bot (or one of its crew, or another bot's memory) saw the object of `info` at the point of its own frame
    // and the bone (-1 for none); `handle` is the bot's side's information about it.
    virtual void reportSighting(uint32_t handle, const orn2::Vec3& localPoint, int32_t boneIndex,
                                Information* info) = 0;
    // The interpreter of the bot's current vehicle, through which composite statements step their children;
    // none for a bot that has no vehicle kind yet.
    virtual PlanInterpreter* getInterpreter() const { return nullptr; }
    // The scout behaviour's urgency multiplier; a sense statement sets it to 0 when the bot has seen enough.
    virtual void setScoutFactor(float) {}
    virtual float getScoutFactor() const { return 1.0f; }
    // Seconds the bot has not watched look direction k (0 +z, 1 +x, 2 -z, 3 -x, 4 +x +z, 5 +x -z, 6 -x -z,
    // 7 -x +z); 0 for a bot that keeps no such ages, and for any other k.
    virtual float getSectorAge(uint32_t) const { return 0.0f; }
    virtual void clearSectorAge(uint32_t) {}
    // Appends, per shooter key, its newest fire event still inside the bot's recent-fire window.
    virtual void getRecentShooters(std::vector<FireEventRef>&) const {}
    // The bot refreshes what it knows of its vehicle at its next update.
    virtual void requestVehicleCheck() {}
    // Adds to the notification count of the bot's sensing record of the object (its memory entry); false when it
    // senses none.
    virtual bool addSensedNotification(uint32_t /*handle*/, int32_t /*amount*/) { return false; }
    // The strength a target's threat must exceed for the fire behaviours to value it fully.
    virtual int32_t getStrengthThreshold() const { return 0; }
    // The AI time at which the bot's aim was last found precise.
    virtual void setPrecisionTime(float) {}
    // The AI time of the newest danger the bot holds from the source (its fire events under the source's handle):
    // false, with -1000.0, for none.
    bool getDangerTime(uint32_t source, float& out) const;
    // What the bot learnt of its last followed shot, which the aim statements correct their aim by; null for a
    // bot that keeps none. The AI game time of its last shot.
    virtual ShotFeedback* getShotRecord() { return nullptr; }
    virtual float getLastShotTime() const { return 0.0f; }

protected:
    Bot() : m_variables(std::make_unique<BotScriptVariableList>()) {}
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // The bot's control inputs (made by the implementation, which sets its mask) and its plans' variables.
    std::unique_ptr<PlayerInput> m_input;
    std::unique_ptr<BotScriptVariableList> m_variables;
    bool m_spawnPending = false;
};

}  // namespace kesk::vd::ai
