#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;

// Soldier poses as the AI objects number them.
constexpr int32_t c_poseStand = 1;
constexpr int32_t c_poseCrouch = 2;
constexpr int32_t c_poseLie = 3;

// Decides a soldier's pose: the threat pose above a threat threshold, else the area pose where the area
// threshold exceeds the area value, else the normal pose; re-decided at most once per update interval. Water
// deeper than 0.4 makes the bot stand; shallower water turns lying into crouching. Carried by the soldier move
// statements and the pose statement.
class BAPAComponentSoldierPose {
public:
    // The threat threshold is threatBase scaled by a random factor in (1, 6] (one draw of the global
    // generator); the area threshold is clamped to [-1, 1].
    BAPAComponentSoldierPose(int32_t normalPose, int32_t threatPose, float threatBase, int32_t areaPose,
                             float areaThreshold, float updateInterval);
    virtual ~BAPAComponentSoldierPose() = default;

    // Stored as given: no randomising, no clamping.
    virtual void setNormalPose(int32_t pose) { m_normalPose = pose; }
    virtual void setThreatPose(int32_t pose) { m_threatPose = pose; }
    virtual void setThreatThreshold(float threshold) { m_threatThreshold = threshold; }
    virtual void setAreaPose(int32_t pose) { m_areaPose = pose; }
    virtual void setAreaThreshold(float threshold) { m_areaThreshold = threshold; }
    virtual void setUpdateInterval(float interval) { m_updateInterval = interval; }
    virtual int32_t getNormalPose() const { return m_normalPose; }
    virtual int32_t getThreatPose() const { return m_threatPose; }
    virtual float getThreatThreshold() const { return m_threatThreshold; }
    virtual int32_t getAreaPose() const { return m_areaPose; }
    virtual float getAreaThreshold() const { return m_areaThreshold; }
    virtual float getUpdateInterval() const { return m_updateInterval; }
    virtual int32_t getCurrentPose() const { return m_currentPose; }
    // The pose for the bot at the position at AI time `time`; within the interval of the last decision, that
    // decision unchanged.
    virtual int32_t update(float threatLevel, float areaValue, float time, const orn2::Vec3& position);

private:
    int32_t m_normalPose;
    int32_t m_threatPose;
    float m_threatThreshold;
    int32_t m_areaPose;
    int32_t m_currentPose;
    float m_areaThreshold;
    float m_updateInterval;
    float m_lastUpdateTime;
};

// Holds the plan until the soldier has taken the decided pose, asking for it in the steps its request condition
// holds (never without one), then finishes when its finish condition holds (at once without one). Reserves the
// lie and crouch inputs. Carried out by the pose entry.
class BAPASoldierPose final : public BAPAction,
                              public BAPAComponentSoldierPose,
                              public AIPooled<BAPASoldierPose, 10> {
public:
    BAPASoldierPose(int32_t pose, BAPCondition* requestCondition, int32_t behaviourId);
    BAPASoldierPose(int32_t pose, BAPCondition* requestCondition, BAPCondition* finishCondition, int32_t behaviourId);
    BAPASoldierPose(int32_t normalPose, int32_t threatPose, int32_t threatBase, int32_t areaPose, float areaThreshold,
                    BAPCondition* requestCondition, BAPCondition* finishCondition, int32_t behaviourId);
    ~BAPASoldierPose() override;

    // Only reports that the kind needs its entry.
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTSoldierPose; }
    bool executesItself() const override { return false; }

    BAPCondition* getRequestCondition() const { return m_requestCondition; }
    BAPCondition* getFinishCondition() const { return m_finishCondition; }

private:
    BAPCondition* m_requestCondition;
    BAPCondition* m_finishCondition;
};

}  // namespace kesk::vd::ai
