#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// The class ids of the game's own object templates.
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
// The composite objectives' base; the AND composite does not answer it.
constexpr uint32_t CID_CompositeObjectiveTemplate = 38077;
constexpr uint32_t CID_PlayerControlObjectTemplate = 50370;
constexpr uint32_t CID_SeatObjectTemplate = 50374;
constexpr uint32_t CID_SonarObjectTemplate = 50377;

}  // namespace kesk::orn2::world
