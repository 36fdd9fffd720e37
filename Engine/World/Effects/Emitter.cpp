/*
 * Runs emitters that create child objects or sprite particles at a drawn rate, and holds the
 * template side that scripts and the console fill in. An emitter is created disabled; once
 * enabled, its update counts down a delay, ages the emitter, and then either spawns the children
 * that are due or moves the spawn clock on without them. Age, lifetime and next spawn time share
 * one clock in seconds that restart resets for each new life. Sprite children are special: the
 * first one is kept, and later children become particles added to it instead of new objects.
 * Speed, velocity and armor are read from the root of the object tree, not from the emitter.
 */
#include "Engine/World/Effects/Emitter.h"

#include <cmath>
#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/PoolAllocation.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleDistributions.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/Effects/EffectScriptLines.h"
#include "Engine/World/Effects/SpriteParticle.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace kesk::orn2::world {

namespace emission {
namespace {

// Floor that restart puts under a drawn lifetime. The spawn interval divides age by lifetime, so a
// lifetime of 0 would give 0/0 at the start of a life.
constexpr float c_minLifetime = 0.01f;
// Children placed on the water surface stand this much above it.
constexpr float c_aboveWater = 0.2f;
// A lag of the spawn clock beyond this many seconds is caught up without children.
constexpr float c_catchUpLag = 1.5f;

// Gives 0 for a null object or one without a template, so callers can compare the class id without
// checking first.
uint32_t templateClassOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

// Null for a null object or one without a physics node; callers take null as having no velocity to
// read or set.
IPhysicsNode* nodeOf(IObject* object) {
    return object ? static_cast<IPhysicsNode*>(object->getComponent(IID_IPhysicsNode, IID_IPhysicsNode)) : nullptr;
}

bool networkedGame() { return simpleObjectGame && simpleObjectGame->isNetworked(); }

// a along forward, b along up, c along right.
Vec3 along(const Vec3& forward, const Vec3& up, const Vec3& right, float a, float b, float c) {
    return add(add(scale(forward, a), scale(up, b)), scale(right, c));
}

// Up becomes the vertical and the other two axes follow it; the first axis that comes out of zero length stops
// the sequence and stays zero.
void makeUpright(Mat4& b) {
    // Right is rebuilt from the vertical and the old forward, then forward from right and up,
    // which drops the tilt. A forward of (0.6, 0.8, 0) gives right (0, 0, -1) and forward (1, 0,
    // 0). A forward that points straight up or down has no right axis, so the sequence stops
    // there.
    Vec3 up(0.0f, 1.0f, 0.0f);
    Vec3 forward = b.row(2);
    Vec3 right;
    if (forward.normalize() == c_mathOk) {
        right = cross(up, forward);
        if (right.normalize() == c_mathOk) {
            forward = cross(right, up);
            if (forward.normalize() == c_mathOk) {
                up = cross(forward, right);
                up.normalize();
            }
        }
    }
    b.setRow(0, right);
    b.setRow(1, up);
    b.setRow(2, forward);
}

// The inherited speed of a root that moves, less the fall of two ticks, as a child's velocity starts.
Vec3 withEmitterSpeed(const EmitterTemplate& t, IPhysicsNode* rootNode, const Vec3& velocity, const Vec3& at) {
    // Without the flag or a root node the velocity comes back untouched, so the gravity term is
    // left out as well.
    if (!t.m_addEmitterSpeed || !rootNode) return velocity;
    Vec3 v = add(velocity, scale(rootNode->getVelocityAtPoint(at), t.m_emitterSpeedScale));
    v.y -= physicsmath::currentGravity() * 2.0f / physicsmath::c_tickRate;
    return v;
}

}  // namespace
}  // namespace emission

// ---- the template

