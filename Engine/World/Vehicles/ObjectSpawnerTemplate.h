#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "Engine/Core/Vec3.h"
#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

// The team number of "ObjectTemplate.setObjectTemplate": an int, or the unsigned number the writer saves a
// negative team as, so that a saved team -1 reads back as itself.
struct SpawnerTeam {
    uint32_t value = 0;
};

// The template of an object spawner: which template each team's spawner creates, the respawn delays, how many
// objects may exist and be made, where the made object goes, whether it is held and given the spawner's team,
// and what the made vehicle is told about straying and being lost. It makes `ObjectSpawner`s.
class ObjectSpawnerTemplate : public SimpleObjectTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_ObjectSpawnerTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    // A team that has a name keeps it.
    void setObjectTemplate(SpawnerTeam team, const std::string& name) { m_objectTemplates.emplace(team.value, name); }
    // "ObjectTemplate.objectTemplate": the name of team 0.
    void setTeamZeroTemplate(const std::string& name) { setObjectTemplate(SpawnerTeam{0}, name); }
    // Every name by ascending team, each ended by a new line.
    std::string getObjectTemplateNames() const;
    void setSpawnDelay(float seconds) {
        m_minSpawnDelay = seconds;
        m_maxSpawnDelay = seconds;
    }

    std::string m_effectOnSpawn;
    std::map<uint32_t, std::string> m_objectTemplates;
    // Seconds: the delay on a full server and on an empty one.
    float m_minSpawnDelay = 30.0f;
    float m_maxSpawnDelay = 60.0f;
    float m_timeToLive = 30.0f;
    float m_distance = 100.0f;
    uint32_t m_team = 0;
    bool m_spawnDelayAtStart = false;
    bool m_activeAtStart = true;
    // -1: no limit.
    int32_t m_nrOfObjectToSpawn = -1;
    uint32_t m_maxNrOfObjectSpawned = 1;
    float m_radius = 5.0f;
    float m_useButtonRadius = 0.0f;
    Vec3 m_spawnOffset;
    float m_damageWhenLost = 1.0f;
    bool m_holdObject = false;
    bool m_teamOnVehicle = false;

protected:
    ObjectSpawnerTemplate() = default;
    ~ObjectSpawnerTemplate() override = default;

private:
    std::string spawnerScript() const;
};

}  // namespace kesk::orn2::world

template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::world::SpawnerTeam> {
    static constexpr const char* value = "int";
};
template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::world::SpawnerTeam> {
    static bool read(std::string_view text, world::SpawnerTeam& team) {
        int32_t signedTeam = 0;
        if (consolevalue::read(text, signedTeam)) {
            team.value = static_cast<uint32_t>(signedTeam);
            return true;
        }
        return consolevalue::read(text, team.value);
    }
    static void write(std::string& out, const world::SpawnerTeam& team) { consolevalue::write(out, team.value); }
};
