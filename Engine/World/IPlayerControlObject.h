#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IPlayerControlObject = 50373;

class ICameraObject;
class IPlayer;

// What a player can control: the positions of vehicles and stationary weapons, and the soldier. Weapons,
// projectiles, spawners, the vehicle finder and the game server reach a position, its player, its cameras, its
// weapons and its vehicle's team through it. The operations stand in the interface's own order; every one answers a
// neutral value until the class implementing it gives its own.
//
// Callers on the game side know some of them by other names; one name each is kept here:
//   releasePlayer -> detachPlayer          getPreviousPlayerId   -> getLastPlayerId
//   fake (enter)  -> force                 getPreviousPlayerTime -> getLastExitTime
//   fake (exit)   -> keepPlayer            switchToNextCamera    -> nextCamera
//   getPositions  -> getControlParts       getAllowedPositionIds -> getPcoPosIds
//   getEntryTarget -> getControlTarget     getObjectSpawnerId    -> getSpawnerId
//   showsPlayerCamera -> isArtPos (the artillery position is the one whose view follows a shell or a scout)
class IPlayerControlObject : public IBase {
public:
    // The controlling player, null while the position is empty, and the object that player controlled before it
    // entered (its soldier).
    virtual IPlayer* getPlayer() { return nullptr; }
    virtual IObject* getPlayerObject() { return nullptr; }
    virtual bool isOccupied() { return false; }
    // Who last left the position and when (game time in seconds); -1 for nobody yet.
    virtual int32_t getLastPlayerId() { return -1; }
    virtual double getLastExitTime() { return -1.0; }
    // Puts the player in; `force` takes the position even while it is occupied.
    virtual bool enter(IPlayer*, bool /*force*/) { return false; }
    // Takes the occupant out; `keepPlayer` leaves the player registered and the position occupied.
    virtual bool exit(bool /*keepPlayer*/) { return false; }
    // Forgets the player without moving its object or handing control back to it; answers that object.
    virtual IObject* detachPlayer() { return nullptr; }
    // The position's id within its vehicle, by which cameras and seats find it; -1 until it is fixed, and then set
    // only once.
    virtual int32_t getPcoId() { return -1; }
    virtual void setPcoId(int32_t) {}
    // The position's cameras ordered by camera id; a player entering looks through the first.
    virtual const std::vector<ICameraObject*>& getCameras() {
        static const std::vector<ICameraObject*> none;
        return none;
    }
    virtual void nextCamera() {}
    // The camera the occupant's view uses now; null for none.
    virtual ICameraObject* getCamera() { return nullptr; }
    // On a vehicle's root: every position of the vehicle by its position id.
    virtual const std::map<int32_t, IPlayerControlObject*>& getControlParts() {
        static const std::map<int32_t, IPlayerControlObject*> none;
        return none;
    }
    // The position ids its template lists; empty allows every position.
    virtual const std::vector<int32_t>& getPcoPosIds() {
        static const std::vector<int32_t> none;
        return none;
    }
    // The position whose controls this position's occupant drives, which a player entering here enters.
    virtual IPlayerControlObject* getControlTarget() { return this; }
    virtual void clearWeapons() {}
    virtual void addWeapon(IObject*) {}
    virtual int32_t getWeaponCount() { return static_cast<int32_t>(getWeapons().size()); }
    virtual const std::vector<IObject*>& getWeapons() {
        static const std::vector<IObject*> none;
        return none;
    }
    virtual IObject* getWeapon(int32_t) { return nullptr; }
    // Submarine, sonar and artillery positions.
    virtual bool isSubPos() { return false; }
    virtual bool isSonarPos() { return false; }
    virtual bool isArtPos() { return false; }
    // On the vehicle's root position: occupants set the vehicle's team, the last one out clears it.
    virtual void addOccupant(int32_t /*team*/) {}
    virtual void removeOccupant() {}
    // The side it fights for: its player's team, 0 while nobody sits in it.
    virtual int32_t getTeam() { return teamOf(getPlayer()); }
    virtual void addSteeredPart(IObject*) {}
    virtual void removeSteeredPart(IObject*) {}
    // Seconds an abandoned vehicle lasts; -1 for ever.
    virtual void setTimeToLive(float) {}
    // What is left of that time (0 once an abandoned vehicle has begun to take damage); -1 for ever.
    virtual float getTimeToLive() { return -1.0f; }
    // The object spawner that made it; -1 for none.
    virtual void setSpawnerId(int32_t) {}
    virtual int32_t getSpawnerId() { return -1; }
    virtual void setHeldBySpawner(bool) {}
    virtual bool isHeldBySpawner() { return false; }
    // Template values: where the name tag floats, the spare vector and factor, the camera shake and the field of
    // view the position's view takes (radians; 0 for none).
    virtual const Vec3& getNameTagOffset() { return zeroVector(); }
    virtual const Vec3& getSpareVector() { return zeroVector(); }
    virtual float getSpareFactor() { return 0.0f; }
    virtual float getVehicleCameraShake() { return 0.0f; }
    virtual float getVehicleFov() { return 0.0f; }

    // Beyond the interface's own operations, what our callers ask of every position:
    // the positions that have a player, in the object's own order; an object of one position is that position.
    virtual std::vector<IPlayerControlObject*> getOccupiedPositions() {
        if (getPlayer()) return {this};
        return {};
    }
    // Where a following camera looks from, relative to the player's soldier, and how far back it stays.
    virtual Vec3 getCameraOffset() { return Vec3(); }
    virtual float getCameraDistanceFactor() { return 1.0f; }
    // The soldier pose a seated soldier's eye is computed in; -1 for none.
    virtual int32_t getSeatPose() { return -1; }
    // The camera list the shared camera-list builders append to (rebuildCameraLists); null for a position whose
    // list is fixed.
    virtual std::vector<ICameraObject*>* getCameraListToBuild() { return nullptr; }
    // A list of ids the object keeps for whoever fills it: added once, removed when present.
    virtual void addTrackedId(uint32_t) {}
    virtual void removeTrackedId(uint32_t) {}

protected:
    ~IPlayerControlObject() override = default;

private:
    static const Vec3& zeroVector() {
        static const Vec3 zero;
        return zero;
    }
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
