/*
 * Turns snapshot records into bits and back by walking a table of fields, so that a kind describes
 * its record as data and shares one encoder and one decoder. compareFields marks the changed
 * fields in a mask, writeFields sends the mask and the fields it selects, and readFields or
 * readSelectedFields fills a record from the same table. saveFields keeps chosen fields as the
 * baseline against which position and velocity deltas are taken. The stream carries no field names
 * or widths, so both sides need the same table, baseline, precision and scope, or the bits that
 * follow are misread.
 */
#include "Engine/World/Networkable/NetworkableRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kesk::orn2::world {

namespace {

// Goes through memcpy because the record is untyped and a baseline is only aligned for 16-bit
// words, so a cast pointer could be misaligned for a float. T has to be the type that belongs to
// the field's coding.
template <typename T>
T load(const void* record, uint16_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(T));
    return value;
}

// T decides how many bytes are overwritten, so it must be the field's own type; a wider one would
// run into the neighbouring field.
template <typename T>
void store(void* record, uint16_t offset, const T& value) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof(T));
}

// Baseline words hold the field's bytes as they lie in the record.
Vec3 baselineVec3(const uint16_t* baseline, const NetworkableField& f) {
    // Without a kept value the delta is taken against zero and so carries the whole vector.
    if (!baseline || f.baselineWord < 0) return Vec3{};
    // The pointer moves in 16-bit words, so a baselineWord of 6 starts 12 bytes in and the byte
    // offset stays 0.
    return load<Vec3>(baseline + f.baselineWord, 0);
}

// `clamped` is set here but never cleared, so one flag gathers the outcome of a whole record; the
// caller has to start it at false.
float clampTo(float v, float low, float high, bool& clamped) {
    // A NaN is no value at all: it goes out as the low end.
    if (!(v >= low)) {
        clamped = true;
        return low;
    }
    if (v > high) {
        clamped = true;
        return high;
    }
    return v;
}

// A limit below the low end leaves the one value of the low end.
int32_t rangeHigh(const NetworkableField& f, const FieldScope& scope) {
    const auto low = static_cast<int32_t>(f.a);
    const int32_t limit = f.limitIndex == 0 ? scope.limit : scope.secondLimit;
    const int32_t high = f.coding == FieldCoding::RangedToLimit ? limit : static_cast<int32_t>(f.b);
    // Keeps high - low from going negative, which would turn into a huge unsigned range: a low of
    // -1 with a limit of -5 gives a high of -1, a range of one value.
    return high < low ? low : high;
}

// The range of a ScaledToLimit field; 0 when it has none.
float scaleLimit(const NetworkableField& f, const FieldScope& scope) {
    // The mask keeps the index inside the two limits, so an index of 2 reads slot 0.
    const float limit = scope.scaleLimits[f.limitIndex & 1];
    // A NaN fails the first test and an infinity the second, so both count as having no range.
    return limit > 0.0f && std::isfinite(limit) ? limit : 0.0f;
}

}  // namespace

// Has to match the type that writeFields loads and readSelectedFields stores for a coding, because
// compareFields and saveFields handle this many raw bytes.
uint32_t fieldSize(FieldCoding coding) {
    switch (coding) {
        case FieldCoding::Position:
        case FieldCoding::Velocity:
        case FieldCoding::Accumulator:
        case FieldCoding::SmallDelta:
        case FieldCoding::RawVec3: return sizeof(Vec3);
        case FieldCoding::Rotation: return sizeof(Quat);
        case FieldCoding::Bool: return sizeof(bool);
        case FieldCoding::Ranged:
        case FieldCoding::RangedToLimit:
        case FieldCoding::SignedInt: return sizeof(int32_t);
        case FieldCoding::Bits: return sizeof(uint32_t);
        // Left over are the float codings Scaled, UnsignedScaled, RawFloat and ScaledToLimit; a
        // new coding of another size needs a case of its own.
        default: return sizeof(float);
    }
}

void compareFields(NetworkableFields fields, const void* previous, const void* current, uint32_t& mask) {
    for (const NetworkableField& f : fields) {
        if (!f.compared) continue;
        const uint8_t* a = static_cast<const uint8_t*>(previous) + f.offset;
        const uint8_t* b = static_cast<const uint8_t*>(current) + f.offset;
        // Fields may share a bit, and then a change in one compared field sends all of them. Bits
        // the caller had already set stay set.
        if (std::memcmp(a, b, fieldSize(f.coding)) != 0) mask |= 1u << f.bit;
    }
}

