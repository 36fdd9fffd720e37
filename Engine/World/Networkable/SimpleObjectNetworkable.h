/*
 * Lays out a world object's state in a record, on the wire and in a baseline, for the
 * NetworkableKind template. The bit constants stand for the record's fields in a change mask, and
 * the field table ties each bit to an offset, a coding and, for the transform and motion, a place
 * in the baseline. The static functions keep no state of their own: they fill the record from the
 * object they are given or apply it to that object.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

class IArmor;
class IPhysicsNode;

// The state of a placed or moving world object: its transform, the motion of its physics node, its armour's hit
// points and the 2-bit byte an object spawner keeps on it.
struct SimpleObjectRecord {
    float localClock = 0.0f;
    // In milliseconds: beforePredict divides the difference of two by 1000 to get seconds.
    float timeStamp = 0.0f;
    Vec3 position;
    Quat rotation;
    // On a receiver in linear mode beforePredict replaces this with an estimate from the last two
    // positions.
    Vec3 velocity;
    Vec3 acceleration;
    // Holds the node's friction acceleration, as secondAngularAcceleration holds its friction
    // angular acceleration.
    Vec3 secondAcceleration;
    Vec3 angularVelocity;
    Vec3 angularAcceleration;
    Vec3 secondAngularAcceleration;
    int32_t hitPoints = 0;
    bool sleeping = false;
    // Ranges from 0 to 3: it is captured under a mask of 3 and sent in 2 bits.
    uint32_t state = 0;
};

struct SimpleObjectNetworkableTraits : NetworkableTraitsBase {
    using Record = SimpleObjectRecord;
    static constexpr uint32_t c_classId = 39000;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.SimpleObject";
    // 0x493 is rotation, position, hit points, sleeping and state; velocities and accelerations
    // are not in it.
    static constexpr uint32_t c_fullUpdateMask = 0x493;
    static constexpr uint32_t c_minimumBits = 10;
    static constexpr uint32_t c_maskBits = 11;
    static constexpr bool c_moves = true;
    // The table's last baseline value, the rotation at word 42, is four floats of two words each
    // and ends at word 49, well within the 100.
    static constexpr uint16_t c_savedWords = 100;
    static constexpr uint16_t c_baselineWords = 100;

    // These are positions in the mask, not the order on the wire: the table puts position, bit 1,
    // before rotation, bit 0.
    static constexpr uint8_t c_rotationBit = 0;
    static constexpr uint8_t c_positionBit = 1;
    static constexpr uint8_t c_velocityBit = 2;
    static constexpr uint8_t c_angularVelocityBit = 3;
    static constexpr uint8_t c_hitPointsBit = 4;
    static constexpr uint8_t c_accelerationBit = 5;
    static constexpr uint8_t c_angularAccelerationBit = 6;
    static constexpr uint8_t c_sleepingBit = 7;
    static constexpr uint8_t c_secondAccelerationBit = 8;
    static constexpr uint8_t c_secondAngularAccelerationBit = 9;
    static constexpr uint8_t c_stateBit = 10;
    // The fields only a mobile physics node has.
    static constexpr uint32_t c_physicsMask = 0x3EC;

    // Wire order; the baseline keeps 25 values from word 0 in an order of its own.
    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_positionBit, FieldCoding::Position, 0, 0.0005f, 0.0f, 0},
        {offsetof(Record, rotation), c_rotationBit, FieldCoding::Rotation, 0, 0.0f, 0.0f, 42},
        {offsetof(Record, velocity), c_velocityBit, FieldCoding::Velocity, 0, 0.001f, 0.0f, 6},
        {offsetof(Record, acceleration), c_accelerationBit, FieldCoding::Accumulator, 0, 0.0001f, 0.0f, 12},
        {offsetof(Record, angularVelocity), c_angularVelocityBit, FieldCoding::Velocity, 0, 0.001f, 0.0f, 18},
        {offsetof(Record, angularAcceleration), c_angularAccelerationBit, FieldCoding::Accumulator, 0, 0.0001f, 0.0f,
         24},
        {offsetof(Record, secondAcceleration), c_secondAccelerationBit, FieldCoding::Accumulator, 0, 0.0001f, 0.0f,
         36},
        {offsetof(Record, secondAngularAcceleration), c_secondAngularAccelerationBit, FieldCoding::Accumulator, 0,
         0.0001f, 0.0f, 30},
        {offsetof(Record, sleeping), c_sleepingBit, FieldCoding::Bool},
        {offsetof(Record, hitPoints), c_hitPointsBit, FieldCoding::RangedToLimit},
        {offsetof(Record, state), c_stateBit, FieldCoding::Bits, 2},
    };

    static void capture(IObject* object, Record& r);
    static void captureSnapshot(IObject* object, Record& r);
    static bool marksEveryChange(IObject* object);
    static FieldScope scope(IObject* object, uint32_t fields);
    static void applyRead(IObject* object, const Record& r, uint32_t mask, bool reset, bool applyLock);
    // newest is writable because linear mode stores its velocity estimate there; previous may be
    // null.
    static bool beforePredict(IObject* object, PredictionMode mode, Record& newest, const Record* previous,
                              bool holdAsleep);

    // The object's physics node when it moves, else null.
    static IPhysicsNode* mobileNode(IObject* object);
};

using SimpleObjectNetworkable = NetworkableKind<SimpleObjectNetworkableTraits>;

}  // namespace kesk::orn2::world
