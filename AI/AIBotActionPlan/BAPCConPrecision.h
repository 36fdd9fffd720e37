#pragma once
#include <cstdint>
#include <limits>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPool.h"

namespace kesk::vd::ai {

class BAPAAimAt;
class BAPAAimAt3d;
class BAPALook;
class BAPATurn;

// The conditions connected to an aim statement of the same plan (built before them, outliving them, never owned):
// whether a shot fired now along the weapon's current direction would land close enough to the point the
// statement aims at, so that a trigger holding one fires only at the right moment. The error is the squared
// distance between the aim point and where such a shot would be at the solution's impact time; the precision is
// kept squared, never below 0.01. Each precise measurement tells the bot when its aim was last precise.
//
// Waiting for the closest approach, a condition answers false while the error still shrinks and, at the first
// evaluation after the best moment, whether that best was precise enough; then the best starts over. A trigger
// so fires once per approach.
//
// The look-deviation condition measures a look or turn statement instead: whether the bot's view already points
// within an angle of where the statement wants it to face.

class BAPCConPrecision final : public BAPConnectedCondition, public AIPooled<BAPCConPrecision, 10> {
public:
    BAPCConPrecision(uint32_t handle, BAPAAimAt* statement, float precision, bool waitForClosest);
    // False without a solution or once the target is gone. A weapon that aims by the aimer alone is precise as
    // soon as its muzzle lies exactly along the solution.
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTPrecision; }
    float getPrecisionSquared() const { return m_precisionSquared; }
    bool waitsForClosest() const { return m_waitForClosest; }

private:
    uint32_t m_handle;
    float m_precisionSquared;
    BAPAAimAt* m_statement;
    float m_bestSquared = std::numeric_limits<float>::max();
    bool m_waitForClosest;
};

// The aircraft's form: the error may equal the precision.
class BAPCConPrecision3d final : public BAPConnectedCondition, public AIPooled<BAPCConPrecision3d, 10> {
public:
    BAPCConPrecision3d(uint32_t handle, BAPAAimAt3d* statement, float precision, bool waitForClosest);
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTPrecision3d; }
    float getPrecisionSquared() const { return m_precisionSquared; }
    bool waitsForClosest() const { return m_waitForClosest; }

private:
    uint32_t m_handle;
    float m_precisionSquared;
    BAPAAimAt3d* m_statement;
    bool m_waitForClosest;
    float m_bestSquared = std::numeric_limits<float>::max();
};

// A bomb's release: the aim error first, then the error at the shot's closest approach to where the target will
// be then. Waiting, the closest-approach best is only reset by a release, so it keeps the smallest error seen
// since the last one. False without the bot's own information.
class BAPCConBombPrecision3d final : public BAPConnectedCondition, public AIPooled<BAPCConBombPrecision3d, 5> {
public:
    BAPCConBombPrecision3d(BAPAAimAt3d* statement, float precision, bool waitForClosest);
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTBombPrecision3d; }
    float getPrecisionSquared() const { return m_precisionSquared; }
    bool waitsForClosest() const { return m_waitForClosest; }

private:
    float m_precisionSquared;
    BAPAAimAt3d* m_statement;
    float m_bestSquared = std::numeric_limits<float>::max();
    float m_bestClosestSquared = std::numeric_limits<float>::max();
    bool m_waitForClosest;
};

// True while the forward axis of the bot's player's view lies within `maxAngle` (radians, taken in 0..pi) of the
// measured statement's direction; on the ground plane both are flattened first. False without the bot's own
// information, a player, or a direction from the statement.
class BAPCConLookDeviation final : public BAPConnectedCondition, public AIPooled<BAPCConLookDeviation, 10> {
public:
    BAPCConLookDeviation(BAPALook* statement, float maxAngle, bool groundPlane);
    BAPCConLookDeviation(BAPATurn* statement, float maxAngle, bool groundPlane);
    bool evaluate(Bot* bot) override;
    int32_t getType() const override { return BAPCTLookDeviation; }
    float getMinCosine() const { return m_minCosine; }

private:
    float m_minCosine;
    // One of the two, the other null.
    BAPALook* m_look;
    BAPATurn* m_turn;
    bool m_groundPlane;
};

}  // namespace kesk::vd::ai
