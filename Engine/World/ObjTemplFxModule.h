#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/World/ObjectPool.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_EmitterTemplate = 38005;
constexpr uint32_t CID_LensFlareTemplate = 38009;
constexpr uint32_t CID_LightTemplate = 38010;
constexpr uint32_t CID_ParticleTemplate = 38011;
constexpr uint32_t CID_SpriteParticleNewTemplate = 38048;
constexpr uint32_t CID_DecalManager = 50503;

// The module of the effect templates: the effect classes, the type names scripts create them by, the pools of
// the effect objects and the effects commands. Its init needs the template manager singleton for the type names.
// The decal manager is registered so the class manager can make it; no start-up step asks for one.
class ObjTemplFxModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    // The pools, the commands and the type names; a second init keeps the pools it finds.
    bool init() override;
    // The commands stay registered and the pools stay, as objects may still live in them.
    bool shutdown() override;

protected:
    ~ObjTemplFxModule() override = default;
};

// The groups of the module's commands in registration order. Each group is built by the file of what it
// configures, after a category marker of its own.
enum FxCommandGroup : int32_t {
    FCGEmitter,
    FCGParticle,
    FCGSpriteParticle,
    FCGEffectBundle,
    FCGLight,
    FCGSkidMark,
    FCGDebug,
    FCGCount,
};
ConsoleObjectList& fxCommandGroup(FxCommandGroup group);
// The module's commands, the groups in order.
const ConsoleObjectList& objTemplFxConsoleObjects();

// Particles, emitters, effect bundles and sprite particles come from pools of their own, of 4,096 objects a
// block; null until the module's init. Their elements are as large as the world pool's, which every one of these
// classes asserts it fits, as the world's classes do.
constexpr uint32_t c_effectObjectElementSize = c_objectPoolElementSize;
constexpr uint32_t c_effectObjectsPerBlock = 4096;
extern IMemoryPool* particlePool;
extern IMemoryPool* emitterPool;
extern IMemoryPool* effectBundlePool;
extern IMemoryPool* spriteParticlePool;

// Particle effects are off while this is set. The network start sets it, so particles stay off unless a script
// run later turns them on with "Debug.enableParticles 1".
extern bool particlesDisabled;

}  // namespace kesk::orn2::world
