#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Object/ScoreManagerTypes.h"

namespace kesk::orn2::world {

class FreeCamera;
class IObject;
class IObjectTemplate;
class IPlayer;

// What the world's objects ask of the running game: simple objects, armours, spawn points and groups, the round
// goals and the spectator cameras all reach it here, and the game hands each call to the part that owns it. The
// game sets the holder below while it exists; the world sits below the game and cannot reach it otherwise. Without
// one there are no bots, removal only kills the object, contacts reach no collision rules and nothing is damaged.
class ISimpleObjectGame {
public:
    virtual ~ISimpleObjectGame() = default;
    virtual bool isAiLevel() = 0;
    // Whether the running game has its server part. Only a server's armours take and deal damage, its spawn groups
    // decide by their points' rules, and its control points and objectives run their rules; a client's follow what
    // the server replicates.
    virtual bool hasServerPart() { return false; }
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

    // The armours' damage road, on the server part only: every hit point an object loses, coming back to its
    // armour through the object, and a blast of the armour's or a projectile's. A blast's slot after the attacker
    // is the armour it spares, which no world caller names (0).
    virtual bool damageObject(IObject* /*object*/, float /*amount*/, int32_t /*attacker*/, int32_t /*team*/,
                              int32_t /*weapon*/, const Vec3& /*position*/, int32_t /*scoreDetail*/,
                              bool /*kickBack*/, bool /*countTeamKill*/) {
        return false;
    }
    virtual void handleExplosion(const Vec3& /*position*/, float /*radius*/, int32_t /*material*/, float /*damage*/,
                                 int32_t /*attacker*/, int32_t /*sparedArmour*/, int32_t /*team*/, int32_t /*weapon*/,
                                 float /*force*/, IObject* /*source*/, float /*scale*/, bool /*countTeamKill*/,
                                 int32_t /*flags*/) {}

    // What spawn points and groups ask: the active combat area as its corner and extent (false while the game
    // uses none and the world's extent holds), the terrain material that damages whatever stands on it, and the
    // seconds of the round played.
    virtual bool getActiveCombatArea(float& /*x*/, float& /*z*/, float& /*width*/, float& /*depth*/) { return false; }
    virtual int32_t getMaterialToGiveDamage() { return 0; }
    virtual double getRoundTime() { return 0.0; }

    // What the spectator cameras ask: the round's status (1 playing, 2 round over, 3 pre-game, 4 paused, 5
    // restarting), the server's death camera type (0 rises over the death place, 1 rises and then turns to the
    // target), where a team's players look from before they spawn, and the player's own spectator camera.
    static constexpr int32_t c_statusPaused = 4;
    virtual int32_t getGameStatus() { return 0; }
    virtual int32_t getDeathCameraType() { return 1; }
    virtual Vec3 getBeforeSpawnCameraPosition(int32_t /*team*/) { return Vec3(); }
    virtual FreeCamera* getFreeCamera(IPlayer* /*player*/) { return nullptr; }

    // The folder of the level being played, ending in a separator (a mesh names its light map below it); empty
    // without a game.
    virtual const std::string& getGameLevelPath() {
        static const std::string c_noLevel;
        return c_noLevel;
    }
};

inline ISimpleObjectGame* simpleObjectGame = nullptr;

// The holder when the running game has its server part, else null.
inline ISimpleObjectGame* serverGame() {
    return simpleObjectGame && simpleObjectGame->hasServerPart() ? simpleObjectGame : nullptr;
}

}  // namespace kesk::orn2::world
