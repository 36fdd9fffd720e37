/*
 * Holds several of the world's global manager pointers and ties them to the module system and the
 * console. The module lists each singleton with the pointer that holds it, adds the world's
 * commands at init and takes them out again at shutdown. Three of the managers can also be swapped
 * for another class while running, all through one shared helper. Separately, the player flag bits
 * are claimed during static initialisation, before any module call.
 */
#include "Engine/World/Module.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Physics/IPhysicsSystem.h"

namespace kesk::orn2::world {

IObjectTemplateManager* objectTemplateManager = nullptr;
IPhysicsSystem* basicPhysicsSystem = nullptr;
IPhysicsNodeManager* physicsNodeManager = nullptr;
ISpawnPointManager* spawnPointManager = nullptr;

namespace {

// The bits of the players' flags word handed out so far.
uint32_t& claimedPlayerFlagBits() {
    // A local static is ready at the first call, so flag constants in other source files can claim
    // bits during their own static initialisation.
    static uint32_t claimed = 0;
    return claimed;
}

// Releases the old instance before making the new one, so nothing is carried over and a failed
// creation leaves the holder null, with no return to the old instance.
template <typename I>
I* replace(I*& holder, uint32_t classId, uint32_t interfaceId) {
    if (I* old = holder) {
        // Cleared before the release, so that code run by the old instance's teardown finds null
        // rather than an object being destroyed.
        holder = nullptr;
        old->release();
    }
    IBase* made = classManager ? classManager->createInstance(classId, interfaceId, 0) : nullptr;
    // The cast is unchecked: interfaceId has to be the id of I, or the holder would point at the
    // wrong type.
    holder = static_cast<I*>(made);
    return holder;
}

// Spellings with and without the namespace or const share one console name.
constexpr const char* c_typeAliases[][2] = {
    {"IObject*", "object"},
    {"world::IObject*", "object"},
    {"IObjectTemplate*", "objectTemplate"},
    {"world::IObjectTemplate*", "objectTemplate"},
    {"const IObjectTemplate*", "objectTemplate"},
    {"const world::IObjectTemplate*", "objectTemplate"},
};

}  // namespace

uint32_t claimPlayerFlagBit(uint32_t bit) {
    uint32_t& claimed = claimedPlayerFlagBits();
    // The test is on overlap, so a mask of several bits clashes if even one is taken. With 1 and 2
    // claimed the word is 3; asking for 2 again stops the process, while 4 makes it 7.
    if (claimed & bit) VD_LOG_FATAL << "player flag bit " << bit << " is already taken";
    claimed |= bit;
    return bit;
}

namespace {

// Exists only for the calls in its initialiser. The single | matters: with || a nonzero first
// claim would skip the second.
[[maybe_unused]] const uint32_t s_claimedPlayerFlags =
    claimPlayerFlagBit(playerFlagAi.set) | claimPlayerFlagBit(playerFlagNetwork.set);

}  // namespace

// Each entry gives the address of a global pointer, not its present value, and the interface id in
// the entry has to match that pointer's type.
void Module::getSingletons(std::vector<SingletonInfo>& singletons) {
    singletons.push_back({"ObjectManager", holderOf(&objectManager), IID_IObjectManager, CID_ObjectManager});
    singletons.push_back({"ObjectTemplateManager", holderOf(&objectTemplateManager), IID_IObjectTemplateManager,
                          CID_ObjectTemplateManager});
    singletons.push_back({"PlayerManager", holderOf(&playerManager), IID_IPlayerManager, CID_PlayerManager});
    singletons.push_back({"BasicPhysicsSystem", holderOf(&basicPhysicsSystem), IID_IPhysicsSystem,
                          CID_BasicPhysicsSystem});
    singletons.push_back({"PhysicsNodeManager", holderOf(&physicsNodeManager), IID_IPhysicsNodeManager,
                          CID_PhysicsNodeManager});
    singletons.push_back({"SpawnPointManager", holderOf(&spawnPointManager), IID_ISpawnPointManager,
                          CID_SpawnPointManager});
    singletons.push_back({"ResponsePhysicsManager", holderOf(&responsePhysicsManager), IID_IResponsePhysicsManager,
                          CID_ResponsePhysicsManager});
}

bool Module::init() {
    consoleRegistry.registerConsoleObjects(physicsConsoleObjects());
    consoleRegistry.registerConsoleObjects(objectGridConsoleObjects());
    consoleRegistry.registerConsoleObjects(objectConsoleObjects());
    for (const auto& [type, alias] : c_typeAliases) consoleRegistry.addTypeAlias(type, alias);
    return true;
}

// Mirrors init: a command list registered there needs its line here too.
bool Module::shutdown() {
    consoleRegistry.unregisterConsoleObjects(physicsConsoleObjects());
    consoleRegistry.unregisterConsoleObjects(objectGridConsoleObjects());
    consoleRegistry.unregisterConsoleObjects(objectConsoleObjects());
    return true;
}

// Pointers copied from the global before this call still refer to the released instance, so
// callers should read the global again or use the one returned.
IPhysicsNodeManager* setPhysicsNodeManagerClass(uint32_t classId) {
    return replace(physicsNodeManager, classId, IID_IPhysicsNodeManager);
}

IResponsePhysicsManager* setResponsePhysicsManagerClass(uint32_t classId) {
    return replace(responsePhysicsManager, classId, IID_IResponsePhysicsManager);
}

ISpawnPointManager* setSpawnPointManagerClass(uint32_t classId) {
    return replace(spawnPointManager, classId, IID_ISpawnPointManager);
}

}  // namespace kesk::orn2::world
