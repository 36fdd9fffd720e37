#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Networkable/NetworkableKind.h"

namespace kesk::orn2::world {

// A weapon's ammunition: the rounds of its current magazine and how many magazines it has (-1 for unlimited).
struct FireArmsRecord {
    float localClock = 0.0f;
    float timeStamp = 0.0f;
    int32_t rounds = 0;
    int32_t magazines = 0;
};

// Both values go one up, so -1 travels as 0; each write tells the weapon's fire states whether its magazine is
// empty. What a broken read held is applied all the same.
class IFireArmsReplication;

struct FireArmsNetworkableTraits : NetworkableTraitsBase {
    using Record = FireArmsRecord;
    using Binding = IFireArmsReplication*;
    using View = BoundView<IFireArmsReplication>;
    using Kind = NetworkableKind<FireArmsNetworkableTraits>;
    static constexpr uint32_t c_classId = 39009;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.FireArms";
    static constexpr uint32_t c_fullUpdateMask = 0xFFFFFFFF;
    static constexpr uint32_t c_minimumBits = 2;
    static constexpr uint32_t c_maskBits = 2;
    static constexpr bool c_consultsInfo = false;
    static constexpr bool c_appliesAfterError = true;
    static constexpr uint8_t c_roundsBit = 0;
    static constexpr uint8_t c_magazinesBit = 1;
    static constexpr int32_t c_unlimited = -1;

    // Each from -1 up to the template's magSize or numOfMag.
    static constexpr NetworkableField c_fields[] = {
        {offsetof(Record, rounds), c_roundsBit, FieldCoding::RangedToLimit, 0, -1.0f, 0.0f, -1, 0},
        {offsetof(Record, magazines), c_magazinesBit, FieldCoding::RangedToLimit, 0, -1.0f, 0.0f, -1, 1},
    };

    static Binding bind(IObject* object);
    static View viewOf(IObject* object, Binding weapon) { return {object, weapon}; }
    // The first record is the weapon's own; later ones its ammunition source's.
    static void captureInit(const View& v, Record& r);
    static void captureSnapshot(const View& v, Record& r);
    static FieldScope scope(const View& v, uint32_t fields);
    // Raises the source's empty- or loaded-magazine flag.
    static void writeTrailer(Kind& kind, io::BitStream& stream);
    // Cuts or fills the source's magazine list and loads its current magazine.
    static void applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool applyLock);
};

using FireArmsNetworkable = FireArmsNetworkableTraits::Kind;

}  // namespace kesk::orn2::world
