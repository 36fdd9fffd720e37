/*
 * Turns a driver's input and the armour's messages into the throttle, steering, brake and gear
 * held on a vehicle's physics node. Messages switch the engine on and off, input is stored per
 * axis while it runs, and each update moves the lever, lets the throttle follow it, adds heat and
 * then shifts gears. The wheel feedback gathered on the node is used up by one update and cleared
 * at its end. The template half holds the settings these steps read, limits some of them and
 * writes them back as script lines.
 */
#include "Engine/World/VehicleParts/Engine.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/ResponsePhysics.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_takeControlMessage = 4;
constexpr uint32_t c_leaveControlMessage = 5;
// Dead zone of the brake test: roll input within 0.1 of zero never brakes.
constexpr float c_brakeInput = 0.1f;
// Share of the remaining difference added to the throttle per update. It is not scaled by dt, so
// the response follows the update rate.
constexpr float c_throttleLag = 0.05f;
constexpr float c_largestThrottle = 1.2f;
constexpr float c_smallestThrottle = -1.0f;

struct EngineTypeName {
    int32_t type;
    const char* name;
};

// Matched on the whole value, not on single bits: 6 is c_ETTank, while 3 has no name and is
// written as a number.
constexpr EngineTypeName c_engineTypeNames[] = {
    {c_ETPlane, "c_ETPlane"}, {c_ETCar, "c_ETCar"},       {c_ETTank, "c_ETTank"},
    {c_ETShip, "c_ETShip"},   {c_ETRocket, "c_ETRocket"}, {c_ETTorpedo, "c_ETTorpedo"},
};

// The template's own defaults of the two curves: the torque by throttle and the gear ratio by gear.
struct CurveKey {
    int32_t percent;
    float value;
};
constexpr CurveKey c_torqueKeys[] = {{0, 0.7f}, {10, 0.8f}, {30, 0.9f}, {60, 1.0f}, {85, 0.85f}, {100, 0.7f}};
constexpr CurveKey c_gearKeys[] = {{20, 3.5f}, {40, 2.2f}, {60, 1.5f}, {80, 1.1f}, {100, 0.94f}};

template <size_t N>
void setKeys(OverTimeDistribution& curve, const CurveKey (&keys)[N]) {
    for (const CurveKey& key : keys) curve.setKey(key.percent, key.value);
}

}  // namespace

HeatBarType parseHeatBarType(const std::string& word) {
    if (word.size() == 1) {
        // The cast matters because toupper is undefined for a negative char. '0', '4' and 'R' have
        // no case since they end in the red default, as does a whole word such as "green".
        switch (std::toupper(static_cast<unsigned char>(word[0]))) {
            case 'G':
            case '1':
            case '5': return c_HBTGreen;
            case 'B':
            case '2':
            case '6': return c_HBTBlue;
            default: break;
        }
    }
    return c_HBTRed;
}

const char* getHeatBarTypeName(HeatBarType type) {
    switch (type) {
        case c_HBTRed: return "R";
        case c_HBTGreen: return "G";
        case c_HBTBlue: return "B";
        default: return "";
    }
}

std::string engineTypeText(int32_t type) {
    for (const EngineTypeName& entry : c_engineTypeNames)
        if (entry.type == type) return entry.name;
    // A bare number still reads back; an empty argument would be refused and lose the type.
    return type == 0 ? std::string() : std::to_string(type);
}

// ---- the template

EngineTemplate::EngineTemplate() : m_torqueCurve(1.0f), m_gearCurve(1.0f) {
    setKeys(m_torqueCurve, c_torqueKeys);
    setKeys(m_gearCurve, c_gearKeys);
}

IBase* EngineTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new EngineTemplate(), interfaceId);
}

// The count is copied first because m_refCount is gone once the object deletes itself.
uint32_t EngineTemplate::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* EngineTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_IEngineTemplate) return interfaceOf<IEngineTemplate>(this);
    return RotationalBundleTemplate::queryInterface(iid);
}

IObjectTemplate* EngineTemplate::queryClass(uint32_t classId) {
    if (classId == CID_EngineTemplate) return this;
    return RotationalBundleTemplate::queryClass(classId);
}

IObject* EngineTemplate::createObject() { return new Engine(this); }

