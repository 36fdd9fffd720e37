#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// A soldier as it replicates: its place and motion, its aim, the states of its two animation channels, its hit
// points, its active item, its packed state bits and movement input, whether an explosion throws it, and the flag
// of its first active kit part.
struct VDSoldierRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    Vec3 position;
    Vec3 velocity;
    Vec3 acceleration;
    Vec3 secondAcceleration;
    Quat rotation;
    float pointAngle = 0.0f;
    float turnAngle = 0.0f;
    int32_t lowerBodyState = 0;
    int32_t upperBodyState = 0;
    int32_t hitPoints = 0;
    uint32_t activeItem = 0;
    uint32_t stateBits = 0;
    // The first movement-input byte in the low byte, the second above it.
    uint32_t movementInput = 0;
    bool explosionReaction = false;
    bool kitPartFlag = false;
};

class ISoldierReplication;

// The soldier's object with the soldier's own operations, looked up once when the networkable is bound.
struct VDSoldierView {
    IObject* object = nullptr;
    ISoldierReplication* soldier = nullptr;
    operator IObject*() const { return object; }
    IObject* operator->() const { return object; }
};

struct VDSoldierNetworkableTraits : NetworkableTraitsBase {
    using Record = VDSoldierRecord;
    using View = VDSoldierView;
    using Binding = ISoldierReplication*;
    using Kind = NetworkableKind<VDSoldierNetworkableTraits>;
    static constexpr uint32_t c_classId = 39003;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.VDSoldier";
    static constexpr uint32_t c_fullUpdateMask = 0x39FD;
    static constexpr uint32_t c_minimumBits = 40;
    // The 14 bits of the fields and, above them, the explosion reaction.
    static constexpr uint32_t c_fieldBits = 14;
    static constexpr uint32_t c_maskBits = 15;
    static constexpr uint32_t c_explosionWireBit = 1u << 14;
    static constexpr bool c_consultsInfo = false;
    static constexpr bool c_maskBeforeRing = true;
    static constexpr uint16_t c_savedWords = 72;
    static constexpr uint16_t c_baselineWords = 72;

    static constexpr uint8_t c_positionBit = 0;
    static constexpr uint8_t c_velocityBit = 1;
    static constexpr uint8_t c_rotationBit = 2;
    static constexpr uint8_t c_turnAngleBit = 3;
    static constexpr uint8_t c_pointAngleBit = 4;
    static constexpr uint8_t c_lowerBodyStateBit = 5;
    static constexpr uint8_t c_upperBodyStateBit = 6;
    static constexpr uint8_t c_hitPointsBit = 7;
    static constexpr uint8_t c_activeItemBit = 8;
    static constexpr uint8_t c_accelerationBit = 9;
    static constexpr uint8_t c_secondAccelerationBit = 10;
    static constexpr uint8_t c_stateBitsBit = 11;
    static constexpr uint8_t c_movementInputBit = 12;
    static constexpr uint8_t c_kitPartFlagBit = 13;
    static constexpr uint32_t c_animationStateBits = (1u << c_lowerBodyStateBit) | (1u << c_upperBodyStateBit);
    // The size a write reckons with for each field before it starts, not the field's real width.
    static constexpr uint32_t c_assumedBits[c_fieldBits] = {36, 96, 36, 36, 36, 16, 16, 8, 8, 8, 32, 16, 16, 1};

    // Wire order. The baseline keeps 18 floats from word 0: position, velocity, both accelerations, rotation,
    // point and turn angle; the vectors are the references of a write against it.
    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_positionBit, FieldCoding::Position, 0, 0.001f, 0.0f, 0},
        {offsetof(Record, rotation), c_rotationBit, FieldCoding::Rotation, 0, 0.0f, 0.0f, 24},
        {offsetof(Record, velocity), c_velocityBit, FieldCoding::Velocity, 0, 0.001f, 0.0f, 6},
        {offsetof(Record, acceleration), c_accelerationBit, FieldCoding::Velocity, 0, 0.0001f, 0.0f, 12},
        {offsetof(Record, secondAcceleration), c_secondAccelerationBit, FieldCoding::Velocity, 0, 0.0001f, 0.0f,
         18},
        {offsetof(Record, turnAngle), c_turnAngleBit, FieldCoding::ScaledToLimit, 16, 0.0f, 0.0f, 34, 0},
        {offsetof(Record, pointAngle), c_pointAngleBit, FieldCoding::ScaledToLimit, 16, 0.0f, 0.0f, 32, 1},
        {offsetof(Record, lowerBodyState), c_lowerBodyStateBit, FieldCoding::RangedToLimit, 0, 0.0f, 0.0f, -1, 1},
        {offsetof(Record, upperBodyState), c_upperBodyStateBit, FieldCoding::RangedToLimit, 0, 0.0f, 0.0f, -1, 1},
        {offsetof(Record, movementInput), c_movementInputBit, FieldCoding::Bits, 16},
        {offsetof(Record, hitPoints), c_hitPointsBit, FieldCoding::RangedToLimit},
        {offsetof(Record, activeItem), c_activeItemBit, FieldCoding::Bits, 32},
        {offsetof(Record, stateBits), c_stateBitsBit, FieldCoding::Bits, 15},
        {offsetof(Record, kitPartFlag), c_kitPartFlagBit, FieldCoding::Bool},
    };

    static Binding bind(IObject* object);
    static View viewOf(IObject* object, Binding soldier) { return {object, soldier}; }
    // A soldier in a vehicle keeps its place and motion out of its record.
    static void capture(const View& v, Record& r);
    // The first record takes the place with a parent too, and the kit part's state rather than its flag.
    static void captureInit(const View& v, Record& r);
    // Asks the soldier, its armour and the state machine only for the limits of the fields at stake.
    static FieldScope scope(const View& v, uint32_t fields);
    // Refuses a write the stream has no room for by the fixed sizes; a soldier's states need the state machine.
    static bool beforeWrite(IObject* object, const io::BitStream& stream, uint32_t mask);
    static uint32_t wireMask(const Record& r, uint32_t mask);
    // An explosion applies without a reset.
    static bool beforeRead(IObject* object, uint32_t mask, bool& reset);
    static void takeWireMask(Record& r, uint32_t mask);
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool applyLock);
    static void predict(Kind& kind, float now);
    // The assumed size of a write of `mask`.
    static uint32_t assumedBits(uint32_t mask);
};

using VDSoldierNetworkable = VDSoldierNetworkableTraits::Kind;

}  // namespace kesk::orn2::world
