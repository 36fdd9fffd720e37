/*
 * Turns a template of random values and curves into short-lived debris, and gives that template
 * its console commands. The commands change the particle template that is active at the time, and
 * saving writes its changed fields out as script lines. Creating an object takes a pool element,
 * draws its values once from the template and registers a point node for it. The update multiplies
 * the drawn values by the template's curves, hands the results to the node and to an attached
 * geometry, and then kills the particle; the destructor takes the node out again.
 */
#include "Engine/World/Effects/Particle.h"

#include <cmath>
#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/PoolAllocation.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/IStandardMesh.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleDistributions.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/Effects/EffectScriptLines.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsNodeManager.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/Physics/PointPhysicsNode.h"

namespace kesk::orn2::world {

// ---- the template

uint32_t ParticleTemplate::release() {
    // The new count is kept in a local because m_refCount is gone once the object has deleted
    // itself.
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IObjectTemplate* ParticleTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ParticleTemplate) return this;
    return ObjectTemplate::queryClass(classId);
}

// Particle's operator new is noexcept, so when it gives null the constructor is skipped and the
// null is returned as it is.
IObject* ParticleTemplate::createObject() { return new Particle(this); }

bool ParticleTemplate::saveAsScript(io::IStream* out) {
    // The base lines are already written when the particle's own are built, so a failure of the
    // second write leaves the base part in the stream.
    if (!ObjectTemplate::saveAsScript(out)) return false;
    using namespace effectlines;
    std::ostringstream text;
    // A name set through "mesh" is saved here with its prefix: "mesh rock" is written as "geometry
    // MRMMesh:rock", and reading that line back does not add the prefix again.
    if (!m_geometryName.empty()) text << "ObjectTemplate.geometry " << m_geometryName << '\n';
    if (m_hasCollisionPhysics) text << "ObjectTemplate.hasCollisionPhysics 1\n";
    // The last argument of each call must match the field's initialiser in the class. If only one
    // of the two changed, a value equal to the number here would be left out and load back as the
    // new default.
    distributionLine(text, "timeToLive", m_timeToLive, 10.0f);
    distributionLine(text, "size", m_size, 1.0f);
    distributionLine(text, "gravityModifier", m_gravityModifier, 1.0f);
    distributionLine(text, "drag", m_drag, 0.0f);
    // A NaN component differs from 0 too.
    if (!(m_sizeModifier.x == 0.0f && m_sizeModifier.y == 0.0f && m_sizeModifier.z == 0.0f)) {
        text << "ObjectTemplate.sizeModifier ";
        writeVec3(text, m_sizeModifier);
        text << '\n';
    }
    curveLine(text, "sizeOverTime", m_sizeOverTime);
    curveLine(text, "gravityModifierOverTime", m_gravityModifierOverTime);
    curveLine(text, "dragOverTime", m_dragOverTime);
    curveLine(text, "alphaOverTime", m_alphaOverTime);
    return writeScript(out, text.str());
}

namespace particletemplate {
namespace {

using T = ParticleTemplate;

T* active() { return dynamic_cast<T*>(getActiveTemplateAs(CID_ParticleTemplate)); }

ConsoleObjectList& group() { return fxCommandGroup(FCGParticle); }

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
// Both commands work on one string, so the later of the two wins, and reading "mesh" gives the
// name with its prefix.
ConsoleProperty<&T::getGeometryName, &T::setMeshName> s_mesh(group(), "mesh", &active);
ConsoleProperty<&T::getGeometryName, &T::setGeometryName> s_geometry(group(), "geometry", &active);
ConsoleField<&T::m_hasCollisionPhysics> s_hasCollisionPhysics(group(), "hasCollisionPhysics", &active);
ConsoleProperty<&T::getHasResponsePhysics, &T::setHasResponsePhysics> s_hasResponsePhysics(
    group(), "hasResponsePhysics", &active);
ConsoleField<&T::m_timeToLive> s_timeToLive(group(), "timeToLive", &active);
ConsoleField<&T::m_size> s_size(group(), "size", &active);
ConsoleField<&T::m_gravityModifier> s_gravityModifier(group(), "gravityModifier", &active);
ConsoleField<&T::m_drag> s_drag(group(), "drag", &active);
// The single-axis commands and "sizeModifier" below write the same vector, so the whole-vector
// command replaces what they set before it.
ConsoleProperty<&T::getSizeModifierX, &T::setSizeModifierX> s_sizeModifierX(group(), "sizeModifierX", &active);
ConsoleProperty<&T::getSizeModifierY, &T::setSizeModifierY> s_sizeModifierY(group(), "sizeModifierY", &active);
ConsoleProperty<&T::getSizeModifierZ, &T::setSizeModifierZ> s_sizeModifierZ(group(), "sizeModifierZ", &active);
ConsoleField<&T::m_sizeModifier> s_sizeModifier(group(), "sizeModifier", &active);
ConsoleField<&T::m_sizeOverTime> s_sizeOverTime(group(), "sizeOverTime", &active);
ConsoleField<&T::m_gravityModifierOverTime> s_gravityModifierOverTime(group(), "gravityModifierOverTime", &active);
ConsoleField<&T::m_dragOverTime> s_dragOverTime(group(), "dragOverTime", &active);
ConsoleField<&T::m_alphaOverTime> s_alphaOverTime(group(), "alphaOverTime", &active);

}  // namespace
}  // namespace particletemplate

