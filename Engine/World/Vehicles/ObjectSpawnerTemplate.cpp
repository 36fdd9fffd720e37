/*
 * Answers for the spawner template's class, writes its settings back as script lines, and
 * registers the console commands that set them. The two halves mirror each other: a setting saved
 * by spawnerScript is read back through a command in the table at the bottom, which works on the
 * active template. Both rely on the defaults declared in the class, since the writer leaves out a
 * setting that still has its default.
 */
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"

#include <sstream>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/BObject.h"
#include "Engine/World/GameTemplateCommands.h"

namespace kesk::orn2::world {

IBase* ObjectSpawnerTemplate::create(uint32_t interfaceId, uint32_t outer) {
    // There is no support for being part of an outer object, so such a request gets null before
    // anything is allocated.
    if (outer != 0) return nullptr;
    return answerOrRelease(new ObjectSpawnerTemplate(), interfaceId);
}

IObjectTemplate* ObjectSpawnerTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ObjectSpawnerTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

std::string ObjectSpawnerTemplate::getObjectTemplateNames() const {
    std::string names;
    // The map is keyed by the unsigned team number, so a team given as -1 is held as 4294967295
    // and its name comes last.
    for (const auto& [team, name] : m_objectTemplates) names += name + "\n";
    return names;
}

bool ObjectSpawnerTemplate::saveAsScript(io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    return writeScript(out, spawnerScript());
}

// The effect and the damage when lost are never written: a saved spawner reads back with their defaults.
std::string ObjectSpawnerTemplate::spawnerScript() const {
    std::ostringstream text;
    for (const auto& [team, name] : m_objectTemplates)
        text << "ObjectTemplate.setObjectTemplate " << team << ' ' << name << '\n';
    // These constants repeat the member initialisers and must change with them, or a skipped line
    // would load as another value. After setSpawnDelay with 30 both delays are 30, so just
    // "maxSpawnDelay 30" is written; the missing minimum reads back as its default 30.
    if (m_minSpawnDelay != 30.0f) text << "ObjectTemplate.minSpawnDelay " << m_minSpawnDelay << '\n';
    if (m_maxSpawnDelay != 60.0f) text << "ObjectTemplate.maxSpawnDelay " << m_maxSpawnDelay << '\n';
    if (m_spawnDelayAtStart) text << "ObjectTemplate.spawnDelayAtStart 1\n";
    if (m_timeToLive != 30.0f) text << "ObjectTemplate.TimeToLive " << m_timeToLive << '\n';
    if (m_distance != 100.0f) text << "ObjectTemplate.Distance " << m_distance << '\n';
    if (m_nrOfObjectToSpawn != -1) text << "ObjectTemplate.nrOfObjectToSpawn " << m_nrOfObjectToSpawn << '\n';
    if (m_maxNrOfObjectSpawned != 1) text << "ObjectTemplate.maxNrOfObjectSpawned " << m_maxNrOfObjectSpawned << '\n';
    if (m_radius != 5.0f) text << "ObjectTemplate.radius " << m_radius << '\n';
    if (m_useButtonRadius != 0.0f) text << "ObjectTemplate.useButtonRadius " << m_useButtonRadius << '\n';
    if (differs(m_spawnOffset, 0.0f)) {
        text << "ObjectTemplate.spawnOffset ";
        writeVec3(text, m_spawnOffset);
        text << '\n';
    }
    if (m_team != 0) text << "ObjectTemplate.team " << m_team << '\n';
    if (m_holdObject) text << "ObjectTemplate.holdObject 1\n";
    if (m_teamOnVehicle) text << "ObjectTemplate.teamOnVehicle 1\n";
    return text.str();
}

namespace objectspawnertemplate {
namespace {

using T = ObjectSpawnerTemplate;

constexpr auto c_target = &activeTemplateOf<ObjectSpawnerTemplate, CID_ObjectSpawnerTemplate>;
constexpr ConsoleTypes c_u32{"U32"};

// Each command takes its own row of the spawner's group; the rows below run from 1 to 19 without a
// repeat.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFObjectSpawner, row); }

ConsoleMethod<&T::setObjectTemplate> s_setObjectTemplate(at(1), "setObjectTemplate", c_target);
// Both this name and spawnDelay set the minimum and the maximum together, so a later minSpawnDelay
// or maxSpawnDelay is needed to make the two differ.
ConsoleMethod<&T::setSpawnDelay> s_setSpawnDelay(at(2), "setSpawnDelay", c_target);
ConsoleMethod<&T::setSpawnDelay> s_spawnDelay(at(3), "spawnDelay", c_target);
ConsoleField<&T::m_spawnDelayAtStart> s_spawnDelayAtStart(at(4), "spawnDelayAtStart", c_target);
ConsoleField<&T::m_timeToLive> s_timeToLive(at(5), "timeToLive", c_target);
ConsoleField<&T::m_distance> s_distance(at(6), "distance", c_target);
ConsoleField<&T::m_team> s_team(at(7), "team", c_u32, c_target);
// Reading and writing are not symmetric: a read lists the names of all teams, a write touches team
// 0 alone, and has no effect once team 0 has a name.
ConsoleProperty<&T::getObjectTemplateNames, &T::setTeamZeroTemplate> s_objectTemplate(at(8), "objectTemplate",
                                                                                      c_target);
ConsoleField<&T::m_nrOfObjectToSpawn> s_nrOfObjectToSpawn(at(9), "nrOfObjectToSpawn", c_target);
ConsoleField<&T::m_maxNrOfObjectSpawned> s_maxNrOfObjectSpawned(at(10), "maxNrOfObjectSpawned", c_u32, c_target);
ConsoleField<&T::m_radius> s_radius(at(11), "radius", c_target);
ConsoleField<&T::m_maxSpawnDelay> s_maxSpawnDelay(at(12), "maxSpawnDelay", c_target);
ConsoleField<&T::m_minSpawnDelay> s_minSpawnDelay(at(13), "minSpawnDelay", c_target);
ConsoleField<&T::m_useButtonRadius> s_useButtonRadius(at(14), "useButtonRadius", c_target);
ConsoleField<&T::m_effectOnSpawn> s_effectOnSpawn(at(15), "effectOnSpawn", c_target);
ConsoleField<&T::m_spawnOffset> s_spawnOffset(at(16), "spawnOffset", c_target);
ConsoleField<&T::m_damageWhenLost> s_damageWhenLost(at(17), "damageWhenLost", c_target);
ConsoleField<&T::m_holdObject> s_holdObject(at(18), "holdObject", c_target);
ConsoleField<&T::m_teamOnVehicle> s_teamOnVehicle(at(19), "teamOnVehicle", c_target);

}  // namespace
}  // namespace objectspawnertemplate

}  // namespace kesk::orn2::world
