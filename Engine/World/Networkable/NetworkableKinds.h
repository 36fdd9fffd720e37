#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/World/Networkable/ControlPointNetworkable.h"
#include "Engine/World/Networkable/EngineNetworkable.h"
#include "Engine/World/Networkable/FireArmsNetworkable.h"
#include "Engine/World/Networkable/FreeCameraNetworkable.h"
#include "Engine/World/Networkable/ItemNetworkable.h"
#include "Engine/World/Networkable/NetworkableKind.h"
#include "Engine/World/Networkable/ObjectiveNetworkable.h"
#include "Engine/World/Networkable/ProjectileNetworkable.h"
#include "Engine/World/Networkable/RotationalBundleNetworkable.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/Networkable/SpringNetworkable.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"

namespace kesk::orn2::world {

// A vehicle's own root: the networkables of its parts carry its state, so it keeps no ring, sends nothing (not
// even a mask) and never fails.
struct PlayerControlObjectNetworkableTraits : NetworkableTraitsBase {
    struct Record {
        float timeStamp = 0.0f;
        float localClock = 0.0f;
    };
    static constexpr uint32_t c_classId = 39007;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.PlayerControlObject";
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr uint32_t c_minimumBits = 0;
    static constexpr uint32_t c_maskBits = 0;
    static constexpr bool c_keepsRing = false;
    static constexpr NetworkableFields c_fields{};
};
using PlayerControlObjectNetworkable = NetworkableKind<PlayerControlObjectNetworkableTraits>;

// Every kind fits one element of the networkable pool (its ring is checked by the kind itself).
template <typename... Kind>
constexpr bool fitNetworkablePool = ((sizeof(Kind) < c_networkableElementSize) && ...);
static_assert(fitNetworkablePool<SimpleObjectNetworkable, RotationalBundleNetworkable, FreeCameraNetworkable,
                                 VDSoldierNetworkable, SpringNetworkable, ItemNetworkable, KitNetworkable,
                                 PlayerControlObjectNetworkable, ProjectileNetworkable, FireArmsNetworkable,
                                 ControlPointNetworkable, EngineNetworkable, ObjectiveNetworkable>,
              "a networkable does not fit an element of the networkable pool");

// The classes of the networkable module in the order it registers them, the info manager first.
void getNetworkableClasses(std::vector<ClassInfo>& classes);

}  // namespace kesk::orn2::world
