/*
 * Supplies the effect templates to the engine: classes by id, memory pools, console commands and
 * the type names scripts use. The class table and the type name table are keyed by the same ids,
 * apart from the decal manager, which has a class but no type name. Init fills the pool pointers
 * through a table of their addresses, then registers commands and type names; shutdown withdraws
 * just the commands. Commands gather in one list per group and are joined at the first request, so
 * they must be in their groups by then.
 */
#include "Engine/World/ObjTemplFxModule.h"

#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Effects/Decal.h"
#include "Engine/World/Effects/EffectBundle.h"
#include "Engine/World/Effects/Emitter.h"
#include "Engine/World/Effects/Particle.h"
#include "Engine/World/Effects/SpriteParticle.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/LensFlare.h"
#include "Engine/World/Light.h"

namespace kesk::orn2::world {

IMemoryPool* particlePool = nullptr;
IMemoryPool* emitterPool = nullptr;
IMemoryPool* effectBundlePool = nullptr;
IMemoryPool* spriteParticlePool = nullptr;

bool particlesDisabled = false;

namespace {

struct FxClassRecord {
    uint32_t classId;
    const char* className;
    ClassFactory factory;
};

// The order the class manager is told them in.
const FxClassRecord c_fxClasses[] = {
    {fx::CID_EffectBundleTemplate, "kesk.orn2.world.ObjectTemplate.EffectBundle", &createObject<EffectBundleTemplate>},
    {CID_EmitterTemplate, "kesk.orn2.world.ObjectTemplate.Emitter", &createObject<EmitterTemplate>},
    {CID_LightTemplate, "kesk.orn2.world.ObjectTemplate.Light", &createObject<LightTemplate>},
    {CID_ParticleTemplate, "kesk.orn2.world.ObjectTemplate.Particle", &createObject<ParticleTemplate>},
    {CID_SpriteParticleNewTemplate, "kesk.orn2.world.ObjectTemplate.SpriteParticleNew",
     &createObject<SpriteParticleNewTemplate>},
    {CID_LensFlareTemplate, "kesk.orn2.world.ObjectTemplate.LensFlare", &createObject<LensFlareTemplate>},
    {CID_DecalManager, "kesk.orn2.world.DecalManager", &createObject<DecalManager>},
};

// The name is what the template manager is given for the id, apart from the longer registry name
// in the class table.
struct FxTemplateTypeName {
    uint32_t classId;
    const char* name;
};

// The sprite particle's type name is shorter than its registry name, so "SpriteParticleNew" names no type.
constexpr FxTemplateTypeName c_fxTemplateTypeNames[] = {
    {fx::CID_EffectBundleTemplate, "EffectBundle"},
    {CID_EmitterTemplate, "Emitter"},
    {CID_LensFlareTemplate, "LensFlare"},
    {CID_LightTemplate, "Light"},
    {CID_ParticleTemplate, "Particle"},
    {CID_SpriteParticleNewTemplate, "SpriteParticle"},
};

// Addresses of the pool pointers, not their values, so that init can assign the globals through
// them.
IMemoryPool** const c_effectPools[] = {&particlePool, &emitterPool, &effectBundlePool, &spriteParticlePool};

bool getEnableParticles() { return !particlesDisabled; }
void setEnableParticles(bool on) { particlesDisabled = !on; }

// Statics in one file are constructed in declaration order, so the category has to stand before
// its property.
ConsoleCategory s_debugCategory("Debug", c_fullAccess);
ConsoleProperty<&getEnableParticles, &setEnableParticles> s_enableParticles(fxCommandGroup(FCGDebug),
                                                                           "enableParticles");

}  // namespace

ConsoleObjectList& fxCommandGroup(FxCommandGroup group) {
    // Built on the first call, so static commands in other files can join whichever file is
    // initialised first. FCGCount is the size, not a valid index.
    static ConsoleObjectList groups[FCGCount];
    return groups[group];
}

const ConsoleObjectList& objTemplFxConsoleObjects() {
    // Joined once: a command added to its group after the first call is missing here.
    static const ConsoleObjectList all = [] {
        ConsoleObjectList commands;
        for (int32_t group = 0; group < FCGCount; ++group) {
            const ConsoleObjectList& part = fxCommandGroup(static_cast<FxCommandGroup>(group));
            commands.insert(commands.end(), part.begin(), part.end());
        }
        return commands;
    }();
    return all;
}

void ObjTemplFxModule::getClasses(std::vector<ClassInfo>& classes) {
    for (const FxClassRecord& record : c_fxClasses)
        classes.push_back({record.classId, record.className, record.factory});
}

bool ObjTemplFxModule::init() {
    for (IMemoryPool** slot : c_effectPools) {
        IMemoryPool*& pool = *slot;
        if (pool) continue;
        pool = new MemoryPool();
        // The second argument is in bytes, hence the element size times 4,096.
        pool->init(c_effectObjectElementSize, c_effectObjectElementSize * c_effectObjectsPerBlock, 0);
    }
    consoleRegistry.registerConsoleObjects(objTemplFxConsoleObjects());
    // With no manager the type names are skipped, yet init still reports success.
    if (objectTemplateManager)
        for (const FxTemplateTypeName& type : c_fxTemplateTypeNames)
            objectTemplateManager->registerTemplateType(type.classId, type.name);
    return true;
}

bool ObjTemplFxModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(objTemplFxConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
