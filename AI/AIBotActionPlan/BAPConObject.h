#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/Aimer.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Rend/Frustum.h"

namespace kesk::vd::ai {

class AIObjectControlInfo;
class Information;

// The conditions about one target object. Each evaluation looks the handle up again; a target that is gone is no
// error: each class answers its own fixed value for it (the distance, behind and valid-position tests hold, the
// rest do not). "The target point" of a condition that may use an estimate is where the side believes a mobile
// target is now, its position otherwise; distances are compared squared, on the ground plane (x, z) where asked.
// A bot whose own information is missing (it runs no plan) makes the tests that measure from it false. None of
// them writes log messages.

// True when the bot stands in the target's rear sector: the ground direction from the target to the bot against
// the target's forward has a cosine of at most `maxCosine` (so 0 counts a bot exactly beside it).
class BAPConObjectBehind final : public BAPConObject, public AIPooled<BAPConObjectBehind, 5> {
public:
    BAPConObjectBehind(uint32_t handle, float maxCosine, bool useEstimate)
        : BAPConObject(handle), m_maxCosine(maxCosine), m_useEstimate(useEstimate) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectBehind; }

private:
    float m_maxCosine;
    bool m_useEstimate;
};

// True while the distance from the bot to the target point lies within min to max, both inclusive (without a
// minimum any distance up to the maximum).
class BAPConObjectDistance final : public BAPConObject, public AIPooled<BAPConObjectDistance, 10> {
public:
    BAPConObjectDistance(uint32_t handle, float maxDistance, bool useEstimate, bool groundPlane);
    BAPConObjectDistance(uint32_t handle, float minDistance, float maxDistance, bool useEstimate, bool groundPlane);
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectDistance; }

private:
    float m_minDistanceSquared;
    float m_maxDistanceSquared;
    bool m_useEstimate;
    bool m_groundPlane;
};

// The same between the target point and a fixed point.
class BAPConObjectDistanceToPoint final : public BAPConObject, public AIPooled<BAPConObjectDistanceToPoint, 10> {
public:
    BAPConObjectDistanceToPoint(const orn2::Vec3& point, uint32_t handle, float maxDistance, bool useEstimate,
                                bool groundPlane);
    BAPConObjectDistanceToPoint(const orn2::Vec3& point, uint32_t handle, float minDistance, float maxDistance,
                                bool useEstimate, bool groundPlane);
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectDistanceToPoint; }

private:
    float m_minDistanceSquared;
    float m_maxDistanceSquared;
    bool m_useEstimate;
    bool m_groundPlane;
    orn2::Vec3 m_point;
};

// Someone sits in the target (its primary object or a part of it) and the target is of another side.
class BAPConObjectEnemyOccupied final : public BAPConObject, public AIPooled<BAPConObjectEnemyOccupied, 10> {
public:
    explicit BAPConObjectEnemyOccupied(uint32_t handle) : BAPConObject(handle) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectEnemyOccupied; }
};

class BAPConObjectExists final : public BAPConObject, public AIPooled<BAPConObjectExists, 10> {
public:
    explicit BAPConObjectExists(uint32_t handle) : BAPConObject(handle) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectExists; }
};

// The target's health share is at most the threshold; a target without a Physical plug-in has no health to test
// and is false.
class BAPConObjectHealth final : public BAPConObject, public AIPooled<BAPConObjectHealth, 10> {
public:
    BAPConObjectHealth(uint32_t handle, float threshold) : BAPConObject(handle), m_threshold(threshold) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectHealth; }

private:
    float m_threshold;
};

// The target lies beyond the plane across the bot's forward `distance` ahead of it (one on the plane does not).
class BAPConObjectInFront final : public BAPConObject, public AIPooled<BAPConObjectInFront, 5> {
public:
    BAPConObjectInFront(uint32_t handle, float distance) : BAPConObject(handle), m_distance(distance) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectInFront; }

private:
    float m_distance;
};

// The target stands in the landing zone of the bot's order; false for a bot without one.
class BAPConObjectInLandingZone final : public BAPConObject, public AIPooled<BAPConObjectInLandingZone, 10> {
public:
    explicit BAPConObjectInLandingZone(uint32_t handle) : BAPConObject(handle) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectInLandingZone; }
};

// The target's bounding sphere meets the bot's view volume: a quarter turn wide for an information of kind bit
// 23, a third of a turn otherwise, out to the player's view distance as it was at the first evaluation (the
// projection is built once); the view follows the player's view transform at each evaluation. False for a bot
// without a player and while `disabled` is not 0.
class BAPConObjectInsideFrustum final : public BAPConObject, public AIPooled<BAPConObjectInsideFrustum, 10> {
public:
    BAPConObjectInsideFrustum(uint32_t handle, int32_t disabled) : BAPConObject(handle), m_disabled(disabled) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectInsideFrustum; }

private:
    int32_t m_disabled;
    orn2::Frustum m_frustum;
    bool m_frustumPending = true;
};

// The bot senses the target and the line to it was clear at its last test. The flag and value are the plan
// builders' and are not read.
class BAPConObjectLineOfFire final : public BAPConObject, public AIPooled<BAPConObjectLineOfFire, 10> {
public:
    BAPConObjectLineOfFire(uint32_t handle, bool flag) : BAPConObject(handle), m_hasValue(true), m_flag(flag) {}
    BAPConObjectLineOfFire(uint32_t handle, bool flag, int32_t value)
        : BAPConObject(handle), m_hasValue(false), m_flag(flag), m_value(value) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectLineOfFire; }
    bool hasValue() const { return m_hasValue; }
    bool getFlag() const { return m_flag; }
    int32_t getValue() const { return m_value; }

