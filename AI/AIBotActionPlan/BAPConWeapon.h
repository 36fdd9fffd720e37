#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/Aimer.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObject;

// The conditions about the bot's weapon and about places. The weapon conditions read the weapon in their plan
// variable at each evaluation and are false while it holds none.

// Usable until the heat reaches the upper mark, then unusable until it has cooled to the lower one; with one
// mark there is no hysteresis.
class BAPConWeaponHeat final : public BAPConWeapon, public AIPooled<BAPConWeaponHeat, 10> {
public:
    BAPConWeaponHeat(BAPVariable<Weapon*>* weaponVariable, float threshold)
        : BAPConWeaponHeat(weaponVariable, threshold, threshold) {}
    BAPConWeaponHeat(BAPVariable<Weapon*>* weaponVariable, float upperHeat, float lowerHeat)
        : BAPConWeapon(weaponVariable), m_upperHeat(upperHeat), m_lowerHeat(lowerHeat) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTWeaponHeat; }
    bool isCooling() const { return m_cooling; }

private:
    float m_upperHeat;
    float m_lowerHeat;
    bool m_cooling = false;
};

// The rounds in the magazine in use are at most the count variable's value (or, with `differs`, not equal to
// it). A weapon without magazines is false; one whose magazine list is empty counts as out of rounds: true (with
// `differs`, while the count is not 0).
class BAPConWeaponMagAmmo final : public BAPConWeapon, public AIPooled<BAPConWeaponMagAmmo, 10> {
public:
    BAPConWeaponMagAmmo(BAPVariable<Weapon*>* weaponVariable, BAPVariable<int32_t>* countVariable, bool differs)
        : BAPConWeapon(weaponVariable), m_differs(differs), m_countVariable(countVariable) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTWeaponMagAmmo; }

private:
    bool m_differs;
    BAPVariable<int32_t>* m_countVariable;
};

class BAPConWeaponReadyToFire final : public BAPConWeapon, public AIPooled<BAPConWeaponReadyToFire, 10> {
public:
    explicit BAPConWeaponReadyToFire(BAPVariable<Weapon*>* weaponVariable) : BAPConWeapon(weaponVariable) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTWeaponReadyToFire; }
};

// The bot senses the target in the target variable and, for a thrown weapon, a lobbed throw reaches it; then
// the point sensed on the target goes into the position variable. The debug lines of the throw's apex are not
// drawn on the server.
class BAPConWeaponTargetReachable final : public BAPConWeapon, public AIPooled<BAPConWeaponTargetReachable, 10> {
public:
    BAPConWeaponTargetReachable(BAPVariable<orn2::Vec3>* positionVariable, BAPVariable<Weapon*>* weaponVariable,
                                BAPVariable<uint32_t>* targetVariable)
        : BAPConWeapon(weaponVariable),
          m_targetVariable(targetVariable),
          m_positionVariable(positionVariable),
          m_aimer(std::make_unique<Aimer>()) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTWeaponTargetReachable; }
    // Where the last reachable throw peaked.
    const orn2::Vec3& getApex() const { return m_apex; }

private:
    BAPVariable<uint32_t>* m_targetVariable;
    BAPVariable<orn2::Vec3>* m_positionVariable;
    std::unique_ptr<Aimer> m_aimer;
    orn2::Vec3 m_apex;
};

// The bot stands within the radius of the point (the edge counts), in 3-D or on the ground plane. A bot without
// its own information counts as there.
class BAPConPosition final : public BAPCondition, public AIPooled<BAPConPosition, 10> {
public:
    BAPConPosition(const orn2::Vec3& point, float radius)
        : m_point(point), m_radiusSquared(radius * radius), m_threeD(true) {}
    BAPConPosition(const orn2::Vec2& point, float radius)
        : m_point(point.x, 0.0f, point.y), m_radiusSquared(radius * radius), m_threeD(false) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTPosition; }

    const orn2::Vec3& getPoint() const { return m_point; }
    float getRadiusSquared() const { return m_radiusSquared; }
    bool isThreeD() const { return m_threeD; }

private:
    // (x, 0, z) for a ground-plane point.
    orn2::Vec3 m_point;
    float m_radiusSquared;
    bool m_threeD;
};

// The bot stands at least `margin` inside the world map: lower edges inclusive, upper ones exclusive. False
// without the bot's own information or the AI settings.
class BAPConInsideBattleZone final : public BAPCondition, public AIPooled<BAPConInsideBattleZone, 5> {
public:
    explicit BAPConInsideBattleZone(float margin) : m_margin(margin) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTInsideBattleZone; }

private:
    float m_margin;
};

// Nothing but the bot's own object stands on the line from its eye (its player's view), or from the point of
// its object for the pose, to the target point. False without the bot's own information, or without a player
// for the eye form. The flag is the plan builders' and is not read.
class BAPConLineOfFire final : public BAPCondition, public AIPooled<BAPConLineOfFire, 10> {
public:
    BAPConLineOfFire(const orn2::Vec3& target, bool flag) : m_target(target), m_flag(flag), m_fromEye(true) {}
    BAPConLineOfFire(const orn2::Vec3& target, bool flag, int32_t pose)
        : m_target(target), m_flag(flag), m_fromEye(false), m_pose(pose) {}
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTLineOfFire; }
    bool getFlag() const { return m_flag; }

private:
    orn2::Vec3 m_target;
    bool m_flag;
    bool m_fromEye;
    int32_t m_pose = 0;
};

// The bot's forward points at the target's position plus the offset within the angle. The direction runs from
// the bot to that point. A gone target counts as pointed at; a bot without its own information, or one standing
// on the point, does not point at it.
class BAPConPointAt final : public BAPCondition, public AIPooled<BAPConPointAt, 5> {
public:
    BAPConPointAt(uint32_t handle, const orn2::Vec3& offset, float angle);
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTPointAt; }

private:
    uint32_t m_handle;
    orn2::Vec3 m_offset;
    float m_minCosine;
};

}  // namespace kesk::vd::ai
