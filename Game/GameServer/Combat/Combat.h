#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Object/ScoreManagerTypes.h"
#include "Game/GameServer/DebugLines.h"

namespace kesk::orn2::world {
class IArmor;
class IObject;
class IPlayer;
class IPlayerControlObject;
}  // namespace kesk::orn2::world

namespace kesk::vd {

class GameServer;
class VDPlayer;

// The rules that decide a fight, owned by the game server: what a projectile or a contact does (Hits.cpp), blasts
// and the damage they queue for the next playing tick, the damage itself with friendly fire, kills, team kills and
// the kick-back (Damage.cpp), a player's death (Death.cpp), the score events (ScoreEvents.cpp) and the tickets
// (Tickets.cpp). The world's contacts, damage and blasts reach it through the game's one holder (SimpleObjectView);
// it reaches the round's players, spawner and clients through its game server.
class Combat final {
public:
    explicit Combat(GameServer& server);
    ~Combat();
    Combat(const Combat&) = delete;
    Combat& operator=(const Combat&) = delete;

    // The armour of the object or of its nearest parent that has one; null when none has.
    static orn2::world::IArmor* nearestArmor(orn2::world::IObject* object);
    static bool isSoldier(orn2::world::IObject* object);
    // 0 straight ahead of the object, counting clockwise to 7, for a hit coming from that position.
    static uint8_t hitDirectionSector(const orn2::Mat4& objectTransform, const orn2::Vec3& hitPosition);
    // 0 for no damage up to 191 for three quarters of the maximum hit points or more.
    static uint8_t hitStrength(float damage, float maxHitPoints);

    // Hits, collisions and explosions.
    //
    // A projectile touched an object, or the ground without one: its impact, its direct damage to live armour and
    // its blast, which leaves out the armour it hit directly.
    void handleProjectileCollision(orn2::world::IObject* projectile, orn2::world::IObject* other,
                                   const orn2::Vec3& velocity, const orn2::Vec3& normal,
                                   const orn2::Vec3& relativeContact, int32_t projectileMaterial, int32_t hitMaterial);
    // An object that is not a projectile met another (null: the ground). The contact point is the object's
    // position plus the relative contact.
    void handleCollision(orn2::world::IObject* other, orn2::world::IObject* self, const orn2::Vec3& velocity,
                         const orn2::Vec3& normal, const orn2::Vec3& relativeContact, int32_t hitMaterial,
                         int32_t ownMaterial);
    void handleTerrainCollision(orn2::world::IObject* self, const orn2::Vec3& velocity, const orn2::Vec3& normal,
                                const orn2::Vec3& relativeContact, int32_t hitMaterial, int32_t ownMaterial);
    void handleObjectCollision(orn2::world::IObject* other, orn2::world::IObject* self, const orn2::Vec3& velocity,
                               const orn2::Vec3& normal, const orn2::Vec3& relativeContact, int32_t hitMaterial,
                               int32_t ownMaterial);
    // A blast: damage queued for the next playing tick for every armoured root within the radius and the crews
    // inside them, falling off with the distance (the vertical part scaled by yMod) and, for soldiers, with how
    // much of their body it sees; objects of their own are pushed. A radius that is not above 0 makes no blast.
    // `teamKillable` is not used.
    void handleExplosion(const orn2::Vec3& centre, float radius, int32_t material, float damage, int32_t attackerId,
                         orn2::world::IArmor* excludedArmour, int32_t attackerTeam, int32_t weaponId, float push,
                         orn2::world::IObject* ignoredObject, float yMod, bool teamKillable, bool noStatistics);
    // A blast of the world's (an armour's or a projectile's end): the slot after the attacker holds the excluded
    // armour, which the world never names (0), then come the team and the weapon; the source is the object the
    // blast ignores, and the flags ask for no statistics.
    void handleExplosion(const orn2::Vec3& position, float radius, int32_t material, float damage, int32_t attacker,
                         int32_t sparedArmour, int32_t team, int32_t weapon, float force, orn2::world::IObject* source,
                         float scale, bool countTeamKill, int32_t flags);
    // One object's share; true when it belongs to a player-control object of another team than the attacker's.
    bool applyExplosionToObject(orn2::world::IObject* object, const orn2::Vec3& centre, float inverseRadius,
                                float radius, int32_t material, float damage, int32_t attackerId,
                                orn2::world::IArmor* excludedArmour, int32_t attackerTeam, int32_t weaponId, float push,
                                orn2::world::IObject* ignoredObject, float yMod);
    // The share of a soldier's sample points (by its stance) that the blast sees: lying 3, crouching 9, standing
    // the same 9 counted out of 18.
    float explosionExposure(const orn2::Vec3& centre, float radius, orn2::world::IObject* soldier,
                            orn2::world::IObject* ignoredObject);
    // Whether nothing but the ignored object, and no ground, lies between the centre and centre + offset.
    bool isPointExposedToExplosion(const orn2::Vec3& centre, const orn2::Vec3& offset, orn2::world::IObject* soldier,
                                   orn2::world::IObject* ignoredObject);
    // What "game.drawDebug" recorded of the projectiles' hits.
    const DebugLines& getDebugLines() const { return m_debugLines; }
    // Empties what "game.drawDebug" recorded, and what the supply depots drew.
    void clearDebugLines();

