/*
 * Connects sprite effects to a particle system geometry that does the actual particle work. The
 * template owns a particle system template, and nearly all console commands and saved lines read
 * or write that inner template. Each object makes its own geometry from it, keeps the geometry
 * alive through its geometry component and passes new particles on to it. The update copies the
 * geometry's transform and radius to the object and hides the object while the system is empty.
 * After a kill request, it gives the geometry up and kills the object once no particle is left.
 */
#include "Engine/World/Effects/SpriteParticle.h"

#include <sstream>

#include "Engine/Core/PoolAllocation.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleDistributions.h"
#include "Engine/World/Effects/EffectScriptLines.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

// ---- the template

SpriteParticleNewTemplate::SpriteParticleNewTemplate() : m_particleSystemTemplate(new geom::ParticleSystemTemplate()) {
    setFlags(preCacheObject, 0);
}

SpriteParticleNewTemplate::~SpriteParticleNewTemplate() {
    // The systems of the sprite objects still alive keep it, settings and all, until they go.
    if (m_particleSystemTemplate) m_particleSystemTemplate->release();
}

uint32_t SpriteParticleNewTemplate::release() {
    // Kept in a local because the member cannot be read after the delete.
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IObjectTemplate* SpriteParticleNewTemplate::queryClass(uint32_t classId) {
    // Only the sprite's own class id is answered here; the cast in active() below relies on a
    // template found by this id being of this type.
    if (classId == CID_SpriteParticleNewTemplate) return this;
    return ObjectTemplate::queryClass(classId);
}

// The class's operator new is noexcept: without an element the constructor does not run and the
// caller gets null.
IObject* SpriteParticleNewTemplate::createObject() { return new SpriteParticleNew(this); }

// This and the accessors that follow use the particle system template without a null check, so it
// has to stay set from the constructor to the destructor.
const std::string& SpriteParticleNewTemplate::getTexture() const { return m_particleSystemTemplate->getTexture(); }
void SpriteParticleNewTemplate::setTexture(const std::string& texture) {
    m_particleSystemTemplate->setTexture(texture);
}
int32_t SpriteParticleNewTemplate::getNumAnimationFrames() const {
    // The reverse of the setter's conversion: a stored 4294967295 is read back as -1.
    return static_cast<int32_t>(m_particleSystemTemplate->getNumAnimationFrames());
}
void SpriteParticleNewTemplate::setNumAnimationFrames(int32_t count) {
    // A negative count wraps to a large unsigned one: -1 is handed on as 4294967295.
    m_particleSystemTemplate->setNumAnimationFrames(static_cast<uint32_t>(count));
}
rend::BlendMode SpriteParticleNewTemplate::getSrcBlendMode() const {
    return m_particleSystemTemplate->getSrcBlendMode();
}
void SpriteParticleNewTemplate::setSrcBlendMode(rend::BlendMode mode) {
    m_particleSystemTemplate->setSrcBlendMode(mode);
}
rend::BlendMode SpriteParticleNewTemplate::getDestBlendMode() const {
    return m_particleSystemTemplate->getDestBlendMode();
}
void SpriteParticleNewTemplate::setDestBlendMode(rend::BlendMode mode) {
    m_particleSystemTemplate->setDestBlendMode(mode);
}
bool SpriteParticleNewTemplate::getUseUVRotation() const { return m_particleSystemTemplate->getUseUVRotation(); }
void SpriteParticleNewTemplate::setUseUVRotation(bool on) { m_particleSystemTemplate->setUseUVRotation(on); }

bool SpriteParticleNewTemplate::saveAsScript(io::IStream* out) {
    // A failure of the base lines ends the save before any sprite line is built. The sprite lines
    // are collected in memory and go out in one write, so the result covers them together.
    if (!ObjectTemplate::saveAsScript(out)) return false;
    using namespace effectlines;
    const geom::ParticleSystemTemplate& p = *m_particleSystemTemplate;
    std::ostringstream text;
    if (p.m_hasCollisionPhysics) text << "ObjectTemplate.hasCollisionPhysics 1\n";
    if (p.m_hasResponsePhysics) text << "ObjectTemplate.hasResponsePhysics 1\n";
    // The number at the end of each such call stands for the default of a new particle system
    // template. The two have to be changed together, or a value equal to the old default would be
    // left out and load back as the new one.
    distributionLine(text, "timeToLive", p.m_timeToLive, 10.0f);
    distributionLine(text, "size", p.m_size, 1.0f);
    distributionLine(text, "gravityModifier", p.m_gravityModifier, 1.0f);
    distributionLine(text, "drag", p.m_drag, 0.0f);
    curveLine(text, "sizeOverTime", p.m_sizeOverTime);
    curveLine(text, "gravityModifierOverTime", p.m_gravityModifierOverTime);
    curveLine(text, "dragOverTime", p.m_dragOverTime);
    if (!p.getTexture().empty()) {
        text << "ObjectTemplate.texture " << p.getTexture() << '\n';
        // Mip maps belong with a texture: without one the setting is not written.
        if (!m_useMipMaps) text << "ObjectTemplate.useMipMaps 0\n";
    }
    if (p.m_turnsInMovingDirection) text << "ObjectTemplate.turnsInMovingDirection 1\n";
    text << "ObjectTemplate.initRotation " << p.m_initRotation << '\n';
    if (p.getUseUVRotation()) text << "ObjectTemplate.useUVRotation 1\n";
    distributionLine(text, "XYSizeRatio", p.m_XYSizeRatio, 1.0f);
    // Both blend modes are left out at the source alpha and inverse source alpha pair, so a script
    // without these lines relies on a new template starting with that pair.
    if (p.getSrcBlendMode() != rend::BMSourceAlpha)
        text << "ObjectTemplate.srcBlendMode " << p.getSrcBlendMode() << '\n';
    if (p.getDestBlendMode() != rend::BMInvSourceAlpha)
        text << "ObjectTemplate.destBlendMode " << p.getDestBlendMode() << '\n';
    distributionLine(text, "rotationSpeed", p.m_rotationSpeed, 1.0f);
    curveLine(text, "XYSizeRatioOverTime", p.m_XYSizeRatioOverTime);
    curveLine(text, "rotationSpeedOverTime", p.m_rotationSpeedOverTime);
    text << "ObjectTemplate.colorRGBAOverTime " << p.m_colorRGBAOverTime << '\n';
    distributionLine(text, "alphaTestRef", p.m_alphaTestRef, 0.0f);
    curveLine(text, "alphaTestRefOverTime", p.m_alphaTestRefOverTime);
    if (p.m_hasStaticColor) text << "ObjectTemplate.hasStaticColor 1\n";
    // With one frame or none the whole group is left out, so a start frame or animation speed set
    // on such a template does not reach the script. Above one frame the start frame and speed are
    // written even at their defaults; only the curve may still be skipped.
    if (p.getNumAnimationFrames() > 1) {
        text << "ObjectTemplate.numAnimationFrames " << p.getNumAnimationFrames() << '\n';
        text << "ObjectTemplate.initAnimationFrame " << p.m_initAnimationFrame << '\n';
        text << "ObjectTemplate.animationSpeed " << p.m_animationSpeed << '\n';
        curveLine(text, "animationSpeedOverTime", p.m_animationSpeedOverTime);
    }
    return writeScript(out, text.str());
}

namespace spriteparticletemplate {
namespace {

using T = SpriteParticleNewTemplate;
using P = geom::ParticleSystemTemplate;

// Null when the active template is not a sprite template, and settings() below passes that null
// on.
T* active() { return dynamic_cast<T*>(getActiveTemplateAs(CID_SpriteParticleNewTemplate)); }
// The settings the commands copy in and out whole live in the active sprite template's particle system template.
P* settings() {
    // Looked up on each call rather than stored, because another template may have become active
    // since the last command.
    T* sprite = active();
    return sprite ? sprite->getParticleSystemTemplate() : nullptr;
}

ConsoleObjectList& group() { return fxCommandGroup(FCGSpriteParticle); }

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
// Commands bound to settings copy a field of the inner template directly. Those bound to active go
// through the sprite template, either because the inner template has a setter for the value or
// because the sprite template holds it itself.
ConsoleField<&P::m_hasCollisionPhysics> s_hasCollisionPhysics(group(), "hasCollisionPhysics", &settings);
ConsoleField<&P::m_hasResponsePhysics> s_hasResponsePhysics(group(), "hasResponsePhysics", &settings);
ConsoleField<&P::m_timeToLive> s_timeToLive(group(), "timeToLive", &settings);
ConsoleField<&P::m_size> s_size(group(), "size", &settings);
ConsoleField<&P::m_gravityModifier> s_gravityModifier(group(), "gravityModifier", &settings);
ConsoleField<&P::m_drag> s_drag(group(), "drag", &settings);
ConsoleField<&P::m_sizeOverTime> s_sizeOverTime(group(), "sizeOverTime", &settings);
ConsoleField<&P::m_gravityModifierOverTime> s_gravityModifierOverTime(group(), "gravityModifierOverTime", &settings);
ConsoleField<&P::m_dragOverTime> s_dragOverTime(group(), "dragOverTime", &settings);
ConsoleProperty<&T::getTexture, &T::setTexture> s_texture(group(), "texture", &active);
// Bound to active because this flag is a member of the sprite template; the inner template has no
// part in it here.
ConsoleField<&T::m_useMipMaps> s_useMipMaps(group(), "useMipMaps", &active);
ConsoleField<&P::m_turnsInMovingDirection> s_turnsInMovingDirection(group(), "turnsInMovingDirection", &settings);
ConsoleProperty<&T::getUseUVRotation, &T::setUseUVRotation> s_useUVRotation(group(), "useUVRotation", &active);
ConsoleField<&P::m_initRotation> s_initRotation(group(), "initRotation", &settings);
ConsoleProperty<&T::getSrcBlendMode, &T::setSrcBlendMode> s_srcBlendMode(group(), "srcBlendMode", &active);
ConsoleProperty<&T::getDestBlendMode, &T::setDestBlendMode> s_destBlendMode(group(), "destBlendMode", &active);
ConsoleField<&P::m_initAnimationFrame> s_initAnimationFrame(group(), "initAnimationFrame", &settings);
ConsoleProperty<&T::getNumAnimationFrames, &T::setNumAnimationFrames> s_numAnimationFrames(
    group(), "numAnimationFrames", &active);
ConsoleField<&P::m_animationSpeed> s_animationSpeed(group(), "animationSpeed", &settings);
ConsoleField<&P::m_animationSpeedOverTime> s_animationSpeedOverTime(group(), "animationSpeedOverTime", &settings);
ConsoleField<&P::m_XYSizeRatioOverTime> s_XYSizeRatioOverTime(group(), "XYSizeRatioOverTime", &settings);
ConsoleField<&P::m_rotationSpeedOverTime> s_rotationSpeedOverTime(group(), "rotationSpeedOverTime", &settings);
ConsoleField<&P::m_XYSizeRatio> s_XYSizeRatio(group(), "XYSizeRatio", &settings);
ConsoleField<&P::m_rotationSpeed> s_rotationSpeed(group(), "rotationSpeed", &settings);
ConsoleField<&P::m_colorRGBAOverTime> s_colorRGBAOverTime(group(), "colorRGBAOverTime", &settings);
ConsoleField<&P::m_alphaTestRef> s_alphaTestRef(group(), "alphaTestRef", &settings);
ConsoleField<&P::m_alphaTestRefOverTime> s_alphaTestRefOverTime(group(), "alphaTestRefOverTime", &settings);
ConsoleField<&P::m_hasStaticColor> s_hasStaticColor(group(), "hasStaticColor", &settings);

}  // namespace
}  // namespace spriteparticletemplate

// ---- the object

void* SpriteParticleNew::operator new(size_t size) noexcept {
    // The pool hands out elements of one fixed size. The static_assert after the class in the
    // header keeps the object within that size, so a class that outgrows it stops the build.
    return allocateFromPool(spriteParticlePool, c_effectObjectElementSize, size);
}

void SpriteParticleNew::operator delete(void* element) { freeToPool(spriteParticlePool, element); }

SpriteParticleNew::SpriteParticleNew(SpriteParticleNewTemplate* objectTemplate) : PooledObject(objectTemplate) {
    // Each object gets a geometry of its own here, so sprites of one template share settings but
    // not particles.
    if (geom::ParticleSystemTemplate* systems = objectTemplate->getParticleSystemTemplate())
        m_particleSystem = static_cast<geom::ParticleSystem*>(systems->createGeometry());
    if (m_particleSystem) {
        setComponent(IID_IGeometryComponent, m_particleSystem);
        // The component took a reference of its own: it keeps the one the object holds.
        m_particleSystem->release();
    }
    setFlags(ownPhysicsNode, 0);
}

IBase* SpriteParticleNew::queryInterface(uint32_t interfaceId) {
    // Each case names the interface it converts to because the class has two base branches, whose
    // parts lie at different addresses. The list is complete: an id not named here gets null,
    // without a base class being asked.
    switch (interfaceId) {
        case IID_IBase:
        case IID_IObject: return interfaceOf<IObject>(this);
        case IID_IConsoleSaveable: return interfaceOf<IConsoleSaveable>(this);
        case geom::IID_IViewModifier: return interfaceOf<geom::IViewModifier>(this);
        default: return nullptr;
    }
}

void SpriteParticleNew::update(float dt, uint32_t) {
    // The system is null once the object has ended, or when none could be made; there is nothing
    // to follow then.
    if (!m_particleSystem) return;
    if (m_particleSystem->getNumParticles() == 0) {
        // Clearing hasUpdate stops the updates as well, so a later kill request is noticed only
        // after someone sets the flag again.
        setFlags(0, visible | inGrid | hasUpdate);
    } else {
        // The system moves first, so that the transform and radius copied below belong to this
        // step's particles and not to the last one's.
        m_particleSystem->update(dt);
        setTransform(m_particleSystem->getTransform());
        m_radius = m_particleSystem->getRadius();
        setFlags(visible | inGrid, 0);
    }
    // The count is read again because the update above may have removed the last particle. A
    // system that goes from one particle to none in this step therefore ends now, not one update
    // later. An object that was already empty also reaches this check, in the same call that
    // clears its flags.
    if (m_killRequested && m_particleSystem->getNumParticles() == 0) {
        // The component holds the one reference: emptying it gives the system up, once.
        setComponent(IID_IGeometryComponent, nullptr);
        kill();
        // From the moment the component is emptied the system may no longer exist, so the pointer
        // must not be used in between. Clearing it turns later calls of update and addParticle
        // into no-ops.
        m_particleSystem = nullptr;
    }
}

// Sets no flag itself: after an update that found the system empty, the caller also has to set
// hasUpdate, or the new particle is neither moved nor shown.
void SpriteParticleNew::addParticle(const Vec3& position, const Vec3& velocity, float value) {
    if (m_particleSystem) m_particleSystem->emitParticle(position, velocity, value);
}

}  // namespace kesk::orn2::world
