#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;

// A ground move: the destination, its end condition, the speeds the plan builder chose and the bot's current
// waypoint. It does not steer: the move entry of the bot's vehicle kind asks it once per step where to go next and
// when a waypoint counts as reached, and keeps its own steering memory in it (mode, value, heading), which the
// statement only initialises. The soldier entries choose the soldier's pose through the pose component.
class BAPAMoveTo : public BAPAction, public BAPAComponentSoldierPose {
public:
    ~BAPAMoveTo() override;

    BAPStatementType getType() const override { return BAPSTMoveTo; }
    bool executesItself() const override { return false; }

    // The ground-plane goal, and the free area of the path-finding map about it.
    virtual const orn2::Vec2* getTargetPoint() = 0;
    virtual const orn2::Vec2* getTargetArea(orn2::Vec2* areaMin, orn2::Vec2* areaMax, Bot* bot) = 0;
    // The point to reach next; *valid false when the statement has no usable waypoint (the entries fail it).
    virtual const orn2::Vec2* getWaypoint(bool* valid) = 0;
    // Within this ground-plane distance the waypoint counts as reached.
    virtual float getArrivalRadius() = 0;
    virtual bool getOption() const { return false; }
    virtual void resetPath() = 0;
    // Moves the waypoint on along the bot's path; true when the bot reached a path point in this call.
    virtual bool updatePath(Bot*) { return false; }
    virtual bool usesPathfinding() const = 0;

    const orn2::Vec3* getTarget() const { return &m_target; }
    float getMaxSpeed() const { return m_maxSpeed; }
    float getCruiseSpeed() const { return m_cruiseSpeed; }
    BAPCondition* getEndCondition() const { return m_endCondition; }

    // The entries' steering memory; the shared ground steering switches on the mode.
    int32_t getSteeringMode() const { return m_steeringMode; }
    void setSteeringMode(int32_t mode) { m_steeringMode = mode; }
    float getSteeringValue() const { return m_steeringValue; }
    void setSteeringValue(float value) { m_steeringValue = value; }
    const orn2::Vec2& getSteeringHeading() const { return m_steeringHeading; }
    void setSteeringHeading(const orn2::Vec2& heading) { m_steeringHeading = heading; }

protected:
    // Stands normally, lies under threat, crouches in an area; the threat base is one draw of the global generator
    // in (1, 15], taken before the component's own draw.
    BAPAMoveTo();
    // The destination, speeds, end condition (owned, adopted), mask and behaviour id, with a usable waypoint.
    void setMove(const orn2::Vec3& target, float maxSpeed, float cruiseSpeed, BAPCondition* endCondition,
                 uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId);
    // Fails the step: the kind needs its entry.
    bool failWithout(const char* path, uint32_t line, bool* ok, bool* finished);

    orn2::Vec3 m_target;
    float m_maxSpeed = 0.0f;
    float m_cruiseSpeed = 0.0f;
    BAPCondition* m_endCondition = nullptr;
    bool m_waypointValid = false;
    float m_steeringValue = 0.0f;
    orn2::Vec2 m_steeringHeading{1.0f, 0.0f};
    int32_t m_steeringMode = 0;
};

// Straight to the point: the waypoint is the target for the whole run, reached within 0.1.
class BAPAMoveToDirect final : public BAPAMoveTo, public AIPooled<BAPAMoveToDirect, 10> {
public:
    // The bot is not used. The option makes the tank's move entry steer proportionally up to a wider heading error.
    BAPAMoveToDirect(Bot* bot, const orn2::Vec3& target, float maxSpeed, float cruiseSpeed,
                     BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId,
                     bool option);

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    const orn2::Vec2* getTargetPoint() override;
    // The free rectangle of the bot's vehicle's map about the target; both corners the target when the bot's own
    // record does not resolve.
    const orn2::Vec2* getTargetArea(orn2::Vec2* areaMin, orn2::Vec2* areaMax, Bot* bot) override;
    const orn2::Vec2* getWaypoint(bool* valid) override;
    float getArrivalRadius() override { return 0.1f; }
    bool getOption() const override { return m_option; }
    void resetPath() override {}
    bool usesPathfinding() const override { return false; }

private:
    orn2::Vec2 m_target2D;
    bool m_option;
};

// Along a path the bot's path planner makes, asked for once at construction: path kind 1 (0 with `secondPath`)
// with the radius as given; the radius kept is its size. With a radius of 0 the last leg ends on the exact point
// asked for when that lies in the path's last cell; otherwise the bot steers to the centres of the path's cells.
class BAPAMoveToFinding final : public BAPAMoveTo, public AIPooled<BAPAMoveToFinding, 10> {
public:
    BAPAMoveToFinding(Bot* bot, const orn2::Vec3& target, float maxSpeed, float cruiseSpeed,
                      BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId,
                      bool secondPath, float radius);

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    // No entry asks these of this kind: the goal, and the goal for both corners.
    const orn2::Vec2* getTargetPoint() override;
    const orn2::Vec2* getTargetArea(orn2::Vec2* areaMin, orn2::Vec2* areaMax, Bot* bot) override;
    const orn2::Vec2* getWaypoint(bool* valid) override;
    // The bot's own: its body's clearance.
    float getArrivalRadius() override;
    void resetPath() override {}
    // The bot's progress along its path, then the cell it steers to now; a bot without a usable path leaves the
    // statement without a waypoint.
    bool updatePath(Bot* bot) override;
    bool usesPathfinding() const override { return true; }

    float getRadius() const { return m_radius; }
    bool getPathFlag() const { return m_pathFlag; }

private:
    orn2::Vec2 m_waypoint;
    orn2::Vec2 m_goal2D;
    bool m_pathFlag = false;
    Bot* m_bot;
    float m_radius;
};

// A move within a box, which no plan builds: only its interface is kept, for the entries written against kind 7.
// Seam: its construction (a first free area from the bot's direction cells) is left out with the class's users.
class BAPAMoveToBox : public BAPAMoveTo {
public:
    bool getOption() const override { return false; }

protected:
    BAPAMoveToBox() = default;
};

}  // namespace kesk::vd::ai
