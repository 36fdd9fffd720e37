#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Core/OverTimeDistribution.h"
#include "Engine/Core/RandomDistribution.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Effects/EffectSettings.h"
#include "Engine/World/Effects/EffectViewModifier.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

class IPhysicsNode;
class SpriteParticleNew;

// The template of an effect that keeps bringing objects of another template into the world: when it starts, how
// long a cycle lasts, how many children a second, where they appear relative to the emitter, how fast they fly and
// spin, and whether the cycle repeats. On the server only spawn effects do anything. The fields are public: the
// commands read and write them directly.
class EmitterTemplate final : public SimpleObjectTemplate {
public:
    EmitterTemplate() { setFlags(preCacheObject, 0); }

    uint32_t getClassId() override { return CID_EmitterTemplate; }
    // Also a simple-object template: the simple-object commands act on it.
    IObjectTemplate* queryClass(uint32_t classId) override;
    // A new emitter from the emitter pool; null, with the fatal "mem err", without the pool.
    IObject* createObject() override;
    // Makes, initialises and kills one object of the child template, not of this one, so the emitter template is
    // never marked used; a sprite child is asked to end first and given its update to do it.
    void preCache() override;
    // The simple-object lines, then the emitter's in one write: the child template's name and the start rotation
    // always, the others when they differ from a new template's.
    bool saveAsScript(io::IStream* out) override;

    float getStartProbability() const { return m_startProbability; }
    // Only 0 to 1; anything else (NaN too) keeps the value.
    void setStartProbability(float probability);

    bool m_looping = false;
    bool m_addEmitterSpeed = false;
    float m_emitterSpeedScale = 1.0f;
    bool m_startAtCreation = false;
    float m_startProbability = 1.0f;
    // 0 makes the rate independent of the emitter's speed.
    float m_intensityAtSpeed = 0.0f;
    float m_lodDistance = 300.0f;
    RandomDistribution m_delay{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution m_timeToLive{CRD_NONE, 10.0f, 0.0f, false};
    RandomDistribution m_intensity{CRD_NONE, 1.0f, 0.0f, false};
    OverTimeDistribution m_intensityOverTime{1.0f};
    std::string m_childTemplateName;
    bool m_useCameraOrientation = false;
    // Along the forward ("Dof"), up and right axes of the orientation the emitter uses.
    RandomDistribution m_relativePositionInDof{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution m_relativePositionInUp{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution m_relativePositionInRight{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution m_positionalSpeedInDof{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution m_positionalSpeedInUp{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution m_positionalSpeedInRight{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution m_rotationalSpeedInDof{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_rotationalSpeedInUp{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_rotationalSpeedInRight{CRD_NONE, 1.0f, 0.0f, false};
    // Degrees about the forward axis.
    RandomDistribution m_startRotation{CRD_NONE, 1.0f, 0.0f, false};
    bool m_hasOverDamage = false;
    bool m_noPhysics = false;
    bool m_addChild = false;
    bool m_showInFirstPerson = false;
    bool m_showInThirdPerson = false;
    bool m_moveToWaterSurface = false;
    // Spawns networked game objects through the game; on the server only such emitters run.
    bool m_isSpawnEffect = false;

protected:
    ~EmitterTemplate() override = default;
};

// The object of an emitter template. It is created disabled, and only a spawn effect in a networked game acts in
// its update: it waits a drawn delay, runs a cycle of a drawn length and emits children at a drawn, speed- and
// time-dependent rate, each placed, turned, pushed and spun by drawn amounts along its axes, then starts the next
// cycle or stops.
//
// No operation of the server gives an emitter its child template, so the spawn step stays dormant and of the update
// only the timing, the looping restart and the catch-up take effect. `setChildTemplate` is the seam that gives it
// one (the tests use it; whatever resolves the template's child name later would too).
class Emitter final : public SimpleObject, public EffectViewModifier {
public:
    // Null, with the fatal "mem err", without the pool.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    explicit Emitter(EmitterTemplate* objectTemplate);

    uint32_t addRef() override { return SimpleObject::addRef(); }
    uint32_t release() override { return SimpleObject::release(); }
    IBase* queryInterface(uint32_t interfaceId) override;

    void init() override;
    // Its sprite particle object, when it has one, is asked to end.
    void destroy() override;
    void update(float dt, uint32_t updateFlags) override;
    // Only the stop message does anything: a parentless spawn effect in a networked game is killed.
    void handleMessage(uint32_t message, uint32_t argument) override;

    // Seconds until the next child, from the drawn rate at the emitter's speed and the cycle's age.
    float computeSpawnInterval(float speed) const;

    void setChildTemplate(IObjectTemplate* childTemplate) { m_childTemplate = childTemplate; }
    IObjectTemplate* getChildTemplate() const { return m_childTemplate; }
    EmitterTemplate* getEmitterTemplate() const { return static_cast<EmitterTemplate*>(getSimpleTemplate()); }

    float m_viewDistance = -1.0f;
    float m_delayLeft = 0.0f;
    float m_lifetime = 0.0f;
    float m_age = 0.0f;
    float m_nextSpawnTime = 0.0f;
    Vec3 m_lastPosition;
    // Not owned: the particles of every later child go into it.
    SpriteParticleNew* m_spriteParticle = nullptr;

private:
    // A sprite object left behind ends itself once it is empty.
    ~Emitter() override;

    // The speed of the root's node at the emitter, 0 without a node.
    float rootSpeed(IPhysicsNode* rootNode);
    void restart(IPhysicsNode* rootNode);
    void spawn(const EmitterTemplate& t, float step, IObject* root, IPhysicsNode* rootNode);
    void catchUp(IPhysicsNode* rootNode);

    IObjectTemplate* m_childTemplate = nullptr;
};

static_assert(sizeof(Emitter) <= c_effectObjectElementSize, "Emitter does not fit emitterPool");

}  // namespace kesk::orn2::world
