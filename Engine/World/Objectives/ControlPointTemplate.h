#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/World/AnimatedBundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

// The template of a control point: its capture radius and times, the conditions under which it is kept or lost,
// its owner at the start of a round, the spawn groups and object spawners it hands its owner, its strategic value
// for each team and the geometry its first part shows for each owner. The skeleton settings are those of the
// animated bundle it is.
class ControlPointTemplate final : public AnimatedBundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_ControlPointTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // The bundle's lines (not the skeleton's), then the point's own.
    bool saveAsScript(io::IStream* out) override;

    // Both teams' value at once.
    void setAreaValue(uint32_t value) { m_areaValueTeam1 = m_areaValueTeam2 = value; }
    // A team that has a geometry keeps its first one.
    void setTeamGeometry(int32_t team, const std::string& geometryName) { m_teamGeometry.emplace(team, geometryName); }
    // Null for a team without one.
    const std::string* getTeamGeometry(int32_t team) const;
    // Whether the template lets the team take the point or make it be lost.
    bool admits(int32_t team) const { return m_onlyTakeableByTeam == 0 || int64_t(m_onlyTakeableByTeam) == team; }

    float m_radius = 10.0f;
    int32_t m_team = 0;
    std::string m_controlPointName;
    std::map<int32_t, std::string> m_teamGeometry;
    float m_timeToGetControl = 5.0f;
    float m_timeToLoseControl = 5.0f;
    bool m_disableIfEnemyInsideRadius = false;
    bool m_disableWhenLosingControl = false;
    bool m_loseControlWhenEnemyClose = true;
    bool m_loseControlWhenNotClose = false;
    bool m_unableToChangeTeam = false;
    uint32_t m_minNrToTakeControl = 1;
    int32_t m_spawnGroupId = -1;
    int32_t m_secondSpawnGroupId = -1;
    int32_t m_objectSpawnerId = -1;
    uint32_t m_onlyTakeableByTeam = 0;
    uint32_t m_areaValueTeam1 = 0;
    uint32_t m_areaValueTeam2 = 0;

private:
    ControlPointTemplate() = default;
    ~ControlPointTemplate() override = default;
};

}  // namespace kesk::orn2::world
