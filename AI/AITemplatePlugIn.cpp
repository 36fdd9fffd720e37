/*
 * Implements the template plug-ins: each kind makes its own per-object plug-in through one shared
 * helper, and the setters here check or convert what scripts give. An object's plug-in holds
 * shared ownership of the template plug-in that made it. The physical kind also measures radius
 * and mass lazily and keeps the first result for later objects.
 */
#include "AI/AITemplatePlugIn.h"

#include <algorithm>
#include <new>

#include "AI/AIObjectPlugIns.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/ObjectLookups.h"

namespace kesk::vd::ai {

namespace {

// The object's plug-in keeps the template's plug-in, whatever becomes of the template.
template <typename PlugIn, typename Template>
std::unique_ptr<AIObjectPlugIn> makeObjectPlugIn(AIObject& object, Template& self) {
    // The lock yields an empty pointer when no shared_ptr owns the plug-in; a static cast is
    // enough because self already has the type Template.
    std::shared_ptr<Template> held = std::static_pointer_cast<Template>(self.weak_from_this().lock());
    if (!held) {
        VD_LOG_FATAL << "AI template plug-in not made with std::make_shared";
        return nullptr;
    }
    // The nothrow form returns null when memory runs out, so the failure can be logged and passed
    // on as null.
    std::unique_ptr<AIObjectPlugIn> made(new (std::nothrow) PlugIn(object, std::move(held)));
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace

std::unique_ptr<AIObjectPlugIn> AITemplatePhysical::createObjectPlugIn(AIObject& object) {
    return makeObjectPlugIn<AIObjectPhysical>(object, *this);
}

float AITemplatePhysical::getRadius(orn2::world::IObject* owner) {
    // A separate flag marks the measurement as done because 0 is a valid result. A null owner
    // before that gets 0 but does not set the flag, so the next real owner is still measured.
    if (!m_radiusTaken && owner) {
        orn2::geom::IGeometry* geometry = orn2::world::getGeometry(owner, nullptr);
        m_radius = geometry ? geometry->getRadius() : 0.0f;
        m_radiusTaken = true;
    }
    return m_radius;
}

float AITemplatePhysical::getMass(orn2::world::IObject* owner) {
    if (!m_massTaken && owner) {
        auto* node = owner->m_physicsNode ? orn2::queryAs<orn2::world::IPhysicsNode>(
                                                owner->m_physicsNode, orn2::world::IID_IPhysicsNode)
                                          : nullptr;
        // No node gives 0, an immobile node 1e12, and a mobile node its own mass, so 1500 stays
        // 1500.
        m_mass = !node ? 0.0f : node->isMobile() ? node->getMass() : 1e12f;
        m_massTaken = true;
    }
    return m_mass;
}

std::unique_ptr<AIObjectPlugIn> AITemplateMobile::createObjectPlugIn(AIObject& object) {
    return makeObjectPlugIn<AIObjectMobile>(object, *this);
}

std::unique_ptr<AIObjectPlugIn> AITemplateUnit::createObjectPlugIn(AIObject& object) {
    return makeObjectPlugIn<AIObjectUnit>(object, *this);
}

namespace {

template <size_t N>
void setStrength(std::array<int32_t, N>& table, const char* command, int32_t index, int32_t value) {
    // With a table of 4 entries, index 3 is stored, while 4 and -1 are refused and leave the table
    // as it was.
    if (index < 0 || static_cast<size_t>(index) >= N) {
        VD_LOG(orn2::c_DTWarning) << "AITemplatePlugIn." << command << " " << index
                                  << " refused: the index runs from 0 to " << N - 1;
        return;
    }
    table[static_cast<size_t>(index)] = value;
}

}  // namespace

void AITemplateUnit::setBattleStrength(int32_t index, int32_t value) {
    setStrength(m_battleStrength, "setBattleStrength", index, value);
}

void AITemplateUnit::setStrategicStrength(int32_t index, int32_t value) {
    setStrength(m_strategicStrength, "setStrategicStrength", index, value);
}

std::unique_ptr<AIObjectPlugIn> AITemplateArmament::createObjectPlugIn(AIObject& object) {
    return makeObjectPlugIn<AIObjectArmament>(object, *this);
}

std::unique_ptr<AIObjectPlugIn> AITemplateCover::createObjectPlugIn(AIObject& object) {
    return makeObjectPlugIn<AIObjectCover>(object, *this);
}

// The aircraft kind does not override this, so it too gets an AIObjectControlInfo, which holds it
// through the base class.
std::unique_ptr<AIObjectPlugIn> AITemplateControlInfo::createObjectPlugIn(AIObject& object) {
    return makeObjectPlugIn<AIObjectControlInfo>(object, *this);
}

namespace {

orn2::Vec3 radiansWithinHalfTurn(const orn2::Vec3& degrees) {
    constexpr float c_perDegree = 0.017453292f;
    constexpr float c_pi = AITemplateControlInfo::c_pi;
    // Angles are limited, not wrapped: 90 becomes about 1.571, but 270 would be 4.712 and is cut
    // to pi rather than turned into -90 degrees.
    auto limit = [&](float d) { return std::clamp(d * c_perDegree, -c_pi, c_pi); };
    return {limit(degrees.x), limit(degrees.y), limit(degrees.z)};
}

}  // namespace

void AITemplateControlInfo::setCameraRelativeMinRotationDeg(const orn2::Vec3& degrees) {
    m_cameraRelativeMinRotation = radiansWithinHalfTurn(degrees);
}

void AITemplateControlInfo::setCameraRelativeMaxRotationDeg(const orn2::Vec3& degrees) {
    m_cameraRelativeMaxRotation = radiansWithinHalfTurn(degrees);
}

}  // namespace kesk::vd::ai
