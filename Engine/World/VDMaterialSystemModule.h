#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the armour and material damage tables.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class VDMaterialSystemModule : public ::kesk::orn2::ModuleBase {
protected:
    ~VDMaterialSystemModule() override = default;
};

constexpr uint32_t IID_IMaterialManager = 50350;

// The material manager, held as its interface once that exists.
extern IBase* materialManager;
// Releases the held manager and creates one of the class in its place (null when the class cannot be made).
IBase* createMaterialManager(uint32_t classId);

}  // namespace kesk::orn2::world
