/*
 * Keeps a limited number of slots filled with objects chosen by the spawner's team. The
 * constructor looks the templates up, and only the server goes on to spawn. There frameUpdate
 * frees the slots of lost objects, runs the respawn clock and calls spawnObject when a slot is
 * due. A spawner that holds its object then pins it in place through holdStep until someone drives
 * it off or it can no longer be held. Spawned objects are remembered by id, and each use looks the
 * id up again.
 */
#include "Engine/World/Vehicles/ObjectSpawner.h"

#include <cmath>
#include <sstream>
#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IAIObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"

namespace kesk::orn2::world {

namespace objectspawner {
namespace {

constexpr int32_t c_statusPreGame = 3;
// Below this engine input, in magnitude, nobody drives the held vehicle.
constexpr float c_driveInput = 0.1f;
// No template class has this id, so the engine search is stopped by none.
constexpr uint32_t c_noStopClass = 0xFFFFFFFFu;

// Ids outlive their objects: a negative id, or one the manager no longer finds, gives null, so
// callers test the result.
IObject* presentObject(int32_t id) {
    if (id < 0 || !objectManager) return nullptr;
    return objectManager->getCollidingObjectById(static_cast<ObjectId>(id));
}

// Looks at the object's own armour only; an object without armour never counts as wrecked.
bool isWrecked(IObject* object) {
    auto* armor = static_cast<IArmor*>(object->getComponent(IID_IArmor, IID_IArmor));
    return armor && armor->isDestroyed();
}

// The object's own armour, else its nearest ancestor's.
IArmor* governingArmor(IObject* object) {
    for (IObject* at = object; at; at = at->m_parent)
        if (auto* armor = static_cast<IArmor*>(at->getComponent(IID_IArmor, IID_IArmor))) return armor;
    return nullptr;
}

// Takes null, so a lookup that may fail can be passed straight in.
IPhysicsNode* physicsNodeOf(IObject* object) {
    return object ? static_cast<IPhysicsNode*>(object->getComponent(IID_IPhysicsNode, IID_IPhysicsNode)) : nullptr;
}

}  // namespace
}  // namespace objectspawner

using namespace objectspawner;

ObjectSpawner::ObjectSpawner(ObjectSpawnerTemplate* objectTemplate)
    : SimpleObject(objectTemplate),
      m_spawnerTemplate(objectTemplate),
      m_active(objectTemplate ? objectTemplate->m_activeAtStart : true),
      m_team(objectTemplate ? objectTemplate->m_team : 0),
      m_startTeam(m_team),
      m_remainingSpawns(objectTemplate ? objectTemplate->m_nrOfObjectToSpawn : -1),
      m_holding(objectTemplate && objectTemplate->m_holdObject) {
    ObjectSpawnerTemplate* t = objectTemplate;
    if (!t) return;
    m_spawnOffset = t->m_spawnOffset;
    if (!t->m_effectOnSpawn.empty() && objectTemplateManager)
        m_effectTemplate = objectTemplateManager->getTemplate(t->m_effectOnSpawn);
    uint32_t slots = t->m_maxNrOfObjectSpawned;
    // A larger number from the template is cut to the limit with a warning rather than refused.
    if (slots > c_maxSpawnerSlots) {
        VD_LOG(c_DTWarning) << "Object spawner " << t->getName() << ": maxNrOfObjectSpawned " << slots
                            << " is more than " << c_maxSpawnerSlots << ", which it keeps";
        slots = c_maxSpawnerSlots;
    }
    m_spawnedIds.assign(slots, -1);
    // Names without a template are skipped, so their team spawns nothing. The object manager is
    // told of the found ones on client and server alike, but only the server fills the team table.
    for (const auto& [team, name] : t->m_objectTemplates) {
        IObjectTemplate* made = objectTemplateManager ? objectTemplateManager->getTemplate(name) : nullptr;
        if (!made) continue;
        if (objectManager) objectManager->addToSpawnerList(made);
        if (isServer()) m_teamTemplates[team] = made;
    }
    // A client's spawner lets go of its registrations at once and never asks for updates here.
    if (!isServer()) {
        kill();
        return;
    }
    setFlags(hasUpdate, visible);
    setFlags(hasSecondUpdate, visible);
    if (m_active) {
        // A timer of -1 means due at once, since frameUpdate waits only while the timer is above
        // 0.
        if (t->m_spawnDelayAtStart)
            startRespawnClock();
        else
            m_respawnTimer = -1.0f;
    }
    vd::VDSpawnPointManager* spawns = vd::VDSpawnPointManager::instance();
    if (spawns && spawns->isShowingDummy()) setGeometryFromTemplate(this, spawns->getVehicleSpawnGeometry());
}

ObjectSpawner::~ObjectSpawner() { letGo(); }

// Without a game object this is false, so nothing is spawned.
bool ObjectSpawner::isServer() const { return simpleObjectGame && simpleObjectGame->isNetworked(); }

void ObjectSpawner::init() {
    SimpleObject::init();
    // Never drawn, but as the spawn point manager's dummy.
    vd::VDSpawnPointManager* spawns = vd::VDSpawnPointManager::instance();
    if (!spawns || !spawns->isShowingDummy()) setFlags(0, visible);
    // Undone by letGo.
    if (objectManager) objectManager->addObjectSpawner(this);
}

// Runs twice for a client's spawner, from kill in the constructor and again from the destructor,
// so every step here has to bear repeating.
void ObjectSpawner::letGo() {
    if (objectManager) objectManager->removeObjectSpawner(this);
    if (m_osId != -1)
        if (vd::VDSpawnPointManager* spawns = vd::VDSpawnPointManager::instance()) spawns->removeObjectSpawner(this);
    // Wakes the objects still in the slots, so that they do not sleep on after the spawner has let
    // them go.
    for (int32_t id : m_spawnedIds)
        if (IPhysicsNode* node = physicsNodeOf(presentObject(id))) node->wakeUp();
}

// Beyond letGo, this also clears the held mark of the last object, which would otherwise stay held
// by a spawner that no longer acts.
void ObjectSpawner::kill() {
    letGo();
    if (IObject* last = presentObject(m_lastSpawnedId))
        if (IPlayerControlObject* control = findControlObjectAbove(last)) control->setHeldBySpawner(false);
}

void ObjectSpawner::setTeam(int32_t team) {
    m_team = static_cast<uint32_t>(team);
    // Before the game starts the new team is also the one reset returns to, and a spawn is due at
    // once. Later on only the current team changes, and the clock runs on.
    if (gameStatusSource && gameStatusSource() == c_statusPreGame) {
        m_respawnTimer = -1.0f;
        m_startTeam = m_team;
    }
}

void ObjectSpawner::setTeamAndStartTeam(int32_t team) {
    m_team = static_cast<uint32_t>(team);
    m_startTeam = m_team;
}

void ObjectSpawner::setActive(bool active) {
    m_active = active;
    // Restarts the full delay whether switched on or off; exactly -1 is kept, so a spawn that was
    // due at once remains so.
    if (m_respawnTimer != -1.0f) startRespawnClock();
}

void ObjectSpawner::setOSId(int32_t group) {
    // Only a positive group is registered with the spawn point manager; other values are just
    // stored.
    if (group > 0)
        if (vd::VDSpawnPointManager* spawns = vd::VDSpawnPointManager::instance())
            spawns->addObjectSpawner(static_cast<uint32_t>(group), this);
    m_osId = group;
}

// A radius above 0 makes a due spawn wait until m_triggered is set.
bool ObjectSpawner::requiresUse() const { return getUseButtonRadius() > 0.0f; }

float ObjectSpawner::getUseButtonRadius() const {
    return m_spawnerTemplate ? m_spawnerTemplate->m_useButtonRadius : 0.0f;
}

void ObjectSpawner::showSpawnEffect() {
    if (m_effectTemplate && simpleObjectGame)
        simpleObjectGame->createEffectAt(worldPositionOf(this), m_effectTemplate, Vec3(0.0f, 1.0f, 0.0f));
}

// The fuller the server, the shorter the delay. With delays of 10 to 30 and 8 of 32 players it is
// 10 + 0.75 * 20 = 25; a full server gets 10 and an empty one 30.
void ObjectSpawner::startRespawnClock() {
    if (!m_spawnerTemplate) return;
    const float least = m_spawnerTemplate->m_minSpawnDelay;
    const float most = m_spawnerTemplate->m_maxSpawnDelay;
    const int32_t maxPlayers = simpleObjectGame ? simpleObjectGame->getMaxNrOfPlayers() : 0;
    // Without a player limit the server counts as empty: the share of players has no meaning.
    if (maxPlayers <= 0) {
        m_respawnTimer = most;
        return;
    }
    const float players = static_cast<float>(playerManager ? playerManager->getPlayerCount() : 0);
    m_respawnTimer = least + (1.0f - players / static_cast<float>(maxPlayers)) * (most - least);
}

// Handles one empty slot per call, so the clock loses dt once however many slots are empty, and at
// most one object is made. Zero remaining spawns stops the spawner, holding included, while a
// negative number never runs out.
void ObjectSpawner::frameUpdate(float dt) {
    if (!isServer() || !m_active || m_remainingSpawns == 0 || !m_spawnerTemplate) return;
    bool emptySeen = false;
    for (int32_t& slot : m_spawnedIds) {
        if (slot != -1) {
            IObject* object = presentObject(slot);
            // A slot freed here is not filled in the same pass; it counts as empty from the next
            // call on.
            if (!object || isWrecked(object)) slot = -1;
            continue;
        }
        if (emptySeen) continue;
        emptySeen = true;
        IObject* last = presentObject(m_lastSpawnedId);
        if (m_respawnTimer > 0.0f) {
            if (!last) m_lastSpawnedId = -1;
            // While the last object stands intact within the radius the clock is stopped, so the
            // delay starts to run once it has left or been wrecked.
            const bool standing = last && !isWrecked(last) &&
                                  distance(worldPositionOf(last), worldPositionOf(this)) <=
                                      m_spawnerTemplate->m_radius;
            if (!standing) m_respawnTimer -= dt;
            continue;
        }
        // The delay is over, so a wreck still lying within the radius is removed to make room for
        // the new object.
        if (last && isWrecked(last) &&
            distance(worldPositionOf(last), worldPositionOf(this)) < m_spawnerTemplate->m_radius &&
            simpleObjectGame)
            simpleObjectGame->destroyObject(last);
        if (!requiresUse() || m_triggered) {
            // A failed spawn gives -1, leaving the slot empty and the clock not restarted, so a
            // later call tries again.
            slot = spawnObject();
            m_lastSpawnedId = slot;
        }
    }
    if (m_holding) holdStep();
    // A trigger is good for this call only: one given while the clock still runs is lost.
    m_triggered = false;
}

// Makes the object for the current team and returns its id, or -1 when the team has no template or
// the creation fails. It needs a spawner template, which frameUpdate checks before calling.
int32_t ObjectSpawner::spawnObject() {
    int32_t made = -1;
    const auto entry = m_teamTemplates.find(m_team);
    IObject* object = nullptr;
    if (entry != m_teamTemplates.end() && simpleObjectGame) {
        const Mat4& placement = getTransform();
        const Vec3 at = add(worldPositionOf(this), m_spawnOffset);
        object = simpleObjectGame->createObjectAt(entry->second, at, getYawPitchRoll(placement));
    }
    if (object) {
        // A negative count is left alone, which makes it unlimited.
        if (m_remainingSpawns > 0) --m_remainingSpawns;
        made = static_cast<int32_t>(object->m_id);
        startRespawnClock();
        IObject* vehicle = nullptr;
        if (IPlayerControlObject* control = findControlObjectAbove(object, &vehicle)) {
            const ObjectSpawnerTemplate& t = *m_spawnerTemplate;
            control->setSpawnerId(static_cast<int32_t>(m_id));
            control->setTimeToLive(t.m_timeToLive);
            // The vehicle counts the spawner's team as an occupant, and its AI, if it has one,
            // takes that side.
            if (t.m_teamOnVehicle) {
                control->addOccupant(static_cast<int32_t>(m_team));
                if (auto* ai = static_cast<IAIObject*>(static_cast<IBase*>(vehicle->getComponent(IID_IAIObject,
                                                                                                 IID_IAIObject))))
                    ai->setSide(static_cast<int32_t>(m_team));
            }
            if (t.m_holdObject) {
                control->setHeldBySpawner(true);
                // When the spawner itself rides on something with a control object, the held
                // object is told that carrier's team.
                if (IPlayerControlObject* carrier = findControlObjectAbove(getRootObject(this)))
                    if (auto* held = dynamic_cast<ISpawnerState*>(object))
                        held->setSpawnerState(static_cast<uint8_t>(carrier->getTeam()));
            }
        }
        if (requiresUse() && isServer()) simpleObjectGame->triggerObjectSpawner(m_id);
    }
    // Set even when nothing was made; holdStep then finds no object and returns.
    m_holding = m_spawnerTemplate->m_holdObject;
    return made;
}

// Taken at the held object's place, so a turning carrier gives the speed of that point rather than
// of its centre. Zero when the root has no physics node.
Vec3 ObjectSpawner::carrierVelocityAt(IObject* held) {
    IPhysicsNode* carrier = physicsNodeOf(getRootObject(this));
    return carrier ? carrier->getVelocityAtPoint(worldPositionOf(held)) : Vec3();
}

// Decides first whether the hold goes on, then either pins the object or releases it in the same
// call. Destroyed armour, a missing engine node or an engine input of at least 0.1 either way ends
// the hold, so reverse throttle frees it too.
void ObjectSpawner::holdStep() {
    IObject* held = presentObject(m_lastSpawnedId);
    if (!held) return;
    IArmor* armor = governingArmor(held);
    IObject* engine = findDescendantByClassId(held, CID_EngineTemplate, c_noStopClass);
    IPhysicsNode* engineNode = physicsNodeOf(engine);
    if (armor && armor->isDestroyed()) m_holding = false;
    if (!engineNode) m_holding = false;
    // Only an engine's node keeps an input; any other node is one nobody drives.
    if (auto* drive = dynamic_cast<PhysicsEngine*>(engineNode); drive && std::fabs(drive->m_throttle) >= c_driveInput)
        m_holding = false;
    const Vec3 velocity = carrierVelocityAt(held);
    IPhysicsNode* node = physicsNodeOf(held);
    if (m_holding) {
        if (node) {
            // Clears the old motion before the carrier's velocity is set; the other way round that
            // velocity could be lost.
            node->resetMotion();
            node->setVelocity(velocity);
        }
        Mat4 placement = getTransform();
        // The offset is added along the fixed axes, not turned with the spawner, as spawnObject
        // does when it places the object.
        placement.m[3][0] += m_spawnOffset.x;
        placement.m[3][1] += m_spawnOffset.y;
        placement.m[3][2] += m_spawnOffset.z;
        setObjectTransform(held, placement);
        if (IPlayerControlObject* carrier = findControlObjectAbove(getRootObject(this)))
            if (auto* state = dynamic_cast<ISpawnerState*>(held))
                state->setSpawnerState(static_cast<uint8_t>(carrier->getTeam()));
        return;
    }
    if (node) {
        // Released awake and at the carrier's velocity, so a vehicle on a moving carrier does not
        // start from a standstill.
        node->setSleepCounter(0);
        node->setVelocity(velocity);
    }
    if (IPlayerControlObject* control = findControlObjectAbove(held)) {
        control->setHeldBySpawner(false);
        if (auto* state = dynamic_cast<ISpawnerState*>(held)) state->setSpawnerState(0);
    }
}

// Returns to the template's start values and the start team. Slots are emptied without destroying
// their objects, which are merely forgotten, and m_spawnOffset keeps its present value.
void ObjectSpawner::reset() {
    ObjectSpawnerTemplate* t = m_spawnerTemplate;
    if (!t) return;
    m_active = t->m_activeAtStart;
    m_lastSpawnedId = -1;
    m_remainingSpawns = t->m_nrOfObjectToSpawn;
    m_holding = t->m_holdObject;
    m_team = m_startTeam;
    for (int32_t& slot : m_spawnedIds) slot = -1;
    // An inactive spawner keeps its old timer.
    if (m_active) {
        if (t->m_spawnDelayAtStart)
            startRespawnClock();
        else
            m_respawnTimer = -1.0f;
    }
}

bool ObjectSpawner::saveAsScript(io::IStream* out) {
    if (!SimpleObject::saveAsScript(out)) return false;
    std::ostringstream lines;
    if (m_osId != -1) lines << "Object.setOSId " << m_osId << '\n';
    if (m_team != 0) lines << "Object.setTeam " << m_startTeam << '\n';
    const std::string text = lines.str();
    // Having no lines to write, or no stream here, still counts as success.
    if (out && !text.empty()) out->write(text.data(), static_cast<uint32_t>(text.size()));
    return true;
}

IObject* ObjectSpawnerTemplate::createObject() { return new ObjectSpawner(this); }

namespace objectspawner {
namespace {

using S = ObjectSpawner;

// The commands below act on the active object, looked up as an ObjectSpawner.
constexpr auto c_target = &activeObjectOf<ObjectSpawner, CID_ObjectSpawnerTemplate>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFRunningObjectSpawner, row); }

ConsoleMethod<&S::setTeam> s_setTeam(at(1), "setTeam", c_target);
// Reads the start team but writes both teams, unlike setTeam, which touches the start team only
// before the game.
ConsoleProperty<&S::getStartTeamValue, &S::setTeamAndStartTeam> s_team(at(2), "team", c_target);
ConsoleMethod<&S::setActive> s_setActive(at(3), "setActive", c_target);
ConsoleMethod<&S::setOSId> s_setOSId(at(4), "setOSId", c_target);
ConsoleMethod<&S::getOSIdValue> s_getOSId(at(5), "getOSId", c_target);
// Bound to the spawner's own copy, so a change moves this spawner's objects and leaves the
// template alone.
ConsoleField<&S::m_spawnOffset> s_spawnOffset(at(6), "spawnOffset", c_target);

}  // namespace
}  // namespace objectspawner

}  // namespace kesk::orn2::world
