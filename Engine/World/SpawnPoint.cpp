/*
 * Implements the engine's plain spawn point. A template holds the settings, and a point copies
 * rotation, delay and id from it when constructed, so later changes to the template do not reach
 * points that already exist. spawnObject checks the delay against the last successful spawn, then
 * moves and turns the object. The position offset takes no part in that; it only goes back into
 * the script.
 */
#include "Engine/World/SpawnPoint.h"

#include <cmath>
#include <sstream>

namespace kesk::orn2::world {

IBase* SpawnPointTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new SpawnPointTemplate(), interfaceId);
}

IObjectTemplate* SpawnPointTemplate::queryClass(uint32_t classId) {
    if (classId == CID_SpawnPointTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* SpawnPointTemplate::createObject() { return new SpawnPoint(this); }

bool SpawnPointTemplate::saveAsScript(io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    std::ostringstream lines;
    writeSpawnPointLines(lines, m_spawnRotation, m_spawnPositionOffset, m_spawnPreventionDelay, m_spawnId);
    return writeScript(out, lines.str());
}

void writeSpawnPointLines(std::ostream& out, const Vec3& rotation, const Vec3& positionOffset, float preventionDelay,
                          uint32_t spawnId) {
    out << "ObjectTemplate.setSpawnRotation ";
    writeVec3(out, rotation);
    out << "\nObjectTemplate.setSpawnPositionOffset ";
    writeVec3(out, positionOffset);
    out << "\nObjectTemplate.setSpawnPreventionDelay " << preventionDelay << "\nObjectTemplate.setSpawnId " << spawnId
        << '\n';
}

// The last spawn time starts at minus the delay, so a new point can spawn from time 0: with a
// delay of 5, 0 - (-5) = 5, which the delay does not exceed. The delay member must stay declared
// before it.
SpawnPoint::SpawnPoint(SpawnPointTemplate* objectTemplate)
    : SimpleObject(objectTemplate),
      m_spawnRotation(objectTemplate ? objectTemplate->m_spawnRotation : Vec3()),
      m_spawnPreventionDelay(objectTemplate ? objectTemplate->m_spawnPreventionDelay : 0.0f),
      m_spawnId(objectTemplate ? objectTemplate->m_spawnId : 0),
      m_lastSpawnTime(-m_spawnPreventionDelay) {
    setFlags(0, visible);
}

IBase* SpawnPoint::queryInterface(uint32_t iid) {
    if (iid == IID_ISpawnPoint) return static_cast<ISpawnPoint*>(this);
    return SimpleObject::queryInterface(iid);
}

void SpawnPoint::init() {
    SimpleObject::init();
    setFlags(0, visible);
}

bool SpawnPoint::spawnObject(IObject* object, float time) {
    if (!object || !std::isfinite(time)) return false;
    if (m_spawnPreventionDelay > time - m_lastSpawnTime) return false;
    m_lastSpawnTime = time;
    object->setPosition(getPosition());
    // Read after the move: a placement taken earlier would carry the old position back.
    Mat4 placement = placementOf(object);
    placement.setYawPitchRoll(m_spawnRotation);
    setObjectTransform(object, placement);
    return true;
}

}  // namespace kesk::orn2::world
