/*
 * Builds a wheel's suspension from its template and drives the effects that belong to the ground
 * it rolls on. The template makes both the part and its physics node, and the part hands the node
 * its rest place at init. Collisions only leave a note of the material touched; the next update
 * reads that note, clears it and tells the child effect bundles to start or stop. Armour messages
 * weaken the node itself, so the template's settings stay as they were.
 */
#include "Engine/World/VehicleParts/Spring.h"

#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/World/BObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Physics/PhysicsSpring.h"
#include "Engine/World/Physics/ResponsePhysics.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_startEffectMessage = 0;
constexpr uint32_t c_stopEffectMessage = 1;
// These two arrive from outside and set m_occupied, while the two above are sent down to the
// effect bundles.
constexpr uint32_t c_springOccupiedMessage = 2;
constexpr uint32_t c_springReleasedMessage = 3;
// What a wreck keeps of its suspension, per destruction.
constexpr float c_wreckSag = 0.25f;

// The effect bundle template of a part, null for any other part.
fx::IEffectBundleTemplate* effectOf(IObject* part) {
    // The class id is compared exactly, so a template that merely derives from an effect bundle is
    // passed over.
    if (!part->m_template || part->m_template->getClassId() != fx::CID_EffectBundleTemplate) return nullptr;
    return dynamic_cast<fx::IEffectBundleTemplate*>(part->m_template);
}

}  // namespace

// ---- the template

SpringTemplate::SpringTemplate() { addToCollisionGroup(c_springCollisionGroup); }

IBase* SpringTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new SpringTemplate(), interfaceId);
}

