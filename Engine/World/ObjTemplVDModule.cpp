/*
 * Registers the gameplay templates, such as soldiers, kits, weapons, vehicles and objectives, with
 * the engine. Static tables hold the class factories, the type names for scripts and the numeric
 * constants; getClasses and init walk them. Console commands are kept by family and row in one
 * placed store, which static command objects fill during static initialisation and which init
 * later registers as a single list. A family's index also selects its console group and access
 * level, so the order of the family enum matters throughout.
 */
#include "Engine/World/ObjTemplVDModule.h"

#include <array>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleQueries.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/AnimatedBundleTemplate.h"
#include "Engine/World/AreaObject.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Kits/ActiveKitPart.h"
#include "Engine/World/Kits/ItemTemplate.h"
#include "Engine/World/Kits/KitPart.h"
#include "Engine/World/Kits/KitTemplate.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/Objectives/ControlPointTemplate.h"
#include "Engine/World/Objectives/Flag.h"
#include "Engine/World/Objectives/ObjectiveTemplate.h"
#include "Engine/World/ObjectTemplate.h"
#include "Engine/World/Obstacle.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "Engine/World/Vehicles/SeatObject.h"
#include "Engine/World/Vehicles/SonarObject.h"
#include "Engine/World/Vehicles/SupplyDepot.h"
#include "Engine/World/Weapons/FireArmsBundle.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/HandFireArmsTemplate.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"

