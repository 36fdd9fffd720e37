#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/Aimer.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIPool.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;
class Information;

// The last solution of an aim statement of either family and the muzzle it came from: the unit launch direction,
// the predicted world point of the target at impact and the impact time, meaningful while `valid`.
struct AimSolution {
    orn2::Vec3 direction;
    orn2::Vec3 point;
    orn2::Mat4 muzzle = orn2::Mat4::identity();
    float hitTime = 0.0f;
    bool valid = false;

    // Each false, and nothing written, while the solution is not valid.
    bool getDirection(orn2::Vec3& out) const;
    bool getPoint(orn2::Vec3& out) const;
    bool getHitTime(float& out) const;
    // Where a shot of the aimer's ballistics along the stored muzzle's forward axis is after t seconds.
    void projectilePosition(const Aimer& aimer, orn2::Vec3& out, float t) const;
    // The muzzle placed at the projectile's start (`offset` in its frame), the ballistics given to the aimer, the
    // sample of the target `relative` to that start, and the solve: `direction` written by it, `point` made a
    // world point again. The search is never started for a weapon that launches nothing.
    bool solve(Aimer& aimer, const orn2::Mat4& from, const orn2::Vec3& offset, const orn2::Vec3& target,
               const orn2::Vec3& relativeVelocity, float precision, float drag, float speed, float gravityModifier,
               bool lob);
};

// What to aim a weapon at (kind BAPSTAimAt): an object or a point, a world offset added to it and an owned
// condition that ends the aiming. The entry of the bot's vehicle kind carries it out: it asks the statement for a
// solution from the weapon's muzzle and ballistics and turns that into inputs. The statement keeps the solution,
// the muzzle it came from and the errors the entries regulate on. Its own step only fails.
//
// The ground family corrects its aim by the bot's shot record: a shot that came as far as the aim point moves the
// correction by 0.8 of the miss, one that fell short raises it by a tenth of how far short, and ten seconds without
// a shot let it decay by 0.99 a solve. A solution names its aim point as the record's tracking point, which the
// collision handler measures the next followed shot against. The debug lines of a solve are not drawn on the
// server.
class BAPAAimAt : public BAPAction {
public:
    ~BAPAAimAt() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimAt; }
    bool executesItself() const override { return false; }

    virtual bool isObjectTarget() const = 0;
    // The solution from the muzzle (its offset scaled component-wise when `scaleOffset`); false for none, with the
    // direction meaningful only on true.
    virtual bool computeAimDirection(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset,
                                     const orn2::Vec3& shooterVelocity, bool scaleOffset,
                                     const orn2::Vec3& offsetScale, orn2::Vec3& outDir, float precision, float drag,
                                     float speed, float gravityModifier, bool lob, Bot* bot) = 0;
    // From `from` to what is aimed at; false when the target has gone.
    virtual bool getTargetVector(const orn2::Vec3& from, orn2::Vec3& out) const = 0;
    virtual const orn2::Mat4* getMuzzleTransform() const { return &m_solution.muzzle; }
    virtual bool isAimValid() const { return m_solution.valid; }
    // Each false, and nothing written, while there is no valid solution.
    virtual bool getAimDirection(orn2::Vec3& out) const { return m_solution.getDirection(out); }
    virtual bool getAimPoint(orn2::Vec3& out) const { return m_solution.getPoint(out); }
    virtual bool getHitTime(float& out) const { return m_solution.getHitTime(out); }
    // Where a shot along the stored muzzle's forward axis is after t seconds, in the world.
    virtual void getProjectilePosition(orn2::Vec3& out, float t) const {
        m_solution.projectilePosition(m_aimer, out, t);
    }

    BAPCondition* getEndCondition() const { return m_endCondition; }
    const orn2::Vec3& getAimOffset() const { return m_aimOffset; }
    Bot* getBot() const { return m_bot; }
    const Aimer& getAimer() const { return m_aimer; }
    float m_horizontalError = 0.0f;
    float m_verticalError = 0.0f;

    // The bot's shot record's correction, brought up to date (see above); a zero vector for a bot without a record.
    static orn2::Vec3 updateAimCorrection(Bot* bot);
    // The velocity of the object of the information, or of its primary object's information for a part that
    // moves with it; zero otherwise.
    static orn2::Vec3 motionOf(Information* information, Bot* bot);

