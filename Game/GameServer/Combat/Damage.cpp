// Damage in play: friendly fire, who hit what from where, the occupants of a destroyed soldier or vehicle killed
// and credited, team killers counted, and the kick-back on the attacker; then each playing tick's queued blasts,
// the players of destroyed vehicles and those who stay outside the combat area.
#include <cmath>
#include <vector>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAICollisionHandler.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/SimpleObject.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerVisit.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// cos 22.5 and cos 67.5 degrees: the edges of the eight sectors of 45 degrees.
constexpr float c_sectorEdgeNear = 0.9238f;
constexpr float c_sectorEdgeFar = 0.3826f;
constexpr float c_strongestHitShare = 0.75f;
// A kick-back this small is not worth a hit.
constexpr float c_smallestKickBack = 0.01f;

bool isDestroyed(world::IObject* object) {
    world::IArmor* armor = Combat::nearestArmor(object);
    return armor && armor->isDestroyed();
}

}  // namespace

bool Combat::isSoldier(world::IObject* object) {
    return object && object->m_template && object->m_template->getClassId() == world::CID_VDSoldierTemplate;
}

uint8_t Combat::hitStrength(float damage, float maxHitPoints) {
    float share = maxHitPoints > 0.0f ? damage / maxHitPoints : (damage > 0.0f ? 1.0f : 0.0f);
    // Written so that a NaN gives no strength.
    if (!(share > 0.0f)) share = 0.0f;
    if (share > c_strongestHitShare) share = c_strongestHitShare;
    return static_cast<uint8_t>(share * 255.0f);
}

