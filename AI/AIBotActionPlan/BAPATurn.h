#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;

// Turns the bot's whole vehicle in place (kind BAPSTTurn) towards `getDirection` until the owned end condition
// holds; the turn entry stops turning within the tolerance but never finishes by itself, and records the
// vehicle's speed and forward axis after each step. Its own step only fails.
class BAPATurn : public BAPAction {
public:
    ~BAPATurn() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTurn; }
    bool executesItself() const override { return false; }

    // Where to face now, not normalised; *valid false (and a fallback vector) when it cannot be had.
    virtual orn2::Vec3 getDirection(bool* valid) = 0;

    BAPCondition* getEndCondition() const { return m_endCondition; }
    // Radians of heading error within which the entry stops turning.
    float getTurnTolerance() const { return m_turnTolerance; }
    float m_recordedSpeed = 0.0f;
    orn2::Vec3 m_recordedForward;

protected:
    BAPATurn(float turnTolerance, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
             int32_t behaviourId);

    BAPCondition* m_endCondition;
    float m_turnTolerance;
};

class BAPATurnTowardsDirection final : public BAPATurn, public AIPooled<BAPATurnTowardsDirection, 10> {
public:
    BAPATurnTowardsDirection(const orn2::Vec3& direction, float turnTolerance, BAPCondition* endCondition,
                             uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId);

    orn2::Vec3 getDirection(bool* valid) override;

private:
    orn2::Vec3 m_direction;
};

// Towards another object. The bot's side is made to hold information about the primary objects above the bot's
// and the target's AI objects when either is a part.
class BAPATurnTowardsObject final : public BAPATurn, public AIPooled<BAPATurnTowardsObject, 10> {
public:
    BAPATurnTowardsObject(Bot* bot, uint32_t targetHandle, float turnTolerance, BAPCondition* endCondition,
                          uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId);

    orn2::Vec3 getDirection(bool* valid) override;
    uint32_t getTargetHandle() const { return m_targetHandle; }

private:
    Bot* m_bot;
    uint32_t m_targetHandle;
};

}  // namespace kesk::vd::ai
