/*
 * Creates the template of a vehicle position, answers queries for it, makes vehicles from it and
 * writes its settings out as script lines. Interface and class queries are matched against this
 * class's own id first and passed on to BundleTemplate otherwise. Saving runs the other way round:
 * the bundle's lines go out first, then the text that vehicleScript has built in memory follows in
 * one write.
 */
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"

#include <sstream>

#include "Engine/World/BObject.h"
#include "Engine/World/Vehicles/PlayerControlObject.h"

namespace kesk::orn2::world {

IBase* PlayerControlObjectTemplate::create(uint32_t interfaceId, uint32_t outer) {
    // A non-zero outer is refused before anything is allocated.
    if (outer != 0) return nullptr;
    return answerOrRelease(new PlayerControlObjectTemplate(), interfaceId);
}

IBase* PlayerControlObjectTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_IPlayerControlObjectTemplate) return interfaceOf<IPlayerControlObjectTemplate>(this);
    return BundleTemplate::queryInterface(iid);
}

IObjectTemplate* PlayerControlObjectTemplate::queryClass(uint32_t classId) {
    if (classId == CID_PlayerControlObjectTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* PlayerControlObjectTemplate::createObject() {
    return new PlayerControlObject(this);
}

bool PlayerControlObjectTemplate::saveAsScript(io::IStream* out) {
    // When the bundle part fails, nothing of this class is written.
    if (!BundleTemplate::saveAsScript(out)) return false;
    return writeScript(out, vehicleScript());
}

std::string PlayerControlObjectTemplate::vehicleScript() const {
    std::ostringstream text;
    if (m_pcoId != -1) text << "ObjectTemplate.setPcoId " << m_pcoId << '\n';
    // One line per id in stored order, so the ids 3, 3 and 7 give three lines.
    for (int32_t id : m_pcoPosIds) text << "ObjectTemplate.addPcoPosId " << id << '\n';
    if (m_artPos) text << "ObjectTemplate.artPos 1\n";
    if (m_subPos) text << "ObjectTemplate.subPos 1\n";
    if (m_sonarPos) text << "ObjectTemplate.sonarPos 1\n";
    text << "ObjectTemplate.setSoldierExitLocation ";
    writeVec3(text, m_soldierExitPosition);
    text << ' ';
    writeVec3(text, m_soldierExitRotation);
    text << '\n';
    text << "ObjectTemplate.GUIIndex " << m_GUIIndex << '\n';
    text << "ObjectTemplate.setVehicleCategory " << m_vehicleCategory << '\n';
    text << "ObjectTemplate.setVehicleType " << m_vehicleType << '\n';
    // The maximum depth alone decides: at its default of -1 both lines are left out, otherwise all
    // seven values are written twice, the first time on a rem line.
    if (m_submarineData[c_maxDepth] != -1.0f) {
        text << "rem ***";
        for (float value : m_submarineData) text << ' ' << value;
        text << "\nObjectTemplate.submarineData";
        for (float value : m_submarineData) text << ' ' << value;
        text << '\n';
    }
    text << "ObjectTemplate.disableSpawnPointsOnEnter " << (m_disableSpawnPointsOnEnter ? 1 : 0) << '\n';
    if (m_destroyOnExit) text << "ObjectTemplate.DestroyOnExit 1\n";
    if (m_cameraDelayTime > 0.0f) text << "ObjectTemplate.cameraDelayTime " << m_cameraDelayTime << '\n';
    if (m_cameraDelayDistance != 0.0f) text << "ObjectTemplate.cameraDelayDistance " << m_cameraDelayDistance << '\n';
    if (m_vehicleCameraShake != CstNoShake) text << "ObjectTemplate.vehicleCameraShake " << m_vehicleCameraShake << '\n';
    if (m_vehicleFov != 0.0f) text << "ObjectTemplate.vehicleFov " << m_vehicleFov << '\n';
    // The default of -1 fails this test, so an untouched template gets no line.
    if (m_forwardMod > 0.0f) text << "ObjectTemplate.forwardMod " << m_forwardMod << '\n';
    return text.str();
}

}  // namespace kesk::orn2::world
