/*
 * Answers questions about an AI object by reading the matching plug-in of that object at the time
 * of the call; no answer is stored here. Most methods pass straight through to the source. The
 * rest combine it with the terrain, the path maps or the portal sector, or turn a related object
 * into the handle the asking side knows it by. The environment and pathfinding globals may be
 * null, and the methods that use them have an answer for that case.
 */
#include "AI/InformationPlugIns.h"

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPortalManager.h"

namespace kesk::vd::ai {

using orn2::Vec3;

Vec3 IPIPhysical::getCenter() const { return m_source.getCenter(); }
float IPIPhysical::getBoundingRadius() const { return m_source.getBoundingRadius(); }
float IPIPhysical::getMass() const { return m_source.getMass(); }
float IPIPhysical::getRadius() const { return m_source.getRadius(); }
const float* IPIPhysical::getBoundingBox() const { return m_source.getBoundingBox(); }
float IPIPhysical::getHealth() const { return m_source.getHealth(); }
float IPIPhysical::getMaxHealth() const { return m_source.getMaxHealth(); }
int32_t IPIPhysical::getStrengthType() const { return m_source.getStrengthType(); }

// Without an environment there is no terrain to compare with, so `out` is the object's own
// position and the answer is false.
bool IPIPhysical::isTouchingLand(Vec3& out) const {
    const Vec3 position = m_source.getObject().getPosition();
    if (!vdEnvironment) {
        out = position;
        return false;
    }
    const float ground = vdEnvironment->getHeight(position.x, position.z);
    out = Vec3(position.x, ground, position.z);
    // Element 1 of the box is its lowest y relative to the origin. An origin at 12 with -1 there
    // puts the bottom at 11; over ground at 10.6 the gap is 0.4, within the 0.5 limit. Ground
    // exactly at water height still counts as dry.
    const float bottom = position.y + m_source.getBoundingBox()[1];
    return bottom - ground <= c_landContact && ground >= vdEnvironment->getWaterHeight(position.x, position.z);
}

// `out` is passed on only while physics is enabled; the answers at rest leave it as the caller had
// it.
bool IPIPhysical::hasGroundContact(Vec3& out) const {
    if (m_source.isPhysicsEnabled()) return m_source.hasTerrainContact(out);
    const IPIMobile* mobile = getInformation().getMobile();
    if (!mobile) return true;
    const Vec3 at = getInformation().getPosition();
    // The vehicle number picks the path map, and a position that map refuses means contact.
    // Without pathfinding a mobile object at rest reports none.
    return aiPathfinding && !aiPathfinding->isPositionValid(mobile->getSource().getTemplate().m_vehicleNumber,
                                                            orn2::Vec2(at.x, at.z));
}

const Vec3& IPIMobile::getVelocity() const { return m_source.getVelocity(); }
const Vec3& IPIMobile::getAngularVelocity() const { return m_source.getAngularVelocity(); }
float IPIMobile::getSpeed() const { return m_source.getSpeed(); }
void IPIMobile::getCurrentPosition(Vec3& out) const { out = m_source.getObject().getPosition(); }
bool IPIMobile::getLastPassablePosition(Vec3* out) const { return m_source.getLastValidPosition(out); }

// Goes from the owner's portal component to the sector's user value, and from that to an AI
// object. A missing link at any step gives c_noHandle.
uint32_t IPIMobile::getShelterHandle(int32_t side) const {
    orn2::world::IObject* owner = m_source.getObject().getOwner();
    void* found = owner ? owner->getComponent(orn2::world::IID_IPortalPassing, orn2::world::IID_IPortalPassing)
                        : nullptr;
    if (!found) return c_noHandle;
    // The component comes back untyped, so it is read as IBase first; the second cast can then
    // adjust the pointer to the derived interface.
    auto* passing = static_cast<orn2::world::IPortalPassing*>(static_cast<orn2::IBase*>(found));
    AIObject* sector = aiObjectOf(passing->getUserValue());
    return sector ? sector->getInformationHandle(side) : c_noHandle;
}

uint32_t IPIUnit::getVehicleHandle(int32_t side) const {
    AIObject* vehicle = m_source.getObject().getVehicleObject();
    return vehicle ? vehicle->getInformationHandle(side) : c_noHandle;
}

// An index of -1 or one past the end gives 0 without touching the table.
float IPIUnit::getCombatStrength(int32_t type) const {
    const auto& strengths = m_source.getTemplate().m_battleStrength;
    return type >= 0 && static_cast<size_t>(type) < strengths.size() ? static_cast<float>(strengths[size_t(type)])
                                                                     : 0.0f;
}

float IPIUnit::getStrategicStrength(int32_t category) const {
    const auto& strengths = m_source.getTemplate().m_strategicStrength;
    return category >= 0 && static_cast<size_t>(category) < strengths.size()
               ? static_cast<float>(strengths[size_t(category)])
               : 0.0f;
}

// Handles differ by side, so the driver is looked up under the side that asks, not the driver's
// own.
uint32_t IPIUnit::getDriverHandle(int32_t side) const {
    AIObject* driver = m_source.getDriverAIObject();
    return driver ? driver->getInformationHandle(side) : c_noHandle;
}

int32_t IPIArmament::getCurrentWeaponIndex() const { return m_source.getCurrentWeaponIndex(); }
Weapon* IPIArmament::getWeapon(int32_t index) const { return m_source.getWeapon(index); }
const std::vector<Weapon*>& IPIArmament::getWeapons() const { return m_source.getWeapons(); }
bool IPIArmament::isAntiAircraft() const { return m_source.getTemplate().m_isAntiAircraft; }
void IPIArmament::addAmmoTime(float step, uint32_t side) { m_source.addAmmoTime(step, side); }

}  // namespace kesk::vd::ai