IObjectTemplate* EmitterTemplate::queryClass(uint32_t classId) {
    if (classId == CID_EmitterTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* EmitterTemplate::createObject() { return new Emitter(this); }

// Both ends, 0 and 1, are accepted. A value outside the range, or a NaN, is ignored and the old
// probability stays.
void EmitterTemplate::setStartProbability(float probability) {
    if (probability >= 0.0f && probability <= 1.0f) m_startProbability = probability;
}

// Creates and initialises one trial child, then kills it. A missing name, manager or template, or
// a failed creation, ends it quietly. A sprite child is first asked to die and given its update
// flag, the same pair of calls the emitter's destructor makes.
void EmitterTemplate::preCache() {
    if (m_childTemplateName.empty() || !objectTemplateManager) return;
    IObjectTemplate* child = objectTemplateManager->getTemplate(m_childTemplateName);
    if (!child) return;
    IObject* object = child->createObject();
    if (!object) return;
    object->init();
    if (emission::templateClassOf(object) == CID_SpriteParticleNewTemplate) {
        if (auto* sprite = dynamic_cast<SpriteParticleNew*>(object)) sprite->requestKill();
        object->setFlags(hasUpdate, 0);
    }
    object->kill();
}

// Lines are left out when the value equals the default given here, so these numbers must agree
// with the defaults of a new template; otherwise a left-out value reads back as something else. A
// timeToLive of CRD_NONE with a 10 and b 0 writes nothing, while b 2 writes the line. The child
// template name and startRotation are written in every case.
bool EmitterTemplate::saveAsScript(io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    using namespace effectlines;
    std::ostringstream text;
    text << "ObjectTemplate.template " << m_childTemplateName << '\n';
    if (m_looping) text << "ObjectTemplate.looping 1\n";
    if (m_startAtCreation) text << "ObjectTemplate.startAtCreation 1\n";
    // The scale is written only together with its flag, so a changed scale is not saved while
    // addEmitterSpeed is off.
    if (m_addEmitterSpeed) {
        text << "ObjectTemplate.addEmitterSpeed 1\n";
        text << "ObjectTemplate.emitterSpeedScale " << m_emitterSpeedScale << '\n';
    }
    if (m_startProbability != 1.0f) text << "ObjectTemplate.startProbability " << m_startProbability << '\n';
    if (m_lodDistance != 300.0f) text << "ObjectTemplate.lodDistance " << m_lodDistance << '\n';
    distributionLineWithB(text, "delay", m_delay, 0.0f);
    distributionLineWithB(text, "timeToLive", m_timeToLive, 10.0f);
    distributionLineWithB(text, "intensity", m_intensity, 1.0f);
    curveLine(text, "intensityOverTime", m_intensityOverTime);
    // Capital letters where the script reads back without regard to case.
    if (m_intensityAtSpeed != 0.0f) text << "ObjectTemplate.IntensityAtSpeed " << m_intensityAtSpeed << '\n';
    if (m_useCameraOrientation) text << "ObjectTemplate.useCameraOrientation 1\n";
    distributionLineWithB(text, "relativePositionInDof", m_relativePositionInDof, 0.0f);
    distributionLineWithB(text, "relativePositionInUp", m_relativePositionInUp, 0.0f);
    distributionLineWithB(text, "relativePositionInRight", m_relativePositionInRight, 0.0f);
    distributionLineWithB(text, "positionalSpeedInDof", m_positionalSpeedInDof, 0.0f);
    distributionLineWithB(text, "positionalSpeedInUp", m_positionalSpeedInUp, 0.0f);
    distributionLineWithB(text, "positionalSpeedInRight", m_positionalSpeedInRight, 0.0f);
    distributionLineWithB(text, "rotationalSpeedInDof", m_rotationalSpeedInDof, 1.0f);
    distributionLineWithB(text, "rotationalSpeedInUp", m_rotationalSpeedInUp, 1.0f);
    distributionLineWithB(text, "rotationalSpeedInRight", m_rotationalSpeedInRight, 1.0f);
    text << "ObjectTemplate.startRotation " << m_startRotation << '\n';
    if (m_hasOverDamage) text << "ObjectTemplate.hasOverDamage 1\n";
    if (m_noPhysics) text << "ObjectTemplate.noPhysics 1\n";
    if (m_addChild) text << "ObjectTemplate.addChild 1\n";
    if (m_showInFirstPerson) text << "ObjectTemplate.showInFirstPerson 1\n";
    if (m_showInThirdPerson) text << "ObjectTemplate.showInThirdPerson 1\n";
    if (m_moveToWaterSurface) text << "ObjectTemplate.moveToWaterSurface 1\n";
    if (m_isSpawnEffect) text << "ObjectTemplate.IsSpawnEffect 1\n";
    return writeScript(out, text.str());
}

namespace emittertemplate {
namespace {

using T = EmitterTemplate;

// Null when the active template is not an emitter template. The console entries below take this
// function rather than a pointer, so they follow whichever template is active when they are used.
T* active() { return dynamic_cast<T*>(getActiveTemplateAs(CID_EmitterTemplate)); }

ConsoleObjectList& group() { return fxCommandGroup(FCGEmitter); }

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
// These names must match, apart from case, the ones saveAsScript writes after "ObjectTemplate.";
// renaming one side alone stops saved scripts from reading back.
ConsoleField<&T::m_childTemplateName> s_template(group(), "template", &active);
ConsoleField<&T::m_useCameraOrientation> s_useCameraOrientation(group(), "useCameraOrientation", &active);
ConsoleField<&T::m_looping> s_looping(group(), "looping", &active);
ConsoleField<&T::m_startAtCreation> s_startAtCreation(group(), "startAtCreation", &active);
ConsoleField<&T::m_intensityAtSpeed> s_intensityAtSpeed(group(), "intensityAtSpeed", &active);
ConsoleField<&T::m_addEmitterSpeed> s_addEmitterSpeed(group(), "addEmitterSpeed", &active);
ConsoleField<&T::m_emitterSpeedScale> s_emitterSpeedScale(group(), "emitterSpeedScale", &active);
// Bound through the getter and setter rather than the field, so console values pass the range
// check.
ConsoleProperty<&T::getStartProbability, &T::setStartProbability> s_startProbability(group(), "startProbability",
                                                                                      &active);
ConsoleField<&T::m_lodDistance> s_lodDistance(group(), "lodDistance", &active);
ConsoleField<&T::m_intensityOverTime> s_intensityOverTime(group(), "intensityOverTime", &active);
ConsoleField<&T::m_delay> s_delay(group(), "delay", &active);
ConsoleField<&T::m_timeToLive> s_timeToLive(group(), "timeToLive", &active);
ConsoleField<&T::m_intensity> s_intensity(group(), "intensity", &active);
ConsoleField<&T::m_relativePositionInDof> s_relativePositionInDof(group(), "relativePositionInDof", &active);
ConsoleField<&T::m_relativePositionInUp> s_relativePositionInUp(group(), "relativePositionInUp", &active);
ConsoleField<&T::m_relativePositionInRight> s_relativePositionInRight(group(), "relativePositionInRight", &active);
ConsoleField<&T::m_positionalSpeedInDof> s_positionalSpeedInDof(group(), "positionalSpeedInDof", &active);
ConsoleField<&T::m_positionalSpeedInUp> s_positionalSpeedInUp(group(), "positionalSpeedInUp", &active);
ConsoleField<&T::m_positionalSpeedInRight> s_positionalSpeedInRight(group(), "positionalSpeedInRight", &active);
ConsoleField<&T::m_rotationalSpeedInDof> s_rotationalSpeedInDof(group(), "rotationalSpeedInDof", &active);
ConsoleField<&T::m_rotationalSpeedInUp> s_rotationalSpeedInUp(group(), "rotationalSpeedInUp", &active);
ConsoleField<&T::m_rotationalSpeedInRight> s_rotationalSpeedInRight(group(), "rotationalSpeedInRight", &active);
ConsoleField<&T::m_startRotation> s_startRotation(group(), "startRotation", &active);
ConsoleField<&T::m_hasOverDamage> s_hasOverDamage(group(), "hasOverDamage", &active);
ConsoleField<&T::m_noPhysics> s_noPhysics(group(), "noPhysics", &active);
ConsoleField<&T::m_showInFirstPerson> s_showInFirstPerson(group(), "showInFirstPerson", &active);
ConsoleField<&T::m_showInThirdPerson> s_showInThirdPerson(group(), "showInThirdPerson", &active);
ConsoleField<&T::m_addChild> s_addChild(group(), "addChild", &active);
ConsoleField<&T::m_moveToWaterSurface> s_moveToWaterSurface(group(), "moveToWaterSurface", &active);
ConsoleField<&T::m_isSpawnEffect> s_isSpawnEffect(group(), "isSpawnEffect", &active);

}  // namespace
}  // namespace emittertemplate

// ---- the object

void* Emitter::operator new(size_t size) noexcept {
    // Since this operator is noexcept, a null result makes the new expression in createObject
    // return null without running the constructor. An Emitter has to fit in one element of the
    // pool.
    return allocateFromPool(emitterPool, c_effectObjectElementSize, size);
}

void Emitter::operator delete(void* element) { freeToPool(emitterPool, element); }

Emitter::Emitter(EmitterTemplate* objectTemplate) : SimpleObject(objectTemplate) { setFlags(disabled, 0); }

// The held sprite object is asked to die rather than deleted here, and its update flag is set with
// the request.
Emitter::~Emitter() {
    if (!m_spriteParticle) return;
    m_spriteParticle->requestKill();
    m_spriteParticle->setFlags(hasUpdate, 0);
}

IBase* Emitter::queryInterface(uint32_t interfaceId) {
    if (interfaceId == geom::IID_IViewModifier) return interfaceOf<geom::IViewModifier>(this);
    return SimpleObject::queryInterface(interfaceId);
}

void Emitter::init() {
    SimpleObject::init();
    // The start message changes nothing: an emitter runs only once something enables it.
    EmitterTemplate* t = getEmitterTemplate();
    if (t && t->m_startAtCreation && !m_parent) handleMessage(0, 0);
}

void Emitter::destroy() {
    // The pointer is kept after the request, so the destructor may ask the same sprite object
    // again; requestKill has to bear being called twice.
    if (m_spriteParticle) m_spriteParticle->requestKill();
    SimpleObject::destroy();
}

void Emitter::handleMessage(uint32_t message, uint32_t) {
    EmitterTemplate* t = getEmitterTemplate();
    // Only a spawn effect without a parent in a networked game dies by the stop message. An
    // emitter attached to a parent ignores it and stays.
    if (message == 1 && t && t->m_isSpawnEffect && emission::networkedGame() && !m_parent) kill();
}

float Emitter::computeSpawnInterval(float speed) const {
    const EmitterTemplate& t = *getEmitterTemplate();
    const float speedFactor = t.m_intensityAtSpeed >= c_mathEpsilon ? speed / t.m_intensityAtSpeed : 1.0f;
    const float curve = t.m_intensityOverTime.valueAt(m_age / m_lifetime);
    float rate = t.m_intensity.draw() * effectIntensityScale() * curve * speedFactor;
    // A rate that is not finite counts as 100 per second, an interval of 0.01 s. A rate near 0,
    // such as that of a standing root with intensityAtSpeed set, goes the other way and waits 100
    // s.
    if (!std::isfinite(rate)) rate = 100.0f;
    const float magnitude = std::fabs(rate);
    return magnitude >= c_mathEpsilon ? std::fabs(1.0f / rate) : 100.0f;
}

// Measured at the emitter's position on the root. Without a physics node the speed is 0, which
// makes an emitter with intensityAtSpeed set nearly silent.
float Emitter::rootSpeed(IPhysicsNode* rootNode) {
    if (!rootNode) return 0.0f;
    const Vec3 v = rootNode->getVelocityAtPoint(getPosition());
    return std::sqrt(dot(v, v));
}

// Lifetime and age must be set before the interval is computed, because the intensity curve is
// read at age over lifetime. The delay drawn here first counts in the next update, as the running
// one is already past its delay check.
void Emitter::restart(IPhysicsNode* rootNode) {
    const EmitterTemplate& t = *getEmitterTemplate();
    m_delayLeft = t.m_delay.draw();
    m_lifetime = t.m_timeToLive.draw();
    // A NaN lifetime gets the floor too, so no interval is computed from it.
    if (!(m_lifetime >= emission::c_minLifetime)) m_lifetime = emission::c_minLifetime;
    m_age = 0.0f;
    m_nextSpawnTime = computeSpawnInterval(rootSpeed(rootNode));
}

void Emitter::update(float dt, uint32_t updateFlags) {
    // A physics-only pass must not age the emitter or use up its delay.
    if (updateFlags & c_physicsOnlyUpdate) return;
    EmitterTemplate* t = getEmitterTemplate();
    if (!t) return;
    // The particles switch changes nothing here: only spawn effects run, and it never stops one.
    if (!t->m_isSpawnEffect || !emission::networkedGame()) return;
    IObject* root = getRootObject(this);
    IPhysicsNode* rootNode = emission::nodeOf(root);
    float step = dt;
    if (m_delayLeft > 0.0f) {
        m_delayLeft -= dt;
        // A delay that lands exactly on 0 still ends this update, and the next one runs with its
        // full dt. With 0.03 s left and a dt of 0.1 the counter reaches -0.07, and the step
        // becomes 0.03.
        if (!(m_delayLeft < 0.0f)) return;
        // The delay that was left, not the part of the step after it ran out.
        step = dt + m_delayLeft;
        m_delayLeft = 0.0f;
    }
    // A negative age is raised to 0 without adding the step. A NaN age stays NaN and is caught by
    // the lifetime check below.
    if (m_age >= 0.0f || std::isnan(m_age))
        m_age += step;
    else
        m_age = 0.0f;
    // Written as a negated comparison so that a NaN age also counts as the end of a life; a
    // looping emitter then recovers, since restart sets the age to 0.
    if (!(m_age < m_lifetime && m_lifetime != 0.0f)) {
        if (!t->m_looping) {
            // A parentless emitter kills itself through this message. One with a parent is left
            // alone, so it comes back here on later updates without spawning.
            handleMessage(1, 0);
            return;
        }
        // The next spawn now lies one interval ahead of age 0, so no child is due in this update.
        restart(rootNode);
    }
    const bool hidden = (m_viewDistance <= 0.0f || std::isnan(m_viewDistance)) ? t->m_showInFirstPerson
                                                                              : t->m_showInThirdPerson;
    if (m_childTemplate && !hidden)
        spawn(*t, step, root, rootNode);
    else if (t->m_looping)
        catchUp(rootNode);
}

// Creates a child for each spawn time up to the current age, spreading them along the path the
// emitter moved since the last spawn step.
void Emitter::spawn(const EmitterTemplate& t, float step, IObject* root, IPhysicsNode* rootNode) {
    Mat4 b = getTransform();
    if (t.m_useCameraOrientation && objectManager)
        if (IObject* camera = objectManager->getCamera()) b = camera->getTransform();
    // The position is the emitter's own even when the axes come from the camera; the camera's
    // position in b is overwritten before a child is created.
    const Vec3 c = getTransform().row(3);
    const Vec3 d = sub(c, m_lastPosition);
    const float invDt = 1.0f / step;
    float k = 0.0f;
    // k is the time since the first child of this update. With a step of 0.05 and intervals of
    // 0.02, three due children stand at 0, 40 and 80 percent of the path, each also moved ahead by
    // its own velocity times k.
    while (m_nextSpawnTime <= m_age) {
        const Vec3 forward = b.row(2);
        const Vec3 up = b.row(1);
        const Vec3 right = b.row(0);
        // Each draw has its own statement, which fixes the order of the random numbers; as
        // arguments of one call their order would be unspecified.
        const float speedDof = t.m_positionalSpeedInDof.draw();
        const float speedUp = t.m_positionalSpeedInUp.draw();
        const float speedRight = t.m_positionalSpeedInRight.draw();
        Vec3 v = emission::along(forward, up, right, speedDof, speedUp, speedRight);
        const float offsetDof = t.m_relativePositionInDof.draw();
        const float offsetUp = t.m_relativePositionInUp.draw();
        const float offsetRight = t.m_relativePositionInRight.draw();
        Vec3 p = add(add(add(m_lastPosition, scale(d, k * invDt)),
                         emission::along(forward, up, right, offsetDof, offsetUp, offsetRight)),
                     scale(v, k));
        const float turn = t.m_startRotation.draw();
        if (!t.m_addChild) {
            // The turn stays in the axes: later children of the update turn further.
            if (turn != 0.0f) b.rotateAboutOwnZ(turn);
            if (t.m_moveToWaterSurface) {
                if (!m_spriteParticle) emission::makeUpright(b);
                // Replaces the height computed above. Without a terrain the water counts as height
                // 0, so the child stands at 0.2.
                const float water = geom::terrain ? geom::terrain->getWaterHeight(0.0f, 0.0f) : 0.0f;
                p.y = water + emission::c_aboveWater;
            }
        }
        b.setRow(3, p);

        IObject* child = nullptr;
        // While a sprite object is held no further child is created; the later ones go to it as
        // particles.
        if (!m_spriteParticle && simpleObjectGame) {
            child = simpleObjectGame->createObjectAt(m_childTemplate, p, getYawPitchRoll(b));
            if (child) {
                const bool sprite = emission::templateClassOf(child) == CID_SpriteParticleNewTemplate;
                // The child becomes part of the emitter's tree, so the start turn goes into its
                // relative transform instead of the shared axes. Sprites are not attached even
                // with addChild set.
                if (t.m_addChild && !sprite) {
                    addChild(child);
                    if (!child->m_parent) VD_LOG_FATAL << "Emitter add child on non composite object";
                    Mat4 relative = child->getRelativeTransform();
                    relative.rotateAboutOwnZ(turn);
                    child->setRelativeTransform(relative);
                }
                if (sprite) m_spriteParticle = dynamic_cast<SpriteParticleNew*>(child);
            }
        }
        if (m_spriteParticle) {
            m_spriteParticle->setFlags(visible | inGrid | hasUpdate | hasDistanceUpdate, 0);
            v = emission::withEmitterSpeed(t, rootNode, v, c);
            float damage = 0.0f;
            // Damage runs from 0 at full hit points towards 1: 30 of 120 gives 0.75. When the
            // damage is wanted but the root has no armor, the particle is dropped, though the
            // spawn clock still moves on.
            bool carried = true;
            auto* sprites = dynamic_cast<SpriteParticleNewTemplate*>(m_childTemplate);
            if (t.m_hasOverDamage && sprites && sprites->getParticleSystemTemplate()->m_hasStaticColor) {
                auto* armor = static_cast<IArmor*>(root->getComponent(IID_IArmor, IID_IArmor));
                if (armor)
                    damage = 1.0f - armor->getHitPoints() / armor->getMaxHitPoints();
                else
                    carried = false;
            }
            if (carried) m_spriteParticle->addParticle(p, v, damage);
        } else if (child && !t.m_noPhysics) {
            if (IPhysicsNode* childNode = emission::nodeOf(child)) {
                // The inherited speed is taken at the child's own position, whereas sprite
                // particles use the emitter's.
                childNode->setVelocity(emission::withEmitterSpeed(t, rootNode, v, childNode->getPosition()));
                const float spinDof = t.m_rotationalSpeedInDof.draw();
                const float spinUp = t.m_rotationalSpeedInUp.draw();
                const float spinRight = t.m_rotationalSpeedInRight.draw();
                // The axes were copied before the start turn, so this child's spin, like its
                // velocity and offset, follows the unturned axes.
                Vec3 w = emission::along(forward, up, right, spinDof, spinUp, spinRight);
                if (t.m_addEmitterSpeed && rootNode)
                    w = add(w, scale(rootNode->getAngularVelocity(), t.m_emitterSpeedScale));
                childNode->setAngularVelocity(w);
            }
        }
        if (child) {
            const uint32_t kind = emission::templateClassOf(child);
            // Message 0 starts children that wait for it, such as effect bundles, and is sent
            // after velocity and spin are set. Both particle kinds go without it.
            if (kind != CID_SpriteParticleNewTemplate && kind != CID_ParticleTemplate) child->handleMessage(0, 0);
        }
        // The root speed is read again and the intensity drawn again for each child, and k
        // advances with the clock so that positions and spawn times stay in step.
        const float interval = computeSpawnInterval(rootSpeed(rootNode));
        k += interval;
        const float before = m_nextSpawnTime;
        m_nextSpawnTime += interval;
        // An interval too small to move the clock would never end the burst.
        if (!(m_nextSpawnTime > before)) break;
    }
    // The next spawn step starts its path here, even when no child was due in this one.
    m_lastPosition = c;
}

// Keeps a looping emitter that cannot spawn from piling up children for later. At age 5 with the
// next spawn at 3 the lag of 2 s exceeds the limit, and intervals of 0.5 move the clock to 5. A
// smaller lag is left and still spawns once the emitter can.
void Emitter::catchUp(IPhysicsNode* rootNode) {
    if (!(m_age > m_nextSpawnTime + emission::c_catchUpLag)) return;
    // Read once, as the root does not move during the loop.
    const float speed = rootSpeed(rootNode);
    do {
        const float before = m_nextSpawnTime;
        m_nextSpawnTime += computeSpawnInterval(speed);
        // As in the spawn step: an interval that no longer moves the clock stops the catch-up for this update.
        if (!(m_nextSpawnTime > before)) break;
    } while (m_nextSpawnTime < m_age);
}

}  // namespace kesk::orn2::world
