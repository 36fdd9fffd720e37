#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

// A networkable kind for tests and benchmarks that stands in for the world classes: one field of every coding,
// the moving kind's position, rotation and velocity, and a baseline of position and velocity.
namespace nettest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

struct TestRecord {
    float timeStamp = 0.0f;
    float localClock = 0.0f;
    Vec3 position;
    Quat rotation;
    Vec3 velocity;
    float angle = 0.0f;
    int32_t hitPoints = 0;
    bool sleeping = false;
    uint32_t state = 0;
};

// What the test object shows besides its transform; the kind's capture reads it, its apply step writes `applied`.
struct TestLiveState {
    Vec3 velocity;
    float angle = 0.0f;
    int32_t hitPoints = 0;
    bool sleeping = false;
    uint32_t state = 0;
    int32_t appliedHitPoints = -1;
};
inline TestLiveState testLive;

struct TestNetworkableTraits : NetworkableTraitsBase {
    using Record = TestRecord;
    static constexpr uint32_t c_classId = 39999;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.Test";
    static constexpr uint32_t c_fullUpdateMask = 0x3B;
    static constexpr uint32_t c_minimumBits = 7;
    static constexpr uint32_t c_maskBits = 7;
    static constexpr bool c_moves = true;
    static constexpr uint16_t c_savedWords = 12;
    static constexpr uint16_t c_baselineWords = 12;
    static constexpr NetworkableField c_fields[] = {
        {offsetof(TestRecord, position), 0, FieldCoding::Position, 0, 0.01f, 0.0f, 0},
        {offsetof(TestRecord, rotation), 1, FieldCoding::Rotation},
        {offsetof(TestRecord, velocity), 2, FieldCoding::Velocity, 0, 0.01f, 0.0f, 6},
        {offsetof(TestRecord, angle), 3, FieldCoding::Scaled, 12, 180.0f},
        {offsetof(TestRecord, hitPoints), 4, FieldCoding::Ranged, 0, 0.0f, 100.0f},
        {offsetof(TestRecord, sleeping), 5, FieldCoding::Bool},
        {offsetof(TestRecord, state), 6, FieldCoding::Bits, 3},
    };

    static void capture(IObject* object, TestRecord& r) {
        captureTransform(object, r.rotation, r.position);
        r.velocity = testLive.velocity;
        r.angle = testLive.angle;
        r.hitPoints = testLive.hitPoints;
        r.sleeping = testLive.sleeping;
        r.state = testLive.state;
    }
    static void applyUnlocked(IObject*, const TestRecord& r) { testLive.appliedHitPoints = r.hitPoints; }
};

using TestNetworkable = NetworkableKind<TestNetworkableTraits>;

inline TestNetworkable* newTestNetworkable(IObject* object) {
    auto* n = static_cast<TestNetworkable*>(
        static_cast<INetworkable*>(TestNetworkable::create(IID_INetworkable, 0)));
    if (n) n->init(object);
    return n;
}

}  // namespace nettest
