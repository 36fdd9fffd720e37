#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// A wheel's suspension: the wheel's place on its vehicle and the displacement its node measured.
struct SpringRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    Vec3 position;
    Vec3 springVector;
};

// Only the controlling client's full update carries a spring: other clients' ghosts get its mask bit alone.
class ISpringReplication;

struct SpringNetworkableTraits : NetworkableTraitsBase {
    using Record = SpringRecord;
    using Binding = ISpringReplication*;
    using View = BoundView<ISpringReplication>;
    static Binding bind(IObject* object);
    static View viewOf(IObject* object, Binding bound) { return {object, bound}; }
    static constexpr uint32_t c_classId = 39004;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.Spring";
    static constexpr uint32_t c_fullUpdateMask = 0;
    static constexpr uint32_t c_minimumBits = 0;
    static constexpr uint32_t c_maskBits = 1;
    static constexpr bool c_snapshotWhenDisabled = true;
    static constexpr bool c_initBySnapshot = true;
    static constexpr uint8_t c_placeBit = 0;
    static constexpr float c_precision = 0.002f;

    // The displacement goes with the place and changes with every tick of the node: it raises no bit itself.
    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_placeBit, FieldCoding::SmallDelta, 0, c_precision},
        {offsetof(Record, springVector), c_placeBit, FieldCoding::SmallDelta, 0, c_precision, 0.0f, -1, 0, false},
    };

    // Only a wheel with its node is recorded.
    static void capture(const View& v, Record& r);
    // Only the reset pending since construction, or the physics mode, starts the ring again.
    static bool beforeRead(IObject* object, uint32_t mask, bool& reset);
    // A reset puts the wheel where the sender has it, while the spring fix is on.
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool applyLock);
};

using SpringNetworkable = NetworkableKind<SpringNetworkableTraits>;

}  // namespace kesk::orn2::world
