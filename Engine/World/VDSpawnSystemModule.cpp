/*
 * Offers the game's spawn point template and spawn point manager to the engine as creatable
 * classes, and exposes both to the console. The console objects further down are statics built
 * around one shared list, which init() hands to the console registry. Each carries a lookup
 * function instead of an object, so it is tied to no particular manager, group or template.
 */
#include "Engine/World/VDSpawnSystemModule.h"

#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/VDSpawnPoint.h"
#include "Engine/World/VDSpawnPointManager.h"

namespace kesk::vd {

void VDSpawnSystemModule::getClasses(std::vector<orn2::ClassInfo>& classes) {
    classes.push_back({CID_VDSpawnPointTemplate, c_vdSpawnPointClassName, &VDSpawnPointTemplate::create});
    classes.push_back(
        {CID_VDSpawnPointManager, c_vdSpawnPointManagerClassName, &orn2::createObject<VDSpawnPointManager>});
}

bool VDSpawnSystemModule::init() {
    orn2::consoleRegistry.registerConsoleObjects(vdSpawnSystemConsoleObjects());
    // In place of the engine spawn point's registration of the same name.
    if (orn2::world::objectTemplateManager)
        orn2::world::objectTemplateManager->registerTemplateType(CID_VDSpawnPointTemplate, "SpawnPoint");
    return true;
}

orn2::ConsoleObjectList& vdSpawnSystemConsoleObjects() {
    // A function-local static is built at the first call, so the list exists before a console
    // object uses it, whatever order the program's source files initialise their statics in.
    static orn2::ConsoleObjectList list;
    return list;
}

namespace vdspawnsystemmodule {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleField;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;
using M = VDSpawnPointManager;
using G = SpawnGroup;
using T = VDSpawnPointTemplate;

M* manager() { return VDSpawnPointManager::instance(); }
// Null without the game's manager as well as when the current number has no group. setCurrentGroup
// creates an absent group, so a script runs "group" before the other group commands.
SpawnGroup* currentGroup() {
    VDSpawnPointManager* spawns = VDSpawnPointManager::instance();
    return spawns ? spawns->getCurrentGroup() : nullptr;
}
VDSpawnPointTemplate* activeTemplate() {
    orn2::world::IObjectTemplate* active =
        orn2::world::objectTemplateManager ? orn2::world::objectTemplateManager->getActiveTemplate() : nullptr;
    // The class is asked first, so an active template of another kind gives null and the spawn
    // point commands get no target.
    if (!active || !active->queryClass(CID_VDSpawnPointTemplate)) return nullptr;
    return dynamic_cast<VDSpawnPointTemplate*>(active);
}

// Property types name the value; method types name the argument or the result.
const ConsoleTypes c_unsignedValue{"unsigned int"};
const ConsoleTypes c_vec3Value{"Math::Vec3"};
const ConsoleTypes c_unsignedArgument{nullptr, {"unsigned int"}};
const ConsoleTypes c_vec3Argument{nullptr, {"Math::Vec3"}};
const ConsoleTypes c_pos3Argument{nullptr, {"Math::Pos3"}};

orn2::ConsoleObjectList& list = vdSpawnSystemConsoleObjects();

// The console objects name no category themselves: those defined between this line and the next
// category belong to this one, so their order in the file matters.
ConsoleCategory s_spawnPointManagerCategory("SpawnPointManager", orn2::c_fullAccess);
ConsoleProperty<&M::getCurrentGroupNumber, &M::setCurrentGroup> s_group(list, "group", c_unsignedValue, &manager);
// setTeam drops the value while enableToChangeTeam is false, so a script that locks a group's
// owner sets groupTeam first and groupEnableToChangeTeam after it.
ConsoleProperty<&G::getTeam, &G::setTeam> s_groupTeam(list, "groupTeam", &currentGroup);
ConsoleProperty<&G::getPosition, &G::setPosition> s_groupPos(list, "groupPos", c_vec3Value, &currentGroup);
ConsoleField<&G::icon> s_groupIcon(list, "groupIcon", &currentGroup);
// Reading and writing differ: a write stores the active flag, a read asks canSpawn(false), so the
// value read back need not be the one written.
ConsoleProperty<&G::isOpenToHumans, &G::setActive> s_groupActive(list, "groupActive", &currentGroup);
ConsoleField<&G::enableToChangeTeam> s_groupEnableToChangeTeam(list, "groupEnableToChangeTeam", &currentGroup);
ConsoleField<&G::onlyForAI> s_onlyForAI(list, "onlyForAI", &currentGroup);
ConsoleField<&G::onlyForHuman> s_onlyForHuman(list, "onlyForHuman", &currentGroup);
ConsoleMethod<&M::showDummy> s_showDummy(list, "showDummy", &manager);
ConsoleMethod<&M::createLines> s_createLines(list, "createLines", &manager);
ConsoleMethod<&M::listSpawnPoints> s_listSpawnPoints(list, "listSpawnPoints", &manager);
ConsoleMethod<&M::listControlPoints> s_listControlPoints(list, "listControlPoints", &manager);
ConsoleMethod<&M::listObjectSpawners> s_listObjectSpawners(list, "listObjectSpawners", &manager);

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", orn2::c_fullAccess);
ConsoleMethod<&T::setSpawnRotation> s_setSpawnRotation(list, "setSpawnRotation", c_vec3Argument, &activeTemplate);
ConsoleMethod<&T::setSpawnPositionOffset> s_setSpawnPositionOffset(list, "setSpawnPositionOffset", c_pos3Argument,
                                                                    &activeTemplate);
ConsoleMethod<&T::setSpawnPreventionDelay> s_setSpawnPreventionDelay(list, "setSpawnPreventionDelay",
                                                                      &activeTemplate);
ConsoleMethod<&T::setSpawnId> s_setSpawnId(list, "setSpawnId", c_unsignedArgument, &activeTemplate);
ConsoleMethod<&T::setGroup> s_setGroup(list, "setGroup", &activeTemplate);
// Setter and getter are two separate commands here, not one property as with "group", so each has
// its own type description.
ConsoleMethod<&T::getSpawnId> s_getSpawnId(list, "getSpawnId", c_unsignedValue, &activeTemplate);
ConsoleMethod<&T::getGroup> s_getGroup(list, "getGroup", &activeTemplate);
ConsoleMethod<&T::setSpawnAsParaTroper> s_setSpawnAsParaTroper(list, "setSpawnAsParaTroper", &activeTemplate);
ConsoleMethod<&T::setAIEnterOnSpawn> s_setAIEnterOnSpawn(list, "setAIEnterOnSpawn", &activeTemplate);
ConsoleMethod<&T::setEnterOnSpawn> s_setEnterOnSpawn(list, "setEnterOnSpawn", &activeTemplate);
ConsoleMethod<&T::setMinSpawnHeight> s_setMinSpawnHeight(list, "setMinSpawnHeight", &activeTemplate);

}  // namespace
}  // namespace vdspawnsystemmodule

}  // namespace kesk::vd
