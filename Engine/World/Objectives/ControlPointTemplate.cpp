/*
 * Creates control points, writes their settings as a console script and binds the console commands
 * that fill them in. A command works on the active template, which is why saveAsScript() names
 * this template before its own lines. The placed points hold a pointer to the template and read it
 * as they run, so a setting changed later reaches them too. The bindings are static objects, set
 * up when the program loads.
 */
#include "Engine/World/Objectives/ControlPointTemplate.h"

#include <sstream>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Objectives/ControlPoint.h"

namespace kesk::orn2::world {

IBase* ControlPointTemplate::create(uint32_t interfaceId, uint32_t outer) {
    // Creation as part of an outer object is not supported and gives null.
    if (outer != 0) return nullptr;
    return answerOrRelease(new ControlPointTemplate(), interfaceId);
}

IObjectTemplate* ControlPointTemplate::queryClass(uint32_t classId) {
    // The check on the own class id comes first; other ids go up the chain, so the template also
    // answers for its base classes.
    if (classId == CID_ControlPointTemplate) return this;
    return AnimatedBundleTemplate::queryClass(classId);
}

IObject* ControlPointTemplate::createObject() { return new ControlPoint(this); }

const std::string* ControlPointTemplate::getTeamGeometry(int32_t team) const {
    // find() adds no empty entry for an unknown team. The pointer stays valid when other teams are
    // added later, as map entries do not move.
    const auto found = m_teamGeometry.find(team);
    return found == m_teamGeometry.end() ? nullptr : &found->second;
}

bool ControlPointTemplate::saveAsScript(io::IStream* out) {
    // Nothing of the point's own is written once the bundle's lines have failed. The rest is
    // gathered in memory and goes out in one write, whose result is returned.
    if (!BundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    // The bundle's part lines may have made a part's template the active one: this one becomes it again.
    if (!getName().empty()) text << "ObjectTemplate.active " << getName() << '\n';
    text << "ObjectTemplate.radius " << double(m_radius) << '\n';
    text << "ObjectTemplate.team " << m_team << '\n';
    text << "ObjectTemplate.spawnGroupId " << m_spawnGroupId << '\n';
    // Left out at -1, the default, so a point with a single group gets no line for a second one.
    if (m_secondSpawnGroupId != -1) text << "ObjectTemplate.secondSpawnGroupId " << m_secondSpawnGroupId << '\n';
    text << "ObjectTemplate.objectSpawnerId " << m_objectSpawnerId << '\n';
    text << "ObjectTemplate.areaValueTeam1 " << m_areaValueTeam1 << '\n';
    text << "ObjectTemplate.areaValueTeam2 " << m_areaValueTeam2 << '\n';
    text << "ObjectTemplate.timeToGetControl " << double(m_timeToGetControl) << '\n';
    text << "ObjectTemplate.timeToLoseControl " << double(m_timeToLoseControl) << '\n';
    text << "ObjectTemplate.disableIfEnemyInsideRadius " << int(m_disableIfEnemyInsideRadius) << '\n';
    text << "ObjectTemplate.disableWhenLosingControl " << int(m_disableWhenLosingControl) << '\n';
    text << "ObjectTemplate.loseControlWhenEnemyClose " << int(m_loseControlWhenEnemyClose) << '\n';
    text << "ObjectTemplate.loseControlWhenNotClose " << int(m_loseControlWhenNotClose) << '\n';
    text << "ObjectTemplate.minNrToTakeControl " << m_minNrToTakeControl << '\n';
    // The map is sorted by team, so repeated saves give the same order. Loading the lines into a
    // template that already has a geometry for a team does not replace it.
    for (const auto& [team, geometry] : m_teamGeometry)
        text << "ObjectTemplate.setTeamGeometry " << team << ' ' << geometry << '\n';
    return writeScript(out, text.str());
}

namespace controlpointtemplate {
namespace {

using T = ControlPointTemplate;
using A = AnimatedBundleTemplate;

constexpr auto& point = activeTemplateOf<T, CID_ControlPointTemplate>;
// The skeleton commands reach the animated bundle template a control point template is.
constexpr auto& bundle = activeTemplateOf<A, CID_ControlPointTemplate>;

const ConsoleTypes c_u32{"U32"};
// setAreaValue() returns nothing and takes one value, so the type stands in the argument list and
// the first entry is null.
const ConsoleTypes c_u32Argument{nullptr, {"U32"}};

// Each binding below takes a row of its own in the control point family; a new command needs a row
// that is not yet used.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFControlPoint, row); }

// Read afresh every frame, so a new radius counts at once for placed points.
ConsoleField<&T::m_radius> s_radius(at(1), "radius", &point);
ConsoleField<&T::m_team> s_team(at(2), "team", &point);
// Copied into a point's timer when the timer restarts. A countdown already running goes on with
// the old time.
ConsoleField<&T::m_timeToGetControl> s_timeToGetControl(at(3), "timeToGetControl", &point);
ConsoleField<&T::m_timeToLoseControl> s_timeToLoseControl(at(4), "timeToLoseControl", &point);
// Has an effect only while loseControlWhenEnemyClose is off: with it on, updateCapture() goes to
// the lose countdown instead.
ConsoleField<&T::m_disableIfEnemyInsideRadius> s_disableIfEnemyInsideRadius(at(5), "disableIfEnemyInsideRadius",
                                                                             &point);
ConsoleField<&T::m_disableWhenLosingControl> s_disableWhenLosingControl(at(6), "disableWhenLosingControl", &point);
ConsoleField<&T::m_loseControlWhenEnemyClose> s_loseControlWhenEnemyClose(at(7), "loseControlWhenEnemyClose",
                                                                          &point);
ConsoleField<&T::m_loseControlWhenNotClose> s_loseControlWhenNotClose(at(8), "loseControlWhenNotClose", &point);
// activateSpawns() looks at the second group only when this one is set.
ConsoleField<&T::m_spawnGroupId> s_spawnGroupId(at(9), "spawnGroupId", &point);
ConsoleField<&T::m_secondSpawnGroupId> s_secondSpawnGroupId(at(10), "secondSpawnGroupId", &point);
ConsoleField<&T::m_objectSpawnerId> s_objectSpawnerId(at(11), "objectSpawnerId", &point);
ConsoleField<&T::m_areaValueTeam1> s_areaValueTeam1(at(12), "areaValueTeam1", c_u32, &point);
ConsoleField<&T::m_areaValueTeam2> s_areaValueTeam2(at(13), "areaValueTeam2", c_u32, &point);
ConsoleMethod<&T::setAreaValue> s_setAreaValue(at(14), "setAreaValue", c_u32Argument, &point);
// The same method under a second command name; both set the value of the two teams together.
ConsoleMethod<&T::setAreaValue> s_areaValue(at(15), "areaValue", c_u32Argument, &point);
// Keeps the owner but not its spawns: loseControl() still withdraws them, and they come back when
// the owner's players stand inside without an enemy.
ConsoleField<&T::m_unableToChangeTeam> s_unableToChangeTeam(at(16), "unableToChangeTeam", &point);
// With 2, players of team 1 can neither take the point nor run down its owner's timer.
ConsoleField<&T::m_onlyTakeableByTeam> s_onlyTakeableByTeam(at(17), "onlyTakeableByTeam", c_u32, &point);
// 0 works like 1, since the capture branch is reached only with at least one enemy inside.
ConsoleField<&T::m_minNrToTakeControl> s_minNrToTakeControl(at(18), "minNrToTakeControl", c_u32, &point);
ConsoleField<&T::m_controlPointName> s_controlPointName(at(19), "controlPointName", &point);
ConsoleMethod<&T::setTeamGeometry> s_setTeamGeometry(at(20), "setTeamGeometry", &point);
ConsoleMethod<&A::createSkeleton> s_createSkeleton(at(21), "createSkeleton", &bundle);
ConsoleMethod<&A::bindToSkeletonPart> s_bindToSkeletonPart(at(22), "bindToSkeletonPart", &bundle);
ConsoleMethod<&A::useSkeletonPartAsMain> s_useSkeletonPartAsMain(at(23), "useSkeletonPartAsMain", &bundle);
ConsoleMethod<&A::buildSkin> s_buildSkin(at(24), "buildSkin", &bundle);
ConsoleMethod<&A::buildSkeleton> s_buildSkeleton(at(25), "buildSkeleton", &bundle);
ConsoleMethod<&A::useAsBone> s_useAsBone(at(26), "useAsBone", &bundle);
ConsoleMethod<&A::setCheckBoneDistance> s_setCheckBoneDistance(at(27), "setCheckBoneDistance", &bundle);
ConsoleMethod<&A::setBoneOriginOffset> s_setBoneOriginOffset(at(28), "setBoneOriginOffset", &bundle);
ConsoleMethod<&A::setAnimatedTextureSpeed> s_setAnimatedTextureSpeed(at(29), "setAnimatedTextureSpeed", &bundle);
ConsoleMethod<&A::addSkeletonIK> s_addSkeletonIK(at(30), "addSkeletonIK", &bundle);
ConsoleMethod<&A::setAnimationState> s_setAnimationState(at(31), "setAnimationState", &bundle);

}  // namespace
}  // namespace controlpointtemplate

}  // namespace kesk::orn2::world
