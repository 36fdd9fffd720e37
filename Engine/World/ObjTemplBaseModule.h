#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_BundleTemplate = 38001;
constexpr uint32_t CID_CameraTemplate = 38002;
constexpr uint32_t CID_EntryPointTemplate = 38007;
constexpr uint32_t CID_RotationalBundleTemplate = 38013;
constexpr uint32_t CID_SimpleObjectTemplate = 38014;
constexpr uint32_t CID_SpawnPointTemplate = 38026;
constexpr uint32_t CID_FreeCameraTemplate = 38027;

// The module of the object-template manager and the basic template classes. Its init registers the type names
// that "ObjectTemplate.create" takes and its commands; the manager singleton must exist by then.
class ObjTemplBaseModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplBaseModule() override = default;
};

// The module's commands, in build order.
ConsoleObjectList& objTemplBaseConsoleObjects();

}  // namespace kesk::orn2::world
