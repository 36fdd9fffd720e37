// Damage in play: friendly fire, who hit what from where, the occupants of a destroyed soldier or vehicle killed
// and credited, team killers counted, and the kick-back on the attacker.
#include <vector>

#include "Engine/World/BCompositeObject.h"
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
#include "Game/GameServer/GameServer.h"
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

}  // namespace

bool GameServer::isSoldier(world::IObject* object) {
    return object && object->m_template && object->m_template->getClassId() == world::CID_VDSoldierTemplate;
}

uint8_t GameServer::hitStrength(float damage, float maxHitPoints) {
    float share = maxHitPoints > 0.0f ? damage / maxHitPoints : (damage > 0.0f ? 1.0f : 0.0f);
    // Written so that a NaN gives no strength.
    if (!(share > 0.0f)) share = 0.0f;
    if (share > c_strongestHitShare) share = c_strongestHitShare;
    return static_cast<uint8_t>(share * 255.0f);
}

uint8_t GameServer::hitDirectionSector(const Mat4& objectTransform, const Vec3& hitPosition) {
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

bool GameServer::damageObject(world::IObject* object, float damage, int32_t attacker, int32_t attackerTeam,
                              int32_t weapon, const Vec3& hitPosition, int32_t scoreExtra, bool kickBackAllowed,
                              bool countsAsTeamKill) {
    if (!object || getGameStatus() != c_statusPlaying) return false;
    world::IArmor* armor = ArmorDamageRoad::nearestArmor(object);
    if (!armor) return false;
    bool indicated = false;
    if (attacker == -1) {
        // Damage without an attacker (kick-back, a dying body, the terrain) is the last hitter's doing.
        attacker = armor->getLastAttacker();
        weapon = armor->getLastAttackerWeapon();
    } else if (m_owner && m_owner->isServerHitIndication() && weapon >= 0) {
        VDPlayer* hitter = findVDPlayer(attacker);
        world::IPlayerControlObject* target = world::findControlObjectAbove(object);
        if (hitter && target && target->getTeam() != 0) {
            sendSpecialGameEvent(1, hitter);
            hitter->countBulletGivingDamage(static_cast<uint32_t>(weapon));
            indicated = true;
        }
    }
    damage = applyFriendlyFire(object, damage, attackerTeam, false);
    applyDamage(object, damage, attacker, attackerTeam, weapon, hitPosition, scoreExtra, false, kickBackAllowed,
                countsAsTeamKill);
    return indicated;
}

float GameServer::applyFriendlyFire(world::IObject* object, float damage, int32_t attackerTeam, bool splash) {
    if (m_godMode)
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
    if (isSoldier(controlled)) return damage * (splash ? m_soldierFFRatioOnSplash : m_soldierFFRatio);
    return damage * (splash ? m_vehicleFFRatioOnSplash : m_vehicleFFRatio);
}

void GameServer::applyDamage(world::IObject* object, float damage, int32_t attacker, int32_t, int32_t weapon,
                             const Vec3& hitPosition, int32_t scoreExtra, bool splash, bool kickBackAllowed,
                             bool countsAsTeamKill) {
    world::IArmor* armor = ArmorDamageRoad::nearestArmor(object);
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
            logEvent("destroyVehicle", hitter ? hitter->getId() : -1,
                     {{"vehicle", 0, object->m_template->getName(), true}, {"vehicle_pos", object->getPosition()}});
        const uint8_t sector = hitDirectionSector(object->getTransform(), hitPosition);
        const uint8_t strength = hitStrength(damage, armor->getMaxHitPoints());
        // Taken first: a death takes its player out of the seat.
        std::vector<VDPlayer*> occupants;
        for (world::IPlayerControlObject* position : control->getOccupiedPositions())
            if (VDPlayer* occupant = toVDPlayer(position->getPlayer())) occupants.push_back(occupant);
        world::IPlayer* local = findLocalPlayer();
        for (VDPlayer* occupant : occupants) {
            // A dead player still listed has no second death: it is only taken out.
            if (destroyed) {
                if (occupant->isAlive())
                    killOccupant(*occupant, hitter, weapon, scoreExtra, countsAsTeamKill, object, control);
                else
                    exitVehicle(occupant, false);
            }
            if (static_cast<world::IPlayer*>(occupant) != local && m_packetPump)
                if (ClientConnection* connection = m_packetPump->findConnectionByPlayerId(occupant->getId()))
                    sendGameEvent(connection->getGameEventManager(), HitFromPosEvent(sector, strength));
            if (hitter && hitter != occupant && hitter->getTeam() == occupant->getTeam()) teamDamage = true;
        }
    }

    if (hitter && weapon >= 0 && world::aiCollisionHandler)
        world::aiCollisionHandler->onDamage(object, damage, attacker, weapon, hitPosition);

    if (teamDamage && kickBackAllowed) {
        const float kickBack = damage * (splash ? m_kickBackOnSplash : m_kickBack);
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

void GameServer::killOccupant(VDPlayer& occupant, VDPlayer* attacker, int32_t weapon, int32_t scoreExtra,
                              bool countsAsTeamKill, world::IObject* destroyed,
                              world::IPlayerControlObject* destroyedControl) {
    // A player that came back to this vehicle watches its wreck from the one it came from, and keeps that view:
    // it dies only if the way back left it in the wreck.
    const bool reEntered = occupant.getReEntryId() != -1;
    if (reEntered) {
        sendVehicleDeathCamera(destroyed, &occupant, destroyedControl);
        if (world::findControlObjectAbove(occupant.getVehicle()) != destroyedControl) return;
    }
    if (!attacker) {
        killPlayerInternal(occupant, false);
        return;
    }
    if (attacker->getTeam() != occupant.getTeam()) {
        handleScoreEvent(attacker, world::SEKill, &occupant, weapon, scoreExtra);
        killPlayerInternal(occupant, true);
    } else if (!countsAsTeamKill) {
        killPlayerInternal(occupant, false);
    } else {
        handleScoreEvent(attacker, world::SETK, &occupant, weapon, scoreExtra);
        const bool counted = !attacker->isAi() && !occupant.isAi() && attacker != &occupant &&
                             static_cast<world::IPlayer*>(attacker) != findLocalPlayer();
        if (counted) {
            occupant.setTeamKillPunishMarker(attacker->getId() + VDPlayer::c_markCountedSinceDeath);
            // With punishment by request the victim decides; otherwise every team kill counts.
            if (!m_tkPunishMode) {
                attacker->setTotalTeamKills(attacker->getTotalTeamKills() + 1);
                attacker->setTeamKillsSinceDeath(attacker->getTeamKillsSinceDeath() + 1);
                // Killed now; the kick follows when it asks to spawn again.
                if (m_nrOfTKToKick != 0.0f && static_cast<float>(attacker->getTotalTeamKills()) >= m_nrOfTKToKick) {
                    killPlayerInternal(*attacker, false);
                }
            }
        }
        killPlayerInternal(occupant, false);
    }
    if (!reEntered) {
        // The victim watches its killer; a killer just killed is in its own spectator camera by now.
        world::IObject* killerAt = attacker->getVehicle();
        if (world::FreeCamera* camera = m_freeCameraView.getFreeCamera(&occupant); camera && killerAt)
            camera->setTargetObjectId(static_cast<int32_t>(killerAt->m_id));
    }
}

}  // namespace kesk::vd
