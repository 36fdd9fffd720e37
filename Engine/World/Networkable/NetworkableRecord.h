#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/Networkable/INetworkable.h"

namespace kesk::orn2::world {

// How one field of a snapshot record goes on the wire.
enum class FieldCoding : uint8_t {
    Position,        // Vec3: writeVec3 at `a` precision; against the baseline's value with writeDeltaVec3
    Velocity,        // Vec3: writeDeltaVec3 at `a` precision against zero, or against the baseline's value
    Rotation,        // Quat: `bits` a component when set, else 32 at full precision and 16 without
    Scaled,          // float in [-a, a], `bits` wide
    UnsignedScaled,  // float in [0, a], `bits` wide
    Ranged,          // int32_t in [a, b]
    Bool,            // bool
    Bits,            // uint32_t, `bits` wide
    RawFloat,        // float, 32 bits as they are
    Accumulator,     // Vec3: writeDeltaVec3 at `a` precision against zero; a baseline only keeps it
    RangedToLimit,   // int32_t in [a, the scope's limit]
    SignedInt,       // int32_t: a sign bit and the low `bits` - 1 bits of the magnitude
    ScaledToLimit,   // float in [-m, m], `bits` wide, m the scope's scale limit of the field
    SmallDelta,      // Vec3: writeSmallDeltaVec3 at `a` precision against zero
    RawVec3,         // Vec3: three floats as they are
};

// What the object behind a record has: the bits of the fields it carries at all (a field whose bit is clear is
// neither written nor read, though its mask bit goes out), the upper ends of RangedToLimit fields and the ranges
// of ScaledToLimit fields, each picked by the field's `limitIndex`. Both sides decide by their own object. A scale
// limit that is not above 0 leaves the one value 0.
struct FieldScope {
    uint32_t present = 0xFFFFFFFF;
    int32_t limit = 0;
    int32_t secondLimit = 0;
    float scaleLimits[2] = {0.0f, 0.0f};
};

// One row of a kind's record table.
struct NetworkableField {
    uint16_t offset;
    uint8_t bit;
    FieldCoding coding;
    uint8_t bits = 0;
    float a = 0.0f;
    float b = 0.0f;
    // First 16-bit word of the field in the kind's baseline record; -1 when the baseline does not keep it.
    int16_t baselineWord = -1;
    uint8_t limitIndex = 0;
    // A field sent with another one's bit whose own changes raise no bit.
    bool compared = true;
};

using NetworkableFields = std::span<const NetworkableField>;

// The bytes a field occupies in its record (and, in 16-bit words times two, in a baseline record).
uint32_t fieldSize(FieldCoding coding);

// ORs into `mask` the bit of every field whose bytes differ: 0.0 against -0.0 is a change, NaN against the same
// NaN is none.
void compareFields(NetworkableFields fields, const void* previous, const void* current, uint32_t& mask);

// Writes the mask in `maskBits` and the fields it selects. `baseline` is the kind's record in a state buffer or
// null. A ranged or scaled value beyond its range is written clamped; `clamped` is set when one was.
void writeFields(io::BitStream& stream, NetworkableFields fields, const void* record, const uint16_t* baseline,
                 uint32_t mask, uint32_t maskBits, bool fullPrecision, bool& clamped, const FieldScope& scope = {});

// Reads what writeFields wrote into `record`; answers the mask read. The caller checks the stream's error.
uint32_t readFields(io::BitStream& stream, NetworkableFields fields, void* record, const uint16_t* baseline,
                    uint32_t maskBits, bool fullPrecision, const FieldScope& scope = {});
// The same after the mask, which the caller read.
void readSelectedFields(io::BitStream& stream, NetworkableFields fields, void* record, const uint16_t* baseline,
                        uint32_t mask, bool fullPrecision, const FieldScope& scope = {});

// Copies the fields the baseline keeps into its record.
void saveFields(NetworkableFields fields, const void* record, uint16_t* baseline);

}  // namespace kesk::orn2::world
