#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_ISpawnPoint = 50300;
constexpr uint32_t IID_ISpawnPointManager = 50310;
constexpr uint32_t CID_SpawnPointManager = 50311;

// A world object that players and objects spawn at.
class ISpawnPoint : public IBase {
public:
    virtual uint32_t getSpawnId() = 0;
    // True while the last spawn time plus the spawn prevention delay is later than `time`.
    virtual bool isBlocked(float time) = 0;

protected:
    ~ISpawnPoint() override = default;
};

// The registry spawn points add themselves to, one per spawn id; it holds no references on them.
class ISpawnPointManager : public IBase {
public:
    virtual bool addSpawnPoint(ISpawnPoint* spawnPoint) = 0;
    // The spawn point when it was the one registered under its id, else null.
    virtual ISpawnPoint* removeSpawnPoint(ISpawnPoint* spawnPoint) = 0;
    virtual void clear() = 0;

protected:
    ~ISpawnPointManager() override = default;
};

// The "SpawnPointManager" singleton; null while none exists.
extern ISpawnPointManager* spawnPointManager;

}  // namespace kesk::orn2::world