// ---- the particle

void* Particle::operator new(size_t size) noexcept {
    return allocateFromPool(particlePool, c_effectObjectElementSize, size);
}

void Particle::operator delete(void* element) { freeToPool(particlePool, element); }

Particle::Particle(ParticleTemplate* objectTemplate) : PooledObject(objectTemplate) {
    // Each draw, its sign included, ends before the next begins: a particle takes the generator's values in
    // this order.
    m_timeToLive = objectTemplate->m_timeToLive.draw();
    m_size = objectTemplate->m_size.draw();
    m_gravityModifier = objectTemplate->m_gravityModifier.draw();
    m_drag = objectTemplate->m_drag.draw();
    setFlags(hasUpdate | ownPhysicsNode, 0);
    m_node = PointPhysicsNode::create();
    if (m_node) {
        m_node->setOwner(this);
        // The slot takes a second reference beside the one in m_node; the destructor has to give
        // up both.
        setComponent(IID_IPhysicsNode, m_node);
        m_node->setDrag(m_drag);
        if (physicsNodeManager)
            physicsNodeManager->addNode(m_node);
        else
            VD_LOG_FATAL << "No physicsNodeManager allocated.";
    }
    setFlags(0, hasCollision);
}

Particle::~Particle() {
    if (!m_node) return;
    // The node leaves the manager while the particle still holds its references, so the manager is
    // not left with a node that the two releases below may end.
    if (physicsNodeManager) physicsNodeManager->removeNode(m_node);
    setComponent(IID_IPhysicsNode, nullptr);
    m_node->release();
    m_node = nullptr;
}

IBase* Particle::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IObject: return interfaceOf<IObject>(this);
        case IID_IConsoleSaveable: return interfaceOf<IConsoleSaveable>(this);
        default: return nullptr;
    }
}

float Particle::lifeFraction() const {
    // Keeps a division by zero, and a NaN or infinite lifetime, from reaching the curves; they are
    // then read at their start.
    if (!std::isfinite(m_timeToLive) || m_timeToLive == 0.0f) return 0.0f;
    return m_age / m_timeToLive;
}

void Particle::update(float, uint32_t) {
    const ParticleTemplate& t = *particleTemplate();
    const float fraction = lifeFraction();
    if (m_node) {
        // Curve and draw multiply: a drawn modifier of 2 with a curve value of 0.5 sets 1. The
        // drag below works the same way and replaces the drag set in the constructor.
        m_node->setGravityModifier(t.m_gravityModifierOverTime.valueAt(fraction) * m_gravityModifier);
        m_node->setDrag(t.m_dragOverTime.valueAt(fraction) * m_drag);
    }
    if (!(m_flags & c_sphereDragFlag)) {
        applySize(t, fraction);
        applyAlpha(t, fraction);
    }
    // Comes last, after the node and geometry have received their values, and runs whichever
    // branches above were taken.
    kill();
}

void Particle::applySize(const ParticleTemplate& t, float fraction) {
    const Vec3& modifier = t.m_sizeModifier;
    // A NaN component counts as set.
    if (modifier.x == 0.0f && modifier.y == 0.0f && modifier.z == 0.0f) return;
    const float s = t.m_sizeOverTime.valueAt(fraction) * m_size;
    // The geometry is attached by other code after construction, so the lookup is repeated until
    // it succeeds and its result is then kept.
    if (!m_scaleable && m_geometry) m_scaleable = queryAs<geom::IScaleable>(m_geometry, geom::IID_IScaleable);
    if (!m_scaleable) return;
    // A zero, negative or NaN component leaves its axis at 1.
    Vec3 scale(1.0f, 1.0f, 1.0f);
    // With a modifier of (2, 0, -1), a drawn size of 3 and a curve value of 0.5, s is 1.5 and the
    // scale becomes (3, 1, 1).
    if (modifier.x > 0.0f) scale.x = modifier.x * s;
    if (modifier.y > 0.0f) scale.y = modifier.y * s;
    if (modifier.z > 0.0f) scale.z = modifier.z * s;
    m_scaleable->setScale(scale);
}

void Particle::applyAlpha(const ParticleTemplate& t, float fraction) {
    if (!t.m_alphaOverTime.isKey(0)) return;
    const float value = t.m_alphaOverTime.valueAt(fraction) * 255.0f;
    // Truncated toward zero and cut to its low 8 bits, as a 16-bit integer would be; a value no integer holds
    // gives 0 rather than an undefined conversion.
    const int32_t whole = std::fabs(value) < 2147483520.0f ? static_cast<int32_t>(value) : 0;
    // A curve value of 0.5 gives 127.5 and so 127, while 2 gives 510, whose low 8 bits are 254:
    // values above 1 wrap instead of stopping at 255.
    const auto alpha = static_cast<uint8_t>(whole & 0xFF);
    // Full opacity is not passed on, so the mesh keeps whatever alpha it has.
    if (alpha == 255) return;
    if (auto* mesh = queryAs<geom::IStandardMesh>(m_geometry, geom::IID_IStandardMesh)) mesh->setAlpha(alpha);
}

}  // namespace kesk::orn2::world
