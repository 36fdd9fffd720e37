#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/World/MaterialManager.h"

namespace kesk::orn2::world {

// The module of the armour and material damage tables: their classes, the "MaterialManager" commands and the
// armour pool.
class VDMaterialSystemModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~VDMaterialSystemModule() override = default;
};

// The material manager, created at start-up.
extern IMaterialManager* materialManager;
// Releases the held manager and creates one of the class in its place (null when the class cannot be made).
IMaterialManager* createMaterialManager(uint32_t classId);

}  // namespace kesk::orn2::world
