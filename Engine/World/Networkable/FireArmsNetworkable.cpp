#include "Engine/World/Networkable/FireArmsNetworkable.h"

#include "Engine/World/IFireArmsReplication.h"

namespace kesk::orn2::world {

namespace {

IFireArmsReplication* ammunitionSourceOf(IObject* object) {
    IFireArmsReplication* weapon = fireArmsReplicationOf(object);
    IFireArmsReplication* source = weapon ? weapon->getAmmunitionSource() : nullptr;
    return source ? source : weapon;
}

void captureMagazines(const IFireArmsReplication* weapon, int32_t numOfMag, FireArmsRecord& r) {
    r.rounds = weapon->getMagazineCount() > 0 ? weapon->getFirstMagazineRounds() : 0;
    r.magazines = numOfMag == FireArmsNetworkableTraits::c_unlimited ? numOfMag : weapon->getMagazineCount();
}

}  // namespace

void FireArmsNetworkableTraits::captureInit(IObject* object, Record& r) {
    if (IFireArmsReplication* weapon = fireArmsReplicationOf(object)) captureMagazines(weapon, weapon->getNumOfMag(), r);
}

void FireArmsNetworkableTraits::captureSnapshot(IObject* object, Record& r) {
    IFireArmsReplication* weapon = fireArmsReplicationOf(object);
    if (IFireArmsReplication* source = ammunitionSourceOf(object)) captureMagazines(source, weapon->getNumOfMag(), r);
}

FieldScope FireArmsNetworkableTraits::scope(IObject* object, uint32_t) {
    FieldScope scope;
    IFireArmsReplication* weapon = fireArmsReplicationOf(object);
    scope.limit = weapon ? weapon->getMagSize() : c_unlimited;
    scope.secondLimit = weapon ? weapon->getNumOfMag() : c_unlimited;
    return scope;
}

void FireArmsNetworkableTraits::writeTrailer(Kind& kind, io::BitStream&) {
    IFireArmsReplication* source = ammunitionSourceOf(kind.m_object);
    if (!source) return;
    const int32_t rounds = source->getMagazineCount() > 0 ? source->getFirstMagazineRounds() : 0;
    if (rounds < 1) source->raiseEmptyMagazineFlag();
    else source->raiseLoadedMagazineFlag();
}

void FireArmsNetworkableTraits::applyRead(IObject* object, const Record& r, uint32_t mask, bool, bool) {
    IFireArmsReplication* weapon = fireArmsReplicationOf(object);
    IFireArmsReplication* source = ammunitionSourceOf(object);
    if (mask == 0 || !source) return;
    const int32_t magSize = weapon->getMagSize();
    if (has(mask, c_magazinesBit) && weapon->getNumOfMag() != c_unlimited && r.magazines >= 0 &&
        r.magazines != source->getMagazineCount())
        source->resizeMagazines(r.magazines, magSize);
    if (has(mask, c_roundsBit) && magSize != c_unlimited && r.magazines > 0 && source->getMagazineCount() > 0) {
        source->setFirstMagazineRounds(r.rounds);
        if (r.rounds > 0) source->raiseLoadedMagazineFlag();
        else source->raiseEmptyMagazineFlag();
    }
}

}  // namespace kesk::orn2::world
