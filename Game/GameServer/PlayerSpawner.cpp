/*
 * Turns the spawn group a player chose into a soldier in the world. One path makes a new soldier
 * and enters it, the other moves the soldier a living player already has; both narrow the choice
 * from group number to group to point to place, and give up before a soldier is made or moved when
 * a step fails. The group number on the player is the state the helpers share: zero means nothing
 * is chosen, and a helper that finds the choice unusable sets it back to zero. Once the soldier
 * exists the order is fixed, because the kit goes to the vehicle the player has entered by then
 * and the point's extras need the fresh time stamps.
 */
#include "Game/GameServer/PlayerSpawner.h"

#include <map>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/World/VDSpawnPoint.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayEventLog.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// sendPlayersSnapshot writes the same number into the m_kind of its own ScoreMsgEvent, so the two
// have to change together.
constexpr uint32_t c_scoreKindSpawned = 7;

// Null in gives null out, so a caller can pass a lookup straight in and test the node alone.
world::IPhysicsNode* physicsNodeOf(world::IObject* object) {
    return object ? queryAs<world::IPhysicsNode>(object->m_physicsNode, world::IID_IPhysicsNode) : nullptr;
}

// A spawn point has no transform of its own in this code; its place is read through the object
// interface behind it.
world::IObject* objectOfPoint(world::ISpawnPoint* point) {
    return point ? queryAs<world::IObject>(point, world::IID_IObject) : nullptr;
}

// In these modes a team without tickets is refused a spawn; in the others the score is not looked
// at.
bool paysTickets(GamePlayMode mode) { return mode == GPM_CQ || mode == GPM_COOP || mode == GPM_OBJECTIVEMODE; }

}  // namespace

// The answer is always false, so a caller can drop the choice and refuse in one return.
bool PlayerSpawner::forget(VDPlayer& player) {
    player.setSpawnGroup(0);
    return false;
}

SpawnGroup* PlayerSpawner::usableGroup(VDPlayer& player, bool askAsBot) {
    VDSpawnPointManager* spawns = VDSpawnPointManager::instance();
    const int32_t number = player.getSpawnGroup();
    // The player's number is signed and the manager's is not: zero and negatives are sorted out
    // before the cast, which would turn -1 into 4294967295.
    SpawnGroup* group = spawns && number > 0 ? spawns->findGroup(static_cast<uint32_t>(number)) : nullptr;
    // The team is compared at the moment of use, so a group chosen earlier is refused once it or
    // the player has changed sides.
    if (!group || !group->canSpawn(askAsBot) || group->getTeam() != player.getTeam()) {
        forget(player);
        return nullptr;
    }
    return group;
}

world::ISpawnPoint* PlayerSpawner::pickPoint(VDPlayer& player, SpawnGroup& group) {
    // The point is picked for what the player really is, even when respawn asked the group as for
    // a human.
    world::ISpawnPoint* point = group.pickRandomSpawnPoint(player.isAi());
    if (!point) forget(player);
    return point;
}

bool PlayerSpawner::groupNotLostWithControlPoint(VDPlayer& player) {
    if (!world::objectManager) return true;
    for (world::IObject* object : world::objectManager->getControlPoints()) {
        auto* controlPoint = object ? queryAs<world::IControlPoint>(object, world::IID_IControlPoint) : nullptr;
        // One control point is enough to refuse: for a player of team 1 with group 4, a control
        // point that names group 4 and belongs to team 2 takes the choice away, while one of team
        // 1 does not.
        if (controlPoint && controlPoint->getSpawnGroupId() == player.getSpawnGroup() &&
            controlPoint->getTeam() != player.getTeam())
            return forget(player);
    }
    return true;
}

