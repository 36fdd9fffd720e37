#pragma once
#include <cstdint>
#include <ostream>

#include "Engine/Core/Vec3.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

// The template of the engine's spawn point: the rotation a spawned object gets, a position offset that only its
// script keeps, the least time between two spawns and a numeric id. The fields are the template commands' to set.
class SpawnPointTemplate : public SimpleObjectTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_SpawnPointTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // The simple object lines, then the four spawn lines whatever their values.
    bool saveAsScript(io::IStream* out) override;

    // Yaw, pitch and roll in degrees.
    void setSpawnRotation(const Vec3& angles) { m_spawnRotation = angles; }
    void setSpawnPositionOffset(const Vec3& offset) { m_spawnPositionOffset = offset; }
    void setSpawnPreventionDelay(float delay) { m_spawnPreventionDelay = delay; }
    void setSpawnId(uint32_t id) { m_spawnId = id; }

    Vec3 m_spawnRotation;
    Vec3 m_spawnPositionOffset;
    float m_spawnPreventionDelay = 0.0f;
    uint32_t m_spawnId = 0;

protected:
    SpawnPointTemplate() = default;
    ~SpawnPointTemplate() override = default;
};

// The four script lines of a spawn point's settings, which the game's spawn point template writes too.
void writeSpawnPointLines(std::ostream& out, const Vec3& rotation, const Vec3& positionOffset, float preventionDelay,
                          uint32_t spawnId);

// A placed point that puts another object into the world at its position, turned by the template's rotation, at
// most once per prevention delay. It is never drawn and joins no spawn point manager by itself.
class SpawnPoint : public SimpleObject, public ISpawnPoint {
public:
    explicit SpawnPoint(SpawnPointTemplate* objectTemplate);

    uint32_t addRef() override { return SimpleObject::addRef(); }
    uint32_t release() override { return SimpleObject::release(); }
    IBase* queryInterface(uint32_t iid) override;
    // The simple object's init, which shows an object its template does not hide: the point stays hidden.
    void init() override;

    uint32_t getSpawnId() override { return m_spawnId; }
    // A time that is no finite number is refused: it would leave the delay unable to refuse anything again.
    bool spawnObject(IObject* object, float time) override;
    bool isSpawnBlocked(float time) override { return m_lastSpawnTime + m_spawnPreventionDelay > time; }

    float getLastSpawnTime() const { return m_lastSpawnTime; }

protected:
    ~SpawnPoint() override = default;

private:
    Vec3 m_spawnRotation;
    float m_spawnPreventionDelay;
    uint32_t m_spawnId;
    float m_lastSpawnTime;
};

static_assert(sizeof(SpawnPoint) <= c_objectPoolElementSize, "SpawnPoint does not fit objectPool");

}  // namespace kesk::orn2::world
