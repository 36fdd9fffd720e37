#include "AI/InformationPlugIns.h"

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/VDEnvironment.h"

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

bool IPIPhysical::isTouchingLand(Vec3& out) const {
    const Vec3 position = m_source.getObject().getPosition();
    if (!vdEnvironment) {
        out = position;
        return false;
    }
    const float ground = vdEnvironment->getHeight(position.x, position.z);
    out = Vec3(position.x, ground, position.z);
    const float bottom = position.y + m_source.getBoundingBox()[1];
    return bottom - ground <= c_landContact && ground >= vdEnvironment->getWaterHeight(position.x, position.z);
}

const Vec3& IPIMobile::getVelocity() const { return m_source.getVelocity(); }
const Vec3& IPIMobile::getAngularVelocity() const { return m_source.getAngularVelocity(); }
float IPIMobile::getSpeed() const { return m_source.getSpeed(); }
void IPIMobile::getCurrentPosition(Vec3& out) const { out = m_source.getObject().getPosition(); }
bool IPIMobile::getLastPassablePosition(Vec3* out) const { return m_source.getLastValidPosition(out); }

uint32_t IPIUnit::getVehicleHandle(int32_t side) const {
    AIObject* vehicle = m_source.getObject().getVehicleObject();
    return vehicle ? vehicle->getInformationHandle(side) : c_noHandle;
}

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
