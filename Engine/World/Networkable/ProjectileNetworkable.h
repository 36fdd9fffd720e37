#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// A projectile's flight: where it is and looks, whether and how the flight ended, which flight of a reused
// projectile it is, and for the damage type that needs them the launch position and who fired it.
struct ProjectileRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    Vec3 position;
    Vec3 launchPosition;
    // Only the receiver's estimate between its last two records; never sent.
    Vec3 velocity;
    Quat rotation;
    int32_t shooterId = 0;
    // The activation counter modulo 16 and the shooter's team byte.
    uint32_t activationCount = 0;
    uint32_t shooterTeam = 0;
    // Not sent: the fields this projectile sends at all, set once by init; and on a receiver the count of the
    // record before, to tell a new flight.
    uint32_t enabledFields = 0;
    uint32_t previousActivationCount = 0;
    bool ended = false;
    bool exploded = false;
};

class IProjectileReplication;

struct ProjectileNetworkableTraits : NetworkableTraitsBase {
    using Record = ProjectileRecord;
    using Binding = IProjectileReplication*;
    using View = BoundView<IProjectileReplication>;
    using Kind = NetworkableKind<ProjectileNetworkableTraits>;
    static constexpr uint32_t c_classId = 39008;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.Projectile";
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr uint32_t c_minimumBits = 8;
    static constexpr uint32_t c_maskBits = 8;
    static constexpr bool c_snapshotWhenDisabled = true;
    static constexpr const char* c_readErrorText = "error READING data";

    static constexpr uint8_t c_rotationBit = 0;
    static constexpr uint8_t c_positionBit = 1;
    static constexpr uint8_t c_endedBit = 2;
    static constexpr uint8_t c_explodedBit = 3;
    static constexpr uint8_t c_launchPositionBit = 4;
    static constexpr uint8_t c_activationCountBit = 5;
    static constexpr uint8_t c_shooterIdBit = 6;
    static constexpr uint8_t c_shooterTeamBit = 7;
    // What every projectile sends; the damage type that hurts by who fired it from where sends all of it.
    static constexpr uint32_t c_commonFields = 0xAF;
    static constexpr int32_t c_listedDamageType = 3;

    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, position), c_positionBit, FieldCoding::Position, 0, 0.01f},
        {offsetof(Record, rotation), c_rotationBit, FieldCoding::Rotation, 12},
        {offsetof(Record, ended), c_endedBit, FieldCoding::Bool},
        {offsetof(Record, exploded), c_explodedBit, FieldCoding::Bool},
        {offsetof(Record, launchPosition), c_launchPositionBit, FieldCoding::Position, 0, 0.01f},
        {offsetof(Record, activationCount), c_activationCountBit, FieldCoding::Bits, 4},
        {offsetof(Record, shooterId), c_shooterIdBit, FieldCoding::Bits, 8},
        {offsetof(Record, shooterTeam), c_shooterTeamBit, FieldCoding::Bits, 2},
    };

    static Binding bind(IObject* object);
    static View viewOf(IObject* object, Binding projectile) { return {object, projectile}; }
    // The transform and how the flight ended.
    static void capture(const View& v, Record& r);
    // The first record starts a flight at its place, fired by nobody.
    static void captureInit(const View& v, Record& r);
    static void captureSnapshot(const View& v, Record& r);
    // A round at rest (disabled) changes only by its own steps, which mark it; one in flight moves every tick.
    static bool marksEveryChange(const View& v);
    static uint32_t wireMask(const Record& r, uint32_t mask) { return mask & r.enabledFields; }
    // A ghost given anew (its object out of the client's scope and back) may find the flight its last ghost left
    // under way: that flight is over, and the one read starts.
    static bool beforeRead(const View& v, uint32_t mask, bool& reset);
    static void beforeFields(Record& r) { r.previousActivationCount = r.activationCount; }
    // Starts, ends or explodes the local flight as the record says.
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool applyLock);
    // Linear or none; nothing moves an ended flight.
    static void predict(Kind& kind, float now);
};

using ProjectileNetworkable = ProjectileNetworkableTraits::Kind;

}  // namespace kesk::orn2::world
