/*
 * Runs an object made of parts: construction has the template make and attach them, input ids and
 * messages are handed down the sibling chain, and a destroyed part can tear itself loose from its
 * parent. A message reaches the parts before the bundle acts on it, and the base class sees it
 * last. The template may be null, and the steps that need it are then skipped.
 */
#include "Engine/World/Bundle.h"

#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

namespace {

constexpr float c_epsilon = 1.1920929e-07f;

Vec3 normalised(const Vec3& v) {
    const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    // A vector this short has no usable direction, and scaling it would divide by almost zero.
    if (lengthSq < c_epsilon) return Vec3();
    if (std::fabs(lengthSq - 1.0f) < c_epsilon) return v;
    const float scale = 1.0f / std::sqrt(lengthSq);
    return Vec3(v.x * scale, v.y * scale, v.z * scale);
}

}  // namespace

Bundle::Bundle(BundleTemplate* objectTemplate) : SimpleObject(objectTemplate) {
    if (objectTemplate) objectTemplate->addBundleChilds(this);
}

BundleTemplate* Bundle::getBundleTemplate() const {
    // The constructor takes nothing else, so the simple-object template is a bundle template.
    return static_cast<BundleTemplate*>(getSimpleTemplate());
}

void Bundle::setInputId(int8_t id) {
    SimpleObject::setInputId(id);
    BundleTemplate* t = getBundleTemplate();
    if (!t) return;
    for (IObject* part = getFirstChild(); part; part = part->m_nextSibling) {
        const int32_t index = part->getTemplateChildIndex();
        // Parts past the indexed range carry -1; with no entry to consult they keep the input id
        // they have.
        if (index < 0 || index >= t->getNumberOfChilds()) continue;
        const int32_t forced = t->child(index)->inputId;
        part->setInputId(forced < 0 ? id : static_cast<int8_t>(forced));
    }
}

void Bundle::handleMessage(uint32_t message, uint32_t argument) {
    // A part that breaks away leaves the sibling chain, so the next one is taken first.
    for (IObject* part = getFirstChild(); part;) {
        IObject* next = part->m_nextSibling;
        part->handleMessage(message, argument);
        part = next;
    }
    BundleTemplate* t = getBundleTemplate();
    if (t && t->getExplodePartAtDestroy() && message == c_armorMessageDestroyed) {
        IArmor* armor = findArmor();
        if (armor && armor->isReportingDamageState()) breakAway();
    }
    SimpleObject::handleMessage(message, argument);
}

void Bundle::breakAway() {
    setFlags(hasUpdate, 0);
    IObject* parent = m_parent;
    if (!parent) return;
    // The root must be found before removeChild, since afterwards this part no longer leads up to
    // it.
    IObject* formerRoot = getRootObject(parent);
    parent->removeChild(this);
    Vec3 away = getPosition();
    // Measuring from a point two root radii higher makes the part fly upwards as well. With a root
    // radius of 2 and a part 3 to the side at the same height, (3, 4, 0) becomes (0.6, 0.8, 0) and
    // the velocity (6, 8, 0).
    away.y += 2.0f * formerRoot->getRadius();
    const Vec3& rootPosition = formerRoot->getPosition();
    away = normalised(Vec3(away.x - rootPosition.x, away.y - rootPosition.y, away.z - rootPosition.z));
    auto* node = static_cast<IPhysicsNode*>(getComponent(IID_IPhysicsNode, IID_IPhysicsNode));
    if (!node) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    node->setVelocity(Vec3(away.x * c_breakAwaySpeed, away.y * c_breakAwaySpeed, away.z * c_breakAwaySpeed));
    node->setAngularVelocity(Vec3());
}

const Mat4& Bundle::getTemplateChildMatrix() {
    static const Mat4 identity = Mat4::identity();
    if (!m_parent || !m_parent->m_template) return identity;
    IBase* answer = m_parent->m_template->queryInterface(IID_IBundleTemplate);
    if (!answer) return identity;
    return static_cast<IBundleTemplate*>(answer)->getChildMatrix(getTemplateChildIndex());
}

}  // namespace kesk::orn2::world
