#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/IObject.h"
#include "Engine/World/IPlayer.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IPlayerControlObject = 50373;

class ICameraObject;
class IPlayer;

// What a player can control: vehicles, stationary weapons and soldiers. The contact rules need only where it was
// spawned and the entry points whether it is taken; the cameras ask for the position's id, its soldier's seat pose
// and its field of view. Every operation answers a neutral value until the vehicles give it theirs.
class IPlayerControlObject : public IBase {
public:
    // The object came from an object spawner.
    virtual bool hasObjectSpawner() = 0;
    virtual ObjectId getObjectSpawnerId() = 0;
    virtual bool isOccupied() = 0;
    // The position's cameras ordered by camera id; a player entering looks through the first.
    virtual const std::vector<ICameraObject*>& getCameras() {
        static const std::vector<ICameraObject*> none;
        return none;
    }
    // The camera the occupant's view uses now; null for none.
    virtual ICameraObject* getCamera() { return nullptr; }
    // On a vehicle's root: every position of the vehicle by its position id.
    virtual const std::map<int32_t, IPlayerControlObject*>& getControlParts() {
        static const std::map<int32_t, IPlayerControlObject*> none;
        return none;
    }
    // The position ids its template lists.
    virtual const std::vector<int32_t>& getPcoPosIds() {
        static const std::vector<int32_t> none;
        return none;
    }
    // The position whose controls this position's occupant drives.
    virtual IPlayerControlObject* getControlTarget() { return this; }
    virtual void clearWeapons() {}
    virtual void addWeapon(IObject*) {}
    virtual int32_t getWeaponCount() { return static_cast<int32_t>(getWeapons().size()); }
    virtual const std::vector<IObject*>& getWeapons() {
        static const std::vector<IObject*> none;
        return none;
    }
    virtual IObject* getWeapon(int32_t) { return nullptr; }
    // Puts the player in; `fake` enters without the position's own reactions.
    virtual bool enter(IPlayer*, bool /*fake*/) { return false; }
    virtual bool exit(bool /*fake*/) { return false; }
    // Forgets the player without handing control back to its soldier; answers that soldier.
    virtual IObject* detachPlayer() { return nullptr; }
    // The position's id within its vehicle, by which cameras and seats find it; -1 until it is fixed.
    virtual int32_t getPcoId() { return -1; }
    // The controlling player, null while the position is empty, and that player's soldier.
    virtual IPlayer* getPlayer() { return nullptr; }
    virtual IObject* getPlayerObject() { return nullptr; }
    // The positions that have a player, in the object's own order; an object of one position is that position.
    virtual std::vector<IPlayerControlObject*> getOccupiedPositions() {
        if (getPlayer()) return {this};
        return {};
    }
    // The side it fights for: its player's team, 0 while nobody sits in it.
    virtual int32_t getTeam() { return teamOf(getPlayer()); }
    // Where a following camera looks from, relative to the player's soldier, and how far back it stays.
    virtual Vec3 getCameraOffset() { return Vec3(); }
    virtual float getCameraDistanceFactor() { return 1.0f; }
    // The soldier pose a seated soldier's eye is computed in; -1 for none.
    virtual int32_t getSeatPose() { return -1; }
    // The field of view the position's view takes, in radians; 0 for none.
    virtual float getVehicleFov() { return 0.0f; }

protected:
    ~IPlayerControlObject() override = default;
};

// The nearest object, the object itself first, that a player can control; `found` is that object.
inline IPlayerControlObject* findControlObjectAbove(IObject* object, IObject** found = nullptr) {
    for (IObject* at = object; at; at = at->m_parent)
        if (auto* control = queryAs<IPlayerControlObject>(at, IID_IPlayerControlObject)) {
            if (found) *found = at;
            return control;
        }
    return nullptr;
}

// An object spawner as the objects it spawned see it, reached from the spawner object itself.
class IObjectSpawnerHold {
public:
    // The object it spawned while it still holds it at the spawner; -1 for none.
    virtual int32_t getHeldObjectId() = 0;

protected:
    ~IObjectSpawnerHold() = default;
};

}  // namespace kesk::orn2::world
