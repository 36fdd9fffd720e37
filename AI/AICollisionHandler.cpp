#include "AI/AICollisionHandler.h"

namespace kesk::vd::ai {

namespace collisionhandler {
namespace {

const orn2::Vec3 c_zero;

}  // namespace
}  // namespace collisionhandler

AICollisionHandler::AICollisionHandler() : m_records(c_recordCount) {}

void AICollisionHandler::follow(uint32_t botIndex, uint32_t projectileId, const orn2::Vec3& start,
                                const orn2::Vec3& trackingPoint) {
    if (botIndex >= m_records.size()) return;
    Record& r = m_records[botIndex];
    r = Record{};
    r.projectile = projectileId;
    r.following = true;
    r.start = start;
    r.lastPosition = start;
    r.trackingPoint = trackingPoint;
    r.trackingDistance = orn2::distance(start, trackingPoint);
    r.peakHeight = start.y;
}

void AICollisionHandler::update(uint32_t projectileId, const orn2::Vec3& position) {
    for (Record& r : m_records) {
        if (!r.following || r.passed || r.projectile != projectileId) continue;
        if (position.y > r.peakHeight) r.peakHeight = position.y;
        if (orn2::distance(r.start, position) > r.trackingDistance) {
            r.passed = true;
            r.passPosition = position;
        } else {
            r.lastPosition = position;
        }
    }
}

bool AICollisionHandler::getBotRecordFlag(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r && r->passed;
}

const orn2::Vec3* AICollisionHandler::getBotRecordVec1(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? &r->lastPosition : &collisionhandler::c_zero;
}

const orn2::Vec3* AICollisionHandler::getBotRecordVec2(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? &r->passPosition : &collisionhandler::c_zero;
}

const orn2::Vec3* AICollisionHandler::getBotRecordVec3(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? &r->trackingPoint : &collisionhandler::c_zero;
}

float AICollisionHandler::getBotRecordValue(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? r->peakHeight : 0.0f;
}

void AICollisionHandler::clearBotRecord(uint32_t botIndex) {
    if (botIndex >= m_records.size()) return;
    m_records[botIndex].following = false;
    m_records[botIndex].passed = false;
}

bool AICollisionHandler::isFollowing(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r && r->following;
}

}  // namespace kesk::vd::ai
