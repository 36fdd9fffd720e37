#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// A carried item: where it lies, who owns it, its type, whether it is out and its team. A kit leaves the type out.
struct ItemRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    Vec3 position;
    int32_t ownerId = 0;
    int32_t itemType = 0;
    int32_t team = 0;
    bool enabled = false;
};

// What both kinds share: the record, its capture and its application; the received place is taken at once with
// the rotation the object has.
class IItemReplication;

struct CarriedNetworkableTraits : NetworkableTraitsBase {
    using Record = ItemRecord;
    using Binding = IItemReplication*;
    using View = BoundView<IItemReplication>;
    static Binding bind(IObject* object);
    static View viewOf(IObject* object, Binding bound) { return {object, bound}; }
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr bool c_snapshotWhenDisabled = true;

    static void captureItem(const View& v, Record& r, bool withType);
    struct Bits {
        uint8_t position, owner, type, enabled, team;
    };
    static void applyItem(const View& v, const Record& r, uint32_t mask, const Bits& bits);
};

// Raw floats and whole 32-bit values.
struct ItemNetworkableTraits : CarriedNetworkableTraits {
    static constexpr uint32_t c_classId = 39005;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.Item";
    static constexpr uint32_t c_minimumBits = 6;
    static constexpr uint32_t c_maskBits = 5;
    static constexpr Bits c_bits{0, 1, 2, 3, 4};

    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_bits.position, FieldCoding::RawVec3},
        {offsetof(Record, ownerId), c_bits.owner, FieldCoding::Bits, 32},
        {offsetof(Record, itemType), c_bits.type, FieldCoding::Bits, 32},
        {offsetof(Record, enabled), c_bits.enabled, FieldCoding::Bool},
        {offsetof(Record, team), c_bits.team, FieldCoding::Bits, 32},
    };

    static void capture(const View& v, Record& r) { captureItem(v, r, true); }
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool, bool) {
        applyItem(v, r, mask, c_bits);
    }
};

// The owner in 9 bits and the team in 4, each one up so that -1 goes as 0; what a broken read held is applied
// all the same.
struct KitNetworkableTraits : CarriedNetworkableTraits {
    static constexpr uint32_t c_classId = 39006;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.Kit";
    static constexpr uint32_t c_minimumBits = 8;
    static constexpr uint32_t c_maskBits = 4;
    static constexpr bool c_appliesAfterError = true;
    // No type: its bit is none of the mask's.
    static constexpr Bits c_bits{0, 1, 31, 2, 3};

    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_bits.position, FieldCoding::RawVec3},
        {offsetof(Record, ownerId), c_bits.owner, FieldCoding::Ranged, 0, -1.0f, 255.0f},
        {offsetof(Record, enabled), c_bits.enabled, FieldCoding::Bool},
        {offsetof(Record, team), c_bits.team, FieldCoding::Ranged, 0, -1.0f, 7.0f},
    };

    static void capture(const View& v, Record& r) { captureItem(v, r, false); }
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool, bool) {
        applyItem(v, r, mask & ((1u << c_maskBits) - 1), c_bits);
    }
};

using ItemNetworkable = NetworkableKind<ItemNetworkableTraits>;
using KitNetworkable = NetworkableKind<KitNetworkableTraits>;

}  // namespace kesk::orn2::world
