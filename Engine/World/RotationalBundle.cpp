/*
 * Turns a part about a pivot on its parent, driven by player input within limits held in the
 * template. handleInput stores one value per axis, update passes these through updateAxis to
 * change the angles, and placeFromAngles rebuilds the relative transform from the angles. Arrays,
 * inputs and vectors share one axis order, yaw, pitch, roll, so an axis number selects matching
 * values in template and part. applyRotation is the other way in: it places the part from angles
 * set elsewhere, without a time step.
 */
#include "Engine/World/RotationalBundle.h"

#include <cmath>
#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputNames.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/BObject.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjTemplVehicleModule.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

namespace {

// Moves `value` toward `target` by at most `rate`, never past it.
float approach(float value, float target, float rate) {
    // The rate must not be negative; updateAxis passes |acceleration| * dt. From 0.95 toward 1 at
    // a rate of 0.1 the sum is 1.05, and fmin brings it back to 1.
    if (target > value) return std::fmin(value + rate, target);
    if (target < value) return std::fmax(value - rate, target);
    return value;
}

float clampTo(float value, float low, float high) { return value > high ? high : (value < low ? low : value); }

}  // namespace

// ---- the template

IBase* RotationalBundleTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new RotationalBundleTemplate(), interfaceId);
}

IObjectTemplate* RotationalBundleTemplate::queryClass(uint32_t classId) {
    if (classId == CID_RotationalBundleTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* RotationalBundleTemplate::createObject() { return new RotationalBundle(this); }

int32_t RotationalBundleTemplate::inputOrNone(int32_t id) {
    return id >= 0 && id < static_cast<int32_t>(io::c_PINumInput) ? id : static_cast<int32_t>(io::c_PINone);
}

int32_t RotationalBundleTemplate::getInputTo(int32_t axis) const {
    if (axis == 0) return m_inputToYaw;
    if (axis == 1) return m_inputToPitch;
    if (axis == 2) return m_inputToRoll;
    return io::c_PINone;
}

void RotationalBundleTemplate::setLesserYawAtSpeed(float speed) {
    // The negated comparison turns away NaN as well as zero and negative speeds, so the limit that
    // lessenYawAtSpeed works with is positive.
    if (!(speed > 0.0f)) return;
    m_lesserYawAtSpeed = speed;
    m_hasLesserYawAtSpeed = true;
}

bool RotationalBundleTemplate::saveAsScript(io::IStream* out) {
    if (!BundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    auto vec3Line = [&text](const char* name, const Vec3& v) {
        text << "ObjectTemplate." << name << ' ';
        writeVec3(text, v);
        text << '\n';
    };
    if (beyondZero(m_minRotation)) vec3Line("setMinRotation", m_minRotation);
    if (beyondZero(m_maxRotation)) vec3Line("setMaxRotation", m_maxRotation);
    if (beyondZero(m_pivotPosition)) vec3Line("setPivotPosition", m_pivotPosition);
    // A value equal to its default is left out, so 1 here and 0.1 below have to match the
    // initialisers of m_maxSpeed and m_acceleration. If one side changed alone, a script without
    // the line would load a different value.
    if (differs(m_maxSpeed, 1.0f)) vec3Line("setMaxSpeed", m_maxSpeed);
    if (differs(m_acceleration, 0.1f)) vec3Line("setAcceleration", m_acceleration);
    if (beyondZero(m_continousRotationSpeed)) vec3Line("setContinousRotationSpeed", m_continousRotationSpeed);
    const char* inputLines[3] = {"setInputToYaw", "setInputToPitch", "setInputToRoll"};
    for (int32_t axis = 0; axis < 3; ++axis) {
        const int32_t id = getInputTo(axis);
        if (id != static_cast<int32_t>(io::c_PINone))
            text << "ObjectTemplate." << inputLines[axis] << ' ' << static_cast<io::PlayerInputMap>(id) << '\n';
    }
    if (m_automaticReset) text << "ObjectTemplate.setAutomaticReset 1\n";
    if (m_automaticYawStabilization) text << "ObjectTemplate.automaticYawStabilization 1\n";
    if (m_automaticPitchStabilization) text << "ObjectTemplate.automaticPitchStabilization 1\n";
    if (m_lesserYawAtSpeed != 0.0f) text << "ObjectTemplate.setLesserYawAtSpeed " << m_lesserYawAtSpeed << '\n';
    if (m_rememberExcessInput) text << "ObjectTemplate.rememberExcessInput 1\n";
    return writeScript(out, text.str());
}

// ---- the part

RotationalBundle::RotationalBundle(RotationalBundleTemplate* objectTemplate) : Bundle(objectTemplate) {
    setFlags(hasUpdate | ownPhysicsNode, 0);
}

RotationalBundleTemplate* RotationalBundle::getRotationalTemplate() const {
    // The constructor takes nothing else, so the bundle template is a rotational one.
    return static_cast<RotationalBundleTemplate*>(getBundleTemplate());
}

// Builds the transform from the angles instead of turning the last transform further, so rounding
// errors do not pile up in the matrix.
void RotationalBundle::placeFromAngles() {
    RotationalBundleTemplate* t = getRotationalTemplate();
    Mat4 pivot = Mat4::identity();
    if (t) {
        pivot.m[3][0] = t->m_pivotPosition.x;
        pivot.m[3][1] = t->m_pivotPosition.y;
        pivot.m[3][2] = t->m_pivotPosition.z;
    }
    Mat4 rotation = Mat4::identity();
    rotation.setYawPitchRoll(m_rotation);
    setRelativeTransform(pivot * rotation * getTemplateChildMatrix());
}

// The factor sqrt(speed) * limit / speed equals limit / sqrt(speed). With a limit of 4 and a speed
// of 25 it is 5 * 4 / 25 = 0.8, so a yaw of 10 becomes 8. The speed is that of the root object's
// physics node, not of the part itself.
void RotationalBundle::lessenYawAtSpeed(RotationalBundleTemplate* t) {
    IObject* root = getRootObject(this);
    auto* node = root ? static_cast<IPhysicsNode*>(root->getComponent(IID_IPhysicsNode, IID_IPhysicsNode)) : nullptr;
    if (!node) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    const Vec3& v = node->getVelocity();
    const float speedSq = dot(v, v);
    const float limit = t->getLesserYawAtSpeed();
    if (!(speedSq > limit * limit)) return;
    const float speed = std::sqrt(speedSq);
    // Kept as it always was: the yaw shrinks above L squared and grows between L and L squared.
    m_rotation.x *= std::sqrt(speed) * (limit / speed);
}

void RotationalBundle::update(float dt, uint32_t updateFlags) {
    SimpleObject::update(dt, updateFlags);
    RotationalBundleTemplate* t = getRotationalTemplate();
    if (m_parent && t) {
        if (m_firstUpdate) {
            m_firstUpdate = false;
            placeFromAngles();
            m_forward = getTransform().row(2);
        }
        const Vec3& maxSpeed = t->m_maxSpeed;
        // Three zero maximum speeds stop the turning altogether, constant spin included, while a
        // single zero component skips just its own axis below.
        if (maxSpeed.x == 0.0f && maxSpeed.y == 0.0f && maxSpeed.z == 0.0f) return;
        if (t->hasLesserYawAtSpeed()) lessenYawAtSpeed(t);
        const Vec3 before = m_rotation;
        // Starts as true and is cleared by an axis that ends its step within its limits, so it
        // stays true when no axis does.
        m_atLimit = true;
        for (int32_t axis = 0; axis < 3; ++axis)
            if (maxSpeed.*c_vec3Axes[axis] != 0.0f) updateAxis(t, axis, dt);
        if (!(m_rotation == before)) placeFromAngles();
        m_forward = getTransform().row(2);
    }
    updateSound();
}

void RotationalBundle::updateAxis(RotationalBundleTemplate* t, int32_t axis, float dt) {
    if (!t || axis < 0 || axis > 2) return;
    float Vec3::* c = c_vec3Axes[axis];
    const float acc = t->m_acceleration.*c;
    const float cont = t->m_continousRotationSpeed.*c;
    // An axis with neither acceleration nor constant spin keeps its angle and leaves m_atLimit as
    // it found it.
    if (acc == 0.0f && cont == 0.0f) return;

    float in = m_input.*c;
    float& excess = m_excessInput.*c;
    if (!t->getRememberExcessInput()) {
        excess = 0.0f;
    } else if (excess * in < 0.0f) {
        // A turn the other way drops what was kept and is taken as it is.
        excess = 0.0f;
    } else {
        // With an empty store and an input of 2.5, this step uses 1 and keeps 1.5. If the input
        // then drops to 0, the next steps use 1 and 0.5, so the part goes on turning until the
        // store is spent.
        excess = clampTo(excess + in, -c_maxExcessInput, c_maxExcessInput);
        const float step = clampTo(excess, -1.0f, 1.0f);
        excess -= step;
        in = step;
    }

    const bool position = t->m_automaticReset;
    const float k = position ? t->m_maxRotation.*c : t->m_maxSpeed.*c;
    // In position mode an input of 0.5 with a maximum rotation of 40 and an acceleration of -2
    // gives a target of -20 degrees, approached by 2 * dt a step. In speed mode the same formula
    // yields a target speed.
    const float wanted = acc > 0.0f ? in * k : (acc < 0.0f ? -in * k : 0.0f);
    const float rate = std::fabs(acc) * dt;
    float& angle = m_rotation.*c;
    if (position) {
        angle = approach(angle, wanted, rate);
    } else {
        float& speed = m_rotationSpeed.*c;
        speed = approach(speed, wanted, rate);
        angle += speed * dt;
        // Constant spin goes straight into the angle and not into m_rotationSpeed, so the maximum
        // speed does not cap it. Position mode does not use it.
        angle += cont * dt;
    }

    const float low = t->m_minRotation.*c;
    const float high = t->m_maxRotation.*c;
    // Two zero limits mean free turning. The angle is folded back by one turn, so 185 becomes
    // -175; a step of more than a full turn would not be brought back into range by one call.
    if (low == 0.0f && high == 0.0f) {
        if (angle > 180.0f) angle -= 360.0f;
        if (angle < -180.0f) angle += 360.0f;
        m_atLimit = false;
    } else if (angle > high) {
        angle = high;
    } else if (angle < low) {
        angle = low;
    } else {
        m_atLimit = false;
    }
}

void RotationalBundle::applyRotation() {
    RotationalBundleTemplate* t = getRotationalTemplate();
    // Limits of 0 and 0 hold the angle at 0 here, unlike the free turning in updateAxis. In this
    // mode the target there is 0 too, since it scales with m_maxRotation.
    if (t && t->m_automaticReset) {
        for (float Vec3::* c : c_vec3Axes) {
            float& angle = m_rotation.*c;
            if (angle > t->m_maxRotation.*c) angle = t->m_maxRotation.*c;
            else if (angle < t->m_minRotation.*c) angle = t->m_minRotation.*c;
        }
    }
    m_firstUpdate = false;
    placeFromAngles();
}

void RotationalBundle::handleInput(const vd::PlayerInput& input) {
    RotationalBundleTemplate* t = getRotationalTemplate();
    if (!t) return;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const int32_t id = t->getInputTo(axis);
        float value = 0.0f;
        if (id >= 0 && id < static_cast<int32_t>(io::c_PINumInput) && input.isInputSet(static_cast<uint32_t>(id)))
            value = input.m_values[id];
        // A NaN from a client would otherwise reach the angles that replication and physics read.
        if (!std::isfinite(value)) value = 0.0f;
        // A full input of 1 becomes 0.2, so in position mode with a maximum rotation of 40 the
        // part aims at 8 degrees.
        if (m_isCriticallyDamaged) value *= c_criticalDamageInputScale;
        m_input.*c_vec3Axes[axis] = value;
    }
}

void RotationalBundle::handleMessage(uint32_t message, uint32_t argument) {
    // update reuses m_input until it is replaced, so without this the last input would go on
    // driving the part.
    if (message == c_releaseControlMessage) m_input = Vec3();
    Bundle::handleMessage(message, argument);
}

bool RotationalBundle::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_RotationalBundleNetworkable);
}

float RotationalBundle::soundLevel() const {
    if (m_atLimit) return 0.0f;
    RotationalBundleTemplate* t = getRotationalTemplate();
    float level = 0.0f;
    for (float Vec3::* c : c_vec3Axes) {
        // Absolute values are added, so opposite directions do not cancel: a spin of 5 with a
        // speed of -30 counts as 35.
        const float spin = t ? std::fabs(t->m_continousRotationSpeed.*c) : 0.0f;
        level = std::fmax(level, spin + std::fabs(m_rotationSpeed.*c));
    }
    return level;
}

void RotationalBundle::updateSound() {
    RotationalBundleTemplate* t = getRotationalTemplate();
    if (!m_sound || !t || t->getClassId() == CID_LandingGearTemplate) return;
    // Playing at soundLevel() is the sound side's, which this server leaves out: nothing here ever sets m_sound.
}

}  // namespace kesk::orn2::world
