#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// An engine part at work: whether it runs or is disabled, its node's values and the throttle and steering
// rotations of its turning part.
struct EngineRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    int32_t gear = 0;
    float rotationSpeedZ = 0.0f;
    float rotationZ = 0.0f;
    float rotationX = 0.0f;
    float nodeSpeed = 0.0f;
    float nodeFactor = 0.0f;
    float nodeInput = 0.0f;
    bool running = false;
    bool disabled = false;
    bool nodeFlag = false;
};

// Every read is applied at once; the prediction shows the newest record. After its fields each write sends the
// count of the networkable's writes so far, which the receiver drops.
struct EngineNetworkableTraits : NetworkableTraitsBase {
    using Record = EngineRecord;
    using Kind = NetworkableKind<EngineNetworkableTraits>;
    using Own = uint32_t;
    static constexpr uint32_t c_classId = 39011;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.Engine";
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr uint32_t c_minimumBits = 11;
    static constexpr uint32_t c_maskBits = 10;
    static constexpr uint16_t c_savedWords = 16;

    static constexpr uint8_t c_runningBit = 0;
    static constexpr uint8_t c_disabledBit = 1;
    static constexpr uint8_t c_nodeFlagBit = 2;
    static constexpr uint8_t c_gearBit = 3;
    static constexpr uint8_t c_rotationZBit = 4;
    static constexpr uint8_t c_rotationXBit = 5;
    static constexpr uint8_t c_rotationSpeedZBit = 6;
    static constexpr uint8_t c_nodeSpeedBit = 7;
    static constexpr uint8_t c_nodeFactorBit = 8;
    static constexpr uint8_t c_nodeInputBit = 9;
    // The node's values go within this; the rotations within this many times their template limits.
    static constexpr float c_nodeRange = 1.25f;
    static constexpr float c_rotationMargin = 1.25f;
    static constexpr uint8_t c_zLimit = 0;
    static constexpr uint8_t c_xLimit = 1;

    // Wire order. The saved record keeps the rotation speed, the rotation z, the node's speed and factor.
    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, running), c_runningBit, FieldCoding::Bool},
        {offsetof(Record, disabled), c_disabledBit, FieldCoding::Bool},
        {offsetof(Record, nodeFlag), c_nodeFlagBit, FieldCoding::Bool},
        {offsetof(Record, gear), c_gearBit, FieldCoding::RangedToLimit},
        {offsetof(Record, rotationZ), c_rotationZBit, FieldCoding::ScaledToLimit, 16, 0.0f, 0.0f, 2, c_zLimit},
        {offsetof(Record, rotationX), c_rotationXBit, FieldCoding::ScaledToLimit, 16, 0.0f, 0.0f, -1, c_xLimit},
        {offsetof(Record, rotationSpeedZ), c_rotationSpeedZBit, FieldCoding::ScaledToLimit, 16, 0.0f, 0.0f, 0,
         c_zLimit},
        {offsetof(Record, nodeSpeed), c_nodeSpeedBit, FieldCoding::Scaled, 12, c_nodeRange, 0.0f, 4},
        {offsetof(Record, nodeFactor), c_nodeFactorBit, FieldCoding::Scaled, 12, c_nodeRange, 0.0f, 6},
        {offsetof(Record, nodeInput), c_nodeInputBit, FieldCoding::Scaled, 12, c_nodeRange},
    };

    // Init reads nothing of the engine: its ring starts at zero.
    static void captureSnapshot(IObject* object, Record& r);
    // The gear's range and the rotations' from this side's template.
    static FieldScope scope(IObject* object, uint32_t fields);
    static void writeTrailer(Kind& kind, io::BitStream& stream) { stream.writeBits(kind.m_own, 32); }
    static void wrote(Kind& kind) { ++kind.m_own; }
    static void readTrailer(Kind&, io::BitStream& stream) { stream.readBits(32); }
    static void applyRead(IObject* object, const Record& r, uint32_t mask, bool reset, bool applyLock);
    static void predict(Kind& kind, float now);
};

using EngineNetworkable = EngineNetworkableTraits::Kind;

}  // namespace kesk::orn2::world