IObjectTemplate* SpringTemplate::queryClass(uint32_t classId) {
    if (classId == CID_SpringTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* SpringTemplate::createObject() { return new Spring(this); }

// The node is attached only when the allocation gave one.
void SpringTemplate::createPhysicsNode(IObject* object) {
    if (auto* node = new PhysicsSpring(this)) attachMobileNode(object, node);
}

// The base lines come first, then each setting that differs from its default. The numbers compared
// here must match the initialisers in the header: a damping of 0.5 writes no line, so a changed
// default would alter what a saved template means when it is read back.
bool SpringTemplate::saveAsScript(io::IStream* out) {
    if (!BundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    auto vec3Line = [&text](const char* name, const Vec3& v) {
        text << "ObjectTemplate." << name << ' ';
        writeVec3(text, v);
        text << '\n';
    };
    if (!(m_positionalFixation == Vec3())) vec3Line("setPositionalFixation", m_positionalFixation);
    if (!(m_axisFixation == Vec3(0.0f, 1.0f, 0.0f))) vec3Line("setAxisFixation", m_axisFixation);
    if (m_strength != 1.0f) text << "ObjectTemplate.setStrength " << m_strength << '\n';
    if (m_damping != 0.5f) text << "ObjectTemplate.setDamping " << m_damping << '\n';
    return writeScript(out, text.str());
}

SpringTemplate* getActiveSpringTemplate() {
    IObjectTemplate* active = objectTemplateManager ? objectTemplateManager->getActiveTemplate() : nullptr;
    // queryClass also lets templates derived from a spring template through, which a plain id
    // comparison would not.
    if (!active || !active->queryClass(CID_SpringTemplate)) return nullptr;
    return dynamic_cast<SpringTemplate*>(active);
}

// ---- the part

Spring::Spring(SpringTemplate* objectTemplate) : Bundle(objectTemplate) { setFlags(hasUpdate, 0); }

// Looked up afresh on each call and null without a fitting node, so callers test the result.
PhysicsSpring* Spring::getSpringNode() {
    // The template gives every spring this node; a node attached some other way is none.
    return responsephysics::asExactly<PhysicsSpring>(
        static_cast<IPhysicsNode*>(getComponent(IID_IPhysicsNode, IID_IPhysicsNode)));
}

Vec3 Spring::getSpringVector() {
    PhysicsSpring* node = getSpringNode();
    return node ? node->getPreviousDisplacement() : Vec3();
}

// Without a node the displacement is dropped.
void Spring::setSpringVector(const Vec3& displacement) {
    if (PhysicsSpring* node = getSpringNode()) node->setPreviousDisplacement(displacement);
}

// Asks `send` for a message per effect bundle; a negative answer leaves that bundle alone.
template <typename Pick>
void Spring::tellEffects(Pick send) {
    for (IObject* part = getFirstChild(); part;) {
        // Read before the message goes out, so the walk goes on even if handling it unlinks the
        // part.
        IObject* next = part->m_nextSibling;
        if (fx::IEffectBundleTemplate* effect = effectOf(part)) {
            const int32_t message = send(effect);
            if (message >= 0) part->handleMessage(static_cast<uint32_t>(message), 0);
        }
        part = next;
    }
}

void Spring::init() {
    SimpleObject::init();
    // The place relative to the parent at this moment becomes the rest place, so the part must be
    // positioned before init.
    if (PhysicsSpring* node = getSpringNode()) node->setRestOffset(getRelativePosition());
    // Stopping everything matches m_effectMaterial at -1, so the first contact starts from a known
    // state.
    tellEffects([](fx::IEffectBundleTemplate*) { return static_cast<int32_t>(c_stopEffectMessage); });
}

bool Spring::handleCollision(IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
                             int32_t material, int32_t otherMaterial) {
    // Only noted here. With several contacts between two updates the last material wins.
    m_collided = true;
    m_contactMaterial = otherMaterial;
    return SimpleObject::handleCollision(other, speed, normal, relativePosition, material, otherMaterial);
}

void Spring::update(float, uint32_t) {
    if (!getFirstChild()) return;
    if (!m_collided) {
        // In the air every effect stops.
        if (m_effectMaterial != -1) {
            tellEffects([](fx::IEffectBundleTemplate*) { return static_cast<int32_t>(c_stopEffectMessage); });
            m_effectMaterial = -1;
        }
        return;
    }
    // A contact counts for one update: unless another collision is reported before the next one,
    // the wheel is taken to be in the air.
    m_collided = false;
    if (m_contactMaterial == -1 || m_contactMaterial == m_effectMaterial) return;
    const int32_t now = m_contactMaterial, before = m_effectMaterial;
    // Only differences are sent. Going from material 3 to 5, a bundle with 5 alone starts, one
    // with 3 alone stops, and one with both runs on without a restart.
    tellEffects([now, before](fx::IEffectBundleTemplate* effect) {
        const bool onNow = effect->hasMaterial(now), onBefore = effect->hasMaterial(before);
        if (onNow && !onBefore) return static_cast<int32_t>(c_startEffectMessage);
        if (onBefore && !onNow) return static_cast<int32_t>(c_stopEffectMessage);
        return -1;
    });
    m_effectMaterial = now;
}

void Spring::handleMessage(uint32_t message, uint32_t argument) {
    switch (message) {
        case c_springOccupiedMessage: m_occupied = true; break;
        case c_springReleasedMessage: m_occupied = false; break;
        case c_armorMessageDestroyed: {
            // A wreck sags; the message goes no further.
            IArmor* armor = findArmor();
            // Armour that does not report its damage state leaves the suspension as it is, though
            // the message still ends here.
            if (armor && armor->isReportingDamageState()) {
                m_isDestroyed = true;
                if (PhysicsSpring* node = getSpringNode()) {
                    // The node's current values are scaled, so the effect adds up: a strength of 1
                    // becomes 0.25, and 0.0625 after a second such message.
                    node->m_strength *= c_wreckSag;
                    node->m_damping *= c_wreckSag;
                }
            }
            return;
        }
        default: break;
    }
    Bundle::handleMessage(message, argument);
}

bool Spring::createNetworkable() {
    // A template without networkable info gives a spring that is not replicated.
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_SpringNetworkable);
}

}  // namespace kesk::orn2::world