bool PlayerSpawner::placement(world::ISpawnPoint* point, Vec3& position, Vec3& rotation, Vec3& carrierVelocity) {
    // With this setting the spawn point is ignored and carrierVelocity stays as the caller passed
    // it.
    if (m_server.getSpawnAtCameraPosition()) {
        world::IPlayer* local = world::playerManager ? world::playerManager->getLocalPlayer() : nullptr;
        world::ICameraObject* camera = local ? local->getCamera() : nullptr;
        auto* cameraObject = camera ? queryAs<world::IObject>(camera, world::IID_IObject) : nullptr;
        if (!cameraObject) return false;
        position = cameraObject->getTransform().row(3);
        rotation = getYawPitchRoll(cameraObject->getTransform());
        return true;
    }
    world::IObject* at = objectOfPoint(point);
    if (!at) {
        // Only broken level data makes a spawn point that is no object.
        VD_LOG_FATAL << "Failed to get position of spawnPoint";
        return false;
    }
    // Set before the carrier is looked at, because the carrier's velocity is taken at this very
    // position.
    position = at->getTransform().row(3);
    rotation = getYawPitchRoll(at->getTransform());
    // A soldier spawned on a moving carrier moves with it.
    if (world::IPhysicsNode* node = physicsNodeOf(world::getRootObject(at)))
        carrierVelocity = node->getVelocityAtPoint(position);
    return true;
}

bool PlayerSpawner::handOverKit(VDPlayer& player, const Vec3& position, const Vec3& rotation) {
    PickupRules& pickups = m_server.getPickupRules();
    world::IObjectTemplate* kitTemplate = pickups.findKitTemplate(player.getTeam(), player.getKit());
    if (!kitTemplate) return false;
    world::IObject* kit = pickups.makeKit(kitTemplate, position, rotation, &player);
    if (!kit) return false;
    // The carrier is the player's current vehicle, so the player must have entered the soldier
    // before this method is called.
    m_server.handlePickup(kit, &player, player.getVehicle());
    return true;
}

bool PlayerSpawner::applyPointExtras(VDPlayer& player, world::IObject* soldier, world::ISpawnPoint* point) {
    VDSpawnPoint* gamePoint = VDSpawnPoint::fromSpawnPointInterface(point);
    const VDSpawnPointTemplate* options = gamePoint ? gamePoint->getVDTemplate() : nullptr;
    // Tested first, so a point with both options drops the player by parachute and puts him in no
    // vehicle.
    if (options && options->m_spawnAsParaTroper) {
        if (world::IPhysicsNode* node = physicsNodeOf(soldier)) {
            // Only the downward part is set; the paratrooper does not take over the speed of a
            // carrier.
            node->setVelocity(Vec3(0.0f, -c_paratrooperFallSpeed, 0.0f));
            if (world::IGameSoldier* parachutist = world::gameSoldierOf(soldier)) parachutist->setParachute(true);
        }
        // True even without a physics node: the point asked for a drop, and the caller must not
        // lift the soldier on top of it.
        return true;
    }
    // The first option holds for everybody, the second for bots alone.
    if (options && (options->m_enterOnSpawn || (player.isAi() && options->m_aiEnterOnSpawn))) {
        // The vehicle-use pause was stamped away, so the request is taken now.
        m_server.getSeats().useVehicleOnSpawn(player);
        return true;
    }
    return false;
}

void PlayerSpawner::tellSpawned(VDPlayer& player) {
    ScoreMsgEvent spawned;
    spawned.m_kind = c_scoreKindSpawned;
    // One byte is enough, since createRemotePlayer refuses ids above 255.
    spawned.m_playerId = static_cast<uint8_t>(player.getId());
    m_server.sendEventToClients(spawned, true);
}

