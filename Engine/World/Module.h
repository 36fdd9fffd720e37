#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the world object model and its singletons.
// It declares the "PlayerManager" singleton; it offers no classes yet and its init does nothing.
class Module : public ::kesk::orn2::ModuleBase {
public:
    void getSingletons(std::vector<SingletonInfo>& singletons) override;

protected:
    ~Module() override = default;
};

constexpr uint32_t IID_ISpawnPointManager = 50310;

// The "SpawnPointManager" singleton, held as its interface once that exists.
extern IBase* spawnPointManager;
// Releases the held manager and puts a new one of the class in its place (null when the class cannot be made).
IBase* setSpawnPointManagerClass(uint32_t classId);

}  // namespace kesk::orn2::world
