/*
 * Describes one AI object for a side: place and orientation are read through to the object at each
 * call, while weight, temperatures, sighting times and memory fade live in the record.
 * Construction copies the object's side, types and weight and lets its plug-ins make the mirrors
 * that the typed getters hand out. A record without an object answers with its fixed point and the
 * identity transform. Queries that need the environment, timer or handle table have a fallback
 * answer while that global is null.
 */
#include "AI/Information.h"

#include <algorithm>
#include <limits>

#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/IAITimer.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"

namespace kesk::vd::ai {

using orn2::Vec3;

Information::Information(AIObject& object)
    : m_object(&object),
      m_side(object.getId()),
      m_types(static_cast<uint32_t>(object.getTemplate().m_types)),
      m_weight(object.getTemplate().m_basicTemp),
      m_basicTemperature(object.getTemplate().m_basicTemp),
      m_temperature(m_basicTemperature) {
    for (uint32_t t = 0; t < c_plugInTypeCount; ++t) {
        AIObjectPlugIn* source = object.getPlugIn(static_cast<AIObjectPlugInType>(t));
        if (!source) continue;
        std::unique_ptr<InformationPlugIn> mirror = source->createInformationPlugIn(*this);
        if (!mirror) continue;
        // The mirror's own type picks the slot, not t, so the typed getters can downcast by slot;
        // a later mirror of the same type would replace the earlier one.
        const uint32_t slot = indexOf(mirror->getType());
        m_plugInMask |= 1u << slot;
        m_plugIns[slot] = std::move(mirror);
    }
}

Information::Information(const Vec3& position)
    : m_fixedPosition(position),
      m_object(nullptr),
      m_side(0),
      m_types(0),
      m_weight(1.0f),
      m_basicTemperature(1.0f),
      m_temperature(1.0f) {}

// Defined here, where InformationPlugIn is complete, because the header only forward-declares it
// and unique_ptr needs the full type to delete.
Information::~Information() = default;

IPIPhysical* Information::getPhysical() const {
    return static_cast<IPIPhysical*>(getPlugIn(InformationPlugInType::Physical));
}
IPIMobile* Information::getMobile() const { return static_cast<IPIMobile*>(getPlugIn(InformationPlugInType::Mobile)); }
IPIUnit* Information::getUnit() const { return static_cast<IPIUnit*>(getPlugIn(InformationPlugInType::Unit)); }
IPIArmament* Information::getArmament() const {
    return static_cast<IPIArmament*>(getPlugIn(InformationPlugInType::Armament));
}

Vec3 Information::getPosition() const { return m_object ? m_object->getPosition() : m_fixedPosition; }

const orn2::Mat4& Information::getTransform() const {
    // Static because the function returns a reference, which must outlive the call.
    static const orn2::Mat4 upright = orn2::Mat4::identity();
    return m_object ? m_object->getTransform() : upright;
}

void Information::getOrientation(Vec3& side, Vec3& up, Vec3& forward) const {
    const orn2::Mat4& t = getTransform();
    side = t.row(0);
    up = t.row(1);
    forward = t.row(2);
}

Vec3 Information::getForward() const { return getTransform().row(2); }

float Information::getAltitude() const {
    if (!vdEnvironment) return std::numeric_limits<float>::max();
    return vdEnvironment->getHeightAboveGroundOrWater(getPosition());
}

float Information::getPathClearance(const Vec3& segment) const {
    if (!vdEnvironment) return std::numeric_limits<float>::max();
    return vdEnvironment->getLeastHeightAlong(getPosition(), segment);
}

// Side, types, plug-ins and basic temperature stay as the new record's constructor took them from
// the object.
void Information::takeOver(const Information& previous) {
    m_weight = previous.m_weight;
    m_lastSeenTime = previous.m_lastSeenTime;
    m_lastHeardTime = previous.m_lastHeardTime;
    m_heardWeight = previous.m_heardWeight;
    m_temperature = previous.m_temperature;
    m_remembered = previous.m_remembered;
    m_referenceTime = previous.m_referenceTime;
    m_duration = previous.m_duration;
}

float Information::getCertainty() const {
    if (!m_remembered) return 1.0f;
    const float now = aiTimer ? aiTimer->getTime() : 0.0f;
    // With reference time 100 and duration 20, time 110 puts 0.5 into the curve and time 120 puts
    // in 1.
    return 1.0f - sigmoidCurve((now - m_referenceTime) / m_duration);
}

bool isVehicleTakenByHandle(uint32_t handle, int32_t) {
    Information* information = aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
    AIObject* primary = information ? information->getObject()->getPrimary() : nullptr;
    if (!primary) return false;
    auto taken = [](const AIObject& object) {
        const AIObjectUnit* unit = object.getUnit();
        return unit && unit->isVehicleTaken();
    };
    if (taken(*primary)) return true;
    // The cursor starts at -1 and is carried through both part calls.
    int32_t walk = -1;
    for (AIObject* part = primary->getFirstPart(walk); part; part = primary->getNextPart(walk))
        if (taken(*part)) return true;
    return false;
}

}  // namespace kesk::vd::ai
