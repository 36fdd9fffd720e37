#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

// The vehicle part templates without a header the rest of the world would include only for the id.
constexpr uint32_t CID_FloatingBundleTemplate = 38008;
constexpr uint32_t CID_WingTemplate = 38019;
// The landing gear turns silently: the rotational bundle's turning sound skips its template's parts.
constexpr uint32_t CID_LandingGearTemplate = 38062;

// The module of the vehicle part templates: the engine, floating bundle, spring, wing and landing gear with their
// type names, the engine type constants and the template commands. Its init registers the type names with the
// object-template manager, which must exist by then.
class ObjTemplVehicleModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplVehicleModule() override = default;
};

// The module's commands, in build order.
ConsoleObjectList& objTemplVehicleConsoleObjects();

}  // namespace kesk::orn2::world
