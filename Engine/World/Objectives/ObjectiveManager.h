#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Object/IObject.h"
#include "Engine/World/IRootObjectives.h"

namespace kesk::orn2::world {

class IObjectSpawner;
class Objective;

// Ties an objective-mode level's objectives to the object spawners that spawn them and to the teams: the spawners
// whose objects are objectives, each team's root objective (whose accomplishment wins the round), the defending
// team and whether attackers and defenders lose tickets when they die. While it exists it answers the objective
// mode's ticket rules. A client's objectives list themselves here.
//
// A resolved spawner is kept by its object id and looked up again through the object manager at each use, so a
// spawner destroyed meanwhile is found again by name or not at all.
class ObjectiveManager final : public IRootObjectives {
public:
    // The newest manager holds both holders.
    ObjectiveManager();
    ~ObjectiveManager() override;
    ObjectiveManager(const ObjectiveManager&) = delete;
    ObjectiveManager& operator=(const ObjectiveManager&) = delete;

    // A level load in objective mode starts a fresh manager; the previous one goes.
    static ObjectiveManager& startNew();
    // The process's manager goes; nothing holds one after.
    static void releaseCurrent();

    // A name given twice keeps its first entry. Names are compared byte by byte.
    void registerObjectSpawner(const std::string& name);
    // A team that has a root spawner keeps its first.
    void setRootObjectSpawner(int32_t team, const std::string& name);
    void setDefender(int32_t team) { m_defenderTeam = team; }
    int32_t getDefenderTeam() override { return m_defenderTeam; }
    bool getAttackerLoseTicketsOnDeath() override { return m_attackerLoseTicketsOnDeath; }
    void setAttackerLoseTicketsOnDeath(bool on) { m_attackerLoseTicketsOnDeath = on; }
    bool getDefenderLoseTicketsOnDeath() override { return m_defenderLoseTicketsOnDeath; }
    void setDefenderLoseTicketsOnDeath(bool on) { m_defenderLoseTicketsOnDeath = on; }

    // The objective the team's root spawner spawned last; null when any link is missing.
    Objective* getRootObjective(int32_t team);
    bool getRootObjectiveProgress(int32_t team, float& progress) override;

    // The object of that name (any case) when it is an object spawner.
    static IObjectSpawner* findObjectSpawner(const std::string& name);
    // What the spawner spawned last, when it is a colliding grid object of an objective template.
    static Objective* getSpawnedObjective(IObjectSpawner* spawner);

    static constexpr ObjectId c_unresolved = ~ObjectId(0);
    // The spawner kept by id, found again by name (and the id renewed) once that id no longer answers as one.
    static IObjectSpawner* resolve(const std::string& name, ObjectId& id);

    void addObjective(Objective* objective) { m_objectives.push_back(objective); }
    // The first entry of it.
    void removeObjective(Objective* objective);
    void clearObjectives() { m_objectives.clear(); }
    const std::vector<Objective*>& getObjectives() const { return m_objectives; }

private:
    std::vector<Objective*> m_objectives;
    std::map<uint32_t, std::string> m_rootSpawnerNames;
    std::map<std::string, ObjectId> m_spawners;
    int32_t m_defenderTeam = 0;
    bool m_defenderLoseTicketsOnDeath = false;
    bool m_attackerLoseTicketsOnDeath = true;
};

// The process's objective manager while one exists.
inline ObjectiveManager* objectiveManager = nullptr;

}  // namespace kesk::orn2::world