    // Damage.
    //
    // Every hit point an object loses in play: nothing outside the playing status or without an armour on the
    // object or above it. Attacker -1 credits the attacker the armour remembers. True when the attacker was told
    // its hit landed. The armours' damage road.
    bool damageObject(orn2::world::IObject* object, float damage, int32_t attacker, int32_t attackerTeam,
                      int32_t weapon, const orn2::Vec3& hitPosition, int32_t scoreExtra, bool kickBackAllowed,
                      bool countsAsTeamKill);
    // The damage after god mode and the friendly-fire ratios of the object's side; only teams 1 and 2 scale.
    float applyFriendlyFire(orn2::world::IObject* object, float damage, int32_t attackerTeam, bool splash);
    // The damage itself: who hit from where, the occupants told, kills and team kills credited, the kick-back
    // dealt, then the hit points taken.
    void applyDamage(orn2::world::IObject* object, float damage, int32_t attacker, int32_t attackerTeam, int32_t weapon,
                     const orn2::Vec3& hitPosition, int32_t scoreExtra, bool splash, bool kickBackAllowed,
                     bool countsAsTeamKill);
    // An explosion's damage to an object, applied in the order queued by the next playing tick's upkeep.
    void queueDeferredDamage(uint32_t objectId, float damage, int32_t attacker, int32_t attackerTeam, int32_t weapon,
                             const orn2::Vec3& position);
    size_t getQueuedDamageCount() const { return m_deferredDamage[m_deferredDamageBuffer].size(); }
    // The playing step's damage, once per playing tick after the spawns: the queued blasts, the players of
    // destroyed vehicles, and those who stay outside the combat area.
    void updateDamage(float dt);

    // Deaths.
    //
    // A living player dies: the death scored (without a message when a kill was scored for it), its camera at the
    // place of death, its body finished, its respawn countdown, its team's tickets, and the teams kept in balance.
    void killPlayer(VDPlayer& player, bool diedByKill) { killPlayerInHit(player, diedByKill, nullptr); }
    // The victim lets its last team-killer off, unless team kills are punished by request; the killer's counts
    // go down again. Once per kill.
    void forgiveTeamKill(int32_t victimId);
    // The victim asks for its last team-killer to be punished, when team kills are punished by request: the
    // killer's counts go up, and at the kick count it is kicked, which the answer tells. Once per kill.
    bool punishTeamKill(int32_t victimId);
    // The same for the machine's own player; nothing without one.
    void TKForgive();
    void TKPunish();

    // An event of play that earns or costs points: logged while playing, counted, told to the admitted clients
    // (not when the player is its own victim) and, in capture the flag and team deathmatch, checked against the
    // score limit. The weapon is a template id, -1 for none.
    void handleScoreEvent(orn2::world::IPlayer* player, orn2::world::ScoreEventType kind, orn2::world::IPlayer* victim,
                          int32_t weaponId, int32_t scoreExtra);