void writeFields(io::BitStream& stream, NetworkableFields fields, const void* record, const uint16_t* baseline,
                 uint32_t mask, uint32_t maskBits, bool fullPrecision, bool& clamped, const FieldScope& scope) {
    // Drops bits the mask field has no room for; otherwise the loop would write fields the reader
    // is never told about. With a maskBits of 2, 0xFFFFFFFF becomes 3. A width of 32 is passed
    // over because shifting a 32-bit one by 32 is undefined.
    if (maskBits < 32) mask &= (1u << maskBits) - 1;
    stream.writeBits(mask, maskBits);
    for (const NetworkableField& f : fields) {
        if (!(mask & scope.present & (1u << f.bit))) continue;
        switch (f.coding) {
            case FieldCoding::Position: {
                const Vec3 v = load<Vec3>(record, f.offset);
                // No flag records which form was used: the reader repeats this test, so a baseline
                // present on one side only would put it out of step.
                if (baseline && f.baselineWord >= 0) stream.writeDeltaVec3(v, baselineVec3(baseline, f), f.a);
                else stream.writeVec3(v, f.a);
                break;
            }
            case FieldCoding::Velocity:
                stream.writeDeltaVec3(load<Vec3>(record, f.offset), baselineVec3(baseline, f), f.a);
                break;
            case FieldCoding::Rotation:
                // The field's own width wins; the precision flag counts only where `bits` is 0,
                // and the reader must be given the same flag.
                stream.writeQuaternion(load<Quat>(record, f.offset), f.bits ? f.bits : fullPrecision ? 32 : 16);
                break;
            case FieldCoding::Scaled:
                stream.writeScaledFloat(clampTo(load<float>(record, f.offset), -f.a, f.a, clamped), f.bits, f.a);
                break;
            case FieldCoding::UnsignedScaled:
                stream.writeUnsignedScaledFloat(clampTo(load<float>(record, f.offset), 0.0f, f.a, clamped), f.bits,
                                                f.a);
                break;
            case FieldCoding::Accumulator:
                stream.writeDeltaVec3(load<Vec3>(record, f.offset), Vec3{}, f.a);
                break;
            case FieldCoding::Ranged:
            case FieldCoding::RangedToLimit: {
                const auto low = static_cast<int32_t>(f.a);
                const int32_t high = rangeHigh(f, scope);
                int32_t v = load<int32_t>(record, f.offset);
                // std::clamp requires low <= high, which rangeHigh guarantees. In a range of -1 to
                // 10, a 12 is cut to 10 and goes out as 11 in the range 0 to 11; the 64-bit
                // subtraction keeps a very wide range from overflowing.
                if (v < low || v > high) {
                    clamped = true;
                    v = std::clamp(v, low, high);
                }
                // As the offset from the low end, so a range may start below 0 (a -1 for none goes as 0).
                stream.writeRanged(static_cast<uint32_t>(int64_t{v} - low), 0,
                                   static_cast<uint32_t>(int64_t{high} - low));
                break;
            }
            case FieldCoding::Bool: stream.writeBool(load<bool>(record, f.offset)); break;
            case FieldCoding::SignedInt: stream.writeSignedInt(load<int32_t>(record, f.offset), f.bits); break;
            case FieldCoding::Bits: stream.writeBits(load<uint32_t>(record, f.offset), f.bits); break;
            case FieldCoding::RawFloat: {
                const float v = load<float>(record, f.offset);
                stream.writeBitsFrom(&v, 32);
                break;
            }
            case FieldCoding::ScaledToLimit: {
                const float limit = scaleLimit(f, scope);
                const float v = load<float>(record, f.offset);
                if (limit > 0.0f) {
                    stream.writeScaledFloat(clampTo(v, -limit, limit, clamped), f.bits, limit);
                } else {
                    // Without a range only 0 can go: its code over any range.
                    if (v != 0.0f) clamped = true;
                    // Still takes `bits` bits, so the fields after it stay in place. A NaN sets
                    // `clamped` as well, since it compares unequal to 0.
                    stream.writeScaledFloat(0.0f, f.bits, 1.0f);
                }
                break;
            }
            case FieldCoding::SmallDelta:
                stream.writeSmallDeltaVec3(load<Vec3>(record, f.offset), Vec3{}, f.a);
                break;
            case FieldCoding::RawVec3: stream.writeRawVec3(load<Vec3>(record, f.offset)); break;
        }
    }
}

