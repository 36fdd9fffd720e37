#pragma once
#include <cstdint>
#include <map>

#include "Engine/Core/Vec3.h"
#include "Engine/World/ISpawnPointManager.h"

namespace kesk::orn2::world {

class IObject;

// The engine's default spawn-point registry; the game replaces it at start-up by its own.
class SpawnPointManager final : public ISpawnPointManager {
public:
    SpawnPointManager() = default;
    SpawnPointManager(const SpawnPointManager&) = delete;
    SpawnPointManager& operator=(const SpawnPointManager&) = delete;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    bool addSpawnPoint(ISpawnPoint* spawnPoint) override;
    ISpawnPoint* removeSpawnPoint(ISpawnPoint* spawnPoint) override;
    void clear() override;

    ISpawnPoint* findSpawnPoint(uint32_t spawnId) const;
    ISpawnPoint* removeSpawnPointById(uint32_t spawnId);
    // The nearest spawn point not blocked at `time`, by squared distance to its absolute position; null for none.
    ISpawnPoint* getNearestSpawnPoint(const Vec3& position, float time) const;
    ISpawnPoint* getNearestSpawnPoint(IObject* object, float time) const;
    // One of the spawn points not blocked at `time`, chosen by rand(); null for none.
    ISpawnPoint* getRandomSpawnPoint(float time) const;
    uint32_t getCount() const { return m_count; }

private:
    ~SpawnPointManager() override { clear(); }

    int32_t m_refCount = 1;
    std::map<uint32_t, ISpawnPoint*> m_spawnPoints;
    uint32_t m_count = 0;
};

}  // namespace kesk::orn2::world
