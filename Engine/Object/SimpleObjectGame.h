#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Object/ScoreManagerTypes.h"

namespace kesk::orn2::world {

class IObject;
class IObjectTemplate;
class IPlayer;

// What simple objects ask of the running game besides the armour's damage road (ArmorGame.h, whose holder also
// tells whether the game has its server part). The game sets the holder below while it exists; the world sits
// below the game and cannot reach it otherwise. Without one there are no bots, removal only kills the object and
// contacts reach no collision rules.
class ISimpleObjectGame {
public:
    virtual ~ISimpleObjectGame() = default;
    virtual bool isAiLevel() = 0;
    // A game that talks to others over the network (the server always does): dropped kits live for a time there.
    virtual bool isNetworked() { return false; }
    // Takes the object out of the game.
    virtual void destroyObject(IObject* object) = 0;
    // The game's collision rules for a contact of an object that is not a projectile: `object` met `other` (null
    // for the ground), with `material` its own side's and `otherMaterial` the other side's.
    virtual void handleCollision(IObject* other, IObject* object, const Vec3& speed, const Vec3& normal,
                                 const Vec3& relativePosition, int32_t otherMaterial, int32_t material) = 0;
    virtual void handleProjectileCollision(IObject* projectile, IObject* other, const Vec3& speed,
                                           const Vec3& normal, const Vec3& relativePosition, int32_t material,
                                           int32_t otherMaterial) = 0;
    // A player gets into the player-control object at or above `vehicle` (`isDefault`: it becomes the player's own
    // object), or out of what it controls; a fake move is part of a larger one. False when refused.
    virtual bool enterVehicle(IPlayer* player, IBase* vehicle, bool isDefault, bool isFake) = 0;
    virtual bool exitVehicle(IPlayer* player, bool isFake) = 0;

    // The round goals: the game's handling of a score event (its log entry, the score manager, the clients and
    // the score limit), the round's status set from the world (an objective's award ends the round), and
    // "game.objectiveAttackerTicketsMod" as a share (100 is 1).
    virtual void handleScoreEvent(IPlayer* player, ScoreEventType type, IPlayer* victim, int32_t weaponId,
                                  int32_t extra) = 0;
    virtual void setGameStatus(int32_t status) = 0;
    virtual float getObjectiveTicketFactor() = 0;
    // The game's tick counter in seconds.
    virtual double getGameTime() { return 0.0; }
    // The input tick of the player whose input is being applied (it seeds a shot's spread and recoil, so they come
    // out alike everywhere); 0 without a game.
    virtual int32_t getInputTick() { return 0; }
    // The game's list of projectiles in play (type-3 projectiles join it when activated, every projectile leaves it
    // when it ends); adding one twice keeps it once. Without a game nothing is listed.
    virtual void addProjectile(IObject* /*projectile*/) {}
    virtual void removeProjectile(IObject* /*projectile*/) {}
    // An effect of the template at a place, facing `direction`; nothing on a dedicated server, which shows none.
    virtual void createEffectAt(const Vec3& /*position*/, IObjectTemplate* /*effect*/, const Vec3& /*direction*/) {}
    // Whether this machine shows the effects only a player sees (a projectile's start effect); never on the server.
    virtual bool showsLocalEffects() { return false; }
    // A special game event of `kind` to the player (kind 0: his weapon's ammunition rose).
    virtual void sendSpecialGameEvent(int32_t /*kind*/, IPlayer* /*player*/) {}
    // An item (a flag, a kit, a hand weapon) taken by a player into its carrier, or let go of by the carrier that
    // holds it: the game's pick-up and drop, which flags and flag bases call. Without a game nothing changes hands.
    virtual void handlePickup(IObject* /*item*/, IPlayer* /*player*/, IObject* /*carrier*/) {}
    virtual void handleDrop(IObject* /*item*/, IPlayer* /*player*/, IObject* /*carrier*/) {}
    // `count` objects of the template made for every client, each with its networkable; one that could not be made
    // is left out, so fewer may come. None without a game.
    virtual std::vector<IObject*> createMultipleObjects(IObjectTemplate* /*objectTemplate*/, int32_t /*count*/) {
        return {};
    }
    // An object of the template at a place and rotation, told to the clients; null when refused or without a game.
    virtual IObject* createObjectAt(IObjectTemplate* /*objectTemplate*/, const Vec3& /*position*/,
                                    const Vec3& /*rotation*/) {
        return nullptr;
    }
    // One shot of the template (a weapon's or a vehicle's) in the player's statistics.
    virtual void countShot(IPlayer* /*player*/, int32_t /*templateId*/) {}
    // The player launched itself as the vehicle `rootId` names (a weapon that fires vehicles) at the game time now.
    virtual void noteVehicleLaunch(IPlayer* /*player*/, int32_t /*rootId*/) {}
    // The kit templates "game.setKit" registered, by team × 256 + kit type; null without a game.
    virtual const std::map<int32_t, std::string>* getKitTable() { return nullptr; }
    // "game.maxNrOfPlayers"; 0 without a game.
    virtual int32_t getMaxNrOfPlayers() { return 0; }
    // Tells the clients that the spawner of that number made its object on a player's use.
    virtual void triggerObjectSpawner(uint32_t /*spawnerNumber*/) {}
    // The folder of the level being played, ending in a separator (a mesh names its light map below it); empty
    // without a game.
    virtual const std::string& getGameLevelPath() {
        static const std::string c_noLevel;
        return c_noLevel;
    }
};

inline ISimpleObjectGame* simpleObjectGame = nullptr;

}  // namespace kesk::orn2::world
