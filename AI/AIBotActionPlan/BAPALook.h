#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;

// Where a bot should look (kind BAPSTLookAt): its soldier's head or the turret it works. The look entry of its
// vehicle kind turns the view towards `getDirection` until the owned end condition holds, and leaves in the
// statement the horizontal error it worked from and the view's forward axis. Its own step only fails.
class BAPALook : public BAPAction {
public:
    ~BAPALook() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTLookAt; }
    bool executesItself() const override { return false; }

    // Where to look now, not normalised; *valid false (and a fallback vector) when it cannot be had.
    virtual orn2::Vec3 getDirection(bool* valid) = 0;

    BAPCondition* getEndCondition() const { return m_endCondition; }
    // Radians: the dead zone handed to the mouse law.
    float getLookTolerance() const { return m_lookTolerance; }
    // The remaining horizontal error after the entry's last step; pi once finished or without a direction.
    float m_lookError = 0.0f;
    orn2::Vec3 m_viewForward;

protected:
    BAPALook(float lookTolerance, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
             int32_t behaviourId);

    BAPCondition* m_endCondition;
    float m_lookTolerance;
};

// Along the bot's own forward axis: zero, and not valid, once the bot's own record is gone.
class BAPALookAhead final : public BAPALook, public AIPooled<BAPALookAhead, 5> {
public:
    BAPALookAhead(Bot* bot, float lookTolerance, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                  int32_t behaviourId);

    orn2::Vec3 getDirection(bool* valid) override;
    uint32_t getOwnHandle() const { return m_ownHandle; }

private:
    uint32_t m_ownHandle;
};

// From the bot to another object, in 3-D; (1, 0, 0) and not valid once either is gone.
class BAPALookAtObject final : public BAPALook, public AIPooled<BAPALookAtObject, 10> {
public:
    BAPALookAtObject(Bot* bot, uint32_t targetHandle, float lookTolerance, BAPCondition* endCondition,
                     uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId);

    orn2::Vec3 getDirection(bool* valid) override;
    uint32_t getTargetHandle() const { return m_targetHandle; }

private:
    Bot* m_bot;
    uint32_t m_targetHandle;
};

// Along a fixed world direction, always valid.
class BAPALookInDir final : public BAPALook, public AIPooled<BAPALookInDir, 10> {
public:
    BAPALookInDir(const orn2::Vec3& direction, float lookTolerance, BAPCondition* endCondition, uint32_t maskLow,
                  uint32_t maskHigh, int32_t behaviourId);

    orn2::Vec3 getDirection(bool* valid) override;

private:
    orn2::Vec3 m_direction;
};

// The direction from the bot's own record to the target's, in 3-D, as the look and turn statements at an object
// ask it; (1, 0, 0) and not valid when either record no longer resolves.
orn2::Vec3 directionToObject(Bot* bot, uint32_t targetHandle, bool* valid);

}  // namespace kesk::vd::ai
