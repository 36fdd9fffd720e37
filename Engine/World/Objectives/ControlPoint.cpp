/*
 * Runs the capture rules of a control point and hands its spawns to the owner or takes them back.
 * updateCapture() looks at who stands inside the radius, picks one case and calls a tick, take,
 * keep or lose step, and these move the countdowns, m_state and m_team. activateSpawns() and
 * deactivateSpawns() pass the outcome on to spawn groups and object spawners, and m_spawnsActive
 * makes a repeated call do nothing. Both read m_team, so a change of owner has to come before
 * them. The steps use m_pointTemplate unchecked and rely on their callers having tested it.
 */
#include "Engine/World/Objectives/ControlPoint.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/IAnimatedBundle.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectSpawner.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Objectives/ControlPointTemplate.h"
#include "Engine/World/Objectives/RoundGoalsGame.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/VDSpawnPointManager.h"

namespace kesk::orn2::world {

namespace controlpoint {
namespace {

// The spawners registered under the OS id, copied: what they do when switched must not disturb the walk.
std::vector<IObjectSpawner*> spawnersOf(int32_t osId) {
    vd::VDSpawnPointManager* spawns = vd::VDSpawnPointManager::instance();
    // A negative id is turned away before the cast, which would make 4294967295 out of -1.
    const std::list<IObjectSpawner*>* listed =
        spawns && osId >= 0 ? spawns->getObjectSpawners(static_cast<uint32_t>(osId)) : nullptr;
    if (!listed) return {};
    return std::vector<IObjectSpawner*>(listed->begin(), listed->end());
}

vd::SpawnGroup* groupOf(int32_t number) {
    vd::VDSpawnPointManager* spawns = vd::VDSpawnPointManager::instance();
    return spawns && number >= 0 ? spawns->findGroup(static_cast<uint32_t>(number)) : nullptr;
}

}  // namespace
}  // namespace controlpoint

ControlPoint::ControlPoint(ControlPointTemplate* objectTemplate)
    : AnimatedBundle(objectTemplate), m_pointTemplate(objectTemplate) {
    if (m_pointTemplate) {
        m_loseControlTimer = m_pointTemplate->m_timeToLoseControl;
        m_getControlTimer = m_pointTemplate->m_timeToGetControl;
        m_team = m_pointTemplate->m_team;
    }
    // Only a server's point asks for updates. A client starts with owner -1 until setTeam()
    // delivers one; where the template keeps the owner, changeTeam() would ignore that delivery,
    // so the template's team stays.
    if (gameHasServerPart())
        setFlags(hasUpdate | hasSecondUpdate, 0);
    else if (!m_pointTemplate || !m_pointTemplate->m_unableToChangeTeam)
        m_team = -1;
    // The point draws nothing itself; its parts do.
    setFlags(0, visible);
}

ControlPoint::~ControlPoint() {
    if (!objectManager) return;
    ObjectVector& points = objectManager->getControlPoints();
    const auto found = std::find(points.begin(), points.end(), static_cast<IObject*>(this));
    // A point that never went through init() is not in the list, so finding nothing is a normal
    // outcome here.
    if (found != points.end()) points.erase(found);
}

IBase* ControlPoint::queryInterface(uint32_t iid) {
    if (iid == IID_IControlPoint) return interfaceOf<IControlPoint>(this);
    return AnimatedBundle::queryInterface(iid);
}

void ControlPoint::init() {
    AnimatedBundle::init();
    if (objectManager) m_index = objectManager->addControlPoint(this);
    updateTeamGeometry();
    // keepControl() needs a template. On a server the constructor leaves the team at 0 without
    // one, so such a point does not get there.
    if (gameHasServerPart() && m_team != 0) keepControl(0);
}

bool ControlPoint::createNetworkable() {
    // No networkable info means the point is not meant to be networked, so this returns without
    // the warning that a failed attach gets.
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    if (attachNetworkable(this, ControlPointNetworkableTraits::c_classId)) return true;
    VD_LOG(c_DTWarning) << "Failed to create ControlPointNetworkable";
    return false;
}

uint32_t ControlPoint::getAreaValueTeam1() {
    return m_spawnsActive && m_pointTemplate ? m_pointTemplate->m_areaValueTeam1 : 0;
}

uint32_t ControlPoint::getAreaValueTeam2() {
    return m_spawnsActive && m_pointTemplate ? m_pointTemplate->m_areaValueTeam2 : 0;
}

int32_t ControlPoint::getSpawnGroupId() { return m_pointTemplate ? m_pointTemplate->m_spawnGroupId : -1; }

float ControlPoint::getControlRadius() const { return m_pointTemplate ? m_pointTemplate->m_radius : 0.0f; }

bool ControlPoint::isInside(IPlayer* player, const Vec3& centre, float radius, int32_t& team) {
    IPlayerGameState* state = player ? player->getGameState() : nullptr;
    if (!state || !state->isAlive()) return false;
    IObject* controlled = player->getVehicle();
    // The radius is squared below, which would turn -5 into a valid reach of 5, so negative values
    // are refused here. Both this test and the distance test are written so that NaN fails them.
    if (!controlled || !(radius >= 0.0f)) return false;
    const Vec3& at = controlled->getPosition();
    const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
    if (!(dx * dx + dy * dy + dz * dz <= radius * radius)) return false;
    team = state->getTeam();
    return true;
}

void ControlPoint::updateCapture(float dt) {
    if (!m_pointTemplate || !gameHasServerPart() || !isRoundPlaying() || !playerManager) return;
    const ControlPointTemplate& t = *m_pointTemplate;
    const Vec3 centre = getPosition();
    bool ownerInside = false;
    bool nonOwnerFound = false;
    // 0 also stands for no enemy found, so players of team 0 by themselves at an owned point count
    // as nobody being there.
    int32_t enemy = 0;
    uint32_t enemies = 0;
    for (IPlayer* player : playerManager->getPlayers()) {
        int32_t team = 0;
        if (!isInside(player, centre, t.m_radius, team)) continue;
        if (team == m_team) {
            ownerInside = true;
            continue;
        }
        // Two teams besides the owner contest the point: nothing changes this frame.
        if (nonOwnerFound && team != enemy) return;
        nonOwnerFound = true;
        enemy = team;
        ++enemies;
    }

    if (ownerInside && enemy != 0) {
        if (t.m_loseControlWhenEnemyClose) {
            // With a lose time of 5 and frames of 0.5, ten frames tick the timer to 0 and the
            // eleventh loses the point. The state test lets the loss through only after a tick has
            // run, so a lose time of 0 does not cost an owner who is standing inside the point.
            if (m_loseControlTimer > 0.0f)
                tickLoseControl(enemy, dt);
            else if (m_state == CPSLosing)
                loseControl(enemy);
        } else {
            // The point stays held either way; a nonzero team only makes keepControl() withdraw
            // the spawns until the enemy has left.
            keepControl(t.m_disableIfEnemyInsideRadius ? enemy : 0);
        }
    } else if (ownerInside) {
        keepControl(0);
    } else if (enemy != 0) {
        if (m_team != 0) {
            // With no owner inside there is no state test: a lose time of 0 loses the point in the
            // first frame.
            if (m_loseControlTimer > 0.0f)
                tickLoseControl(enemy, dt);
            else
                loseControl(enemy);
        } else if ((m_attackingTeam == 0 || m_attackingTeam == enemy) && enemies >= t.m_minNrToTakeControl) {
            // Taking starts only from neutral, so an owned point has to be lost first. The timer
            // runs at the same pace however many enemies stand inside, once there are enough of
            // them.
            if (m_getControlTimer > 0.0f)
                tickGetControl(enemy, dt);
            else if (takeControl(enemy))
                scoreCapture(enemy);
        } else {
            // Too few attackers, or a team other than the one that was counting, throws the
            // progress away. Clearing m_attackingTeam lets the new team start its own countdown in
            // the next frame.
            resetTimers();
        }
    } else if (m_team == 0) {
        resetTimers();
    } else if (t.m_loseControlWhenNotClose) {
        // The team -1 stands for nobody. admits() accepts it only when the template names no team,
        // so a point reserved for one team is not lost by being left empty.
        if (m_loseControlTimer > 0.0f)
            tickLoseControl(-1, dt);
        else if (m_state == CPSLosing)
            loseControl(-1);
    } else {
        keepControl(0);
    }
}

void ControlPoint::scoreCapture(int32_t team) {
    // Gathered first: the game's handling of an event may reach the player list.
    std::vector<IPlayer*> capturers;
    const Vec3 centre = getPosition();
    for (IPlayer* player : playerManager->getPlayers()) {
        int32_t inside = 0;
        // The players are tested again because updateCapture() kept only their number. Those of
        // other teams get nothing.
        if (isInside(player, centre, m_pointTemplate->m_radius, inside) && inside == team) capturers.push_back(player);
    }
    if (!simpleObjectGame) return;
    for (IPlayer* player : capturers) simpleObjectGame->handleScoreEvent(player, SEAttack, nullptr, -1, -1);
}

void ControlPoint::restartTimers() {
    m_getControlTimer = m_pointTemplate->m_timeToGetControl;
    m_loseControlTimer = m_pointTemplate->m_timeToLoseControl;
}

void ControlPoint::resetTimers() {
    m_attackingTeam = 0;
    restartTimers();
}

void ControlPoint::tickGetControl(int32_t team, float dt) {
    // A refused team leaves the timer untouched, so a positive countdown never runs out for it.
    if (!m_pointTemplate->admits(team)) return;
    m_state = CPSTaking;
    m_getControlTimer -= dt;
    m_attackingTeam = team;
}

bool ControlPoint::takeControl(int32_t team) {
    if (!m_pointTemplate->admits(team)) return false;
    m_state = CPSHeld;
    restartTimers();
    // The new owner must be in m_team before activateSpawns() reads it for the groups and
    // spawners.
    changeTeam(team);
    activateSpawns();
    return true;
}

void ControlPoint::keepControl(int32_t enemyTeam) {
    // Each call winds both timers back to full, so an attack broken off for one frame starts over.
    m_state = CPSHeld;
    restartTimers();
    if (enemyTeam == 0)
        activateSpawns();
    else
        deactivateSpawns();
}

void ControlPoint::tickLoseControl(int32_t team, float dt) {
    if (!m_pointTemplate->admits(team)) return;
    m_state = CPSLosing;
    m_loseControlTimer -= dt;
    // Losing is still ownership: m_team is unchanged here, and the template decides whether the
    // owner can go on spawning during the countdown.
    if (m_pointTemplate->m_disableWhenLosingControl)
        deactivateSpawns();
    else
        activateSpawns();
}

void ControlPoint::loseControl(int32_t team) {
    if (!m_pointTemplate->admits(team)) return;
    m_state = CPSIdle;
    // Made neutral first, so that deactivateSpawns() switches the spawners to team 0 and not to
    // the former owner. The lose timer stays run down until takeControl() or resetTimers() winds
    // it up.
    changeTeam(0);
    deactivateSpawns();
}

void ControlPoint::changeTeam(int32_t team) {
    if (m_pointTemplate && m_pointTemplate->m_unableToChangeTeam) return;
    m_team = team;
    updateTeamGeometry();
}

void ControlPoint::updateTeamGeometry() {
    auto* part = queryAs<IAnimatedBundle>(getFirstChild(), IID_IAnimatedBundle);
    if (!part || !m_pointTemplate) return;
    const std::string* geometry = m_pointTemplate->getTeamGeometry(m_team);
    // An owner without a geometry gets an empty name, so the part does not keep the geometry name
    // of the previous owner.
    part->setGeometry(geometry ? *geometry : std::string());
}

void ControlPoint::activateSpawns() {
    if (m_spawnsActive) return;
    m_spawnsActive = true;
    const ControlPointTemplate& t = *m_pointTemplate;
    if (t.m_spawnGroupId != -1) {
        // With groups 3 and 7, team 1 gets 3 and team 2 gets 7; for another team the number stays
        // -1, which groupOf() answers with null. With only group 3 set, it goes to whichever team
        // owns the point.
        int32_t group = -1;
        if (t.m_secondSpawnGroupId == -1 || m_team == 1)
            group = t.m_spawnGroupId;
        else if (m_team == 2)
            group = t.m_secondSpawnGroupId;
        if (vd::SpawnGroup* found = controlpoint::groupOf(group)) found->setTeam(m_team);
    }
    if (t.m_objectSpawnerId != -1)
        for (IObjectSpawner* spawner : controlpoint::spawnersOf(t.m_objectSpawnerId)) {
            spawner->setTeam(m_team);
            spawner->setActive(true);
        }
}

void ControlPoint::deactivateSpawns() {
    if (!m_spawnsActive) return;
    m_spawnsActive = false;
    const ControlPointTemplate& t = *m_pointTemplate;
    // Both groups go back to team 0, so it need not be remembered which of them was handed out.
    for (const int32_t group : {t.m_spawnGroupId, t.m_secondSpawnGroupId})
        if (group != -1)
            if (vd::SpawnGroup* found = controlpoint::groupOf(group)) found->setTeam(0);
    if (t.m_objectSpawnerId != -1)
        for (IObjectSpawner* spawner : controlpoint::spawnersOf(t.m_objectSpawnerId)) {
            spawner->setTeam(m_team);
            spawner->setActive(false);
        }
}

void ControlPoint::reset() {
    if (!m_pointTemplate) return;
    resetTimers();
    // Set directly, because changeTeam() does nothing when the template keeps the owner.
    m_team = m_pointTemplate->m_team;
    updateTeamGeometry();
    // The flag is set against the step, so that the handover or the withdrawal always runs.
    if (m_team != 0) {
        m_state = CPSHeld;
        m_spawnsActive = false;
        activateSpawns();
    } else {
        m_state = CPSIdle;
        m_spawnsActive = true;
        deactivateSpawns();
    }
}

}  // namespace kesk::orn2::world
