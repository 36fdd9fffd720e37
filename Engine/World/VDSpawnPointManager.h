#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/ISpawnGroups.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"

namespace kesk::orn2::world {
class IObjectSpawner;
}

namespace kesk::vd {

using orn2::Vec3;
using orn2::world::IObjectSpawner;
using orn2::world::ISpawnPoint;

constexpr uint32_t CID_VDSpawnPointManager = 50312;
constexpr const char* c_vdSpawnPointManagerClassName = "kesk.vd.VDSpawnPointManager";
constexpr uint32_t c_highestSpawnGroup = 127;

// One numbered spawn group: its owner, whether and for whom it is open, and the game spawn points that joined it.
// A plain record of the manager's; the console and the control points set its fields.
class SpawnGroup {
public:
    // Whether a bot (isAI) or a human can spawn here now. Without the game's server part it is the replicated
    // answer.
    bool canSpawn(bool isAI);
    // A free point of the group at random (one rand() draw), whoever the group is open to; null when none is free.
    ISpawnPoint* pickRandomSpawnPoint(bool isAI);
    // On the server the mean of the points not on a critically damaged object (0/0/0 for none), worked out again
    // when dirty; elsewhere the position last stored.
    const Vec3& getPosition();
    void setPosition(const Vec3& at) { position = at; }
    void addSpawnPoint(ISpawnPoint* point);
    // False when the point is not in the group.
    bool removeSpawnPoint(ISpawnPoint* point);

    int32_t getTeam() const { return team; }
    // Ignored while the owner may not change.
    void setTeam(int32_t owner) {
        if (enableToChangeTeam) team = owner;
    }
    // What a human is told of the group, not the stored flag.
    bool isOpenToHumans() { return canSpawn(false); }
    void setActive(bool on) { active = on; }

    int32_t team = -1;
    Vec3 position;
    std::string icon;
    bool active = true;
    bool enableToChangeTeam = true;
    std::vector<ISpawnPoint*> spawnPoints;
    bool positionDirty = true;
    bool onlyForAI = false;
    bool onlyForHuman = false;
};

// A line from a control point to a spawn point of its group, drawn by nobody on this server. The ends point at
// the objects' own positions.
struct DebugLine {
    const Vec3* from;
    const Vec3* to;
    uint32_t colour;
};

// The game's spawn point manager: every game spawn point, the spawn groups 0 to 127, the object spawners by OS id
// and the current group the console's group commands act on. It replicates each group's owner, whether a human
// can spawn there and its position to the clients, for at most the first 32 groups.
class VDSpawnPointManager final : public orn2::world::ISpawnPointManager,
                                  public orn2::world::ISpawnGroups,
                                  public orn2::world::NetworkableBase {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr uint32_t c_replicatedGroups = 32;
    static constexpr uint32_t c_minimumBits = 40;
    // Bits a group's record takes on the wire.
    static constexpr uint32_t c_groupBits = 21;

    // One group's record in a snapshot, in ascending group order.
    struct SpawnGroupState {
        uint32_t team = 0;
        uint8_t open = 0;
        uint8_t x = 0;
        uint8_t z = 0;
    };
    using Snapshot = std::array<SpawnGroupState, c_replicatedGroups>;

    VDSpawnPointManager() = default;
    VDSpawnPointManager(const VDSpawnPointManager&) = delete;
    VDSpawnPointManager& operator=(const VDSpawnPointManager&) = delete;

    // The content of the "SpawnPointManager" holder when it is the game's manager; null otherwise.
    static VDSpawnPointManager* instance();

    orn2::IBase* queryInterface(uint32_t interfaceId) override;

    // Into the current group; false for a point that is no object or without a current group.
    bool addSpawnPoint(ISpawnPoint* point) override;
    // Out of the group the point names now and out of the list.
    ISpawnPoint* removeSpawnPoint(ISpawnPoint* point) override;
    // Deletes the groups and the debug lines; the point list and the spawner lists stay.
    void clear() override;

    // Selects the group, creating it when absent; false, with the fatal report, above 127.
    bool setCurrentGroup(uint32_t number);
    uint32_t getCurrentGroupNumber() const { return m_currentGroup; }
    SpawnGroup* getCurrentGroup() { return findGroup(m_currentGroup); }
    SpawnGroup* findGroup(uint32_t number);
    void invalidateGroupPosition(uint32_t number);
    void removeGroup(uint32_t number);
    const std::map<uint32_t, std::unique_ptr<SpawnGroup>>& getGroups() const { return m_groups; }
    const std::list<ISpawnPoint*>& getSpawnPoints() const { return m_spawnPoints; }

    // The groups of the team that have points, ascending. The one list is refilled at every call.
    const std::vector<uint32_t>& getGroupsOfTeam(int32_t team) override;
    bool hasChangeableGroupNotOfTeam(int32_t team) override;

    void addObjectSpawner(uint32_t osId, IObjectSpawner* spawner);
    // Null when nothing was ever registered under the id.
    const std::list<IObjectSpawner*>* getObjectSpawners(uint32_t osId) const;
    // From the list of the spawner's own OS id, the first entry of the spawner's object id.
    void removeObjectSpawner(IObjectSpawner* spawner);

    void showDummy(bool on);
    bool isShowingDummy() const { return m_showDummy; }
    const std::string& getSoldierSpawnGeometry() const { return m_soldierSpawnGeometry; }
    const std::string& getVehicleSpawnGeometry() const { return m_vehicleSpawnGeometry; }
    void createLines();
    const std::vector<DebugLine>& getLines() const { return m_lines; }
    // One line "id<N>" per entry.
    std::string listSpawnPoints();
    std::string listControlPoints();
    std::string listObjectSpawners();

    bool init(orn2::world::IObject* object) override;
    void snapshot(uint32_t& mask) override;
    bool write(orn2::io::BitStream& stream, orn2::world::StateBuffer* baseline, uint32_t mask, int32_t kind,
               bool fullPrecision) override;
    void read(orn2::io::BitStream& stream, float timeStamp, bool reset, orn2::world::StateBuffer* baseline,
              bool fullPrecision) override;
    uint32_t minimumBits() override { return c_minimumBits; }

    // A coordinate against the world's extent, in a byte: 0 below 0, 255 beyond the extent.
    static uint8_t quantise(float value, float extent);
    // Null before init.
    const Snapshot* getSnapshot(uint32_t ringIndex) const {
        return m_states ? &(*m_states)[ringIndex % c_ringSize] : nullptr;
    }

private:
    ~VDSpawnPointManager() override = default;

    uint32_t replicatedCount() const;
    void fillSnapshot(Snapshot& snapshot);

    std::list<ISpawnPoint*> m_spawnPoints;
    std::map<uint32_t, std::list<IObjectSpawner*>> m_objectSpawners;
    std::map<uint32_t, std::unique_ptr<SpawnGroup>> m_groups;
    uint32_t m_currentGroup = 0;
    std::vector<uint32_t> m_teamGroups;
    bool m_showDummy = false;
    std::string m_soldierSpawnGeometry = "soldier_spawn";
    std::string m_vehicleSpawnGeometry = "vehicle_spawn";
    std::vector<DebugLine> m_lines;
    bool m_linesCreated = false;
    std::unique_ptr<std::array<Snapshot, c_ringSize>> m_states;
    orn2::io::BitStreamPosition m_streamStart;
    // Set once the groups beyond the replicated ones were reported, until the next level empties the groups.
    bool m_excessGroupsReported = false;
};

}  // namespace kesk::vd