    // Tickets. Teams other than 1 and 2 are ignored. A loss rate is per minute at 16 players and scales with the
    // player maximum of the moment it is set.
    //
    // The playing step's tickets, once per playing tick after the players' upkeep.
    void updateTicketRules(float dt);
    void setTicketLostPerMin(int32_t team, float rate);
    // The team's tickets now; a count past the signed range is a negative one and leaves none.
    void setCurrentNumberOfTickets(int32_t team, uint32_t count);
    // The team's starting tickets from a count per player, for half the player maximum, weighted by the team ratio.
    void setNumberOfTicketPerPlayer(int32_t team, uint32_t count);
    float getScaledTicketLostPerMin(int32_t team) const;
    // Seconds between two lost tickets; 0 for a rate that takes none.
    float getTicketLossInterval(int32_t team) const;
    void setAlternateTicketLostPerMin(float rate);
    float getScaledAlternateTicketLostPerMin() const { return m_scaledAlternateTicketLostPerMin; }
    // The objective mode's unscaled tickets, which the bleed and the deaths act on; the round start fills them.
    void setObjectiveTickets(int32_t team, int32_t count);
    int32_t getObjectiveTickets(int32_t team) const;
    // Seconds to the team's next lost ticket while it bleeds.
    float getTicketBleedTimer(int32_t team) const;
    // The round starts over: the alternate loss rate as a fresh game server has it.
    void resetTickets() { m_scaledAlternateTicketLostPerMin = 1000.0f; }
    // The round is past its first spawn window, after which the elimination setting allows no second life.
    bool isFirstSpawnWindowOver() const;
    // Seconds per ticket at a rate per minute; 0 for a rate that takes none (0, negative or not a number).
    static float ticketPeriod(float ratePerMinute);

private:
    struct DeferredDamage {
        uint32_t objectId;
        float damage;
        int32_t attacker;
        int32_t attackerTeam;
        int32_t weapon;
        orn2::Vec3 position;
    };

    // A living occupant of a destroyed object dies, credited to the attacker when there is one; a team killer at
    // the limit dies too.
    // One that came back to this vehicle by a fake entry first watches its wreck, and dies only when that left it
    // inside.
    // `landing` is the armour the hit under way destroys when it lands, null when it cannot.
    void killOccupant(VDPlayer& occupant, VDPlayer* attacker, int32_t weapon, int32_t scoreExtra, bool countsAsTeamKill,
                      orn2::world::IObject* destroyed, orn2::world::IPlayerControlObject* destroyedControl,
                      const orn2::world::IArmor* landing);
    // A death inside a hit that destroys the `landing` armour once it lands: a body of that armour is left to the
    // hit, which logs and plays its destruction once.
    void killPlayerInHit(VDPlayer& player, bool diedByKill, const orn2::world::IArmor* landing);
    void applyDeferredDamage();
    void killPlayersOfDestroyedVehicles();
    void damagePlayersOutsideArea(float dt);

    void placeDeathCamera(VDPlayer& player, orn2::world::IObject* vehicle);
    // The kit part the dying soldier held is let go; one it held in a vehicle goes.
    void releaseHeldKitPart(VDPlayer& player, orn2::world::IObject* formerDefault);
    float deathRespawnCountdown(VDPlayer& player);
    void chargeDeathTickets(VDPlayer& player);
    void balanceAfterDeath(VDPlayer& player);

    void restoreObjectiveTickets();
    void eliminateDeadTeams();
    void bleedTickets(float dt);
    void applyObjectiveProgress();
    // A ticket loss rate per minute at 16 players, scaled to the player maximum of the moment.
    float scaledTicketRate(float rate) const;

    GameServer& m_server;
    DebugLines m_debugLines;
    // One buffer fills while the other is applied, so damage dealt while applying waits for the next tick.
    std::vector<DeferredDamage> m_deferredDamage[2];
    uint32_t m_deferredDamageBuffer = 0;
    // Per team: the rate at the player maximum of the moment it was set, and the seconds per ticket.
    float m_scaledTicketLostPerMin[2] = {};
    float m_ticketLossInterval[2] = {};
    float m_scaledAlternateTicketLostPerMin = 1000.0f;
    int32_t m_objectiveTickets[2] = {};
    float m_ticketBleedTimer[2] = {};
};

}  // namespace kesk::vd
