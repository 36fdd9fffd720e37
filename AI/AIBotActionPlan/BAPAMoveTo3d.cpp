/*
 * Holds the parameters of flying moves and rolls for the code that does the steering. Every
 * statement links its end condition to itself at construction and deletes it at the end, and its
 * own step reports failure. They differ in when they read the world: the plain move and the roll
 * record the bot's transform or axes once in the constructor, the direction move may put off its
 * start until the bot's object is available, and the object move works out its fly point afresh on
 * request.
 */
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/Bot.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

namespace bapamoveto3d {
namespace {

using orn2::Vec3;

// A null condition is accepted. This sets the parent link only; ownership lies in the statement's
// pointer and its destructor.
void adopt(BAPCondition* condition, const void* parent) {
    if (condition) condition->setParent(parent);
}

// Null for a null bot or a handle that does not resolve; callers then keep the values they already
// have.
const Information* own(const Bot* bot) { return bot ? bapmove::resolve(bot->getAIHandle()) : nullptr; }

// Without an entry for the kind the step fails.
bool needsEntry(const char* path, uint32_t line, bool* ok, bool* finished) {
    writeBreadcrumb(path, line);
    *ok = false;
    *finished = true;
    return false;
}

}  // namespace
}  // namespace bapamoveto3d

namespace mt3 = bapamoveto3d;
using orn2::Vec3;

