#pragma once
#include <cstdint>
#include <span>
#include <type_traits>

#include "Engine/Io/Console/PlacedConsoleObjects.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

// The families of the game template module's commands, in the order the module registers them. The file of the
// class a family configures builds its commands, each at its family and its row (from 1, in the family's table
// order), with the target helper below that fits the family:
//
//   ConsoleMethod<&PlayerControlObjectTemplate::setSubmarineData> s_submarineData(
//       gameTemplateCommand(GTFVehicle, 33), "submarineData",
//       &activeTemplateOf<PlayerControlObjectTemplate, CID_PlayerControlObjectTemplate>);
//
// A family opens its group's category for each command, so a command takes its object name and access from its
// family. Where several families have a command of one name, the console takes the first registered one whose
// target is there: the places decide, not the order in which the files are initialised.
enum GameTemplateFamily : int32_t {
    // "Object": the running object spawner, soldier and area object, then the switch "Object.renderLines".
    GTFRunningObjectSpawner,
    GTFRunningSoldier,
    GTFRunningAreaObject,
    GTFRenderLines,
    // "ObjectTemplate": the template families.
    GTFSoldier,
    GTFAnimatedBundle,
    GTFItem,
    GTFHandFireArms,
    GTFFireArms,
    GTFFireArmsBundle,
    GTFProjectile,
    GTFObjectSpawner,
    GTFFlag,
    GTFFlagBase,
    GTFVehicle,
    GTFSeat,
    GTFKitPart,
    GTFActiveKitPart,
    GTFKit,
    GTFSupplyDepot,
    GTFSonar,
    GTFObstacle,
    GTFAreaObject,
    GTFControlPoint,
    GTFObjective,
    GTFObjectiveCompletionText,
    GTFTimerObjective,
    GTFDestroyTargetObjective,
    GTFANDObjective,
    // "objectiveManager", "Admin", and "Soldier" in two groups: the tuning at full access, then the camera shake
    // open to end users.
    GTFObjectiveManager,
    GTFAdmin,
    GTFSoldierTuning,
    GTFSoldierCameraShake,
    GTFCount,
};

// The list to build the command at that place into.
ConsoleObjectList& gameTemplateCommand(GameTemplateFamily family, int32_t row);
// The module's commands, families in order, each in row order: what its init registers.
const ConsoleObjectList& objTemplVDConsoleObjects();
// The group each family's commands are built under, by family.
std::span<const ConsoleSection> gameTemplateGroups();
// The place a command of the module was built at; false for any other command.
bool gameTemplateCommandPlace(const ConsoleObject* command, GameTemplateFamily& family, int32_t& row);

// The targets of the families, one helper per kind; each answers null while the family's commands are not active.

// An "ObjectTemplate" family: the active template while it answers the family's class id, so also templates of
// classes derived from it.
template <typename T, uint32_t ClassId>
T* activeTemplateOf() {
    return dynamic_cast<T*>(getActiveTemplateAs(ClassId));
}

// An "Object" family: the active object while its template is of the family's class exactly; objects of derived
// template classes do not count.
template <typename T, uint32_t TemplateClassId>
T* activeObjectOf() {
    IObject* object = objectManager ? objectManager->getActiveObject() : nullptr;
    if (!object || !object->m_template || object->m_template->getClassId() != TemplateClassId) return nullptr;
    return dynamic_cast<T*>(object);
}

// A family of one process-wide object ("objectiveManager"): that object while its holder holds one.
template <auto& Holder>
std::remove_reference_t<decltype(Holder)> heldObject() {
    return Holder;
}

// Process-wide commands bind free functions or globals and take no target: they are always active.

}  // namespace kesk::orn2::world