protected:
    BAPAAimAt(Bot* bot, const orn2::Vec3& aimOffset, BAPCondition* endCondition, uint32_t maskLow,
              uint32_t maskHigh, int32_t behaviourId, BAPVariable<bool>* validVariable,
              BAPVariable<orn2::Vec3>* directionVariable);

    // Both shared variables set: their direction and validity stand for the solve.
    bool takeSharedResult(orn2::Vec3& outDir) const;
    // The solve from the muzzle at the aim point of a target moving at `targetVelocity`, the correction added to
    // the relative position and taken off the stored aim point again.
    bool solve(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset, const orn2::Vec3& shooterVelocity,
               bool scaleOffset, const orn2::Vec3& offsetScale, const orn2::Vec3& aimPoint,
               const orn2::Vec3& targetVelocity, const orn2::Vec3& correction, orn2::Vec3& outDir, float precision,
               float drag, float speed, float gravityModifier, bool lob);

    orn2::Vec3 m_aimOffset;
    BAPCondition* m_endCondition;
    Aimer m_aimer;
    BAPVariable<bool>* m_validVariable;
    BAPVariable<orn2::Vec3>* m_directionVariable;
    Bot* m_bot;
    AimSolution m_solution;
};

class BAPAAimAtObject final : public BAPAAimAt, public AIPooled<BAPAAimAtObject, 10> {
public:
    // The bot's side is made to hold information about the primary objects of the bot's and the target's AI
    // objects when either is a part; a handle that does not resolve is passed over.
    BAPAAimAtObject(Bot* bot, uint32_t targetHandle, const orn2::Vec3& aimOffset, BAPCondition* endCondition,
                    uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId, bool allowUnsensedTarget,
                    BAPVariable<bool>* validVariable, BAPVariable<orn2::Vec3>* directionVariable);

    bool isObjectTarget() const override { return true; }
    // The point the bot last saw on the target (the target's position when it senses none and that is allowed).
    bool computeAimDirection(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset,
                             const orn2::Vec3& shooterVelocity, bool scaleOffset, const orn2::Vec3& offsetScale,
                             orn2::Vec3& outDir, float precision, float drag, float speed, float gravityModifier,
                             bool lob, Bot* bot) override;
    bool getTargetVector(const orn2::Vec3& from, orn2::Vec3& out) const override;
    uint32_t getTargetHandle() const { return m_targetHandle; }

private:
    uint32_t m_targetHandle;
    bool m_allowUnsensedTarget;
};

class BAPAAimAtPoint final : public BAPAAimAt, public AIPooled<BAPAAimAtPoint, 10> {
public:
    BAPAAimAtPoint(Bot* bot, BAPVariable<orn2::Vec3>* pointVariable, const orn2::Vec3& aimOffset,
                   BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId,
                   BAPVariable<bool>* validVariable, BAPVariable<orn2::Vec3>* directionVariable);

    bool isObjectTarget() const override { return false; }
    bool computeAimDirection(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset,
                             const orn2::Vec3& shooterVelocity, bool scaleOffset, const orn2::Vec3& offsetScale,
                             orn2::Vec3& outDir, float precision, float drag, float speed, float gravityModifier,
                             bool lob, Bot* bot) override;
    bool getTargetVector(const orn2::Vec3& from, orn2::Vec3& out) const override;

private:
    BAPVariable<orn2::Vec3>* m_pointVariable;
};