BAPAMoveTo3d::BAPAMoveTo3d(Bot* bot, const orn2::Vec3& target, float maxSpeed, float cruiseSpeed,
                           BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, float minimumAltitude,
                           int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_maxSpeed(maxSpeed),
      m_cruiseSpeed(cruiseSpeed),
      m_endCondition(endCondition),
      m_target(target),
      m_minimumAltitude(minimumAltitude) {
    mt3::adopt(m_endCondition, this);
    // The identity goes in first so that the record is defined even without a bot. The height is
    // zeroed after each record call, so it ends as 0 on both paths whatever that call leaves in
    // it.
    m_recorded.record(orn2::Mat4::identity());
    m_recorded.height = 0.0f;
    if (const Information* info = mt3::own(bot)) {
        m_recorded.record(info->getTransform());
        m_recorded.height = 0.0f;
    }
}

BAPAMoveTo3d::~BAPAMoveTo3d() { delete m_endCondition; }

bool BAPAMoveTo3d::execute(Bot*, bool* ok, bool* finished) {
    return mt3::needsEntry("AIBotActionPlan/BAPAMoveTo3d", 88, ok, finished);
}

// Start and direction are known here, so nothing is pending and resolveStart leaves them as given.
BAPAMoveTo3dDirection::BAPAMoveTo3dDirection(const orn2::Vec3& start, float maxSpeed, float cruiseSpeed,
                                             const orn2::Vec3& direction, BAPCondition* endCondition,
                                             uint32_t maskLow, uint32_t maskHigh, float altitude,
                                             int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_maxSpeed(maxSpeed),
      m_cruiseSpeed(cruiseSpeed),
      m_altitude(altitude),
      m_start(start),
      m_direction(direction),
      m_endCondition(endCondition),
      m_startPending(false) {
    mt3::adopt(m_endCondition, this);
}

// Start and direction are left open here; resolveStart derives them later from the bot's transform
// and this distance.
BAPAMoveTo3dDirection::BAPAMoveTo3dDirection(float distanceAhead, float maxSpeed, float cruiseSpeed,
                                             BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                                             float altitude, int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_maxSpeed(maxSpeed),
      m_cruiseSpeed(cruiseSpeed),
      m_altitude(altitude),
      m_endCondition(endCondition),
      m_distanceAhead(distanceAhead),
      m_startPending(true) {
    mt3::adopt(m_endCondition, this);
}

BAPAMoveTo3dDirection::~BAPAMoveTo3dDirection() { delete m_endCondition; }

bool BAPAMoveTo3dDirection::execute(Bot* bot, bool* ok, bool* finished) {
    // The start is fixed even though the step then fails, so a call to execute can change the
    // statement.
    resolveStart(bot);
    return mt3::needsEntry("AIBotActionPlan/BAPAMoveTo3dDirection", 100, ok, finished);
}

// Takes effect once. After the bot's object has been found, the line stays fixed however the bot
// turns or moves.
void BAPAMoveTo3dDirection::resolveStart(Bot* bot) {
    if (!m_startPending) return;
    const Information* info = mt3::own(bot);
    const AIObject* object = info ? info->getObject() : nullptr;
    // Still pending at this point, so the next call tries again.
    if (!object) return;
    m_startPending = false;
    const orn2::Mat4& m = object->getTransform();
    const Vec3 forward = m.row(2), at = m.row(3);
    // The height comes from m_altitude, not from the object. At (100, 20, 50) with forward (0.6,
    // 0, 0.8), distance 200 and altitude 80, the start is (220, 80, 210). The horizontal part is
    // not rescaled, so a pitched object gets a nearer start: forward (0, 0.6, 0.8) and distance
    // 100 reach 80 ahead.
    m_start = Vec3(forward.x * m_distanceAhead + at.x, m_altitude, forward.z * m_distanceAhead + at.z);
    m_direction = Vec3(forward.x, 0.0f, forward.z);
    // Dropping y shortens the vector, so it is brought back to unit length: (0, 0.6, 0.8) becomes
    // (0, 0, 0.8), then (0, 0, 1).
    m_direction.normalize();
}

BAPAMoveTo3dObject::BAPAMoveTo3dObject(uint32_t targetHandle, float followDistance, float spareValue,
                                       float standbySpeed, float minimumAltitude, BAPCondition* endCondition,
                                       uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_targetHandle(targetHandle),
      m_followDistance(followDistance),
      m_spareValue(spareValue),
      m_standbySpeed(standbySpeed),
      m_endCondition(endCondition),
      m_minimumAltitude(minimumAltitude) {
    mt3::adopt(m_endCondition, this);
    const Information* target = bapmove::resolve(targetHandle);
    // Decided once: a target without a mobile record now is followed by its plain position, even
    // if it gains one later.
    m_useEstimate = target && target->getMobile();
}

BAPAMoveTo3dObject::~BAPAMoveTo3dObject() { delete m_endCondition; }

bool BAPAMoveTo3dObject::execute(Bot*, bool* ok, bool* finished) {
    return mt3::needsEntry("AIBotActionPlan/BAPAMoveTo3dObject", 83, ok, finished);
}

const orn2::Vec3* BAPAMoveTo3dObject::getFlyPoint() {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveTo3dObject", 92);
    const Information* target = bapmove::resolve(m_targetHandle);
    // With the target gone, the last point worked out stays in force. The pointer leads to a
    // member that the next successful call overwrites.
    if (!target) return &m_flyPoint;
    // A target that has lost its mobile record since is taken where it is.
    const IPIMobile* mobile = m_useEstimate ? target->getMobile() : nullptr;
    if (mobile) mobile->getCurrentPosition(m_flyPoint);
    else m_flyPoint = target->getPosition();
    return &m_flyPoint;
}

BAPARoll3d::BAPARoll3d(Bot* bot, int32_t rollDirection, float rollAngle, float speed, BAPCondition* endCondition,
                       uint32_t maskLow, uint32_t maskHigh, float minimumClearance, int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_rollAngle(rollAngle),
      m_speed(speed),
      m_minimumClearance(minimumClearance),
      m_rollDirection(rollDirection),
      m_endCondition(endCondition) {
    mt3::adopt(m_endCondition, this);
    if (const Information* info = mt3::own(bot)) {
        const Vec3 forward = info->getForward();
        // The two-component vector carries world z in its y, which is why heading.y goes back into
        // z below. A forward of (0.48, 0.6, 0.64) has a horizontal length of 0.8 and gives the
        // heading (0.6, 0, 0.8).
        orn2::Vec2 heading(forward.x, forward.z);
        heading.normalize();
        m_headingRef = Vec3(heading.x, 0.0f, heading.y);
        // Both references start from the same axis, row 1 of the transform at construction.
        // Without a record of the bot, all three references keep their initial values.
        m_rollRef = m_quadrantRef = info->getTransform().row(1);
    }
}

BAPARoll3d::~BAPARoll3d() { delete m_endCondition; }

bool BAPARoll3d::execute(Bot*, bool* ok, bool* finished) {
    return mt3::needsEntry("AIBotActionPlan/BAPARoll3d", 87, ok, finished);
}

}  // namespace kesk::vd::ai
