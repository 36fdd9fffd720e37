#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Core/OverTimeDistribution.h"
#include "Engine/Core/RandomDistribution.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/BPlayerObject.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/ObjectTemplate.h"
#include "Engine/World/PooledObject.h"

namespace kesk::orn2::geom {
class IScaleable;
}

namespace kesk::orn2::world {

class IPhysicsNode;

// A kind of physical debris particle: how long it lives, how large it is, how gravity and drag act on it and how
// these change over its life. Each object asked of it is a new particle from the particle pool.
class ParticleTemplate final : public ObjectTemplate {
public:
    // Pre-caching makes one particle of a template not used yet.
    ParticleTemplate() { setFlags(preCacheObject, 0); }

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t iid) override { return answerTemplateInterface(iid); }
    uint32_t getClassId() override { return CID_ParticleTemplate; }
    // Not a simple-object template: the simple-object commands of the same names never reach it.
    IObjectTemplate* queryClass(uint32_t classId) override;
    // A new particle, neither placed nor initialised; null, with the fatal "mem err", without the pool.
    IObject* createObject() override;
    // The base lines, then those of the values that differ from a new template's, in one write of their own.
    bool saveAsScript(io::IStream* out) override;

    const std::string& getGeometryName() const { return m_geometryName; }
    void setGeometryName(const std::string& name) { m_geometryName = name; }
    // "mesh" names a mesh of the mesh kind the name's prefix gives.
    void setMeshName(const std::string& name) { m_geometryName = "MRMMesh:" + name; }
    // A particle never has response physics: the setting answers 1 and keeps nothing.
    bool getHasResponsePhysics() const { return true; }
    void setHasResponsePhysics(bool) {}
    float getSizeModifierX() const { return m_sizeModifier.x; }
    void setSizeModifierX(float value) { m_sizeModifier.x = value; }
    float getSizeModifierY() const { return m_sizeModifier.y; }
    void setSizeModifierY(float value) { m_sizeModifier.y = value; }
    float getSizeModifierZ() const { return m_sizeModifier.z; }
    void setSizeModifierZ(float value) { m_sizeModifier.z = value; }

    // What the commands copy in and out whole, and what each particle reads.
    std::string m_geometryName;
    bool m_hasCollisionPhysics = false;
    Vec3 m_sizeModifier;
    RandomDistribution m_timeToLive{CRD_NONE, 10.0f, 0.0f, false};
    RandomDistribution m_size{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_gravityModifier{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_drag{CRD_NONE, 0.0f, 0.0f, false};
    OverTimeDistribution m_alphaOverTime{1.0f};
    OverTimeDistribution m_sizeOverTime{1.0f};
    OverTimeDistribution m_gravityModifierOverTime{1.0f};
    OverTimeDistribution m_dragOverTime{1.0f};

private:
    ~ParticleTemplate() override = default;

    uint32_t m_refCount = 1;
};

// One piece of debris: a point mass that gravity and drag move, with its values drawn once from its template. It
// lives until its first update, which applies the template's curves to its node (and to a geometry, where other
// code attached one) and kills it. The template must outlive its particles, which read it at every update.
class Particle final : public PooledObject<Particle, BPlayerObject<IPlayerObject>> {
public:
    // Null, with the fatal "mem err", without the pool.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    // Draws lifetime, size, gravity modifier and drag in that order from the global generator and takes a point
    // node from its pool, registered with the node manager; without a node manager the fatal
    // "No physicsNodeManager allocated.".
    explicit Particle(ParticleTemplate* objectTemplate);

    IBase* queryInterface(uint32_t interfaceId) override;
    // Reads neither argument.
    void update(float dt, uint32_t updateFlags) override;

    float getTimeToLive() const { return m_timeToLive; }
    float getSize() const { return m_size; }
    float getGravityModifier() const { return m_gravityModifier; }
    float getDrag() const { return m_drag; }
    IPhysicsNode* getNode() const { return m_node; }

private:
    ~Particle() override;

    ParticleTemplate* particleTemplate() const { return static_cast<ParticleTemplate*>(m_template); }
    // The fraction of life the curves are read at; 0 for a lifetime of 0 or one that is not finite.
    float lifeFraction() const;
    void applySize(const ParticleTemplate& t, float fraction);
    void applyAlpha(const ParticleTemplate& t, float fraction);

    // Found on first need and kept; not counted.
    geom::IScaleable* m_scaleable = nullptr;
    float m_age = 0.0f;
    float m_timeToLive = 0.0f;
    float m_size = 0.0f;
    float m_gravityModifier = 0.0f;
    float m_drag = 0.0f;
    // The particle's own reference; the object's physics-node slot holds a second.
    IPhysicsNode* m_node = nullptr;
};

static_assert(sizeof(Particle) <= c_effectObjectElementSize, "Particle does not fit particlePool");

}  // namespace kesk::orn2::world