private:
    bool m_hasValue;
    bool m_flag;
    int32_t m_value = 0;
};

// True when the target is farther than `distance` from where it stood when this last held (the world origin
// at first), which becomes the new mark.
class BAPConObjectMoved final : public BAPConObject, public AIPooled<BAPConObjectMoved, 10> {
public:
    BAPConObjectMoved(uint32_t handle, float distance)
        : BAPConObject(handle), m_distanceSquared(distance * distance) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectMoved; }

private:
    orn2::Vec3 m_lastPosition;
    float m_distanceSquared;
};

// Someone sits in the first player-controlled object up from the target; false for a target without a Unit
// plug-in.
class BAPConObjectOccupied final : public BAPConObject, public AIPooled<BAPConObjectOccupied, 10> {
public:
    explicit BAPConObjectOccupied(uint32_t handle) : BAPConObject(handle) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectOccupied; }
};

// The target is slower than the threshold (strictly); one that cannot move always is.
class BAPConObjectSpeed final : public BAPConObject, public AIPooled<BAPConObjectSpeed, 10> {
public:
    BAPConObjectSpeed(uint32_t handle, float threshold) : BAPConObject(handle), m_threshold(threshold) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectSpeed; }

private:
    float m_threshold;
};

// The target has a Physical plug-in and rests on the terrain.
class BAPConObjectTouchingLand final : public BAPConObject, public AIPooled<BAPConObjectTouchingLand, 10> {
public:
    explicit BAPConObjectTouchingLand(uint32_t handle) : BAPConObject(handle) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectTouchingLand; }
};

// The bot can turn its weapon in use onto the target within the shooter's aiming limits (the shooter is the
// bot's own object unless named). With both plan variables given their values stand for the solve (an aiming
// wrapper published them); otherwise the condition solves itself with its own aimer, whose history lasts as long
// as the condition. A missing plug-in, weapon, shooter or target makes it false. The pitch and yaw forms test
// one limit each.
class BAPConObjectValidAiming : public BAPConObject, public AIPooled<BAPConObjectValidAiming, 10> {
public:
    static constexpr uint32_t c_ownShooter = 0xFFFFFFFFu;

    BAPConObjectValidAiming(uint32_t handle, BAPVariable<bool>* validVariable,
                            BAPVariable<orn2::Vec3>* directionVariable)
        : BAPConObjectValidAiming(handle, c_ownShooter, validVariable, directionVariable) {}
    BAPConObjectValidAiming(uint32_t handle, uint32_t shooterHandle, BAPVariable<bool>* validVariable,
                            BAPVariable<orn2::Vec3>* directionVariable)
        : BAPConObject(handle),
          m_shooterHandle(shooterHandle),
          m_validVariable(validVariable),
          m_directionVariable(directionVariable) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectValidAiming; }
    const Aimer& getAimer() const { return m_aimer; }

protected:
    virtual bool withinLimits(const AIObjectControlInfo& control, const orn2::Vec3& direction) const;

private:
    bool findDirection(Bot* bot, orn2::Vec3& direction);

    uint32_t m_shooterHandle;
    Aimer m_aimer;
    BAPVariable<bool>* m_validVariable;
    BAPVariable<orn2::Vec3>* m_directionVariable;
};

class BAPConObjectValidPitchAiming final : public BAPConObjectValidAiming,
                                           public AIPooled<BAPConObjectValidPitchAiming, 10> {
public:
    using BAPConObjectValidAiming::BAPConObjectValidAiming;
    using AIPooled<BAPConObjectValidPitchAiming, 10>::operator new;
    using AIPooled<BAPConObjectValidPitchAiming, 10>::operator delete;
    using AIPooled<BAPConObjectValidPitchAiming, 10>::pool;

protected:
    bool withinLimits(const AIObjectControlInfo& control, const orn2::Vec3& direction) const override;
};

class BAPConObjectValidYawAiming final : public BAPConObjectValidAiming,
                                         public AIPooled<BAPConObjectValidYawAiming, 10> {
public:
    using BAPConObjectValidAiming::BAPConObjectValidAiming;
    using AIPooled<BAPConObjectValidYawAiming, 10>::operator new;
    using AIPooled<BAPConObjectValidYawAiming, 10>::operator delete;
    using AIPooled<BAPConObjectValidYawAiming, 10>::pool;

protected:
    bool withinLimits(const AIObjectControlInfo& control, const orn2::Vec3& direction) const override;
};

// The ground under the target is passable for the search type: the target's own (taken when built; -1, which
// passes everywhere, for a target that does not resolve then) or the one given.
class BAPConObjectValidPosition final : public BAPConObject, public AIPooled<BAPConObjectValidPosition, 10> {
public:
    explicit BAPConObjectValidPosition(uint32_t handle);
    BAPConObjectValidPosition(uint32_t handle, int32_t searchType) : BAPConObject(handle), m_searchType(searchType) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectValidPosition; }
    int32_t getSearchType() const { return m_searchType; }

private:
    int32_t m_searchType;
};

// The bot senses the target now (it holds a sensing record of it); the handle is not looked up.
class BAPConObjectVisible final : public BAPConObject, public AIPooled<BAPConObjectVisible, 10> {
public:
    explicit BAPConObjectVisible(uint32_t handle) : BAPConObject(handle) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTObjectVisible; }
};

}  // namespace kesk::vd::ai