namespace kesk::orn2::world {

namespace {

// One class as the class manager sees it: the id, the full registry name and the function that
// makes an instance. A new template class needs a row here and, to be created by name from
// scripts, another in the type name table.
struct ClassRecord {
    uint32_t classId;
    const char* className;
    ClassFactory factory;
};

// The order the class manager is told them in.
const ClassRecord c_classes[] = {
    {CID_ItemTemplate, "kesk.orn2.world.ObjectTemplate.Item", &ItemTemplate::create},
    {CID_KitTemplate, "kesk.orn2.world.ObjectTemplate.Kit", &KitTemplate::create},
    {CID_AnimatedBundleTemplate, "kesk.orn2.world.ObjectTemplate.AnimatedBundle", &AnimatedBundleTemplate::create},
    {CID_VDSoldierTemplate, "kesk.orn2.world.ObjectTemplate.VDSoldier", &VDSoldierTemplate::create},
    {CID_FireArmsTemplate, "kesk.orn2.world.ObjectTemplate.FireArms", &FireArmsTemplate::create},
    {CID_HandFireArmsTemplate, "kesk.orn2.world.ObjectTemplate.HandFireArms", &HandFireArmsTemplate::create},
    {CID_ProjectileTemplate, "kesk.orn2.world.ObjectTemplate.Projectile", &ProjectileTemplate::create},
    {CID_FireArmsBundleTemplate, "kesk.orn2.world.ObjectTemplate.FireArmsBundle", &FireArmsBundleTemplate::create},
    {CID_FlagTemplate, "kesk.orn2.world.ObjectTemplate.Flag", &FlagTemplate::create},
    {CID_FlagBaseTemplate, "kesk.orn2.world.ObjectTemplate.FlagBase", &FlagBaseTemplate::create},
    {CID_ObjectSpawnerTemplate, "kesk.orn2.world.ObjectTemplate.ObjectSpawner", &ObjectSpawnerTemplate::create},
    {CID_PlayerControlObjectTemplate, "kesk.orn2.world.ObjectTemplate.PlayerControlObject",
     &PlayerControlObjectTemplate::create},
    {CID_SeatObjectTemplate, "kesk.orn2.world.ObjectTemplate.SeatObject", &SeatObjectTemplate::create},
    {CID_KitPartTemplate, "kesk.orn2.world.ObjectTemplate.KitPart", &KitPartTemplate::create},
    {CID_ActiveKitPartTemplate, "kesk.orn2.world.ObjectTemplate.ActiveKitPart", &ActiveKitPartTemplate::create},
    {CID_SupplyDepotTemplate, "kesk.orn2.world.ObjectTemplate.SupplyDepot", &SupplyDepotTemplate::create},
    {CID_ControlPointTemplate, "kesk.orn2.world.ObjectTemplate.ControlPoint", &ControlPointTemplate::create},
    {CID_SonarObjectTemplate, "kesk.orn2.world.ObjectTemplate.SonarObject", &SonarObjectTemplate::create},
    {CID_ObstacleTemplate, "kesk.orn2.world.ObjectTemplate.Obstacle", &ObstacleTemplate::create},
    {CID_AreaObjectTemplate, "kesk.orn2.world.ObjectTemplate.AreaObject", &AreaObjectTemplate::create},
    {CID_DestroyTargetObjectiveTemplate, "kesk.orn2.world.ObjectTemplate.DestroyTargetObjective",
     &DestroyTargetObjectiveTemplate::create},
    {CID_ANDCompositeObjectiveTemplate, "kesk.orn2.world.ObjectTemplate.ANDCompositeObjective",
     &ANDCompositeObjectiveTemplate::create},
    // The timer objective's registry name says "Composite" though it is none.
    {CID_TimerObjectiveTemplate, "kesk.orn2.world.ObjectTemplate.TimerCompositeObjective",
     &TimerObjectiveTemplate::create},
};

// The name the template manager gets for a class id. It is separate from the registry name and
// need not match its ending: the timer objective is "TimerCompositeObjective" there and
// "TimerObjectiveTemplate" here. The two tables cover the same ids, though in a different order.
struct GameTemplateTypeName {
    uint32_t classId;
    const char* name;
};

// Only the objectives' type names end in "Template".
constexpr GameTemplateTypeName c_gameTemplateTypeNames[] = {
    {CID_AnimatedBundleTemplate, "AnimatedBundle"},
    {CID_ItemTemplate, "Item"},
    {CID_KitTemplate, "Kit"},
    {CID_VDSoldierTemplate, "VDSoldier"},
    {CID_FireArmsTemplate, "FireArms"},
    {CID_HandFireArmsTemplate, "HandFireArms"},
    {CID_ProjectileTemplate, "Projectile"},
    {CID_FireArmsBundleTemplate, "FireArmsBundle"},
    {CID_FlagTemplate, "Flag"},
    {CID_FlagBaseTemplate, "FlagBase"},
    {CID_ObjectSpawnerTemplate, "ObjectSpawner"},
    {CID_PlayerControlObjectTemplate, "PlayerControlObject"},
    {CID_SeatObjectTemplate, "SeatObject"},
    {CID_KitPartTemplate, "KitPart"},
    {CID_ActiveKitPartTemplate, "ActiveKitPart"},
    {CID_SupplyDepotTemplate, "SupplyDepot"},
    {CID_ControlPointTemplate, "ControlPoint"},
    {CID_SonarObjectTemplate, "SonarObject"},
    {CID_ObstacleTemplate, "Obstacle"},
    {CID_AreaObjectTemplate, "AreaObject"},
    {CID_DestroyTargetObjectiveTemplate, "DestroyTargetObjectiveTemplate"},
    {CID_ANDCompositeObjectiveTemplate, "ANDCompositeObjectiveTemplate"},
    {CID_TimerObjectiveTemplate, "TimerObjectiveTemplate"},
};

// A name defined in the console with its number. Names must be unique but values may repeat:
// c_AsmLooping, c_AsmPlayLooping and c_AsmWeaponState are all 1, and which meaning applies depends
// on the argument they are passed for.
struct NumericConstant {
    const char* name;
    uint32_t value;
};

// The arguments the template scripts pass by name. Animation states 5 and 20 and the jumping flag have none.
constexpr NumericConstant c_constants[] = {
    {"c_True", 1},
    {"c_False", 0},

    {"c_VdSoldierStanding", 0},
    {"c_VdSoldierCrouching", 1},
    {"c_VdSoldierLying", 2},

    {"c_SstStand", 1},
    {"c_SstWalk", 2},
    {"c_SstRun", 3},
    {"c_SstJump", 4},
    {"c_SstToCrouch", 6},
    {"c_SstFromCrouch", 7},
    {"c_SstCrouchMove", 8},
    {"c_SstToCrawl", 9},
    {"c_SstStandUp", 10},
    {"c_SstCrawlMove", 11},
    {"c_SstToSwim", 12},
    {"c_SstSwim", 13},
    {"c_SstSwimStand", 14},
    {"c_SstFromSwim", 15},
    {"c_SstHitDamage", 19},
    {"c_SstKilled", 21},
    {"c_SstHealedByMedic", 22},
    {"c_SstClimbLadder", 23},
    {"c_SstOpenParachute", 16},
    {"c_SstFallingHigh", 17},
    {"c_SstParachuteLand", 18},

    {"c_AsmHideWeapon", 2},
    {"c_AsmLockFreeLook", 4},
    {"c_AsmIsSwimming", 8},
    {"c_AsmIsClimbing", 16},
    {"c_AsmIsCrouching", 32},
    {"c_AsmIsLying", 64},
    {"c_AsmLooping", 1},
    {"c_AsmPlayLooping", 1},
    {"c_AsmPlayOnce", 0},
    {"c_AsmFaceState", 0},
    {"c_AsmWeaponState", 1},

    {"c_SeatShowHalfBodySoldier", 1},
    {"c_SeatShowFullBodySoldier", 2},
    {"c_SeatShowHeadOfSoldier", 4},
    {"c_SeatShowStandingSoldier", 16},
    {"c_SeatIsOutside", 8},

    {"c_CGLandscape", 1},
    {"c_CGStaticObjects", 2},
    {"c_CGLadders", 4},
    {"c_CGProjectiles", 8},
};

}  // namespace

namespace objtemplvdmodule {
namespace {

// The six groups, each over a run of families. A dynamic command takes the group's name with its first letter
// lowered.
constexpr std::array<ConsoleSection, GTFCount> c_groups = [] {
    // Indexed by family, one entry each, so neighbouring families repeat the same group. It is
    // computed at compile time and is therefore ready before any static command in any file is
    // constructed.
    std::array<ConsoleSection, GTFCount> groups{};
    for (int32_t family = 0; family < GTFCount; ++family) {
        // The tests rely on enum order and run from the lowest bound up: a family after
        // GTFRenderLines and up to GTFANDObjective falls to "ObjectTemplate". A family inserted
        // inside a run silently takes that run's group. One added just before GTFCount reaches the
        // final branch, which opens it to end users. The last two groups share the name "Soldier"
        // and differ in access alone.
        if (family <= GTFRenderLines) groups[family] = {"Object", c_fullAccess};
        else if (family <= GTFANDObjective) groups[family] = {"ObjectTemplate", c_fullAccess};
        else if (family == GTFObjectiveManager) groups[family] = {"objectiveManager", c_fullAccess};
        else if (family == GTFAdmin) groups[family] = {"Admin", c_fullAccess};
        else if (family == GTFSoldierTuning) groups[family] = {"Soldier", c_fullAccess};
        else groups[family] = {"Soldier", c_endUserAccess};
    }
    return groups;
}();

// A local static, because commands in several files place themselves here during static
// initialisation and the order between files is not fixed. The first caller constructs the store.
PlacedConsoleObjects& placed() {
    static PlacedConsoleObjects commands{std::span<const ConsoleSection>(c_groups)};
    return commands;
}

}  // namespace
}  // namespace objtemplvdmodule

// Gives a command's constructor the list for its place. The caller states family and row outright,
// as s_submarineData does with row 33 of GTFVehicle, so the place does not hang on which file is
// initialised first.
ConsoleObjectList& gameTemplateCommand(GameTemplateFamily family, int32_t row) {
    return objtemplvdmodule::placed().at(family, row);
}

// Init and shutdown both pass this list, so what is unregistered matches what was registered.
const ConsoleObjectList& objTemplVDConsoleObjects() { return objtemplvdmodule::placed().list(); }

// A view of the constant array, valid for the life of the program. Index it by family, not by
// group number: it has GTFCount entries, more than there are distinct groups.
std::span<const ConsoleSection> gameTemplateGroups() { return objtemplvdmodule::c_groups; }

// The reverse of gameTemplateCommand: finds the family and row of a command. Returns false for a
// command the store does not hold; family is then left as it was, but row is handed straight to
// the search, so callers should read neither after a false.
bool gameTemplateCommandPlace(const ConsoleObject* command, GameTemplateFamily& family, int32_t& row) {
    // The store counts sections as plain integers; the index becomes a family again just on
    // success.
    int32_t section = 0;
    if (!objtemplvdmodule::placed().placeOf(command, section, row)) return false;
    family = static_cast<GameTemplateFamily>(section);
    return true;
}

namespace objtemplvdmodule {
namespace {

// The vehicle family's command built apart from the others.
ConsoleMethod<&PlayerControlObjectTemplate::setSubmarineData> s_submarineData(
    gameTemplateCommand(GTFVehicle, 33), "submarineData",
    &activeTemplateOf<PlayerControlObjectTemplate, CID_PlayerControlObjectTemplate>);

}  // namespace
}  // namespace objtemplvdmodule

// Appends to the vector and leaves entries already there alone, so several modules can fill the
// same one.
void ObjTemplVDModule::getClasses(std::vector<ClassInfo>& classes) {
    for (const ClassRecord& record : c_classes) classes.push_back({record.classId, record.className, record.factory});
}

// Prepares the projectile pool first, then registers the commands, type names and constants. The
// result is true even when there is no template manager, so success does not prove that the type
// names were registered.
bool ObjTemplVDModule::init() {
    createProjectilePool();
    consoleRegistry.registerConsoleObjects(objTemplVDConsoleObjects());
    // The manager must exist before this module's init, since nothing here registers the names
    // later.
    if (objectTemplateManager)
        for (const GameTemplateTypeName& type : c_gameTemplateTypeNames)
            objectTemplateManager->registerTemplateType(type.classId, type.name);
    // A name the console holds already keeps its first value.
    for (const NumericConstant& constant : c_constants) defineConsoleConstant(constant.name, constant.value);
    return true;
}

// Takes back the commands alone. The projectile pool, type names and console constants from init
// are not undone here, so a later init meets constants that are already defined.
bool ObjTemplVDModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(objTemplVDConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