// The aircraft's aim statements (kind BAPSTAimAt too), carried out by the plane entry: no shared result, no
// correction and no offset scaling; an unsensed target is aimed at where it is. They keep the aircraft axes of
// the plane entry's last step and its flight values. The point form aims at its stored point as at a still
// target.
class BAPAAimAt3d : public BAPAction {
public:
    ~BAPAAimAt3d() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimAt; }
    bool executesItself() const override { return false; }

    virtual bool isObjectTarget() const = 0;
    virtual bool getTargetVector(const orn2::Vec3& from, orn2::Vec3& out) const = 0;
    virtual bool computeAimDirection(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset,
                                     const orn2::Vec3& shooterVelocity, orn2::Vec3& outDir, float precision,
                                     float drag, float speed, float gravityModifier, bool lob) = 0;
    virtual const orn2::Mat4* getMuzzleTransform() const { return &m_solution.muzzle; }
    virtual bool isAimValid() const { return m_solution.valid; }
    virtual bool getAimDirection(orn2::Vec3& out) const { return m_solution.getDirection(out); }
    virtual bool getAimPoint(orn2::Vec3& out) const { return m_solution.getPoint(out); }
    virtual bool getHitTime(float& out) const { return m_solution.getHitTime(out); }
    virtual void getProjectilePosition(orn2::Vec3& out, float t) const {
        m_solution.projectilePosition(m_aimer, out, t);
    }
    // When a shot along the stored muzzle's forward axis passes closest to the target, and where, in the world.
    virtual bool findClosestApproach(orn2::Vec3& outPosition, float& outTime) const;
    // The target's predicted world position dt seconds from now.
    virtual void predictTargetPosition(float dt, orn2::Vec3& out) const;

    BAPCondition* getEndCondition() const { return m_endCondition; }
    float getMinimumAltitude() const { return m_minimumAltitude; }
    float getSecondFlightValue() const { return m_secondFlightValue; }
    orn2::Vec3 m_lastForward{1.0f, 0.0f, 0.0f};
    orn2::Vec3 m_lastRight{0.0f, 0.0f, 1.0f};
    orn2::Vec3 m_lastUp{0.0f, 1.0f, 0.0f};
    float m_horizontalError = 0.0f;
    float m_verticalError = 0.0f;
    float m_lastHeight = 0.0f;

protected:
    BAPAAimAt3d(const orn2::Vec3& aimOffset, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                int32_t behaviourId, float minimumAltitude, float secondFlightValue);
    // The solve at a world aim point moving at `targetVelocity`.
    bool solve(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset, const orn2::Vec3& shooterVelocity,
               const orn2::Vec3& aimPoint, const orn2::Vec3& targetVelocity, orn2::Vec3& outDir, float precision,
               float drag, float speed, float gravityModifier, bool lob);

    BAPCondition* m_endCondition;
    orn2::Vec3 m_aimOffset;
    AimSolution m_solution;
    Aimer m_aimer;
    float m_minimumAltitude;
    float m_secondFlightValue;
};

class BAPAAimAtObject3d final : public BAPAAimAt3d, public AIPooled<BAPAAimAtObject3d, 5> {
public:
    BAPAAimAtObject3d(Bot* bot, uint32_t targetHandle, const orn2::Vec3& aimOffset, BAPCondition* endCondition,
                      uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId, float minimumAltitude,
                      float secondFlightValue);

    bool isObjectTarget() const override { return true; }
    bool getTargetVector(const orn2::Vec3& from, orn2::Vec3& out) const override;
    bool computeAimDirection(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset,
                             const orn2::Vec3& shooterVelocity, orn2::Vec3& outDir, float precision, float drag,
                             float speed, float gravityModifier, bool lob) override;
    Bot* getBot() const { return m_bot; }
    uint32_t getTargetHandle() const { return m_targetHandle; }

private:
    Bot* m_bot;
    uint32_t m_targetHandle;
};

class BAPAAimAtPoint3d final : public BAPAAimAt3d, public AIPooled<BAPAAimAtPoint3d, 5> {
public:
    // Aims at point + aimOffset.
    BAPAAimAtPoint3d(const orn2::Vec3& point, const orn2::Vec3& aimOffset, BAPCondition* endCondition,
                     uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId, float minimumAltitude,
                     float secondFlightValue);

    bool isObjectTarget() const override { return false; }
    bool getTargetVector(const orn2::Vec3& from, orn2::Vec3& out) const override;
    bool computeAimDirection(const orn2::Mat4& muzzle, const orn2::Vec3& muzzleOffset,
                             const orn2::Vec3& shooterVelocity, orn2::Vec3& outDir, float precision, float drag,
                             float speed, float gravityModifier, bool lob) override;

private:
    orn2::Vec3 m_point;
};

}  // namespace kesk::vd::ai
