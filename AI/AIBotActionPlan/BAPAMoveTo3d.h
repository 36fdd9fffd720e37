#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;

// The aircraft's attitude after the previous flight step, which the flying entries write back into their
// statement: the forward, up and right rows of its transform and its height.
struct RecordedAttitude {
    orn2::Vec3 forward;
    orn2::Vec3 up;
    orn2::Vec3 right;
    float height = 0.0f;

    void record(const orn2::Mat4& transform) {
        forward = transform.row(2);
        up = transform.row(1);
        right = transform.row(0);
        height = transform.m[3][1];
    }
};

// The flying moves share the kinds of the ground moves; they hold the goal, the limits and the recorded attitude,
// and the plane entries fly them. Each one's own step only reports that it needs its entry. The end conditions
// are owned.

// Flies to a point, keeping the minimum altitude below the aircraft along its path.
class BAPAMoveTo3d final : public BAPAction, public AIPooled<BAPAMoveTo3d, 5> {
public:
    // The recorded axes start as the bot's aircraft's (the unit axes when the bot has no record).
    BAPAMoveTo3d(Bot* bot, const orn2::Vec3& target, float maxSpeed, float cruiseSpeed, BAPCondition* endCondition,
                 uint32_t maskLow, uint32_t maskHigh, float minimumAltitude, int32_t behaviourId);
    ~BAPAMoveTo3d() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
    bool executesItself() const override { return false; }

    BAPCondition* getEndCondition() const { return m_endCondition; }
    const orn2::Vec3* getTarget() const { return &m_target; }
    float getMaxSpeed() const { return m_maxSpeed; }
    float getCruiseSpeed() const { return m_cruiseSpeed; }
    float getMinimumAltitude() const { return m_minimumAltitude; }

    RecordedAttitude m_recorded;

private:
    float m_maxSpeed;
    float m_cruiseSpeed;
    BAPCondition* m_endCondition;
    orn2::Vec3 m_target;
    float m_minimumAltitude;
};

// Flies onto a line from a start point along a direction and on along it, at the wanted clearance. The line may
// be given, or taken from the aircraft's pose at the first step: starting the distance ahead of it at the height
// of the clearance, along its level heading.
class BAPAMoveTo3dDirection final : public BAPAction, public AIPooled<BAPAMoveTo3dDirection, 5> {
public:
    BAPAMoveTo3dDirection(const orn2::Vec3& start, float maxSpeed, float cruiseSpeed, const orn2::Vec3& direction,
                          BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, float altitude,
                          int32_t behaviourId);
    BAPAMoveTo3dDirection(float distanceAhead, float maxSpeed, float cruiseSpeed, BAPCondition* endCondition,
                          uint32_t maskLow, uint32_t maskHigh, float altitude, int32_t behaviourId);
    ~BAPAMoveTo3dDirection() override;

    // Runs `resolveStart` first.
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
    bool executesItself() const override { return false; }

    // Takes the line from the bot's aircraft once, while it is still to be taken and the bot has a record; a
    // heading straight up or down gives no direction.
    void resolveStart(Bot* bot);
    BAPCondition* getEndCondition() const { return m_endCondition; }
    const orn2::Vec3& getStart() const { return m_start; }
    const orn2::Vec3& getDirection() const { return m_direction; }
    float getAltitude() const { return m_altitude; }
    float getMaxSpeed() const { return m_maxSpeed; }
    float getCruiseSpeed() const { return m_cruiseSpeed; }
    bool isStartPending() const { return m_startPending; }

    float m_lastClearance = 0.0f;
    // 1 on the tangent leg onto the line, 2 while the turning circles meet; 0 before.
    int32_t m_phase = 0;
    RecordedAttitude m_recorded{orn2::Vec3(1, 0, 0), orn2::Vec3(0, 1, 0), orn2::Vec3(0, 0, 1), 0.0f};

private:
    float m_maxSpeed;
    float m_cruiseSpeed;
    float m_altitude;
    orn2::Vec3 m_start;
    orn2::Vec3 m_direction;
    BAPCondition* m_endCondition;
    float m_distanceAhead = 0.0f;
    bool m_startPending;
};

// Flies to another object, known by its AI handle, matching its speed within the follow distance.
class BAPAMoveTo3dObject final : public BAPAction, public AIPooled<BAPAMoveTo3dObject, 5> {
public:
    BAPAMoveTo3dObject(uint32_t targetHandle, float followDistance, float spareValue, float standbySpeed,
                       float minimumAltitude, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                       int32_t behaviourId);
    ~BAPAMoveTo3dObject() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
    bool executesItself() const override { return false; }

    // Where the target is now, height included: its mobile record's estimate when it had one as the statement was
    // made, else its position; the last such point while the target does not resolve.
    const orn2::Vec3* getFlyPoint();
    BAPCondition* getEndCondition() const { return m_endCondition; }
    uint32_t getTargetHandle() const { return m_targetHandle; }
    float getFollowDistance() const { return m_followDistance; }
    float getSpareValue() const { return m_spareValue; }
    float getStandbySpeed() const { return m_standbySpeed; }
    float getMinimumAltitude() const { return m_minimumAltitude; }
    bool usesEstimate() const { return m_useEstimate; }

    float m_previousSpeed = 0.0f;
    RecordedAttitude m_recorded{orn2::Vec3(1, 0, 0), orn2::Vec3(0, 1, 0), orn2::Vec3(0, 0, 1), 0.0f};

private:
    uint32_t m_targetHandle;
    float m_followDistance;
    float m_spareValue;
    float m_standbySpeed;
    BAPCondition* m_endCondition;
    orn2::Vec3 m_flyPoint;
    float m_minimumAltitude;
    bool m_useEstimate;
};

// Rolls the aircraft about its forward axis through an angle (radians) while holding its heading; below the
// minimum clearance it levels and climbs instead. The references are the aircraft's level heading and its up axis
// when the statement is made.
class BAPARoll3d final : public BAPAction, public AIPooled<BAPARoll3d, 10> {
public:
    BAPARoll3d(Bot* bot, int32_t rollDirection, float rollAngle, float speed, BAPCondition* endCondition,
               uint32_t maskLow, uint32_t maskHigh, float minimumClearance, int32_t behaviourId);
    ~BAPARoll3d() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTRoll3d; }
    bool executesItself() const override { return false; }

    BAPCondition* getEndCondition() const { return m_endCondition; }
    float getSpeed() const { return m_speed; }
    float getMinimumClearance() const { return m_minimumClearance; }
    int32_t getRollDirection() const { return m_rollDirection; }
    const orn2::Vec3& getHeadingRef() const { return m_headingRef; }
    const orn2::Vec3& getRollRef() const { return m_rollRef; }
    const orn2::Vec3& getQuadrantRef() const { return m_quadrantRef; }

    // What is left of the roll; the entry moves it by a full turn at each wrap of the measured roll.
    float m_rollAngle;
    RecordedAttitude m_recorded;

private:
    float m_speed;
    float m_minimumClearance;
    int32_t m_rollDirection;
    orn2::Vec3 m_headingRef;
    orn2::Vec3 m_rollRef;
    orn2::Vec3 m_quadrantRef;
    BAPCondition* m_endCondition;
};

}  // namespace kesk::vd::ai
