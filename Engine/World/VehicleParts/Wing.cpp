/*
 * Turns a wing's flap and tells its physics node which way the lift acts. The template makes the
 * part and its node, and the part's constructor links the node back to the wing. Each update moves
 * the pitch axis, places the wing briefly at the angle the lift sees to take the node's frame, and
 * then places it at the angle that is shown. Armour messages change the wing's own copies of the
 * lift numbers, which the next update uses.
 */
#include "Engine/World/VehicleParts/Wing.h"

#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/PhysicsWing.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/VehicleParts/VehiclePartLines.h"

namespace kesk::orn2::world {

namespace {

// Must name the same axis as the y components of m_input and m_rotation that update works with.
constexpr int32_t c_wingPitchAxis = 1;
constexpr float c_leastDamagedLift = 0.1f;

}  // namespace

// ---- the template

IBase* WingTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new WingTemplate(), interfaceId);
}

IObjectTemplate* WingTemplate::queryClass(uint32_t classId) {
    if (classId == CID_WingTemplate) return this;
    return RotationalBundleTemplate::queryClass(classId);
}

IObject* WingTemplate::createObject() { return new Wing(this); }

void WingTemplate::createPhysicsNode(IObject* object) {
    if (auto* node = new PhysicsWing(this)) attachMobileNode(object, node);
}

// The position offset is written even when zero; the other numbers only when they differ from
// their defaults, which must match the header.
bool WingTemplate::saveAsScript(io::IStream* out) {
    if (!RotationalBundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    if (m_pitchOffset != 0.0f) text << "ObjectTemplate.setPitchOffset " << m_pitchOffset << '\n';
    text << "ObjectTemplate.setPositionOffset ";
    writeVec3(text, m_positionOffset);
    text << '\n';
    vehicleparts::numberLine(text, "setWingLift", m_wingLift, 1.0f);
    vehicleparts::numberLine(text, "setFlapLift", m_flapLift, 0.1f);
    // Reading setRegulateToLift back also switches the regulator on, so its lines appear only for
    // a regulated wing, and then even with default values.
    if (m_regulate) {
        text << "ObjectTemplate.setRegulateToLift " << m_regulateToLift << '\n';
        text << "ObjectTemplate.setWingToRegulatorRatio " << m_wingToRegulatorRatio << '\n';
    }
    return writeScript(out, text.str());
}

// ---- the part

Wing::Wing(WingTemplate* objectTemplate)
    : RotationalBundle(objectTemplate),
      m_wingLift(objectTemplate ? objectTemplate->m_wingLift : 1.0f),
      m_flapLift(objectTemplate ? objectTemplate->m_flapLift : 0.1f) {
    // The link is made only if the node is already attached by the time the base constructor is
    // done.
    if (PhysicsWing* node = getWingNode()) node->setWing(this);
}

WingTemplate* Wing::getWingTemplate() const {
    // The constructor takes nothing else.
    return static_cast<WingTemplate*>(getRotationalTemplate());
}

PhysicsWing* Wing::getWingNode() {
    return responsephysics::asExactly<PhysicsWing>(
        static_cast<IPhysicsNode*>(getComponent(IID_IPhysicsNode, IID_IPhysicsNode)));
}

// At 90 degrees the lift axis is (0, 0, 1), straight forward.
Mat4 Wing::flapTurn(float degrees) {
    // The turn about x whose second row is (0, cos, sin): the lift axis leans toward +z for a positive angle.
    Mat4 turn = Mat4::identity();
    turn.rotateX(-degrees);
    return turn;
}

// With pitch 20, wing lift 1, flap lift 0.1 and offset 2 the result is 20 * 0.1 / 1.1 - 2, about
// -0.18 degrees. Scaling both lifts by the same nonzero factor, as critical damage does, leaves
// the angle unchanged.
float Wing::liftFrameAngle(float pitch, float wingLift, float flapLift, float pitchOffset) {
    const float lift = flapLift + wingLift;
    // Without lift the flap has no share: left to the offset alone rather than a division by zero.
    if (lift == 0.0f) return -pitchOffset;
    return pitch * flapLift / lift - pitchOffset;
}

// With r 10 and the wing 5 to the +x side, the share is 15 / 20 = 0.75, and 0.25 for a hit from
// -x. The floor of 0.1 applies before that turn, so a turned share lies between 0 and 0.9.
float Wing::damagedLiftShare(const Vec3& p, const Vec3& q, float r, float hitX) {
    float f = r > 0.0f ? physicsmath::clampTo((r + (p.x - q.x)) / (2.0f * r), c_leastDamagedLift, 1.0f) : 0.5f;
    if (hitX < 0.0f) f = 1.0f - f;
    return f;
}

float Wing::liftAtAngle(const Vec3& v, float degrees, float coefficient) {
    const Mat4& mount = m_parent ? m_parent->getTransform() : Mat4::identity();
    // The same order as in update: flap, then the wing's place in its template, then the parent.
    // The wing itself is not moved.
    const Mat4 r = flapTurn(degrees) * getTemplateChildMatrix() * mount;
    return PhysicsWing::computeLift(v, r.row(1), coefficient);
}

void Wing::update(float dt, uint32_t) {
    PhysicsWing* node = getWingNode();
    if (!node) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    WingTemplate* t = getWingTemplate();
    if (!t) return;
    // Replaces any steering input before updateAxis reads it.
    if (t->m_regulate) m_input.y = m_regulatorValue;
    updateAxis(t, c_wingPitchAxis, dt);
    const float pitch = m_rotation.y;
    const Mat4& entry = getTemplateChildMatrix();
    // A passing placement: it lets getTransform work out the lift's frame through the parents.
    setRelativeTransform(flapTurn(liftFrameAngle(pitch, m_wingLift, m_flapLift, t->m_pitchOffset)) * entry);
    Mat4 frame = getTransform();
    // The node gets the orientation alone, without the wing's place.
    frame.setRow(3, Vec3());
    node->m_wingFrame = frame;
    // Must come last, or the wing would be left standing at the lift's angle.
    setRelativeTransform(flapTurn(pitch) * entry);
}

void Wing::handleMessage(uint32_t message, uint32_t) {
    if (!getWingNode()) {
        VD_LOG_FATAL << "no physicsNodeComp!";
        return;
    }
    // Only these three messages pass, which is why the default case below can stand for
    // destruction.
    if (message != c_armorMessageCritical && message != c_armorMessageSound && message != c_armorMessageDestroyed)
        return;
    IArmor* armor = findArmor();
    if (!armor || !armor->isReportingDamageState()) return;
    WingTemplate* t = getWingTemplate();
    switch (message) {
        case c_armorMessageCritical: {
            m_isCriticallyDamaged = true;
            IObject* root = getRootObject(this);
            const float f = damagedLiftShare(getPosition(), root->getPosition(), root->getRadius(),
                                             armor->getLastHitPosition().x);
            // Taken from the template's lift, not the current one, so repeated critical messages
            // do not multiply.
            m_wingLift = f * (t ? t->m_wingLift : 1.0f);
            m_flapLift = f * (t ? t->m_flapLift : 0.1f);
            break;
        }
        // Intact again: the full lift comes back.
        case c_armorMessageSound:
            m_isCriticallyDamaged = false;
            m_wingLift = t ? t->m_wingLift : 1.0f;
            m_flapLift = t ? t->m_flapLift : 0.1f;
            break;
        default: m_isDestroyed = true; break;
    }
}

}  // namespace kesk::orn2::world