// As unsigned, a negative type becomes a huge number (-1 is 4294967295), so one comparison refuses
// both ends. A refused type leaves the former one in place.
void EngineTemplate::setEngineType(int32_t type) {
    if (static_cast<uint32_t>(type) <= static_cast<uint32_t>(c_largestEngineType)) m_engineType = type;
}

// Limited to 1..5, so 0 gives 1 and 9 gives 5; update() shifts up no further than this count.
void EngineTemplate::setNumberOfGears(int32_t count) { m_numberOfGears = count < 1 ? 1 : (count > 5 ? 5 : count); }

void EngineTemplate::createPhysicsNode(IObject* object) {
    auto* node = new PhysicsEngine();
    if (!node) return;
    node->setTemplate(this);
    attachMobileNode(object, node);
}

// Type, torque and differential are written every time, the rest only when they differ from their
// defaults. The literals repeat the member defaults in the header and must change with them, or a
// value equal to the old default would be left out and read back as the new one.
bool EngineTemplate::saveAsScript(io::IStream* out) {
    if (!RotationalBundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    text << "ObjectTemplate.setEngineType " << engineTypeText(m_engineType) << '\n';
    text << "ObjectTemplate.setTorque " << m_torque << '\n';
    text << "ObjectTemplate.setDifferential " << m_differential << '\n';
    if (m_numberOfGears != 1) text << "ObjectTemplate.setNumberOfGears " << m_numberOfGears << '\n';
    if (m_gearUp != 0.7f) text << "ObjectTemplate.setGearUp " << m_gearUp << '\n';
    if (m_gearDown != 0.3f) text << "ObjectTemplate.setGearDown " << m_gearDown << '\n';
    if (m_gearChangeTime != 1.0f) text << "ObjectTemplate.setGearChangeTime " << m_gearChangeTime << '\n';
    if (m_noPropellerEffectAtSpeed != 100.0f)
        text << "ObjectTemplate.setNoPropellerEffectAtSpeed " << m_noPropellerEffectAtSpeed << '\n';
    // At -1 the engine never heats, so the cooling and heat bar lines are left out with it.
    if (m_heatIncrement != -1.0f) {
        text << "ObjectTemplate.HeatIncrement " << m_heatIncrement << '\n';
        if (m_coolingFactor != 0.0f) text << "ObjectTemplate.CoolingFactor " << m_coolingFactor << '\n';
        if (m_heatBarType == c_HBTGreen)
            text << "ObjectTemplate.setHeatBarType G\n";
        else if (m_heatBarType != c_HBTRed)
            text << "ObjectTemplate.setHeatBarType B\n";
        if (m_inverseHeatBar) text << "ObjectTemplate.InverseHeatBar 1\n";
    }
    return writeScript(out, text.str());
}

EngineTemplate* getActiveEngineTemplate() {
    IObjectTemplate* active = objectTemplateManager ? objectTemplateManager->getActiveTemplate() : nullptr;
    if (!active || !active->queryClass(CID_EngineTemplate)) return nullptr;
    return dynamic_cast<EngineTemplate*>(active);
}

// ---- the part

Engine::Engine(EngineTemplate* objectTemplate) : RotationalBundle(objectTemplate) {
    m_running = m_disabled = false;
    m_heat = 0.0f;
    // Bit 16 is set in c_ETRocket (17) and c_ETTorpedo (25), which thus run without a driver. This
    // has to follow the resets above, which would switch the engine off again.
    if (objectTemplate && objectTemplate->hasType(c_engineSelfStarting)) handleMessage(c_takeControlMessage, 0);
}

EngineTemplate* Engine::getEngineTemplate() const {
    // The constructor takes nothing else, so the rotational template is an engine template.
    return static_cast<EngineTemplate*>(getRotationalTemplate());
}

PhysicsEngine* Engine::getEngineNode() {
    // The template gives every engine this node; a node attached some other way is none.
    return responsephysics::asExactly<PhysicsEngine>(
        static_cast<IPhysicsNode*>(getComponent(IID_IPhysicsNode, IID_IPhysicsNode)));
}

// The same test as in update(), so this is true exactly when update() changes m_heat.
bool Engine::usesHeat() const {
    EngineTemplate* t = getEngineTemplate();
    return t && t->m_heatIncrement > 0.0f;
}

bool Engine::getInverseHeatBar() const {
    EngineTemplate* t = getEngineTemplate();
    return t && t->m_inverseHeatBar;
}

int32_t Engine::getHeatBarType() const {
    EngineTemplate* t = getEngineTemplate();
    return t ? t->m_heatBarType : c_HBTRed;
}

bool Engine::isGoverningArmorReporting() {
    IArmor* armor = findArmor();
    return armor && armor->isReportingDamageState();
}

void Engine::handleInput(const vd::PlayerInput& input) {
    EngineTemplate* t = getEngineTemplate();
    for (int32_t axis = 0; axis < 3; ++axis) {
        float value = 0.0f;
        const int32_t id = t ? t->getInputTo(axis) : static_cast<int32_t>(io::c_PINone);
        // An engine that is off, an id outside the input table and an input that is not set all
        // give 0, so an old value never lingers on an axis. The range test must come before the id
        // indexes m_values.
        if (m_running && id >= 0 && id < static_cast<int32_t>(io::c_PINumInput) &&
            input.isInputSet(static_cast<uint32_t>(id)))
            value = input.m_values[id];
        // A NaN from a client would reach the throttle that replication and the wheels read.
        if (!std::isfinite(value)) value = 0.0f;
        m_input.*c_vec3Axes[axis] = value;
    }
}

void Engine::handleMessage(uint32_t message, uint32_t argument) {
    RotationalBundle::handleMessage(message, argument);
    switch (message) {
        case c_takeControlMessage:
            // The node is started even when damage keeps the engine itself from running.
            if (PhysicsEngine* node = getEngineNode()) node->start();
            if (!m_disabled) m_running = true;
            break;
        case c_leaveControlMessage: m_running = false; break;
        // Undoes the damage lock when the governing armour reports, and runs the engine again if
        // somebody is in the vehicle, without waiting for a new take-control message.
        case c_armorMessageSound: {
            if (isGoverningArmorReporting()) m_disabled = false;
            IPlayerControlObject* vehicle = findControlObjectAbove(this);
            if (vehicle && vehicle->isOccupied()) m_running = true;
            break;
        }
        // Either message stops the engine, but only one from the governing armour sets m_disabled,
        // which makes the take-control case leave the engine off. After a message from another
        // armour the next start works.
        case c_armorMessageCritical:
        case c_armorMessageDestroyed:
            m_running = false;
            if (isGoverningArmorReporting()) m_disabled = true;
            break;
        default: break;
    }
}

// The state's names differ from the node's: flag is the brake, input the wheel feedback, speed the
// throttle and factor the steering. setEngineNodeState() mirrors this mapping, so change both
// together or the values come back crossed. Without a node the state is left untouched.
bool Engine::getEngineNodeState(EngineNodeState& state) {
    PhysicsEngine* node = getEngineNode();
    if (!node) return false;
    state.flag = node->m_brake;
    state.gear = node->m_gear;
    state.input = node->m_wheelFeedback;
    state.speed = node->m_throttle;
    state.factor = node->m_steer;
    return true;
}

bool Engine::setEngineNodeState(const EngineNodeState& state) {
    PhysicsEngine* node = getEngineNode();
    if (!node) return false;
    node->m_brake = state.flag;
    node->m_gear = state.gear;
    node->m_wheelFeedback = state.input;
    node->m_throttle = state.speed;
    node->m_steer = state.factor;
    return true;
}

int32_t Engine::getNumberOfGears() {
    EngineTemplate* t = getEngineTemplate();
    return t ? t->getNumberOfGears() : 0;
}

Vec3 Engine::getMinRotationLimit() {
    EngineTemplate* t = getEngineTemplate();
    return t ? t->m_minRotation : Vec3();
}

Vec3 Engine::getMaxRotationLimit() {
    EngineTemplate* t = getEngineTemplate();
    return t ? t->m_maxRotation : Vec3();
}

// A template without networkable info gets no networkable, and the result is false.
bool Engine::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_EngineNetworkable);
}

