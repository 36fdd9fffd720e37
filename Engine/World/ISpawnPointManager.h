#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;

constexpr uint32_t IID_ISpawnPoint = 50300;
constexpr uint32_t IID_ISpawnPointManager = 50310;
constexpr uint32_t CID_SpawnPointManager = 50311;

// A world object that players and objects spawn at.
class ISpawnPoint : public IBase {
public:
    virtual uint32_t getSpawnId() = 0;
    // Places the object at the point; false, with nothing moved, for a null object or a spawn the point refuses.
    virtual bool spawnObject(IObject* object, float time) = 0;
    // True while a spawn at `time` would still be refused for the point's spawn prevention delay.
    virtual bool isSpawnBlocked(float time) = 0;

protected:
    ~ISpawnPoint() override = default;
};

// The registry spawn points add themselves to; it holds no references on them.
class ISpawnPointManager : public IBase {
public:
    virtual bool addSpawnPoint(ISpawnPoint* spawnPoint) = 0;
    // The spawn point when it was listed, else null.
    virtual ISpawnPoint* removeSpawnPoint(ISpawnPoint* spawnPoint) = 0;
    virtual void clear() = 0;

protected:
    ~ISpawnPointManager() override = default;
};

// The "SpawnPointManager" singleton; null while none exists.
extern ISpawnPointManager* spawnPointManager;

}  // namespace kesk::orn2::world
