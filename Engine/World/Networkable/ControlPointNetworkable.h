#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// A control point's owner team and whether the owner holds it.
struct ControlPointRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    int32_t team = 0;
    bool held = false;
};

// The team goes as a sign and three bits of magnitude: a team beyond 7 loses its higher bits. What a broken read
// held is applied all the same.
class IControlPointReplication;

struct ControlPointNetworkableTraits : NetworkableTraitsBase {
    using Record = ControlPointRecord;
    using Binding = IControlPointReplication*;
    using View = BoundView<IControlPointReplication>;
    static Binding bind(IObject* object);
    static View viewOf(IObject* object, Binding bound) { return {object, bound}; }
    static constexpr uint32_t c_classId = 39010;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.ControlPoint";
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr uint32_t c_minimumBits = 4;
    static constexpr uint32_t c_maskBits = 2;
    static constexpr bool c_snapshotWhenDisabled = true;
    static constexpr bool c_consultsInfo = false;
    static constexpr bool c_appliesAfterError = true;
    static constexpr const char* c_readErrorText = "read error";
    static constexpr uint8_t c_teamBit = 0;
    static constexpr uint8_t c_heldBit = 1;

    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, team), c_teamBit, FieldCoding::SignedInt, 4},
        {offsetof(Record, held), c_heldBit, FieldCoding::Bool},
    };

    static void capture(const View& v, Record& r);
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool applyLock);
};

using ControlPointNetworkable = NetworkableKind<ControlPointNetworkableTraits>;

}  // namespace kesk::orn2::world
