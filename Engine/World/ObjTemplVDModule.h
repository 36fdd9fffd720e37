#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_ItemTemplate = 38034;
constexpr uint32_t CID_VDSoldierTemplate = 38035;
constexpr uint32_t CID_FireArmsTemplate = 38036;
constexpr uint32_t CID_ProjectileTemplate = 38037;
constexpr uint32_t CID_KitTemplate = 38038;
constexpr uint32_t CID_HandFireArmsTemplate = 38039;
constexpr uint32_t CID_FireArmsBundleTemplate = 38041;
constexpr uint32_t CID_FlagTemplate = 38042;
constexpr uint32_t CID_AnimatedBundleTemplate = 38044;
constexpr uint32_t CID_ObjectSpawnerTemplate = 38049;
constexpr uint32_t CID_FlagBaseTemplate = 38050;
constexpr uint32_t CID_KitPartTemplate = 38051;
constexpr uint32_t CID_SupplyDepotTemplate = 38052;
constexpr uint32_t CID_ControlPointTemplate = 38053;
constexpr uint32_t CID_ObstacleTemplate = 38063;
constexpr uint32_t CID_AreaObjectTemplate = 38067;
// The base of the three objective templates; no class of its own is registered under it.
constexpr uint32_t CID_ObjectiveTemplate = 38069;
constexpr uint32_t CID_DestroyTargetObjectiveTemplate = 38070;
constexpr uint32_t CID_ANDCompositeObjectiveTemplate = 38072;
constexpr uint32_t CID_TimerObjectiveTemplate = 38075;
constexpr uint32_t CID_ActiveKitPartTemplate = 38076;
constexpr uint32_t CID_PlayerControlObjectTemplate = 50370;
constexpr uint32_t CID_SeatObjectTemplate = 50374;
constexpr uint32_t CID_SonarObjectTemplate = 50377;

// The module of the game's own template classes: soldiers, kits, weapons, vehicles, flags, control points and
// objectives. Its init registers the commands, the type names "ObjectTemplate.create" takes and the "c_"
// constants the template scripts use; the template manager must exist by then for the type names.
class ObjTemplVDModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplVDModule() override = default;
};

// The module's commands, in build order.
ConsoleObjectList& objTemplVDConsoleObjects();

}  // namespace kesk::orn2::world
