#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// An objective of the objective game mode: where it stands and how far it is done.
struct ObjectiveRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    float progress = 0.0f;
    Vec3 position;
};

// Received state is the objective's whatever the reset, the mode or the apply lock; even what a broken read left.
class IObjectiveReplication;

struct ObjectiveNetworkableTraits : NetworkableTraitsBase {
    using Record = ObjectiveRecord;
    using Binding = IObjectiveReplication*;
    using View = BoundView<IObjectiveReplication>;
    static Binding bind(IObject* object);
    static View viewOf(IObject* object, Binding bound) { return {object, bound}; }
    static constexpr uint32_t c_classId = 39012;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.Objective";
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr uint32_t c_minimumBits = 7;
    static constexpr uint32_t c_maskBits = 2;
    static constexpr bool c_snapshotWhenDisabled = true;
    static constexpr bool c_consultsInfo = false;
    static constexpr bool c_appliesAfterError = true;
    static constexpr uint8_t c_positionBit = 0;
    static constexpr uint8_t c_progressBit = 1;
    static constexpr uint8_t c_progressBits = 5;

    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_positionBit, FieldCoding::RawVec3},
        {offsetof(Record, progress), c_progressBit, FieldCoding::Scaled, c_progressBits, 1.0f},
    };

    static void capture(const View& v, Record& r);
    // The received position moves the objective without turning it.
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool applyLock);
};

using ObjectiveNetworkable = NetworkableKind<ObjectiveNetworkableTraits>;

}  // namespace kesk::orn2::world
