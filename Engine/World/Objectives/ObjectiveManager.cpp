/*
 * Keeps the current objective manager and finds objectives by way of the spawners that made them.
 * Console commands register spawner names and choose a root spawner for a team; lookups then go
 * from team to name, from name to spawner and from spawner to the objective it spawned. Spawner
 * ids are cached along the way, and any step that finds nothing yields null.
 */
#include "Engine/World/Objectives/ObjectiveManager.h"

#include <algorithm>
#include <memory>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectSpawner.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Objectives/Objective.h"

namespace kesk::orn2::world {

namespace objectivemanager {
namespace {

// Owns the one current manager; the global holders only point to it.
std::unique_ptr<ObjectiveManager>& current() {
    static std::unique_ptr<ObjectiveManager> manager;
    return manager;
}

bool isOfTemplateClass(IObject* object, uint32_t classId) {
    return object && object->m_template && object->m_template->queryClass(classId);
}

// The template's class is checked before the cast, and an object failing either test gives null.
IObjectSpawner* asSpawner(IObject* object) {
    return isOfTemplateClass(object, CID_ObjectSpawnerTemplate) ? dynamic_cast<IObjectSpawner*>(object) : nullptr;
}

}  // namespace
}  // namespace objectivemanager

using namespace objectivemanager;

ObjectiveManager::ObjectiveManager() {
    rootObjectives = this;
    objectiveManager = this;
}

// A holder that already points to another manager is left alone.
ObjectiveManager::~ObjectiveManager() {
    if (rootObjectives == this) rootObjectives = nullptr;
    if (objectiveManager == this) objectiveManager = nullptr;
}

// Names, cached ids and listed objectives go with the old manager, so pointers to it must not be
// kept across this call.
ObjectiveManager& ObjectiveManager::startNew() {
    // The old one goes first, so it cannot take the holders from the new one.
    current().reset();
    current() = std::make_unique<ObjectiveManager>();
    return *current();
}

void ObjectiveManager::releaseCurrent() { current().reset(); }

// No lookup happens here, so the spawner need not exist yet; its id is found when
// getRootObjective() first needs it.
void ObjectiveManager::registerObjectSpawner(const std::string& name) { m_spawners.emplace(name, c_unresolved); }

// The name must also be registered through registerObjectSpawner(), in either order, or
// getRootObjective() finds nothing. Both places cast the team to unsigned the same way, so a
// negative number still matches itself.
void ObjectiveManager::setRootObjectSpawner(int32_t team, const std::string& name) {
    m_rootSpawnerNames.emplace(static_cast<uint32_t>(team), name);
}

// The id is the caller's cache, read and rewritten here. If it holds 12 and object 12 is gone or
// is no spawner, the name is searched and the id becomes that of the spawner found, say 40. When
// the name finds nothing the id returns to unresolved, so later calls search again until the
// spawner appears.
IObjectSpawner* ObjectiveManager::resolve(const std::string& name, ObjectId& id) {
    if (id != c_unresolved && objectManager) {
        const ObjectMap& all = objectManager->getAllObjects();
        const auto found = all.find(id);
        if (found != all.end())
            if (IObjectSpawner* spawner = asSpawner(found->second)) return spawner;
    }
    IObjectSpawner* spawner = findObjectSpawner(name);
    id = spawner ? spawner->getSpawnerObjectId() : c_unresolved;
    return spawner;
}

Objective* ObjectiveManager::getRootObjective(int32_t team) {
    const auto root = m_rootSpawnerNames.find(static_cast<uint32_t>(team));
    if (root == m_rootSpawnerNames.end()) return nullptr;
    const auto entry = m_spawners.find(root->second);
    if (entry == m_spawners.end()) return nullptr;
    // Passes the map's own id by reference, so the next call can skip the search by name.
    return getSpawnedObjective(resolve(entry->first, entry->second));
}

// On false the caller's progress is left untouched.
bool ObjectiveManager::getRootObjectiveProgress(int32_t team, float& progress) {
    Objective* root = getRootObjective(team);
    if (!root) return false;
    progress = root->getProgress();
    return true;
}

IObjectSpawner* ObjectiveManager::findObjectSpawner(const std::string& name) {
    return objectManager ? asSpawner(objectManager->getObjectByName(name)) : nullptr;
}

// Finds only objects among the colliding ones, which is why Objective sets its collision flag
// before entering the grid. A spawned object that is not an objective gives null.
Objective* ObjectiveManager::getSpawnedObjective(IObjectSpawner* spawner) {
    if (!spawner || !objectManager) return nullptr;
    const int32_t id = spawner->getSpawnedObjectId();
    if (id < 0) return nullptr;
    IObject* spawned = objectManager->getCollidingObjectById(static_cast<ObjectId>(id));
    return isOfTemplateClass(spawned, CID_ObjectiveTemplate) ? dynamic_cast<Objective*>(spawned) : nullptr;
}

// Not finding the objective is normal: on the server the destructor calls this for objectives that
// were never added.
void ObjectiveManager::removeObjective(Objective* objective) {
    const auto found = std::find(m_objectives.begin(), m_objectives.end(), objective);
    if (found != m_objectives.end()) m_objectives.erase(found);
}

namespace objectivemanager {
namespace {

using M = ObjectiveManager;
// Bound to the objectiveManager variable rather than to a manager, so the commands below can be
// built at start-up, before any manager exists.
constexpr auto& held = heldObject<objectiveManager>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFObjectiveManager, row); }

ConsoleMethod<&M::registerObjectSpawner> s_registerObjectSpawner(at(1), "registerObjectSpawner", &held);
ConsoleMethod<&M::setRootObjectSpawner> s_setRootObjectSpawner(at(2), "setRootObjectSpawner", &held);
ConsoleMethod<&M::setDefender> s_setDefender(at(3), "setDefender", &held);
ConsoleProperty<&M::getAttackerLoseTicketsOnDeath, &M::setAttackerLoseTicketsOnDeath> s_attackerLoseTicketsOnDeath(
    at(4), "attackerLoseTicketsOnDeath", &held);
ConsoleProperty<&M::getDefenderLoseTicketsOnDeath, &M::setDefenderLoseTicketsOnDeath> s_defenderLoseTicketsOnDeath(
    at(5), "defenderLoseTicketsOnDeath", &held);

}  // namespace
}  // namespace objectivemanager

}  // namespace kesk::orn2::world