uint8_t Combat::hitDirectionSector(const Mat4& objectTransform, const Vec3& hitPosition) {
    Mat4 look;
    Mat4::setLookAt(look, objectTransform.row(3), hitPosition, Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 towardsAttack = look.row(2);
    const float ahead = dot(objectTransform.row(2), towardsAttack);
    // Straight along the forward axis counts as the left side.
    const bool right = dot(objectTransform.row(0), towardsAttack) > 0.0f;
    if (ahead > c_sectorEdgeNear) return 0;
    if (ahead > c_sectorEdgeFar) return right ? 1 : 7;
    if (ahead > -c_sectorEdgeFar) return right ? 2 : 6;
    if (ahead > -c_sectorEdgeNear) return right ? 3 : 5;
    return 4;
}

bool Combat::damageObject(world::IObject* object, float damage, int32_t attacker, int32_t attackerTeam, int32_t weapon,
                          const Vec3& hitPosition, int32_t scoreExtra, bool kickBackAllowed, bool countsAsTeamKill) {
    if (!object || m_server.getGameStatus() != GameServer::c_statusPlaying) return false;
    world::IArmor* armor = nearestArmor(object);
    if (!armor) return false;
    bool indicated = false;
    if (attacker == -1) {
        // Damage without an attacker (kick-back, a dying body, the terrain) is the last hitter's doing.
        attacker = armor->getLastAttacker();
        weapon = armor->getLastAttackerWeapon();
    } else if (m_server.getOwner() && m_server.getOwner()->isServerHitIndication() && weapon >= 0) {
        VDPlayer* hitter = findVDPlayer(attacker);
        world::IPlayerControlObject* target = world::findControlObjectAbove(object);
        if (hitter && target && target->getTeam() != 0) {
            m_server.sendSpecialGameEvent(1, hitter);
            hitter->countBulletGivingDamage(static_cast<uint32_t>(weapon));
            indicated = true;
        }
    }
    damage = applyFriendlyFire(object, damage, attackerTeam, false);
    applyDamage(object, damage, attacker, attackerTeam, weapon, hitPosition, scoreExtra, false, kickBackAllowed,
                countsAsTeamKill);
    return indicated;
}

float Combat::applyFriendlyFire(world::IObject* object, float damage, int32_t attackerTeam, bool splash) {
    if (m_server.getRules().godMode)
        if (VDPlayer* local = toVDPlayer(findLocalPlayer())) {
            world::IObject* vehicle = local->getVehicle();
            if (object == local->getDefaultVehicle() ||
                (vehicle && (object == vehicle || object == world::getRootObject(vehicle))))
                return 0.0f;
        }
    if (attackerTeam != 1 && attackerTeam != 2) return damage;
    world::IObject* controlled = nullptr;
    world::IPlayerControlObject* control = world::findControlObjectAbove(object, &controlled);
    if (!control || control->getTeam() != attackerTeam) return damage;
    if (isSoldier(controlled))
        return damage * (splash ? m_server.getRules().soldierFFRatioOnSplash : m_server.getRules().soldierFFRatio);
    return damage * (splash ? m_server.getRules().vehicleFFRatioOnSplash : m_server.getRules().vehicleFFRatio);
}

void Combat::applyDamage(world::IObject* object, float damage, int32_t attacker, int32_t, int32_t weapon,
                         const Vec3& hitPosition, int32_t scoreExtra, bool splash, bool kickBackAllowed,
                         bool countsAsTeamKill) {
    world::IArmor* armor = nearestArmor(object);
    if (!armor || armor->isDestroyed()) return;
    VDPlayer* hitter = attacker < 0 ? nullptr : findVDPlayer(attacker);
    if (hitter) {
        armor->setLastAttacker(attacker);
        armor->setLastAttackerWeapon(weapon);
        armor->setCountTeamKill(countsAsTeamKill);
    }
    // Where the hit came from, seen from the tree's root.
    const Vec3 root = world::getRootObject(object)->getPosition();
    armor->setLastHitPosition(hitPosition.x - root.x, hitPosition.y - root.y, hitPosition.z - root.z);
    if (!object->m_template || !object->m_template->queryClass(world::CID_SimpleObjectTemplate)) return;

    bool teamDamage = false;
    if (world::IPlayerControlObject* control = world::findControlObjectAbove(object)) {
        const bool destroyed = armor->getHitPoints() - damage <= world::c_armorDestroyedHitPoints;
        if (destroyed)
            m_server.logEvent(
                "destroyVehicle", hitter ? hitter->getId() : -1,
                {{"vehicle", 0, object->m_template->getName(), true}, {"vehicle_pos", object->getPosition()}});
        const uint8_t sector = hitDirectionSector(object->getTransform(), hitPosition);
        const uint8_t strength = hitStrength(damage, armor->getMaxHitPoints());
        // Taken first: a death takes its player out of the seat.
        std::vector<VDPlayer*> occupants;
        for (world::IPlayerControlObject* position : control->getOccupiedPositions())
            if (VDPlayer* occupant = toVDPlayer(position->getPlayer())) occupants.push_back(occupant);
        world::IPlayer* local = findLocalPlayer();
        // The armour refuses an amount that is no finite number, so only a finite hit finishes the body itself.
        const world::IArmor* landing = destroyed && std::isfinite(damage) ? armor : nullptr;
        for (VDPlayer* occupant : occupants) {
            // A dead player still listed has no second death: it is only taken out.
            if (destroyed) {
                if (occupant->isAlive())
                    killOccupant(*occupant, hitter, weapon, scoreExtra, countsAsTeamKill, object, control,
                                 landing);
                else
                    m_server.exitVehicle(occupant, false);
            }
            if (static_cast<world::IPlayer*>(occupant) != local && m_server.getPacketPump())
                if (ClientConnection* connection =
                        m_server.getPacketPump()->findConnectionByPlayerId(occupant->getId()))
                    sendGameEvent(connection->getGameEventManager(), HitFromPosEvent(sector, strength));
            if (hitter && hitter != occupant && hitter->getTeam() == occupant->getTeam()) teamDamage = true;
        }
    }

    if (hitter && weapon >= 0 && world::aiCollisionHandler)
        world::aiCollisionHandler->onDamage(object, damage, attacker, weapon, hitPosition);

    if (teamDamage && kickBackAllowed) {
        const float kickBack = damage * (splash ? m_server.getRules().kickBackOnSplash : m_server.getRules().kickBack);
        // No attacker: the attacker's soldier is credited to whoever hit it last.
        if (kickBack > c_smallestKickBack)
            damageObject(hitter->getDefaultVehicle(), kickBack, -1, -1, -1, Vec3(), -1, false, countsAsTeamKill);
    }

    // The object's own damage operation, so that a soldier reacts to the hit and plays its death.
    if (auto* simple = dynamic_cast<world::SimpleObject*>(object))
        simple->addDamage(damage);
    else if (damage > 0.0f)
        armor->addDamage(damage);
    else
        armor->repair(-damage);
}

void Combat::killOccupant(VDPlayer& occupant, VDPlayer* attacker, int32_t weapon, int32_t scoreExtra,
                          bool countsAsTeamKill, world::IObject* destroyed,
                          world::IPlayerControlObject* destroyedControl, const world::IArmor* landing) {
    // A player that came back to this vehicle watches its wreck from the one it came from, and keeps that view:
    // it dies only if the way back left it in the wreck.
    const bool reEntered = occupant.getReEntryId() != -1;
    if (reEntered) {
        m_server.getCameras().sendVehicleDeathCamera(destroyed, &occupant, destroyedControl);
        if (world::findControlObjectAbove(occupant.getVehicle()) != destroyedControl) return;
    }
    if (!attacker) {
        killPlayerInHit(occupant, false, landing);
        return;
    }
    if (attacker->getTeam() != occupant.getTeam()) {
        handleScoreEvent(attacker, world::SEKill, &occupant, weapon, scoreExtra);
        killPlayerInHit(occupant, true, landing);
    } else if (!countsAsTeamKill) {
        killPlayerInHit(occupant, false, landing);
    } else {
        handleScoreEvent(attacker, world::SETK, &occupant, weapon, scoreExtra);
        const bool counted = !attacker->isAi() && !occupant.isAi() && attacker != &occupant &&
                             static_cast<world::IPlayer*>(attacker) != findLocalPlayer();
        if (counted) {
            occupant.setTeamKillPunishMarker(attacker->getId() + VDPlayer::c_markCountedSinceDeath);
            // With punishment by request the victim decides; otherwise every team kill counts.
            if (!m_server.getRules().tkPunishMode) {
                attacker->setTotalTeamKills(attacker->getTotalTeamKills() + 1);
                attacker->setTeamKillsSinceDeath(attacker->getTeamKillsSinceDeath() + 1);
                // Killed now; the kick follows when it asks to spawn again.
                if (m_server.getRules().nrOfTKToKick != 0.0f &&
                    static_cast<float>(attacker->getTotalTeamKills()) >= m_server.getRules().nrOfTKToKick) {
                    killPlayer(*attacker, false);
                }
            }
        }
        killPlayerInHit(occupant, false, landing);
    }
    if (!reEntered) {
        // The victim watches its killer; a killer just killed is in its own spectator camera by now.
        world::IObject* killerAt = attacker->getVehicle();
        if (world::FreeCamera* camera = dynamic_cast<world::FreeCamera*>(occupant.getFreeCamera()); camera && killerAt)
            camera->setTargetObjectId(static_cast<int32_t>(killerAt->m_id));
    }
}

void Combat::updateDamage(float dt) {
    applyDeferredDamage();
    killPlayersOfDestroyedVehicles();
    damagePlayersOutsideArea(dt);
}

void Combat::queueDeferredDamage(uint32_t objectId, float damage, int32_t attacker, int32_t attackerTeam,
                                 int32_t weapon, const Vec3& position) {
    m_deferredDamage[m_deferredDamageBuffer].push_back({objectId, damage, attacker, attackerTeam, weapon, position});
}

void Combat::applyDeferredDamage() {
    // Damage dealt from here on, by what this damage sets off, goes to the other buffer and the next tick.
    std::vector<DeferredDamage>& due = m_deferredDamage[m_deferredDamageBuffer];
    m_deferredDamageBuffer ^= 1;
    world::IObjectManager* objects = world::objectManager;
    for (size_t i = 0; objects && i < due.size(); ++i) {
        const DeferredDamage entry = due[i];
        world::IObject* object = objects->getCollidingObjectById(entry.objectId);
        if (!object) {
            world::ObjectMap& all = objects->getAllObjects();
            const auto found = all.find(entry.objectId);
            object = found == all.end() ? nullptr : found->second;
        }
        if (object)
            applyDamage(object, entry.damage, entry.attacker, entry.attackerTeam, entry.weapon, entry.position, -1,
                        true, true, true);
    }
    due.clear();
}

void Combat::killPlayersOfDestroyedVehicles() {
    forEachGamePlayer([this](VDPlayer& player) {
        // A dead player is out of its vehicle already; this also kills a player found twice only once.
        if (player.isAlive() && (isDestroyed(player.getVehicle()) || isDestroyed(player.getDefaultVehicle())))
            killPlayer(player, false);
        return true;
    });
}

void Combat::damagePlayersOutsideArea(float dt) {
    float minX = 0.0f, minZ = 0.0f, width = 0.0f, depth = 0.0f;
    geom::ITerrain* ground = geom::terrain;
    if (m_server.getUseActiveCombatArea()) {
        m_server.getActiveCombatArea(minX, minZ, width, depth);
    } else {
        // Without a terrain of some extent there is no area to leave.
        if (!ground || !(ground->getWorldSizeX() > 0.0f) || !(ground->getWorldSizeZ() > 0.0f)) return;
        width = ground->getWorldSizeX();
        depth = ground->getWorldSizeZ();
    }
    const float grace = static_cast<float>(m_server.getMaxTimeOutsideCombatArea());
    forEachGamePlayer([&](VDPlayer& player) {
        world::IObject* vehicle = player.getVehicle();
        if (!player.isAlive() || !vehicle) return true;
        const Vec3 at = vehicle->getPosition();
        // The edges are inside.
        const bool inside = at.x >= minX && at.x <= minX + width && at.z >= minZ && at.z <= minZ + depth;
        const bool damagingGround =
            ground && ground->getMaterial(at.x, at.z) == int(m_server.getRules().materialToGiveDamage);
        if (inside && !damagingGround) {
            player.setOutOfAreaTime(0.0f);
            return true;
        }
        const float outside = player.getOutOfAreaTime() + dt;
        if (outside <= grace) {
            player.setOutOfAreaTime(outside);
            return true;
        }
        world::IObject* target = player.getReEntryId() == -1 ? player.getDefaultVehicle() : vehicle;
        if (target)
            damageObject(target, dt * m_server.getRules().damageForBeingOutSideWorld, -1, -1, -1,
                         Vec3(0.0f, 0.0f, 0.0f), -1, false, true);
        // From now on every tick outside deals damage again.
        player.setOutOfAreaTime(grace);
        return true;
    });
}

}  // namespace kesk::vd
