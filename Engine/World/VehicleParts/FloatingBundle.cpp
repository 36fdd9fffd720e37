/*
 * Works a vessel's float by handing its physics node a dive and, after critical damage, a sinking
 * rate. Each update derives the dive from the pitch rotation and passes it on, while the armour's
 * messages set the damage flags and fix the rate. The template stores the float's settings, writes
 * them back as script lines and creates the matching node, without which neither updates nor
 * messages have an effect.
 */
#include "Engine/World/VehicleParts/FloatingBundle.h"

#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/Physics/PhysicsFloatingBundle.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/VehicleParts/VehiclePartLines.h"

namespace kesk::orn2::world {

namespace {

// The sinking rate a tick of a float with the full share, and the share every float gets on top.
constexpr float c_sinkingRate = 0.05f;
// Without it a float whose share is 0 would not sink at all; with it the rate there is still 0.1 *
// 0.05 = 0.005.
constexpr float c_leastSinkingShare = 0.1f;
// Must stay the axis of m_rotation.y, which update() reads after turning it.
constexpr int32_t c_pitchAxis = 1;

}  // namespace

// ---- the template

IBase* FloatingBundleTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new FloatingBundleTemplate(), interfaceId);
}

IObjectTemplate* FloatingBundleTemplate::queryClass(uint32_t classId) {
    if (classId == CID_FloatingBundleTemplate) return this;
    return RotationalBundleTemplate::queryClass(classId);
}

IObject* FloatingBundleTemplate::createObject() { return new FloatingBundle(this); }

void FloatingBundleTemplate::createPhysicsNode(IObject* object) {
    if (auto* node = new PhysicsFloatingBundle(this)) attachMobileNode(object, node);
}

bool FloatingBundleTemplate::saveAsScript(io::IStream* out) {
    if (!RotationalBundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    // The last argument repeats the member's default in the header; keep the two equal.
    vehicleparts::numberLine(text, "setWaterHeight", m_waterHeight, 0.0f);
    vehicleparts::numberLine(text, "setHullHeight", m_hullHeight, 1.0f);
    vehicleparts::numberLine(text, "setFloatMaxLift", m_floatMaxLift, 10.0f);
    vehicleparts::numberLine(text, "setFloatMinLift", m_floatMinLift, 10.0f);
    vehicleparts::numberLine(text, "setDragModifier", m_dragModifier, 400.0f);
    vehicleparts::numberLine(text, "setSinkingSpeedMod", m_sinkingSpeedMod, 1.0f);
    return writeScript(out, text.str());
}

// ---- the part

FloatingBundle::FloatingBundle(FloatingBundleTemplate* objectTemplate) : RotationalBundle(objectTemplate) {}

FloatingBundleTemplate* FloatingBundle::getFloatingTemplate() const {
    // The constructor takes nothing else.
    return static_cast<FloatingBundleTemplate*>(getRotationalTemplate());
}

PhysicsFloatingBundle* FloatingBundle::getFloatNode() {
    return responsephysics::asExactly<PhysicsFloatingBundle>(
        static_cast<IPhysicsNode*>(getComponent(IID_IPhysicsNode, IID_IPhysicsNode)));
}

bool FloatingBundle::isGoverningArmorReporting() {
    IArmor* armor = findArmor();
    return armor && armor->isReportingDamageState();
}

float FloatingBundle::sinkingRate(const Vec3& p, const Vec3& q, float r, float sinkingSpeedMod) {
    float f = 0.5f;
    // The x and z offsets count together: with r 10 and both offsets 5 the share is (20 + 10) / 40
    // = 0.75, and the rate at modifier 1 is 0.85 * 0.05 = 0.0425. The radius test avoids dividing
    // by zero.
    if (r > 0.0f) f = physicsmath::clampTo((2.0f * r + (p.z - q.z) + (p.x - q.x)) / (4.0f * r), 0.0f, 1.0f);
    return (f + c_leastSinkingShare) * c_sinkingRate * sinkingSpeedMod;
}

void FloatingBundle::update(float dt, uint32_t) {
    PhysicsFloatingBundle* node = getFloatNode();
    if (!node) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    FloatingBundleTemplate* t = getFloatingTemplate();
    // Without a parent or a positive pitch limit the dive keeps its last value, which still goes
    // to the node below.
    if (m_parent && t && t->m_maxRotation.y > 0.0f) {
        updateAxis(t, c_pitchAxis, dt);
        m_dive = -m_rotation.y;
    }
    node->m_dive = m_dive;
}

void FloatingBundle::handleMessage(uint32_t message, uint32_t) {
    PhysicsFloatingBundle* node = getFloatNode();
    if (!node) {
        VD_LOG_FATAL << "No pshyicsNodeComp!";
        return;
    }
    if (message != c_armorMessageCritical && message != c_armorMessageSound && message != c_armorMessageDestroyed)
        return;
    // Damage told by an armour that does not govern this part changes nothing here.
    if (!isGoverningArmorReporting()) return;
    switch (message) {
        case c_armorMessageCritical: {
            m_isCriticallyDamaged = true;
            IObject* root = getRootObject(this);
            const float mod = getFloatingTemplate() ? getFloatingTemplate()->m_sinkingSpeedMod : 1.0f;
            // Worked out once from the positions at this moment, not followed as the vessel moves;
            // another critical message computes it anew.
            node->m_sinkingRate = sinkingRate(getPosition(), root->getPosition(), root->getRadius(), mod);
            break;
        }
        // Back above critical the vessel keeps sinking.
        case c_armorMessageSound: m_isCriticallyDamaged = false; break;
        // Just the destroyed message gets here, thanks to the filter above. A message added to
        // that filter needs its own case, or it would mark the float as destroyed.
        default: m_isDestroyed = true; break;
    }
}

}  // namespace kesk::orn2::world
