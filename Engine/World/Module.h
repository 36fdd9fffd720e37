#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/Physics/IPhysicsNodeManager.h"
#include "Engine/World/Physics/IResponsePhysics.h"

namespace kesk::orn2::world {

// The module of the world object model: it declares the world's seven singletons and, at its init, registers
// the world commands and the console names of the world's pointer types. Its classes come from other modules.
class Module : public ::kesk::orn2::ModuleBase {
public:
    void getSingletons(std::vector<SingletonInfo>& singletons) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~Module() override = default;
};

// The world commands, one list per source file that declares them; the module's init registers these three (the
// "Player" list is the player module's).
ConsoleObjectList& physicsConsoleObjects();
ConsoleObjectList& objectGridConsoleObjects();
ConsoleObjectList& objectConsoleObjects();

constexpr uint32_t IID_IResponsePhysicsManager = 50270;
constexpr uint32_t CID_ResponsePhysicsManager = 50271;

// The "PhysicsNodeManager" singleton; null while none exists.
extern IPhysicsNodeManager* physicsNodeManager;

// Each releases the held instance and puts a new one of the class in its place (null when the class cannot be
// made).
IPhysicsNodeManager* setPhysicsNodeManagerClass(uint32_t classId);
IResponsePhysicsManager* setResponsePhysicsManagerClass(uint32_t classId);
ISpawnPointManager* setSpawnPointManagerClass(uint32_t classId);

// Hands out a bit of the players' flags word once; asking for a bit already taken stops the process. The world's
// flag constants claim theirs at static initialisation.
uint32_t claimPlayerFlagBit(uint32_t bit);

// The negation of a player flag: the same bits, asked to be off.
constexpr PlayerFlag operator!(const PlayerFlag& flag) { return {flag.clear, flag.set}; }

}  // namespace kesk::orn2::world
