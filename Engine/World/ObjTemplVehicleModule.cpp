/*
 * Connects the vehicle part templates to the class list, the template manager and the script
 * console. File-scope binding objects fill one command list during static initialisation; init
 * hands that list to the console registry, defines the engine type constants and registers the
 * type names, and shutdown withdraws the list. The template commands find their target through
 * small getters that look up the active template when called, so a script has to make or select a
 * template of the right kind before it sets values. getClasses separately supplies the ids, class
 * names and create functions.
 */
#include "Engine/World/ObjTemplVehicleModule.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleQueries.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/VehicleParts/FloatingBundle.h"
#include "Engine/World/VehicleParts/LandingGear.h"
#include "Engine/World/VehicleParts/Spring.h"
#include "Engine/World/VehicleParts/Wing.h"

namespace kesk::orn2::world {

namespace {

// Pairs a class id with the short type name given to the template manager. This is not the dotted
// name used in getClasses: the wing is "Wing" here and "kesk.orn2.world.ObjectTemplate.Wing"
// there.
struct VehicleTypeName {
    uint32_t classId;
    const char* name;
};

// Bundle has a type name here although getClasses adds no class for it, so the two lists are not
// meant to match entry for entry.
constexpr VehicleTypeName c_vehicleTypeNames[] = {
    {CID_BundleTemplate, "Bundle"},
    {CID_EngineTemplate, "Engine"},
    {CID_FloatingBundleTemplate, "FloatingBundle"},
    {CID_SpringTemplate, "Spring"},
    {CID_WingTemplate, "Wing"},
    {CID_LandingGearTemplate, "LandingGear"},
};

struct EngineTypeConstant {
    const char* name;
    int32_t value;
};

// Both halves of a pair have to name the same engine type. The compiler does not compare the
// string with the enumerator, so a mixed-up pair would build and give scripts the wrong value.
constexpr EngineTypeConstant c_engineTypeConstants[] = {
    {"c_ETPlane", c_ETPlane}, {"c_ETCar", c_ETCar},       {"c_ETTank", c_ETTank},
    {"c_ETShip", c_ETShip},   {"c_ETRocket", c_ETRocket}, {"c_ETTorpedo", c_ETTorpedo},
};

}  // namespace

// The list is a local static, so it is built on the first call, whichever file's static
// initialisation asks for it first.
ConsoleObjectList& objTemplVehicleConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

namespace objtemplvehiclemodule {
namespace {

using E = EngineTemplate;
using S = SpringTemplate;
using F = FloatingBundleTemplate;
using G = LandingGearTemplate;
using W = WingTemplate;

// The bindings below hold the addresses of these getters, not a template, so a command follows
// whichever template is active when it runs.
E* engine() { return getActiveEngineTemplate(); }
S* spring() { return getActiveSpringTemplate(); }
// The type and the class id handed to activeTemplateOf belong together and have to be changed as a
// pair.
F* floatingBundle() { return activeTemplateOf<F, CID_FloatingBundleTemplate>(); }
G* landingGear() { return activeTemplateOf<G, CID_LandingGearTemplate>(); }
W* wing() { return activeTemplateOf<W, CID_WingTemplate>(); }
// The wing's child list is the bundle's.
BundleTemplate* wingBundle() { return wing(); }

// Has to stand above the bindings: file-scope objects are initialised in order of definition, and
// each binding takes this reference in its constructor. As the list is complete before the first
// binding, it is also destroyed after the last one.
ConsoleObjectList& list = objTemplVehicleConsoleObjects();
// Type names for the setters that take one vector: none for the result, one for the argument.
constexpr ConsoleTypes c_vectorArgument{nullptr, {"Math::Vec3"}};

// The bindings do not name a category themselves; they belong to the ConsoleCategory built before
// them, so moving a line across a category changes the command's full name.
ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
ConsoleProperty<&E::getEngineType, &E::setEngineType> s_engineType(list, "engineType", &engine);
// A ConsoleField is bound straight to the data member, so no setter runs on a write. Values that
// need work when they change, such as engineType and numberOfGears, are bound as a getter and
// setter pair instead.
ConsoleField<&E::m_torque> s_torque(list, "torque", &engine);
ConsoleField<&E::m_differential> s_differential(list, "differential", &engine);
ConsoleProperty<&E::getNumberOfGears, &E::setNumberOfGears> s_numberOfGears(list, "numberOfGears", &engine);
ConsoleField<&E::m_gearUp> s_gearUp(list, "gearUp", &engine);
ConsoleField<&E::m_gearDown> s_gearDown(list, "gearDown", &engine);
ConsoleField<&E::m_gearChangeTime> s_gearChangeTime(list, "gearChangeTime", &engine);
ConsoleField<&E::m_noPropellerEffectAtSpeed> s_noPropellerEffectAtSpeed(list, "noPropellerEffectAtSpeed",
                                                                        &engine);
ConsoleField<&E::m_heatIncrement> s_heatIncrement(list, "heatIncrement", &engine);
ConsoleField<&E::m_coolingFactor> s_coolingFactor(list, "coolingFactor", &engine);
ConsoleField<&E::m_inverseHeatBar> s_inverseHeatBar(list, "inverseHeatBar", &engine);
// Reading and writing are two separate commands here, so scripts use two names rather than one
// property.
ConsoleMethod<&E::setHeatBarType> s_setHeatBarType(list, "setHeatBarType", &engine);
ConsoleMethod<&E::getHeatBarType> s_getHeatBarType(list, "getHeatBarType", &engine);
ConsoleMethod<&S::setPositionalFixation> s_setPositionalFixation(list, "setPositionalFixation", c_vectorArgument,
                                                                 &spring);
ConsoleMethod<&S::setAxisFixation> s_setAxisFixation(list, "setAxisFixation", c_vectorArgument, &spring);
ConsoleProperty<&S::getStrength, &S::setStrength> s_strength(list, "strength", &spring);
ConsoleProperty<&S::getDamping, &S::setDamping> s_damping(list, "damping", &spring);
ConsoleMethod<&F::setWaterHeight> s_setWaterHeight(list, "setWaterHeight", &floatingBundle);
ConsoleMethod<&F::setDragModifier> s_setDragModifier(list, "setDragModifier", &floatingBundle);
ConsoleMethod<&F::setHullHeight> s_setHullHeight(list, "setHullHeight", &floatingBundle);
ConsoleMethod<&F::setFloatMaxLift> s_setFloatMaxLift(list, "setFloatMaxLift", &floatingBundle);
ConsoleMethod<&F::setFloatMinLift> s_setFloatMinLift(list, "setFloatMinLift", &floatingBundle);
ConsoleField<&G::m_gearDownHeight> s_gearDownHeight(list, "gearDownHeight", &landingGear);
ConsoleField<&G::m_gearUpHeight> s_gearUpHeight(list, "gearUpHeight", &landingGear);
ConsoleField<&G::m_gearDownEngineInput> s_gearDownEngineInput(list, "gearDownEngineInput", &landingGear);
ConsoleField<&G::m_gearUpEngineInput> s_gearUpEngineInput(list, "gearUpEngineInput", &landingGear);
// listChildren is a member of BundleTemplate, so the target comes from wingBundle, which returns
// the active wing as its base type.
ConsoleMethod<&BundleTemplate::listChildren> s_listTemplates(list, "listTemplates", &wingBundle);
ConsoleMethod<&W::setPitchOffset> s_setPitchOffset(list, "setPitchOffset", &wing);
ConsoleMethod<&W::setPositionOffset> s_setPositionOffset(list, "setPositionOffset", c_vectorArgument, &wing);
ConsoleMethod<&W::setWingLift> s_setWingLift(list, "setWingLift", &wing);
ConsoleMethod<&W::setFlapLift> s_setFlapLift(list, "setFlapLift", &wing);
ConsoleMethod<&W::setRegulateToLift> s_setRegulateToLift(list, "setRegulateToLift", &wing);
ConsoleMethod<&W::setWingToRegulatorRatio> s_setWingToRegulatorRatio(list, "setWingToRegulatorRatio", &wing);
ConsoleCategory s_soundCategory("Sound", c_fullAccess);
// Takes no getter, as the value belongs to the Engine class and not to an active template; it can
// be set with no template selected.
ConsoleField<&Engine::m_startEngines> s_startEngines(list, "startEngines");

}  // namespace
}  // namespace objtemplvehiclemodule

void ObjTemplVehicleModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_EngineTemplate, "kesk.orn2.world.ObjectTemplate.Engine", &EngineTemplate::create});
    classes.push_back({CID_FloatingBundleTemplate, "kesk.orn2.world.ObjectTemplate.FloatingBundle",
                       &FloatingBundleTemplate::create});
    classes.push_back({CID_SpringTemplate, "kesk.orn2.world.ObjectTemplate.Spring", &SpringTemplate::create});
    classes.push_back({CID_WingTemplate, "kesk.orn2.world.ObjectTemplate.Wing", &WingTemplate::create});
    classes.push_back({CID_LandingGearTemplate, "kesk.orn2.world.ObjectTemplate.LandingGear",
                       &LandingGearTemplate::create});
}

bool ObjTemplVehicleModule::init() {
    // The list was filled during static initialisation, so the commands are complete by the time
    // this runs.
    consoleRegistry.registerConsoleObjects(objTemplVehicleConsoleObjects());
    for (const EngineTypeConstant& constant : c_engineTypeConstants)
        defineConsoleConstant(constant.name, constant.value);
    // Without a template manager the type names are skipped and init still returns true, so the
    // order in which modules start decides whether the names exist.
    if (objectTemplateManager)
        for (const VehicleTypeName& type : c_vehicleTypeNames)
            objectTemplateManager->registerTemplateType(type.classId, type.name);
    return true;
}

bool ObjTemplVehicleModule::shutdown() {
    consoleRegistry.unregisterConsoleObjects(objTemplVehicleConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
