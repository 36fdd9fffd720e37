#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/BBPPattern.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Information;

// The avoid-collision builders: the avoid behaviour (AI/BBAvoid.h) hands over the obstacle of the most dangerous
// predicted contact with `setCollision`, which raises the bot's request; every build with the request raised
// drops the bot's plan and makes a short evasive manoeuvre from the latest values and the current positions and
// velocities. A bot whose obstacle no longer resolves, or has no mobile record, gets no plan.
//
// The ground vehicle turns 30 degrees off its heading (away from an obstacle coming head-on, else away from the
// side the obstacle heads to) and drives straight to where that ray leaves the free rectangle of its path map,
// for 1.5 times the time to contact or until within 1 of it. The aircraft flies to its position plus its
// velocity turned 45 degrees away from the obstacle's side, climbing (when above the obstacle) or diving by twice
// the time to contact, slowed to 0.3 of its top speed unless the obstacle is behind it, for 1.1 times that time.
// A course crossing the obstacle's (headings within 20 degrees of square) takes the +45-degree side.
class BBPAvoidCollision : public BBPPattern {
public:
    ~BBPAvoidCollision() override;

    // The generator a pattern key of the avoid behaviour names; null (with a warning) for another class.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

    // Raises the request and stores the obstacle (its predicted point relative to the bot at contact, its
    // handle, its velocity relative to the bot's and the time to contact).
    virtual void setCollision(Bot* bot, const orn2::Vec3& contact, uint32_t handle,
                              const orn2::Vec3& relativeVelocity, float timeToContact);

    // What is stored for the bot; -1, zero and 0 for a row beyond the cells. The ground builders keep only x and
    // z of the contact.
    uint32_t getObstacle(Bot* bot);
    orn2::Vec3 getContact(Bot* bot);
    orn2::Vec3 getRelativeVelocity(Bot* bot);
    float getTimeToContact(Bot* bot);

protected:
    BBPAvoidCollision(int32_t behaviourId, const char* builder, bool groundContact);

    // The obstacle's information when it resolves and has a mobile record.
    Information* resolveObstacle(Bot* bot);

private:
    std::unique_ptr<uint32_t[]> m_obstacle;
    std::unique_ptr<orn2::Vec3[]> m_relativeVelocity;
    std::unique_ptr<float[]> m_timeToContact;
    std::unique_ptr<orn2::Vec3[]> m_contact;
    bool m_groundContact;
};

// A heading of the ground plane made unit: one already within 1.1920929e-07 of unit length is kept, one shorter
// than 1.4210855e-14 squared becomes zero.
orn2::Vec2 avoidHeading(const orn2::Vec2& velocity);
// The courses cross: the headings lie within 20 degrees of square to each other (false when either is zero).
bool coursesCross(const orn2::Vec2& own, const orn2::Vec2& obstacle);
// The ground manoeuvre's turn off the bot's heading H (radians) for an obstacle at Q heading G, the bot at P.
float groundTurnAngle(const orn2::Vec2& heading, const orn2::Vec2& obstacleHeading, const orn2::Vec2& own,
                      const orn2::Vec2& obstacle);

// Which of the two diagonals of its velocity the bot takes, and whether the obstacle lies behind both.
struct AvoidDiagonal {
    orn2::Vec2 offset;
    bool left = false;
    bool behind = false;
    // Side of the obstacle to the bot's velocity turned right (V⊥ · d); 0 for crossing courses.
    float side = 0.0f;
    bool crossing = false;
};
AvoidDiagonal chooseDiagonal(const orn2::Vec2& velocity, const orn2::Vec2& obstacleHeading,
                             const orn2::Vec2& own, const orn2::Vec2& obstacle);

class BBPAvoidCollision2d final : public BBPAvoidCollision {
public:
    explicit BBPAvoidCollision2d(int32_t behaviourId);

protected:
    BAPStatement* build(Bot* bot) override;
};

class BBPAvoidCollision3d final : public BBPAvoidCollision {
public:
    explicit BBPAvoidCollision3d(int32_t behaviourId);

protected:
    BAPStatement* build(Bot* bot) override;
};

// The soldier on foot: pose 1 first, then out of the way. With room he steps along his diagonal away from the
// obstacle (case A, full speed only when it is behind him); else a side step of three path-map blocks decides:
// outside the room he goes for his waypoint (case B; without one he backs straight off the obstacle for
// 1.1 times the time to contact), inside it he steps two units back (case C), by way of his waypoint when he has
// one. Crossing courses take the +45-degree side with no side step. A block is 2 to the level of his search
// type, the cells his free rectangle is measured in.
class BBPAvoidCollisionInfantery final : public BBPAvoidCollision {
public:
    explicit BBPAvoidCollisionInfantery(int32_t behaviourId);

protected:
    BAPStatement* build(Bot* bot) override;
};

}  // namespace kesk::vd::ai
