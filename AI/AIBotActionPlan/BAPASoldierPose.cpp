/*
 * Decides which pose a soldier should take and wraps that decision in a plan statement with a
 * request and a finish condition. The component's update picks a pose from threat and area values,
 * corrects it for water and keeps it until the interval has passed. The statement's constructors
 * differ only in how they fill the component; its own execute does no posing and just reports
 * failure.
 */
#include "AI/AIBotActionPlan/BAPASoldierPose.h"

#include <algorithm>
#include <limits>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace bapasoldierpose {
namespace {

constexpr float c_deepWater = 0.4f;
constexpr float c_defaultInterval = 5.0f;
constexpr float c_defaultThreatBase = 2.0f;

}  // namespace
}  // namespace bapasoldierpose

// With a base of 2 and a draw of 0.5 the threat threshold is 2 * 5 * 0.5 + 2 = 7. The last update
// time starts at the lowest float, so the first update decides at once instead of waiting out an
// interval.
BAPAComponentSoldierPose::BAPAComponentSoldierPose(int32_t normalPose, int32_t threatPose, float threatBase,
                                                   int32_t areaPose, float areaThreshold, float updateInterval)
    : m_normalPose(normalPose),
      m_threatPose(threatPose),
      m_threatThreshold(threatBase * 5.0f * orn2::globalRandom.uniform() + threatBase),
      m_areaPose(areaPose),
      m_currentPose(normalPose),
      m_areaThreshold(std::clamp(areaThreshold, -1.0f, 1.0f)),
      m_updateInterval(updateInterval),
      m_lastUpdateTime(std::numeric_limits<float>::lowest()) {}

int32_t BAPAComponentSoldierPose::update(float threatLevel, float areaValue, float time,
                                         const orn2::Vec3& position) {
    // Written so that a difference that is not a number decides too.
    if (time - m_lastUpdateTime < m_updateInterval) return m_currentPose;
    m_lastUpdateTime = time;
    // Threat is tested first and so wins over the area value. Both comparisons are strict: a
    // threat level equal to its threshold does not count.
    if (threatLevel > m_threatThreshold) m_currentPose = m_threatPose;
    else if (m_areaThreshold > areaValue) m_currentPose = m_areaPose;
    else m_currentPose = m_normalPose;

    // Water comes last because it overrides the choice above. The corrected pose is the one
    // stored, so calls within the interval return it too. Without an environment the choice
    // stands.
    if (vdEnvironment) {
        const float depth =
            vdEnvironment->getWaterHeight(position.x, position.z) - vdEnvironment->getHeight(position.x, position.z);
        // Water at 10.3 over ground at 10 is 0.3 deep and turns lying into crouching; at 10.5 the
        // bot stands whatever was chosen. On dry ground the depth is not positive and nothing
        // changes.
        if (depth > bapasoldierpose::c_deepWater) m_currentPose = c_poseStand;
        else if (depth > 0.0f && m_currentPose == c_poseLie) m_currentPose = c_poseCrouch;
    }
    return m_currentPose;
}

BAPASoldierPose::BAPASoldierPose(int32_t pose, BAPCondition* requestCondition, int32_t behaviourId)
    : BAPASoldierPose(pose, requestCondition, nullptr, behaviourId) {}

// The one pose fills all three roles, so threat and area values make no difference and only water
// can change the result. The component still makes its random draw for the threshold.
BAPASoldierPose::BAPASoldierPose(int32_t pose, BAPCondition* requestCondition, BAPCondition* finishCondition,
                                 int32_t behaviourId)
    : BAPAction(uint32_t(resourceBit(orn2::io::c_PILie) | resourceBit(orn2::io::c_PICrouch)), 0, behaviourId),
      BAPAComponentSoldierPose(pose, pose, bapasoldierpose::c_defaultThreatBase, pose, 0.0f,
                               bapasoldierpose::c_defaultInterval),
      m_requestCondition(requestCondition),
      m_finishCondition(finishCondition) {
    // Either condition may be absent; the shorter constructor passes null for the finish
    // condition.
    adoptCondition(m_requestCondition, this);
    adoptCondition(m_finishCondition, this);
}

// Here the three poses may differ, so the threat level and area value passed to update do matter.
// The whole-number base is converted to float before it is randomised.
BAPASoldierPose::BAPASoldierPose(int32_t normalPose, int32_t threatPose, int32_t threatBase, int32_t areaPose,
                                 float areaThreshold, BAPCondition* requestCondition, BAPCondition* finishCondition,
                                 int32_t behaviourId)
    : BAPAction(uint32_t(resourceBit(orn2::io::c_PILie) | resourceBit(orn2::io::c_PICrouch)), 0, behaviourId),
      BAPAComponentSoldierPose(normalPose, threatPose, float(threatBase), areaPose, areaThreshold,
                               bapasoldierpose::c_defaultInterval),
      m_requestCondition(requestCondition),
      m_finishCondition(finishCondition) {
    adoptCondition(m_requestCondition, this);
    adoptCondition(m_finishCondition, this);
}

// The statement owns both conditions, so a caller must not hand the same one to two statements or
// pass it for both roles.
BAPASoldierPose::~BAPASoldierPose() {
    delete m_requestCondition;
    delete m_finishCondition;
}

// Reports a finished step that failed, so running the statement without its entry ends it instead
// of holding the plan.
bool BAPASoldierPose::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPASoldierPose", 94);
    *ok = false;
    *finished = true;
    return false;
}

}  // namespace kesk::vd::ai
