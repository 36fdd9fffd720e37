#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// What the fire-arms networkable reads of a weapon's magazines and hands back to them. Fire arms implement it.
class IFireArmsReplication {
public:
    // The weapon whose magazines this one fires from: its linked weapon when it has one, else itself.
    virtual IFireArmsReplication* getAmmunitionSource() = 0;
    // The template's "ObjectTemplate.magSize" and "ObjectTemplate.numOfMag"; -1 for unlimited.
    virtual int32_t getMagSize() const = 0;
    virtual int32_t getNumOfMag() const = 0;
    // The magazine list, the current magazine first.
    virtual int32_t getMagazineCount() const = 0;
    // The rounds of the current magazine; 0 without one.
    virtual int32_t getFirstMagazineRounds() const = 0;
    virtual void setFirstMagazineRounds(int32_t rounds) = 0;
    // Cuts the list to `count` magazines, or appends magazines of `rounds` each up to it.
    virtual void resizeMagazines(int32_t count, int32_t rounds) = 0;
    // The two flags the weapon's fire states consume.
    virtual void raiseEmptyMagazineFlag() = 0;
    virtual void raiseLoadedMagazineFlag() = 0;

protected:
    ~IFireArmsReplication() = default;
};

// The object as fire arms, null for any other object.
inline IFireArmsReplication* fireArmsReplicationOf(IObject* object) {
    return dynamic_cast<IFireArmsReplication*>(object);
}

}  // namespace kesk::orn2::world
