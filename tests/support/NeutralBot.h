/*
 * Gives bot fakes a complete base class, so a test overrides only the calls it looks at. Most
 * setters discard their argument, and the matching getters keep returning their fixed answer. The
 * exceptions are the waypoint list, which is owned, the landing zone, which is only pointed to,
 * and the shared list, which callers may change. Getters that return references or pointers to
 * data hand out members of this object, so those results must not outlive the bot.
 */
#pragma once
// A bot that answers every operation of the bot interface with a neutral value and changes nothing, for fakes
// that care about a few operations only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIFireEvent.h"
#include "AI/AIHandleTable.h"
#include "AI/Bot.h"
#include "AI/WaypointList.h"

namespace testsupport {

class NeutralBot : public kesk::vd::ai::Bot {
public:
    using Vec3 = kesk::orn2::Vec3;

    void emptyHook() override {}
    void addMoral(float) override {}
    float getParameterA() const override { return 1.0f; }
    // Null stands for no weights, so code that reads them through this bot must check the pointer
    // first.
    const float* getOrderWeights() const override { return nullptr; }
    // The bot owns the list it is given, as the real bot does.
    kesk::vd::ai::WaypointList* getWaypointList() const override { return m_waypoints.get(); }
    // Takes ownership: the list held before is destroyed, and null just empties the slot. Pointers
    // from an earlier getWaypointList() are dead after this.
    void setWaypointList(kesk::vd::ai::WaypointList* list) override { m_waypoints.reset(list); }
    // Only the pointer is kept, so the zone stays the caller's to free and must live as long as it
    // is read from here.
    void setLandingZone(kesk::vd::ai::AILandingZone* zone) override { m_landingZone = zone; }
    kesk::vd::ai::AILandingZone* getLandingZone() const override { return m_landingZone; }
    // Orders are turned down and not stored, so the target lists stay empty afterwards for
    // whatever order type is asked.
    bool setOrder(const kesk::vd::ai::BotOrder&) override { return false; }
    bool setOrderWithTargets(const kesk::vd::ai::BotOrder&, const std::vector<uint32_t>&) override { return false; }
    const std::vector<uint32_t>& getOrderTargets(uint8_t) const override { return m_none; }
    kesk::vd::ai::BAPStatement* getCurrentPlan() const override { return nullptr; }
    // The plan is neither kept nor freed, so it still belongs to the caller, and getCurrentPlan()
    // stays null.
    void setCurrentPlan(kesk::vd::ai::BAPStatement*) override {}
    bool isTurnLocked() const override { return false; }
    void setTurnLock(bool) override {}
    bool ordersEnabled() const override { return false; }
    bool isOrderBehaviour(uint8_t) const override { return false; }
    bool isOrderTarget(uint32_t, const kesk::vd::ai::BotBehaviour*) const override { return false; }
    // Discarded: getFireTarget() goes on answering -1 after a target is set.
    void setFireTarget(int32_t) override {}
    int32_t getFireTarget() const override { return -1; }
    float getFireTargetTime() const override { return 0.0f; }
    // Hands out a mutable list. Nothing in this class reads or clears it, so what one caller adds
    // is still there for the next.
    std::vector<uint32_t>& getSharedList() override { return m_shared; }
    int32_t getVehicleInputId() const override { return -1; }
    // Reports success although no side is stored, unlike the orders and path requests, which are
    // refused.
    bool setSide(uint32_t) override { return true; }
    void setName(const std::string&) override {}
    bool isDeactivated() const override { return false; }
    void setDeactivated(bool) override {}
    kesk::vd::ai::BehaviourRecord* getBehaviourRecord() const override { return nullptr; }
    bool requestPath(const Vec3&, int32_t, float) override { return false; }
    bool updatePathProgress() override { return false; }
    // Leaves both outputs unwritten, so the caller may read them only after a true result.
    bool getNextPathPoint(bool*, kesk::vd::ai::MapPos*) override { return false; }
    float getBodyRadius() override { return -1.0f; }
    // Fixed at 0 and not derived from the list given to setWaypointList(). A test that needs
    // waypoints through this interface must override the count, the first index and getWaypoint()
    // together.
    uint32_t getWaypointCount() const override { return 0; }
    int32_t getFirstWaypointIndex() const override { return -1; }
    kesk::vd::ai::MapPos getWaypoint(int32_t) const override { return {}; }
    uint32_t getPathPointCount() const override { return 0; }
    int32_t getNextPathIndex() const override { return -1; }
    kesk::vd::ai::MapPos getPathPoint(int32_t) const override { return {}; }
    const kesk::orn2::Vec2* getPathEnd() const override { return nullptr; }
    bool hasArrived() const override { return false; }
    uint32_t getPathMode() const override { return 0; }
    bool addPotentialObstacle(uint32_t) override { return false; }
    void getPotentialObstacles(std::vector<uint32_t>&) const override {}
    int32_t getSpawnGroup() const override { return 0; }
    int32_t getKit() const override { return -1; }
    // Writes neither output, although the single getters answer 0 and -1. Callers must initialise
    // their variables.
    void getSpawnGroupAndKit(int32_t*, int32_t*) const override {}
    void setSpawnGroupAndKit(int32_t, int32_t) override {}
    bool cannotAct() override { return false; }
    kesk::vd::ai::BAPDebugger* getScriptDebugger() const override { return nullptr; }
    void reportContact(uint32_t, const kesk::orn2::world::IObject*, const Vec3&) override {}
    void onCollision(uint32_t, const Vec3&) override {}
    // Accepts a null follow flag and returns a non-null point, the same member on each call.
    const Vec3* reportShot(bool* follow, uint32_t, const Vec3&) override {
        if (follow) *follow = false;
        return &m_trackingPoint;
    }
    void acknowledgeCollision(uint32_t) override {}
    void addMoveUrgency(float) override {}
    void addFireUrgency(float) override {}
    float getMoveUrgencyAverage() const override { return 0.0f; }
    float getFireUrgencyAverage() const override { return 0.0f; }
    // Clears the output when one is given, so it reads 0 even if the caller overlooks the false
    // result.
    bool getPathWatch(uint32_t* out) const override {
        if (out) *out = 0;
        return false;
    }
    void updateBelowObjects() override {}
    void requestPose(uint32_t) override {}
    void updateAirFlag() override {}
    bool getAirFlag() const override { return false; }
    void clearAddressed() override {}
    int32_t getAddressedHandle() const override { return -1; }
    float getAddressedTime() const override { return 0.0f; }
    void setChangeTarget(uint32_t) override {}
    void markScouting() override {}
    bool isScouting() const override { return false; }
    // Remembers nothing, fears nothing, hears nothing; a fire event handed over goes back to its pool.
    const std::vector<kesk::vd::ai::MemoryEntry*>& getEnemyEntries() const override { return m_noEntries; }
    kesk::vd::ai::MemoryEntry* getMemoryEntry(uint32_t) const override { return nullptr; }
    const std::vector<kesk::vd::ai::MemoryEntry*>& getNeutralEntries() const override { return m_noEntries; }
    const std::vector<kesk::vd::ai::FireEventRef>& getFireEvents() const override { return m_noFireEvents; }
    float getDanger() const override { return 0.0f; }
    float getDangerOwnType() const override { return 0.0f; }
    float getDangerRecent() const override { return 0.0f; }
    const std::vector<kesk::vd::ai::NoiseRecord*>& getHeardList() const override { return m_noNoises; }
    // The event's ownership passes to the bot, so it has to be released here; an override that
    // keeps the event takes over that duty.
    void addFireEvent(kesk::vd::ai::AIFireEvent* event, uint32_t) override { delete event; }
    // The information object is ignored and not freed, in contrast to a fire event.
    void reportSighting(uint32_t, const Vec3&, int32_t, kesk::vd::ai::Information*) override {}

private:
    // These empty containers exist because the getters return references, which need storage that
    // outlives the call. The enemy and neutral entries share one list, so filling it in a derived
    // class would change both answers.
    std::vector<uint32_t> m_none;
    std::vector<uint32_t> m_shared;
    std::vector<kesk::vd::ai::MemoryEntry*> m_noEntries;
    std::vector<kesk::vd::ai::FireEventRef> m_noFireEvents;
    std::vector<kesk::vd::ai::NoiseRecord*> m_noNoises;
    Vec3 m_trackingPoint;
    kesk::vd::ai::AILandingZone* m_landingZone = nullptr;
    std::unique_ptr<kesk::vd::ai::WaypointList> m_waypoints;
};

}  // namespace testsupport