void Engine::update(float dt, uint32_t) {
    EngineTemplate* t = getEngineTemplate();
    if (!t) return;
    // Overrides whatever handleInput() stored, holding the lever input at full; it must precede
    // the axis update that uses it.
    if (t->hasType(c_engineSelfStarting)) m_input.z = 1.0f;
    if (!m_parent) return;
    for (int32_t axis = 0; axis < 3; ++axis)
        if (t->m_maxSpeed.*c_vec3Axes[axis] != 0.0f) updateAxis(t, axis, dt);

    // The rotation becomes a fraction of its limit: with a roll limit of 90, a rotation of 45 is a
    // lever of 0.5. The zero tests also keep the divisions valid.
    const Vec3& most = t->m_maxRotation;
    // Without a throttle range the lever is the roll input itself.
    const float lever = most.z != 0.0f ? m_rotation.z / most.z : physicsmath::clampTo(m_input.z, -1.0f, 1.0f);
    const float steer = most.x > 0.0f ? m_rotation.x / most.x : 0.0f;

    PhysicsEngine* node = getEngineNode();
    if (!node) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    // The timer counts in shares of the change time, not in time: with a change time of 2 and a dt
    // of 0.05 each update takes off 0.025, so a timer of 1 lasts 40 updates.
    if (node->m_gearChangeTimer > 0.0f) {
        // No change time: the gearbox is ready at once.
        const float step = t->m_gearChangeTime > 0.0f ? dt / t->m_gearChangeTime : 1.0f;
        node->m_gearChangeTimer -= step;
        // Sets an exact 0, which the shift up below compares against; the negated test catches NaN
        // too.
        if (!(node->m_gearChangeTimer > 0.0f)) node->m_gearChangeTimer = 0.0f;
    }
    const float wanted = m_input.z;
    const float throttle = node->m_throttle;
    // Brakes while the raw input opposes the present throttle: input -0.5 at throttle 0.3 brakes,
    // and at throttle 0 it does not.
    node->m_brake = (wanted < -c_brakeInput && throttle > 0.0f) || (wanted > c_brakeInput && throttle < 0.0f);

    const float feedback = node->m_wheelFeedback;
    // The throttle settles at twice the difference of lever and feedback. With lever 1 and no
    // feedback it goes from 0 to 0.05, then to 0.09875, and on until the limit of 1.2 stops it.
    float next = throttle + ((lever - feedback) - 0.5f * throttle) * c_throttleLag;
    // The throttle feeds its own next value, so a single NaN or infinity would stay for good; the
    // former value is kept instead.
    if (!std::isfinite(next)) next = throttle;
    if (!m_running) {
        node->m_throttle = 0.0f;
        next = 0.0f;
    }
    next = std::fmax(std::fmin(next, c_largestThrottle), c_smallestThrottle);
    if (t->m_heatIncrement > 0.0f) {
        // Counted per update, whatever dt is. At throttle 1, an increment of 0.01 and a cooling
        // factor of 0.004 add 0.006, so a cold engine overheats after about 167 updates. An engine
        // that is off has next at 0 and just cools.
        m_heat = m_heat + std::fabs(next) * t->m_heatIncrement - t->m_coolingFactor;
        if (m_heat >= 1.0f) {
            // Overheated: off until the next start.
            m_running = false;
            m_heat = 1.0f;
            next = 0.0f;
        } else if (m_heat < 0.0f) {
            m_heat = 0.0f;
        }
    }
    node->m_throttle = next;
    node->m_steer = steer;
    // Shifting up waits for the timer, shifting down does not. With the defaults a throttle
    // between 0.3 and 0.7 keeps the gear, which stops it from hopping back and forth; a reverse
    // throttle steps down to first, one gear an update.
    if (next > t->m_gearUp && node->m_gearChangeTimer == 0.0f && node->m_gear < t->getNumberOfGears())
        ++node->m_gear;
    if (node->m_throttle < t->m_gearDown && node->m_gear > 1) --node->m_gear;
    // Feedback is kept as the previous value and then cleared with its count, so the next update
    // does not subtract the same feedback again.
    node->m_previousFeedback = feedback;
    node->m_wheelFeedback = 0.0f;
    node->m_feedbackCount = 0.0f;
    updateSound();
}

}  // namespace kesk::orn2::world
