#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/IObjectSpawner.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IRoundReset.h"
#include "Engine/World/SimpleObject.h"

namespace kesk::orn2::world {

class IObjectTemplate;
class ObjectSpawnerTemplate;

// The most objects one spawner keeps at once; a template asking for more gets this many, with a warning.
constexpr uint32_t c_maxSpawnerSlots = 256;

// An invisible level object that keeps a vehicle or a stationary weapon in play on the server: it makes the
// object its template names for its current team at its spawn point, watches it, and makes the next one once a
// respawn delay, shorter on a fuller server, has run while the last one is gone, wrecked or driven away. It can
// hold a new vehicle at the spawn point (carried along by what the spawner is mounted on) until somebody drives it,
// and a control point switches its team and turns it on and off through its group (OS id).
//
// Where the game is no server it does nothing: it kills itself at construction, leaving no frame update.
class ObjectSpawner final : public SimpleObject,
                            public IObjectSpawner,
                            public IObjectSpawnerHold,
                            public IRoundReset {
public:
    explicit ObjectSpawner(ObjectSpawnerTemplate* objectTemplate);

    uint32_t addRef() override { return SimpleObject::addRef(); }
    uint32_t release() override { return SimpleObject::release(); }
    // Registers the spawner with the object manager.
    void init() override;
    // Unregisters the spawner and lets its objects go; the spawner itself is not marked killed and stays.
    void kill() override;
    // One empty slot at most each frame, then the hold step.
    void frameUpdate(float dt) override;
    // The base object's lines, then its group and start team.
    bool saveAsScript(io::IStream* out) override;

    // IObjectSpawner
    ObjectId getSpawnerObjectId() override { return m_id; }
    uint32_t getOSId() override { return static_cast<uint32_t>(m_osId); }
    // In pre-game the team also becomes the start team and the next empty slot fills at once.
    void setTeam(int32_t team) override;
    // Unless the spawner is to spawn at once, its clock starts again from the full delay.
    void setActive(bool active) override;
    int32_t getSpawnedObjectId() override { return m_lastSpawnedId; }

    // IObjectSpawnerHold
    int32_t getHeldObjectId() override { return m_holding ? m_lastSpawnedId : -1; }

    // IRoundReset: the map restart.
    void resetForRestart() override { reset(); }
    void reset();

    // Above 0 joins the spawn point manager's list of that group; the number is kept whatever it is.
    void setOSId(int32_t group);
    int32_t getOSIdValue() const { return m_osId; }
    // "Object.team": the current and the start team at once, nothing else; it reads the start team.
    void setTeamAndStartTeam(int32_t team);
    int32_t getStartTeamValue() const { return static_cast<int32_t>(m_startTeam); }
    // The delay for the players now on the server: the full delay when empty, the least when full.
    void startRespawnClock();
    // The id of what was made, -1 when nothing was.
    int32_t spawnObject();
    // A bot that took the held vehicle lets it go.
    void releaseHold() { m_holding = false; }
    bool requiresUse() const;
    float getUseButtonRadius() const;
    // Set by a player's use near the spawner; cleared at the end of each working frame.
    void setTriggered(bool triggered) { m_triggered = triggered; }
    // The spawn effect at the spawner, on a machine that shows effects.
    void showSpawnEffect();

    ObjectSpawnerTemplate* getSpawnerTemplate() const { return m_spawnerTemplate; }
    const std::vector<int32_t>& getSpawnedIds() const { return m_spawnedIds; }
    float getRespawnTimer() const { return m_respawnTimer; }
    bool isActive() const { return m_active; }
    bool isHolding() const { return m_holding; }
    uint32_t getTeamValue() const { return m_team; }
    int32_t getRemainingSpawns() const { return m_remainingSpawns; }

    // "Object.spawnOffset": this spawner's own, in world axes.
    Vec3 m_spawnOffset;

private:
    ~ObjectSpawner() override;

    // Unregisters and wakes what it made; the kill and the destruction share it.
    void letGo();
    void holdStep();
    // The held object's carrier velocity at its position: the spawner's root's, none without a node.
    Vec3 carrierVelocityAt(IObject* held);
    bool isServer() const;

    ObjectSpawnerTemplate* m_spawnerTemplate;
    int32_t m_osId = -1;
    std::vector<int32_t> m_spawnedIds;
    int32_t m_lastSpawnedId = -1;
    // -1: spawn at once; above 0: running; 0 or below: due.
    float m_respawnTimer = -1.0f;
    bool m_active;
    uint32_t m_team;
    uint32_t m_startTeam;
    std::map<uint32_t, IObjectTemplate*> m_teamTemplates;
    int32_t m_remainingSpawns;
    bool m_triggered = false;
    IObjectTemplate* m_effectTemplate = nullptr;
    bool m_holding;
};

static_assert(sizeof(ObjectSpawner) <= c_objectPoolElementSize, "ObjectSpawner does not fit objectPool");

}  // namespace kesk::orn2::world