bool PlayerSpawner::spawn(VDPlayer& player) {
    const int32_t team = player.getTeam();
    // A team byte can name teams beyond the two, which have neither tickets nor groups.
    if (player.getSpawnGroup() == 0 || (team != 1 && team != 2)) return false;
    // One ticket left still lets the player in, none refuses him. The chosen group is kept here,
    // so a later pass can try it again.
    if (paysTickets(m_server.getGamePlayMode()) && world::scoreManager &&
        world::scoreManager->getTeamScore(team).tickets < 1)
        return false;

    const std::string& skin = m_server.getTeamSkin(team);
    player.setSoldierTemplateName(skin.empty() ? std::string(c_defaultSoldierTemplate) : skin);
    // Player Bob with the template USSoldier gives a soldier named BobUSSoldier.
    const std::string soldierName = player.getName() + player.getSoldierTemplateName();

    const bool isAi = player.isAi();
    SpawnGroup* group = usableGroup(player, isAi);
    if (!group) return false;
    world::ISpawnPoint* point = pickPoint(player, *group);
    if (!point || !groupNotLostWithControlPoint(player)) return false;

    world::IObjectTemplate* soldierTemplate =
        world::objectTemplateManager ? world::objectTemplateManager->getTemplate(player.getSoldierTemplateName())
                                     : nullptr;
    Vec3 position, rotation, carrierVelocity;
    if (!placement(point, position, rotation, carrierVelocity)) return false;

    world::IObject* soldier = m_server.createNetworkedObject(soldierTemplate, position.x, position.y, position.z,
                                                            rotation.x, rotation.y, rotation.z, true, 0);
    if (!soldier) {
        // A full object pool is one cause, and players' actions fill it: not a reason to end the server, nor to
        // fill the log at a client's pace.
        if (m_server.getEventBudget().mayTellFailureOf(player.getId(), player.isNetwork()))
            VD_LOG(c_DTWarning) << "failed to spawn player";
        // Without a group the spawn pass skips the player until he chooses again, so a failing
        // creation is not repeated at each pass.
        return forget(player);
    }
    soldier->setName(soldierName);
    // Has to come before handOverKit, which gives the kit to whatever vehicle the player is in.
    m_server.enterVehicle(&player, soldier, true, false);
    tellSpawned(player);
    player.setAlive(true);
    PlayEventLog(m_server.getOwner()).spawned(player);

    // Without its kit the soldier lives, but the spawn did not complete.
    if (!handOverKit(player, position, rotation)) return false;
    // Stamped before applyPointExtras, whose request to enter a vehicle would otherwise fall into
    // the pause after the last use.
    player.setLastVehicleUseTime(c_longAgo);
    player.setRespawnCountdown(c_longAgo);

    // The extras are applied as part of this condition. A soldier that got one keeps its fall or
    // its seat; any other is lifted, from a height of 20 to 21, and given the carrier's speed.
    if (Combat::isSoldier(soldier) && objectOfPoint(point) && !applyPointExtras(player, soldier, point)) {
        soldier->setPosition(Vec3(position.x, position.y + c_spawnLift, position.z));
        if (world::IPhysicsNode* node = physicsNodeOf(soldier)) node->setVelocity(carrierVelocity);
    }
    player.setSpawnGroup(0);
    if (m_server.isAiLevel() && isAi && world::aiMain) world::aiMain->onBotSpawned(player.getId());
    if (!isAi)
        if (auto* camera = dynamic_cast<world::FreeCamera*>(player.getFreeCamera())) camera->setActive(false, nullptr);
    // The record starts at the height of the spawn place itself, without the lift added above.
    if (world::IArmor* armor = Combat::nearestArmor(soldier)) armor->setHighestPointSinceContact(position.y);
    return true;
}

bool PlayerSpawner::respawn(VDPlayer& player) {
    if (!player.isAlive() || player.getSpawnGroup() == 0) return false;
    // The group is asked as for a human, whoever the player is.
    SpawnGroup* group = usableGroup(player, false);
    if (!group) return false;
    world::ISpawnPoint* point = pickPoint(player, *group);
    if (!point) return false;
    world::IObject* at = objectOfPoint(point);
    if (!at) {
        VD_LOG_FATAL << "Failed to get position of spawnPoint";
        return false;
    }
    // A player seated elsewhere gets out first, so that what is moved below is his own soldier and
    // not the vehicle he sat in.
    if (player.getVehicle() != player.getDefaultVehicle()) m_server.exitVehicle(&player, false);
    world::IObject* soldier = player.getDefaultVehicle();

    // Not alive for the length of the move. No return stands between here and the line that sets
    // it back.
    player.setAlive(false);
    if (soldier) {
        // The place is set first and the transform read back afterwards, so writing the rotation
        // does not undo the move.
        soldier->setPosition(at->getTransform().row(3));
        Mat4 transform = placementOf(soldier);
        transform.setYawPitchRoll(getYawPitchRoll(at->getTransform()));
        setObjectTransform(soldier, transform);
    }
    player.setSpawnGroup(0);
    player.setLastVehicleUseTime(c_longAgo);
    // No kit is handed over on this path; the soldier is the same one as before.
    if (Combat::isSoldier(soldier)) applyPointExtras(player, soldier, point);

    tellSpawned(player);
    PlayEventLog(m_server.getOwner()).respawned(player);
    player.setAlive(true);
    if (m_server.isAiLevel() && player.isAi() && world::aiMain) world::aiMain->onBotSpawned(player.getId());
    return true;
}

}  // namespace kesk::vd
