#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/Rend/BlendMode.h"
#include "Engine/World/BObject.h"
#include "Engine/World/Effects/EffectViewModifier.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/ObjectTemplate.h"
#include "Engine/World/PooledObject.h"

namespace kesk::orn2::geom {
class ParticleSystem;
class ParticleSystemTemplate;
}  // namespace kesk::orn2::geom

namespace kesk::orn2::world {

// The template of sprite particle effects, created as "SpriteParticle". It owns a particle system template that
// holds almost all of its settings; its commands read and write that template, and each of its objects makes
// its geometry from it.
class SpriteParticleNewTemplate final : public ObjectTemplate {
public:
    // Makes the particle system template with its defaults; pre-caching makes one object of a template not used
    // yet.
    SpriteParticleNewTemplate();

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t iid) override { return answerTemplateInterface(iid); }
    uint32_t getClassId() override { return CID_SpriteParticleNewTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // A new object from the sprite particle pool; null, with the fatal "mem err", without the pool.
    IObject* createObject() override;
    // The base lines, then the sprite's own in one write: the rotation and the colour curves always, the others
    // when they differ from a new template's (the animation group only above one frame).
    bool saveAsScript(io::IStream* out) override;

    geom::ParticleSystemTemplate* getParticleSystemTemplate() const { return m_particleSystemTemplate; }

    // What goes through the particle system template's own setters.
    const std::string& getTexture() const;
    void setTexture(const std::string& texture);
    // The count is unsigned: -1 is the largest.
    int32_t getNumAnimationFrames() const;
    void setNumAnimationFrames(int32_t count);
    rend::BlendMode getSrcBlendMode() const;
    void setSrcBlendMode(rend::BlendMode mode);
    rend::BlendMode getDestBlendMode() const;
    void setDestBlendMode(rend::BlendMode mode);
    bool getUseUVRotation() const;
    void setUseUVRotation(bool on);

    // The one setting kept in the sprite template itself.
    bool m_useMipMaps = true;

private:
    ~SpriteParticleNewTemplate() override;

    uint32_t m_refCount = 1;
    geom::ParticleSystemTemplate* m_particleSystemTemplate = nullptr;
};

// The world object of a sprite particle effect. It carries no particles itself: it holds one particle system
// geometry made from its template's and follows the system's particle count, shown and in the grid while there
// are particles, hidden, out of the grid and no longer updated while there are none, and ended on the first
// update after a kill request that finds none. The server's systems never hold a particle, so such an update ends
// it at once.
class SpriteParticleNew final : public PooledObject<SpriteParticleNew, BObject<IObject>>, public EffectViewModifier {
public:
    // Null, with the fatal "mem err", without the pool.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    explicit SpriteParticleNew(SpriteParticleNewTemplate* objectTemplate);

    uint32_t addRef() override { return PooledObject::addRef(); }
    uint32_t release() override { return PooledObject::release(); }
    IBase* queryInterface(uint32_t interfaceId) override;

    float getRadius() override { return m_radius; }
    void update(float dt, uint32_t updateFlags) override;

    // Hands one particle to the geometry; nothing once the object has ended.
    void addParticle(const Vec3& position, const Vec3& velocity, float value);
    // Its next update that finds no particle ends it; the caller sets hasUpdate when it wants that soon.
    void requestKill() { m_killRequested = true; }
    bool isKillRequested() const { return m_killRequested; }
    // Null once the object has given it up.
    geom::ParticleSystem* getParticleSystem() const { return m_particleSystem; }

private:
    ~SpriteParticleNew() override = default;

    // Also the geometry component, whose one reference the object holds.
    geom::ParticleSystem* m_particleSystem = nullptr;
    float m_radius = 1.0f;
    bool m_killRequested = false;
};

static_assert(sizeof(SpriteParticleNew) <= c_effectObjectElementSize, "SpriteParticleNew does not fit its pool");

}  // namespace kesk::orn2::world