uint32_t readFields(io::BitStream& stream, NetworkableFields fields, void* record, const uint16_t* baseline,
                    uint32_t maskBits, bool fullPrecision, const FieldScope& scope) {
    // The mask is returned as read, including bits of fields the scope then skips, so a set bit
    // alone does not prove that the field was stored.
    const uint32_t mask = stream.readBits(maskBits);
    readSelectedFields(stream, fields, record, baseline, mask, fullPrecision, scope);
    return mask;
}

// Fields that are not selected keep what the record held before, so a partial update needs a
// record that starts from the last known values.
void readSelectedFields(io::BitStream& stream, NetworkableFields fields, void* record, const uint16_t* baseline,
                        uint32_t mask, bool fullPrecision, const FieldScope& scope) {
    for (const NetworkableField& f : fields) {
        if (!(mask & scope.present & (1u << f.bit))) continue;
        switch (f.coding) {
            case FieldCoding::Position:
                if (baseline && f.baselineWord >= 0)
                    store(record, f.offset, stream.readDeltaVec3(baselineVec3(baseline, f), f.a));
                else
                    store(record, f.offset, stream.readVec3(f.a));
                break;
            case FieldCoding::Velocity:
                store(record, f.offset, stream.readDeltaVec3(baselineVec3(baseline, f), f.a));
                break;
            case FieldCoding::Rotation:
                store(record, f.offset, stream.readQuaternion(f.bits ? f.bits : fullPrecision ? 32 : 16));
                break;
            case FieldCoding::Scaled: store(record, f.offset, stream.readScaledFloat(f.bits, f.a)); break;
            case FieldCoding::UnsignedScaled:
                store(record, f.offset, stream.readUnsignedScaledFloat(f.bits, f.a));
                break;
            case FieldCoding::Accumulator: store(record, f.offset, stream.readDeltaVec3(Vec3{}, f.a)); break;
            case FieldCoding::Ranged:
            case FieldCoding::RangedToLimit: {
                const auto low = static_cast<int32_t>(f.a);
                // Undoes the writer's shift: with a range of -1 to 10, a received 11 becomes 10
                // again. The sum is made in 64 bits because the offset may exceed what an int32_t
                // holds.
                const uint32_t offset = stream.readRanged(0, static_cast<uint32_t>(int64_t{rangeHigh(f, scope)} - low));
                store(record, f.offset, static_cast<int32_t>(int64_t{low} + offset));
                break;
            }
            case FieldCoding::Bool: store(record, f.offset, stream.readBool()); break;
            case FieldCoding::SignedInt: store(record, f.offset, stream.readSignedInt(f.bits)); break;
            case FieldCoding::Bits: store(record, f.offset, stream.readBits(f.bits)); break;
            case FieldCoding::RawFloat: {
                float v = 0.0f;
                stream.readBitsInto(&v, 32);
                store(record, f.offset, v);
                break;
            }
            case FieldCoding::ScaledToLimit: {
                const float limit = scaleLimit(f, scope);
                // Without a limit the bits are read only to step past them, and the field becomes
                // 0 whatever they held.
                const float v = stream.readScaledFloat(f.bits, limit > 0.0f ? limit : 1.0f);
                store(record, f.offset, limit > 0.0f ? v : 0.0f);
                break;
            }
            case FieldCoding::SmallDelta:
                store(record, f.offset, stream.readSmallDeltaVec3(Vec3{}, f.a));
                break;
            case FieldCoding::RawVec3: store(record, f.offset, stream.readRawVec3()); break;
        }
    }
}

// Copies raw bytes without looking at any mask, so each kept field is refreshed, sent or not. The
// baseline needs room for the whole field: a Vec3 of three floats at word 0 fills words 0 to 5.
void saveFields(NetworkableFields fields, const void* record, uint16_t* baseline) {
    for (const NetworkableField& f : fields)
        if (f.baselineWord >= 0)
            std::memcpy(baseline + f.baselineWord, static_cast<const uint8_t*>(record) + f.offset,
                        fieldSize(f.coding));
}

}  // namespace kesk::orn2::world
