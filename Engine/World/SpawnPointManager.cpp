/*
 * Keeps spawn points in a map with one point per spawn id and picks the nearest or a random one
 * among those that are not blocked. The map holds plain pointers and takes no reference of its
 * own, so a point has to be removed before it is deleted. Whether a point is blocked is its own
 * answer for the time passed in.
 */
#include "Engine/World/SpawnPointManager.h"

#include <cstdlib>
#include <limits>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

namespace {

IObject* objectOf(ISpawnPoint* spawnPoint) {
    return queryAs<IObject>(spawnPoint, IID_IObject);
}

}  // namespace

IBase* SpawnPointManager::create(uint32_t interfaceId, uint32_t outer) {
    return createObject<SpawnPointManager>(interfaceId, outer);
}

uint32_t SpawnPointManager::release() {
    const int32_t left = --m_refCount;
    // The count is copied to a local first, because the member is gone after the delete.
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* SpawnPointManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_ISpawnPointManager) return interfaceOf<ISpawnPointManager>(this);
    return nullptr;
}

bool SpawnPointManager::addSpawnPoint(ISpawnPoint* spawnPoint) {
    if (!spawnPoint || !objectOf(spawnPoint)) return false;
    // A second point with the same id takes the first one's place; the count grows only for a new
    // id.
    if (m_spawnPoints.insert_or_assign(spawnPoint->getSpawnId(), spawnPoint).second) ++m_count;
    return true;
}

ISpawnPoint* SpawnPointManager::removeSpawnPoint(ISpawnPoint* spawnPoint) {
    if (!spawnPoint) return nullptr;
    const auto found = m_spawnPoints.find(spawnPoint->getSpawnId());
    // A point that was replaced under its id is no longer listed, and the pointer test keeps it
    // from removing its successor.
    if (found == m_spawnPoints.end() || found->second != spawnPoint) return nullptr;
    m_spawnPoints.erase(found);
    --m_count;
    return spawnPoint;
}

void SpawnPointManager::clear() {
    m_spawnPoints.clear();
    m_count = 0;
}

ISpawnPoint* SpawnPointManager::findSpawnPoint(uint32_t spawnId) const {
    const auto found = m_spawnPoints.find(spawnId);
    return found == m_spawnPoints.end() ? nullptr : found->second;
}

ISpawnPoint* SpawnPointManager::removeSpawnPointById(uint32_t spawnId) {
    const auto found = m_spawnPoints.find(spawnId);
    if (found == m_spawnPoints.end()) return nullptr;
    ISpawnPoint* removed = found->second;
    m_spawnPoints.erase(found);
    --m_count;
    return removed;
}

ISpawnPoint* SpawnPointManager::getNearestSpawnPoint(const Vec3& position, float time) const {
    ISpawnPoint* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& [id, spawnPoint] : m_spawnPoints) {
        IObject* object = objectOf(spawnPoint);
        if (!object || spawnPoint->isSpawnBlocked(time)) continue;
        const float squared = distanceSquared(object->getPosition(), position);
        // On equal distances the lower id wins, since the map is walked in ascending id order and
        // only a smaller distance replaces the best.
        if (squared < best) {
            best = squared;
            nearest = spawnPoint;
        }
    }
    return nearest;
}

ISpawnPoint* SpawnPointManager::getNearestSpawnPoint(IObject* object, float time) const {
    return object ? getNearestSpawnPoint(object->getPosition(), time) : nullptr;
}

ISpawnPoint* SpawnPointManager::getRandomSpawnPoint(float time) const {
    std::vector<ISpawnPoint*> usable;
    for (const auto& [id, spawnPoint] : m_spawnPoints)
        if (!spawnPoint->isSpawnBlocked(time)) usable.push_back(spawnPoint);
    if (usable.empty()) return nullptr;
    // The empty case has returned above, so the divisor is at least 1; a draw of 17 among 5 usable
    // points picks index 2.
    return usable[static_cast<size_t>(std::rand()) % usable.size()];
}

}  // namespace kesk::orn2::world
