#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the score manager.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ScoreSystemModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ScoreSystemModule() override = default;
};

constexpr uint32_t IID_IScoreManager = 50360;

// The score manager, held as its interface once that exists.
extern IBase* scoreManager;
// Releases the held manager and creates one of the class in its place (null when the class cannot be made).
IBase* createScoreManager(uint32_t classId);

}  // namespace kesk::orn2::world
