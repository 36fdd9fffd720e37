#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/World/Networkable/FreeCameraNetworkable.h"
#include "Engine/World/Networkable/NetworkableKind.h"
#include "Engine/World/Networkable/ObjectiveNetworkable.h"
#include "Engine/World/Networkable/RotationalBundleNetworkable.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/Networkable/SpringNetworkable.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"

namespace kesk::orn2::world {

// The record every kind starts from: the sender's time of the update and this side's clock when it arrived.
struct NetworkableRecordBase {
    float timeStamp = 0.0f;
    float localClock = 0.0f;
};

// The networkable kinds of the world classes. Each names its class and constants here; its record table and the
// steps of its own come with the kind.
#define VD_NETWORKABLE_KIND(Kind, id, name, fullMask, minBits)                          \
    struct Kind##Traits : NetworkableTraitsBase {                                        \
        using Record = NetworkableRecordBase;                                            \
        static constexpr uint32_t c_classId = id;                                        \
        static constexpr const char* c_className = "kesk.orn2.world.Networkable." name;  \
        static constexpr uint32_t c_fullUpdateMask = fullMask;                           \
        static constexpr uint32_t c_minimumBits = minBits;                               \
        static constexpr uint32_t c_maskBits = 0;                                        \
        static constexpr NetworkableFields c_fields{};                                   \
    };                                                                                   \
    using Kind = NetworkableKind<Kind##Traits>

VD_NETWORKABLE_KIND(ItemNetworkable, 39005, "Item", 0xFFFFFFFF, 6);
VD_NETWORKABLE_KIND(KitNetworkable, 39006, "Kit", 0xFFFFFFFF, 8);
VD_NETWORKABLE_KIND(ProjectileNetworkable, 39008, "Projectile", 0xFFFFFFFF, 8);
VD_NETWORKABLE_KIND(FireArmsNetworkable, 39009, "FireArms", 0xFFFFFFFF, 2);
VD_NETWORKABLE_KIND(ControlPointNetworkable, 39010, "ControlPoint", 0xFFFFFFFF, 4);
VD_NETWORKABLE_KIND(EngineNetworkable, 39011, "Engine", 0xFFFFFFFF, 11);

#undef VD_NETWORKABLE_KIND

// A vehicle's own root: the networkables of its parts carry its state, so it keeps no ring, sends nothing (not
// even a mask) and never fails.
struct PlayerControlObjectNetworkableTraits : NetworkableTraitsBase {
    using Record = NetworkableRecordBase;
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
