#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;
class IPIMobile;

// A ground move to another object, known by its AI handle: the target point is the goal the statement chose near
// it, and the reach distance how near that goal must lie to the object.
class BAPAMoveToObject : public BAPAMoveTo {
public:
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }

    uint32_t getTargetHandle() const { return m_targetHandle; }
    float getReachDistance() const { return m_reachDistance; }

protected:
    BAPAMoveToObject(uint32_t targetHandle, float reachDistance, float maxSpeed, float cruiseSpeed,
                     BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId);

    uint32_t m_targetHandle;
    float m_reachDistance;
};

// Chooses a reachable goal near the object (its own place, its last passable one, or the first free point toward
// the bot or toward the nearest free cell, each within reach of it), or, when the bot stands within the keep-away
// distance, a point to back off to; asks the bot's path planner for a path there (kind 2, 3 without the option)
// and follows it. While the optional re-plan condition holds it chooses again: on the step it becomes true, and
// on each step it stays true while the bot stands at the end of its path.
class BAPAMoveToObjectFinding final : public BAPAMoveToObject, public AIPooled<BAPAMoveToObjectFinding, 10> {
public:
    // The re-plan condition may be null. The keep-away distance is cut to the reach distance.
    BAPAMoveToObjectFinding(Bot* bot, uint32_t targetHandle, float reachDistance, float maxSpeed, float cruiseSpeed,
                            BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId,
                            bool option, BAPCondition* replanCondition, float keepAwayDistance);
    ~BAPAMoveToObjectFinding() override;

    // No entry asks these of this kind: the goal, and the goal for both corners.
    const orn2::Vec2* getTargetPoint() override;
    const orn2::Vec2* getTargetArea(orn2::Vec2* areaMin, orn2::Vec2* areaMax, Bot* bot) override;
    const orn2::Vec2* getWaypoint(bool* valid) override;
    float getArrivalRadius() override;
    void resetPath() override {}
    // A bot or target that no longer resolves leaves the statement without a waypoint.
    bool updatePath(Bot* bot) override;
    bool usesPathfinding() const override { return true; }

    float getKeepAwayDistance() const { return m_keepAwayDistance; }
    BAPCondition* getReplanCondition() const { return m_replanCondition; }
    bool isReplanArmed() const { return m_replanArmed; }

private:
    // Chooses the goal into the target and asks for the path; a failure leaves no waypoint.
    void planGoal();
    // The goal near an object farther than the keep-away distance, and the point a bot too close backs off to.
    bool chooseApproach(int32_t type, const orn2::Vec2& from, const orn2::Vec3& at, const IPIMobile* mobile,
                        orn2::Vec3& goal);
    bool chooseBackOff(int32_t type, const orn2::Vec2& from, const orn2::Vec2& forward, const orn2::Vec2& at,
                       orn2::Vec3& goal) const;

    orn2::Vec2 m_waypoint;
    orn2::Vec2 m_goal2D;
    bool m_pathFlag = false;
    bool m_option;
    Bot* m_bot;
    BAPCondition* m_replanCondition;
    bool m_replanArmed = true;
    float m_keepAwayDistance;
};

// The ground moves along a fixed direction from a start point. No plan builds one (the bot's direction cells answer
// nothing), so only the interface the ground entries for kind 8 are written against is kept: none is defined, and
// nothing constructs a member.
class BAPAMoveToDirection : public BAPAction, public BAPAComponentSoldierPose {
public:
    ~BAPAMoveToDirection() override;

    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
    bool executesItself() const override { return false; }

    virtual const orn2::Vec2* getStartPoint() = 0;
    virtual const orn2::Vec2* getTargetArea(orn2::Vec2* areaMin, orn2::Vec2* areaMax, Bot* bot) = 0;
    virtual const orn2::Vec2* getWaypoint(bool* valid) = 0;
    virtual void advance(Bot* bot, bool* moved) = 0;
    // The tank's direction entry keeps its turn mode here, the boat's its phase (1 or 2).
    virtual bool getMode() const = 0;
    virtual void setMode(bool turning) = 0;
    virtual int32_t getPhase() const = 0;
    virtual void setPhase(int32_t phase) = 0;

    const orn2::Vec3& getDirection() const { return m_direction; }
    float getMaxSpeed() const { return m_maxSpeed; }
    float getCruiseSpeed() const { return m_cruiseSpeed; }
    BAPCondition* getEndCondition() const { return m_endCondition; }
    BAPCondition* getFollowCondition() const { return m_followCondition; }
    float getSteeringValue() const { return m_steeringValue; }
    void setSteeringValue(float value) { m_steeringValue = value; }
    const orn2::Vec2& getSteeringHeading() const { return m_steeringHeading; }
    void setSteeringHeading(const orn2::Vec2& heading) { m_steeringHeading = heading; }

protected:
    BAPAMoveToDirection() : BAPAComponentSoldierPose(c_poseStand, c_poseLie, 1.0f, c_poseCrouch, 0.0f, 5.0f) {}

    orn2::Vec3 m_start;
    float m_maxSpeed = 0.0f;
    float m_cruiseSpeed = 0.0f;
    orn2::Vec3 m_direction;
    BAPCondition* m_endCondition = nullptr;
    BAPCondition* m_followCondition = nullptr;
    float m_steeringValue = 0.0f;
    orn2::Vec2 m_steeringHeading;
    bool m_waypointValid = true;
};

}  // namespace kesk::vd::ai
