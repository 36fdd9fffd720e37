#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::vd {

using orn2::Vec3;
using orn2::world::IObject;
using orn2::world::ISpawnPoint;

constexpr uint32_t CID_VDSpawnPointTemplate = 38045;
constexpr const char* c_vdSpawnPointClassName = "kesk.vd.VDSpawnPoint";

// The template of the game's spawn points: the engine spawn point's settings, the spawn group its points join,
// what a soldier spawned there does (enter a vehicle near the point, fall under a parachute) and the least
// height above ground or water a point must have. The fields are the template commands' to set.
class VDSpawnPointTemplate : public orn2::world::SimpleObjectTemplate {
public:
    static orn2::IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_VDSpawnPointTemplate; }
    // Its own class and the simple object's; not the engine spawn point's, whose commands stay inactive here.
    orn2::world::IObjectTemplate* queryClass(uint32_t classId) override;
    // A template without a group or with one above 127 makes nothing, after its fatal report.
    IObject* createObject() override;
    // The simple object lines, then the spawn lines whatever their values; the least height is not saved.
    bool saveAsScript(orn2::io::IStream* out) override;

    void setSpawnRotation(const Vec3& angles) { m_spawnRotation = angles; }
    void setSpawnPositionOffset(const Vec3& offset) { m_spawnPositionOffset = offset; }
    void setSpawnPreventionDelay(float seconds) { m_spawnPreventionDelay = seconds; }
    void setSpawnId(uint32_t id) { m_spawnId = id; }
    uint32_t getSpawnId() const { return m_spawnId; }
    void setGroup(int32_t group) { m_group = group; }
    int32_t getGroup() const { return m_group; }
    void setSpawnAsParaTroper(bool on) { m_spawnAsParaTroper = on; }
    void setAIEnterOnSpawn(bool on) { m_aiEnterOnSpawn = on; }
    void setEnterOnSpawn(bool on) { m_enterOnSpawn = on; }
    void setMinSpawnHeight(float height) { m_minSpawnHeight = height; }

    Vec3 m_spawnRotation;
    Vec3 m_spawnPositionOffset;
    float m_spawnPreventionDelay = 0.0f;
    uint32_t m_spawnId = 0;
    int32_t m_group = -1;
    bool m_enterOnSpawn = false;
    bool m_aiEnterOnSpawn = false;
    bool m_spawnAsParaTroper = false;
    // Exactly -1 switches the height test off.
    float m_minSpawnHeight = -1.0f;

protected:
    VDSpawnPointTemplate() = default;
    ~VDSpawnPointTemplate() override = default;
};

// A game spawn point: it joins its template's spawn group when initialised and leaves it when destroyed, and
// tells whether a bot or a human of a team can spawn at it now. It keeps its template alive, since it reads the
// group from it to the end and the templates go before the objects at shutdown.
class VDSpawnPoint : public orn2::world::SimpleObject, public ISpawnPoint {
public:
    explicit VDSpawnPoint(VDSpawnPointTemplate* objectTemplate);

    uint32_t addRef() override { return SimpleObject::addRef(); }
    uint32_t release() override { return SimpleObject::release(); }
    orn2::IBase* queryInterface(uint32_t iid) override;

    void init() override;
    void destroy() override;
    void setFlags(uint32_t set, uint32_t clear) override;
    void setPosition(const Vec3& position) override;

    uint32_t getSpawnId() override { return m_spawnId; }
    // Puts the object at the point's position; no delay, no rotation.
    bool spawnObject(IObject* object, float time) override;
    bool isSpawnBlocked(float time) override;

    // The template's group, read anew each time.
    int32_t getGroup() const { return m_vdTemplate->m_group; }
    VDSpawnPointTemplate* getVDTemplate() const { return m_vdTemplate; }
    // Whether a bot (isAI) or a human of the team, the owner of the point's group, can spawn here now.
    bool isFree(bool isAI, int32_t team);
    // The vehicle a soldier spawned here would enter; null when it enters none.
    IObject* findVehicleToEnter(bool isAI, int32_t team);
    // Whether the nearest armour of the point or its parents reports critical damage.
    bool isOnCriticallyDamagedObject();
    // Switched off while a vehicle that carries the point is occupied (its template's disableSpawnPointsOnEnter).
    // Stored only: the spawn rules (isFree and the group's choice) do not consult it.
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // The point when the spawn point is a game spawn point; null otherwise.
    static VDSpawnPoint* fromSpawnPointInterface(ISpawnPoint* point);

protected:
    ~VDSpawnPoint() override;

private:
    // Out of the manager's group and list; nothing when it is not listed.
    void leaveManager();

    VDSpawnPointTemplate* m_vdTemplate;
    float m_spawnPreventionDelay;
    uint32_t m_spawnId;
    float m_lastSpawnTime;
    bool m_enabled = true;
};

static_assert(sizeof(VDSpawnPoint) <= orn2::world::c_objectPoolElementSize, "VDSpawnPoint does not fit objectPool");

}  // namespace kesk::vd
