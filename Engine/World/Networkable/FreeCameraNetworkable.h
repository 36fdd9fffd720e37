#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// A spectator camera's view: where it is and looks, whom it follows and whether its player flies it freely.
struct FreeCameraRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    Vec3 position;
    // Only the receiver's estimate between its last two records; never sent.
    Vec3 velocity;
    Quat rotation;
    int32_t followedPlayerId = -1;
    bool freeFlight = false;
};

struct FreeCameraNetworkableTraits : NetworkableTraitsBase {
    using Record = FreeCameraRecord;
    static constexpr uint32_t c_classId = 39002;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.FreeCamera";
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr uint32_t c_minimumBits = 0;
    static constexpr uint32_t c_maskBits = 4;
    static constexpr bool c_moves = true;
    static constexpr bool c_consultsInfo = false;

    static constexpr uint8_t c_rotationBit = 0;
    static constexpr uint8_t c_positionBit = 1;
    static constexpr uint8_t c_followedPlayerBit = 2;
    static constexpr uint8_t c_freeFlightBit = 3;

    // Wire order: the position goes before the rotation, which always goes at full precision.
    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_positionBit, FieldCoding::Position, 0, 0.0005f},
        {offsetof(Record, rotation), c_rotationBit, FieldCoding::Rotation, 32},
        {offsetof(Record, followedPlayerId), c_followedPlayerBit, FieldCoding::SignedInt, 8},
        {offsetof(Record, freeFlight), c_freeFlightBit, FieldCoding::Bool},
    };

    static void capture(IObject* object, Record& r);
    static void applyRead(IObject* object, const Record& r, uint32_t mask, bool reset, bool applyLock);
    // A camera glides between its records and beyond the newest whatever mode its info asks for.
    static PredictionMode predictionMode(PredictionMode) { return io::PMLinear; }
    // The velocity the glide beyond the newest record takes, from the newest two.
    static bool beforePredict(IObject* object, PredictionMode mode, Record& newest, const Record* previous,
                              bool holdAsleep);
};

using FreeCameraNetworkable = NetworkableKind<FreeCameraNetworkableTraits>;

}  // namespace kesk::orn2::world
