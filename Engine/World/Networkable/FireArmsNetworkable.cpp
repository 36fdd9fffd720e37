/*
 * Carries a weapon's rounds and magazine count between the weapon and its record. captureInit
 * reads the weapon itself, while later snapshots, the trailer and applyRead work on its ammunition
 * source. The magazine size and the unlimited setting come from the weapon in every case.
 */
#include "Engine/World/Networkable/FireArmsNetworkable.h"

#include "Engine/World/IFireArmsReplication.h"

namespace kesk::orn2::world {

namespace {

// A weapon that names no source is its own, so the result is null only for a null weapon. The
// callers rely on this when they use the weapon after checking just the source.
IFireArmsReplication* ammunitionSourceOf(IFireArmsReplication* weapon) {
    IFireArmsReplication* source = weapon ? weapon->getAmmunitionSource() : nullptr;
    return source ? source : weapon;
}

// An unlimited setting is recorded as -1 in place of the count; a setting of 5 with 3 magazines
// left records 3. An empty list counts as 0 rounds.
void captureMagazines(const IFireArmsReplication* weapon, int32_t numOfMag, FireArmsRecord& r) {
    r.rounds = weapon->getMagazineCount() > 0 ? weapon->getFirstMagazineRounds() : 0;
    r.magazines = numOfMag == FireArmsNetworkableTraits::c_unlimited ? numOfMag : weapon->getMagazineCount();
}

}  // namespace

IFireArmsReplication* FireArmsNetworkableTraits::bind(IObject* object) { return fireArmsReplicationOf(object); }

void FireArmsNetworkableTraits::captureInit(const View& v, Record& r) {
    if (IFireArmsReplication* weapon = v.bound) captureMagazines(weapon, weapon->getNumOfMag(), r);
}

void FireArmsNetworkableTraits::captureSnapshot(const View& v, Record& r) {
    IFireArmsReplication* weapon = v.bound;
    if (IFireArmsReplication* source = ammunitionSourceOf(weapon)) captureMagazines(source, weapon->getNumOfMag(), r);
}

FieldScope FireArmsNetworkableTraits::scope(const View& v, uint32_t) {
    FieldScope scope;
    IFireArmsReplication* weapon = v.bound;
    scope.limit = weapon ? weapon->getMagSize() : c_unlimited;
    scope.secondLimit = weapon ? weapon->getNumOfMag() : c_unlimited;
    return scope;
}

// Adds no bits to the stream; the write is only the occasion to raise the flag.
void FireArmsNetworkableTraits::writeTrailer(Kind& kind, io::BitStream&) {
    IFireArmsReplication* source = ammunitionSourceOf(kind.m_object ? kind.m_binding : nullptr);
    if (!source) return;
    const int32_t rounds = source->getMagazineCount() > 0 ? source->getFirstMagazineRounds() : 0;
    if (rounds < 1) source->raiseEmptyMagazineFlag();
    else source->raiseLoadedMagazineFlag();
}

void FireArmsNetworkableTraits::applyRead(const View& v, const Record& r, uint32_t mask, bool, bool) {
    IFireArmsReplication* weapon = v.bound;
    IFireArmsReplication* source = ammunitionSourceOf(weapon);
    if (mask == 0 || !source) return;
    const int32_t magSize = weapon->getMagSize();
    // The resize comes before the rounds, which need a first magazine to go into: with an empty
    // list, a record of 2 magazines and 30 rounds first makes two, then sets the first to 30.
    if (has(mask, c_magazinesBit) && weapon->getNumOfMag() != c_unlimited && r.magazines >= 0 &&
        r.magazines != source->getMagazineCount())
        source->resizeMagazines(r.magazines, magSize);
    // The record's count is tested even when only the rounds bit is set, so a count of -1 or 0
    // leaves the rounds alone.
    if (has(mask, c_roundsBit) && magSize != c_unlimited && r.magazines > 0 && source->getMagazineCount() > 0) {
        source->setFirstMagazineRounds(r.rounds);
        if (r.rounds > 0) source->raiseLoadedMagazineFlag();
        else source->raiseEmptyMagazineFlag();
    }
}

}  // namespace kesk::orn2::world
