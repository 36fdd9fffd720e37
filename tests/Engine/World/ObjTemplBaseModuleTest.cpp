/*
 * Runs console lines against templates of several kinds and checks both the answer printed and the
 * state left behind. A case names a kind, lines to run first, the line under test and two expected
 * texts; runCases activates a new template and compares, using a state function that turns the
 * template into one string. A second table holds the command list itself and is checked in order
 * and against the class ids a template answers. The active child index, the sound switches and the
 * free camera settings outlive a single template, so the fixture resets them around a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/Camera.h"
#include "Engine/World/EntryPoint.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/RotationalBundle.h"
#include "Engine/World/SoundScript.h"
#include "Engine/World/SpawnPoint.h"
#include "support/StandInTemplate.h"
#include "SimpleObjectFakes.h"

namespace worldtest {
namespace objtemplbasemoduletest {
namespace {

constexpr const char* c_notActive = "Unknown object or method!";

// The kinds of template a case makes active; a game stand-in answers the bundle's class ids without being one.
enum Kind { None, Simple, Bundle, Rotational, Camera, EntryPoint, SpawnPoint, GameStandIn };
using SoldierStandIn = StandInTemplate<38033, CID_BundleTemplate, CID_SimpleObjectTemplate>;

const char* kindName(Kind kind) {
    // Indexed by Kind, like the table of types in activate, so a new kind has to go into both at
    // the same position as in the enum.
    static const char* const names[] = {"none",   "simple object", "bundle",      "rotational bundle",
                                        "camera", "entry point",   "spawn point", "game stand-in"};
    return names[kind];
}

// Without the sign of a zero, which the angles of an unturned matrix may carry.
std::string text(const Vec3& v) {
    std::ostringstream out;
    // Adding 0.0f turns -0 into +0 and leaves other values as they are. The slashes are the form
    // in which the commands take and print vectors, so an expected state reads like the line that
    // set it.
    out << v.x + 0.0f << '/' << v.y + 0.0f << '/' << v.z + 0.0f;
    return out.str();
}

// What a family's command printed and what it left in the template.
struct Case {
    Kind kind;
    // Lines that set the scene. Each must print nothing, or runCases reports it as a failure.
    std::vector<const char*> before;
    const char* line;
    // Empty for a setting that was accepted, the value for a reading, or the text of an error.
    const char* printed;
    // The whole state and not just the value set, so a line that changes something else as well
    // fails. It is also what tells a setting that took hold from one that was ignored, since an
    // index outside the child list prints nothing either.
    const char* state;
};

class BaseCommandsTest : public SimpleObjectFixture {
protected:
    BaseCommandsTest() {
        // The index is a static of BundleTemplate and the switches below are global, so an earlier
        // test may have left other values in them. The cases count on 0 and false.
        BundleTemplate::activeChildIndex = 0;
        setReloadSoundScript(false);
        setDisableSoundScript(false);
    }
    ~BaseCommandsTest() override {
        for (IObjectTemplate* t : m_standIns) t->release();
        setReloadSoundScript(false);
        setDisableSoundScript(false);
        // The free camera settings are statics that the last test changes, so they go back to
        // false and 1 for whichever test runs next.
        FreeCamera::m_enableFreeCamera = false;
        FreeCamera::m_baseSpeed = 1.0f;
    }

    // A new template of the kind, made active; null for None.
    IObjectTemplate* activate(Kind kind) {
        static const char* const types[] = {nullptr,  "SimpleObject", "Bundle",     "RotationalBundle",
                                            "Camera", "EntryPoint",   "SpawnPoint", nullptr};
        // The counter rises with each call, giving t0, t1 and so on, so two templates of one kind
        // can exist side by side in a test without sharing a name.
        const std::string name = "t" + std::to_string(m_made++);
        IObjectTemplate* t = nullptr;
        if (kind == GameStandIn) {
            t = static_cast<IObjectTemplate*>(SoldierStandIn::create(IID_IObjectTemplate, 0));
            m_standIns.push_back(t);
        } else if (kind != None) {
            t = create(types[kind], name.c_str());
        }
        // For None this passes null, which leaves no template active, and the commands bound to a
        // class must then refuse.
        manager->setActiveTemplate(t);
        return t;
    }

    // Each case on a new template of its kind, from an active child index of 0.
    template <typename State>
    void runCases(const std::vector<Case>& cases, State state) {
        for (const Case& c : cases) {
            // Activating a template does not touch the index, so without this line a case would
            // inherit it from the one before: after two addTemplate lines it stands at 1.
            BundleTemplate::activeChildIndex = 0;
            IObjectTemplate* t = activate(c.kind);
            for (const char* l : c.before) EXPECT_EQ(run(l), "") << l;
            const std::string at = std::string(kindName(c.kind)) + ": " + c.line;
            EXPECT_EQ(run(c.line), c.printed) << at;
            // The template is null for None, so a state function has to cope with that. A
            // dynamic_cast of a null pointer gives null, which the functions below turn into "-".
            EXPECT_EQ(state(t), c.state) << at;
        }
    }

    int m_made = 0;
    std::vector<IObjectTemplate*> m_standIns;
};

// The module's list as it must stand: order, object, kind, argument counts and types, access and the class id a
// template must answer for the command to be active (0: always).
struct Row {
    const char* object;
    const char* method;
    int32_t kind;
    int32_t minArguments;
    // At most 3, the size of the array of argument types, because the list test reads that array
    // up to this count.
    int32_t maxArguments;
    const char* result;
    // Entries past maxArguments are null and are not compared.
    std::array<const char*, 3> arguments;
    int32_t access;
    uint32_t classId;
};

Row prop(const char* object, const char* method, const char* type, uint32_t classId) {
    // A property is read with no argument and set with one, hence the bounds 0 and 1 below, and
    // its argument has the same type as its result. Game rows carry the end user's access, Sound
    // and objectTemplate rows full access.
    const int32_t access = std::string(object) == "Game" ? c_endUserAccess : c_fullAccess;
    return {object, method, CBKProperty, 0, 1, type, {type}, access, classId};
}
Row templ(const char* method, const char* type, uint32_t classId) {
    return prop("objectTemplate", method, type, classId);
}
// A method states its own bounds. Where min is below max the last argument may be left out, as
// with the child index of setPosition, which then falls back on the active child.
Row method(const char* name, int32_t min, int32_t max, const char* result, std::array<const char*, 3> arguments,
           uint32_t classId) {
    return {"objectTemplate", name, CBKMethod, min, max, result, arguments, c_fullAccess, classId};
}

std::vector<Row> expectedList() {
    // Order counts, since the test walks this table and the module's list side by side.
    // networkableInfo stands here twice, for any template and for simple objects, and both rows
    // are needed. Type names must match to the letter: dragOffset takes a Vec3 and setPosition a
    // Math::Vec3, and the messages about invalid arguments print these names too.
    const uint32_t any = 37999, simple = 38014, bundle = 38001, rotational = 38013, camera = 38002;
    const char *b = "bool", *f = "float", *i = "int", *s = "std::string", *v = "Vec3", *mv = "Math::Vec3";
    return {
        prop("Game", "EnableFreeCamera", b, 0),
        prop("Game", "freeCameraBaseSpeed", f, 0),
        prop("Game", "freeCameraSlowSpeed", f, 0),
        prop("Game", "freeCameraFastSpeed", f, 0),
        prop("Sound", "reloadSoundScript", b, 0),
        prop("Sound", "disableSoundScript", b, 0),
        templ("networkableInfo", s, any),
        templ("cullRadiusScale", f, any),
        templ("mesh", s, simple),
        templ("networkableInfo", s, simple),
        templ("hasMobilePhysics", b, simple),
        templ("hasCollisionPhysics", b, simple),
        templ("hasPointPhysics", b, simple),
        method("addToCollisionGroup", 1, 1, "void", {"U32"}, simple),
        templ("hasResponsePhysics", b, simple),
        templ("physicsFrequency", i, simple),
        templ("isBundable", b, simple),
        templ("drag", f, simple),
        templ("dragOffset", v, simple),
        templ("mass", f, simple),
        templ("centerOfMassOffset", v, simple),
        templ("inertiaModifier", v, simple),
        templ("hasDynamicShadow", b, simple),
        templ("hasDecalEmitter", b, simple),
        templ("geometry", s, simple),
        templ("grip", i, simple),
        templ("aiTemplate", s, simple),
        templ("hasArmor", b, simple),
        templ("material", i, simple),
        templ("hitPoints", f, simple),
        templ("maxHitPoints", f, simple),
        templ("damageMod", f, simple),
        templ("speedMod", f, simple),
        templ("angleMod", f, simple),
        method("addArmorEffect", 3, 3, "void", {i, s, v}, simple),
        templ("timeToLiveAfterDeath", f, simple),
        templ("fadeAtTimeToLiveAfterDeath", b, simple),
        templ("timeToStartFadeAfterDeath", f, simple),
        templ("resetWhenRemoved", b, simple),
        templ("damageFromWater", b, simple),
        templ("waterDamageDelay", f, simple),
        templ("criticalDamage", f, simple),
        templ("explosionRadius", f, simple),
        templ("explosionDamage", f, simple),
        templ("explosionMaterial", i, simple),
        templ("explosionForce", f, simple),
        templ("explosionForceMod", f, simple),
        templ("explosionForceMax", f, simple),
        templ("sinkInToLandAfterDeathSpeed", f, simple),
        templ("hpLostWhileCriticalDamage", f, simple),
        templ("hpLostWhileUpSideDown", f, simple),
        templ("hpLostWhileDamageFromWater", f, simple),
        templ("destroyed", b, simple),
        templ("noCollisionAsDestroyed", b, simple),
        templ("canBeRepairedAndDestroyed", b, simple),
        templ("stayAsDestroyed", b, simple),
        templ("damageFromDeepWater", b, simple),
        templ("deepWaterDamageDelay", f, simple),
        templ("deepWaterLevel", f, simple),
        templ("hpLostWhileDamageFromDeepWater", f, simple),
        method("loadSoundScript", 1, 1, "void", {s}, simple),
        templ("attachToListener", b, simple),
        templ("isPortalPassing", b, simple),
        templ("portalPassingPosition", v, simple),
        method("listTemplates", 0, 0, s, {}, bundle),
        method("clearTemplateList", 0, 0, "void", {}, bundle),
        method("getTemplate", 0, 1, s, {i}, bundle),
        method("addTemplate", 1, 1, "void", {s}, bundle),
        method("removeTemplate", 1, 1, "void", {i}, bundle),
        method("setActiveTemplate", 1, 1, "void", {i}, bundle),
        method("setRandomGeometries", 1, 2, "void", {i, i}, bundle),
        method("setPosition", 1, 2, "void", {mv, i}, bundle),
        method("setRotation", 1, 2, "void", {mv, i}, bundle),
        method("getPosition", 0, 1, mv, {i}, bundle),
        method("getRotation", 0, 1, mv, {i}, bundle),
        method("setExplodePartAtDestroy", 1, 1, "void", {b}, bundle),
        templ("minRotation", mv, rotational),
        templ("maxRotation", mv, rotational),
        templ("PivotPosition", mv, rotational),
        templ("maxSpeed", mv, rotational),
        templ("acceleration", mv, rotational),
        templ("continousRotationSpeed", mv, rotational),
        templ("inputToYaw", i, rotational),
        templ("inputToPitch", i, rotational),
        templ("inputToRoll", i, rotational),
        templ("automaticReset", b, rotational),
        templ("rememberExcessInput", b, rotational),
        templ("lesserYawAtSpeed", f, rotational),
        templ("automaticYawStabilization", b, rotational),
        templ("automaticPitchStabilization", b, rotational),
        method("setHasTarget", 1, 1, "void", {b}, camera),
        templ("pcoId", i, camera),
        templ("cameraId", i, camera),
        templ("CVMInside", b, camera),
        templ("CVMChase", b, camera),
        templ("CVMFrontChase", b, camera),
        templ("CVMFlyBy", b, camera),
        templ("CVMTrace", b, camera),
        templ("CVMExternTrace", b, camera),
        templ("toggleMouseLook", b, camera),
        templ("outsideHudOffset", v, camera),
        method("setEntryRadius", 1, 1, "void", {f}, 38007),
        method("setSpawnRotation", 1, 1, "void", {mv}, 38026),
        method("setSpawnPositionOffset", 1, 1, "void", {"Math::Pos3"}, 38026),
        method("setSpawnPreventionDelay", 1, 1, "void", {f}, 38026),
        method("setSpawnId", 1, 1, "void", {"unsigned int"}, 38026),
    };
}

// The class ids each kind answers, worked out from the template classes' bases.
std::vector<uint32_t> answers(Kind kind) {
    // Ids add up along the bases: a camera is also a rotational bundle, a bundle and a simple
    // object, so it answers five. Entry and spawn points build on the simple object without being
    // bundles, which keeps the child commands closed to them. None falls through to the default
    // and answers no id.
    switch (kind) {
        case Simple: return {37999, 38014};
        case Bundle: return {37999, 38014, 38001};
        case Rotational: return {37999, 38014, 38001, 38013};
        case Camera: return {37999, 38014, 38001, 38013, 38002};
        case EntryPoint: return {37999, 38014, 38007};
        case SpawnPoint: return {37999, 38014, 38026};
        default: return {};
    }
}

TEST_F(BaseCommandsTest, TheListStandsInItsOrderWithEachCommandActiveForItsClass) {
    const std::vector<Row> rows = expectedList();
    const ConsoleObjectList& list = objTemplBaseConsoleObjects();
    // The iterator below moves in step with the rows and has no end check of its own, so the sizes
    // must agree before it starts, hence the ASSERTs. The fixed number also catches a command
    // dropped from the table and the module alike.
    ASSERT_EQ(rows.size(), 106u);
    ASSERT_EQ(list.size(), rows.size());
    auto command = list.begin();
    for (const Row& row : rows) {
        ConsoleObject* c = *command++;
        const std::string at = std::string(row.object) + "." + row.method;
        EXPECT_STREQ(c->getObjectName(), row.object) << at;
        EXPECT_STREQ(c->getMethodName(), row.method) << at;
        EXPECT_EQ(c->getKind(), row.kind) << at;
        EXPECT_EQ(c->getMinArguments(), row.minArguments) << at;
        EXPECT_EQ(c->getMaxArguments(), row.maxArguments) << at;
        EXPECT_STREQ(c->getReturnType(), row.result) << at;
        for (int32_t a = 0; a < row.maxArguments; ++a) EXPECT_STREQ(c->getArgumentType(a), row.arguments[a]) << at;
        EXPECT_EQ(c->getAccessMask(), row.access) << at;
        // Rows with class id 0 are those of Game and Sound. They hang on no template, so they must
        // not be dynamic.
        EXPECT_EQ(c->isDynamic(), row.classId != 0) << at;
    }
    for (Kind kind : {None, Simple, Bundle, Rotational, Camera, EntryPoint, SpawnPoint}) {
        activate(kind);
        const std::vector<uint32_t> ids = answers(kind);
        // Back to the start for each kind, as the loop below runs the iterator to the end of the
        // list.
        command = list.begin();
        for (const Row& row : rows) {
            // With a bundle active, for example, mass (38014) and addTemplate (38001) must be
            // active, while maxSpeed (38013) must not.
            const bool expected = row.classId == 0 || std::find(ids.begin(), ids.end(), row.classId) != ids.end();
            EXPECT_EQ((*command++)->isActive(), expected) << kindName(kind) << " " << row.method;
        }
    }
}

TEST_F(BaseCommandsTest, SoundSwitchesAndTheCommandsOfEveryTemplate) {
    // The switches exist without a template, so they come first, and the rest follows just when
    // one is active. The cull radius scale passes through text as the x of a vector, so 2.5 shows
    // as 2.5/0/0.
    auto state = [](IObjectTemplate* t) {
        std::string s = std::string("reload ") + (getReloadSoundScript() ? "1" : "0") + " disable " +
                        (getDisableSoundScript() ? "1" : "0");
        if (t) s += " info '" + t->getNetworkableInfo() + "' cull " + text(Vec3(t->getCullRadiusScale(), 0, 0));
        return s;
    };
    const std::vector<Case> cases = {
        {None, {}, "Sound.reloadSoundScript", "0", "reload 0 disable 0"},
        {None, {}, "Sound.reloadSoundScript 1", "", "reload 1 disable 0"},
        {None, {"Sound.disableSoundScript 1"}, "Sound.disableSoundScript", "1", "reload 0 disable 1"},
        {None, {}, "Sound.disableSoundScript 2", "Argument 1 is not a valid bool!", "reload 0 disable 0"},
        {None, {}, "ObjectTemplate.networkableInfo", c_notActive, "reload 0 disable 0"},
        {None, {}, "ObjectTemplate.cullRadiusScale 2", c_notActive, "reload 0 disable 0"},
        {GameStandIn, {}, "ObjectTemplate.networkableInfo", "", "reload 0 disable 0 info '' cull 1/0/0"},
        {GameStandIn, {}, "ObjectTemplate.networkableInfo SoldierInfo", "",
         "reload 0 disable 0 info 'SoldierInfo' cull 1/0/0"},
        {GameStandIn, {"ObjectTemplate.cullRadiusScale 2.5"}, "ObjectTemplate.cullRadiusScale", "2.5",
         "reload 0 disable 0 info '' cull 2.5/0/0"},
        {GameStandIn, {}, "ObjectTemplate.mass 5", c_notActive, "reload 0 disable 0 info '' cull 1/0/0"},
        {GameStandIn, {}, "ObjectTemplate.addTemplate Gun", c_notActive, "reload 0 disable 0 info '' cull 1/0/0"},
        {Simple, {"ObjectTemplate.networkableInfo RockInfo"}, "ObjectTemplate.networkableInfo", "RockInfo",
         "reload 0 disable 0 info 'RockInfo' cull 1/0/0"},
        {Camera, {}, "ObjectTemplate.cullRadiusScale 0.5", "", "reload 0 disable 0 info '' cull 0.5/0/0"},
        {SpawnPoint, {}, "ObjectTemplate.cullRadiusScale many", "Argument 1 is not a valid float!",
         "reload 0 disable 0 info '' cull 1/0/0"},
    };
    for (const Case& c : cases) {
        // runCases resets the child index but not the switches, so the cases go in one at a time,
        // each behind its own reset. Otherwise the 1 that the second case sets would still show in
        // the third, which expects 0.
        setReloadSoundScript(false);
        setDisableSoundScript(false);
        runCases({c}, state);
    }
}

// The child list of one template, the active child index and the explode flag.
std::string bundleState(IObjectTemplate* t) {
    auto* b = dynamic_cast<BundleTemplate*>(t);
    // Null means either no template or one that is no bundle, and both read "-". The index is
    // printed as it stands, even past the end of the list, because several cases check exactly
    // that.
    if (!b) return "-";
    std::string s = "active " + std::to_string(BundleTemplate::activeChildIndex) +
                    (b->getExplodePartAtDestroy() ? " explode" : "");
    for (int32_t i = 0; i < b->getNumberOfChilds(); ++i) {
        const BundleTemplateChild* e = b->child(i);
        s += " | " + e->name + " at " + text(b->getChildPosition(i)) + " turned " + text(b->getChildRotation(i));
        // -1 marks a child without random geometries, so the ending appears just for a child that
        // was given a number: "of 3" after setRandomGeometries 3.
        if (e->randomGeometries != -1) s += " of " + std::to_string(e->randomGeometries);
    }
    return s;
}

TEST_F(BaseCommandsTest, TheChildListOfBundleTemplates) {
    // addTemplate makes the new child the active one. After these two lines the index is 1, so a
    // command given without an index means the turret.
    const std::vector<const char*> two = {"ObjectTemplate.addTemplate hull", "ObjectTemplate.addTemplate turret"};
    const char* twoAsAdded = "active 1 | hull at 0/0/0 turned 0/0/0 | turret at 0/0/0 turned 0/0/0";
    // An explicit index picks a child for that line and does not move the active index. One
    // outside the list, such as -1, 2, 5 or 7 here, is ignored by a setting and read as an empty
    // name or 0/0/0. Removing entry 0 moves the turret to place 0 but leaves the index at 1, now
    // past the end, and clearTemplateList leaves it too. setRotation keeps the position that was
    // set before it.
    const std::vector<Case> cases = {
        {Bundle, {}, "ObjectTemplate.listTemplates", "", "active 0"},
        {Bundle, two, "ObjectTemplate.listTemplates", "0 hull\n1 turret\n", twoAsAdded},
        {Bundle, two, "ObjectTemplate.getTemplate", "turret", twoAsAdded},
        {Bundle, two, "ObjectTemplate.getTemplate 0", "hull", twoAsAdded},
        {Bundle, two, "ObjectTemplate.getTemplate -1", "", twoAsAdded},
        {Bundle, two, "ObjectTemplate.getTemplate 2", "", twoAsAdded},
        {Bundle, two, "ObjectTemplate.getTemplate first", "Argument 1 is not a valid int!", twoAsAdded},
        {Bundle, two, "ObjectTemplate.setPosition 0/2.5/0", "",
         "active 1 | hull at 0/0/0 turned 0/0/0 | turret at 0/2.5/0 turned 0/0/0"},
        {Bundle, two, "ObjectTemplate.setPosition 1/2/3 0", "",
         "active 1 | hull at 1/2/3 turned 0/0/0 | turret at 0/0/0 turned 0/0/0"},
        {Bundle, two, "ObjectTemplate.setPosition 1/2/3 2", "", twoAsAdded},
        {Bundle, two, "ObjectTemplate.setPosition 1/2", "Argument 1 is not a valid Math::Vec3!", twoAsAdded},
        {Bundle, {"ObjectTemplate.addTemplate hull", "ObjectTemplate.setPosition 1/2/3"},
         "ObjectTemplate.setRotation 90/0/0", "", "active 0 | hull at 1/2/3 turned 90/0/0"},
        {Bundle, {"ObjectTemplate.addTemplate hull", "ObjectTemplate.addTemplate turret",
                  "ObjectTemplate.setPosition 1/2/3 0"},
         "ObjectTemplate.setRotation 60/0/0 0", "",
         "active 1 | hull at 1/2/3 turned 60/0/0 | turret at 0/0/0 turned 0/0/0"},
        {Bundle, {"ObjectTemplate.addTemplate hull", "ObjectTemplate.setRotation -45/0/10"},
         // The pitch of a level forward axis reads as a negative zero.
         "ObjectTemplate.getRotation", "-45/-0/10", "active 0 | hull at 0/0/0 turned -45/0/10"},
        {Bundle, {"ObjectTemplate.addTemplate hull", "ObjectTemplate.setPosition 4/0/-1"},
         "ObjectTemplate.getPosition 0", "4/0/-1", "active 0 | hull at 4/0/-1 turned 0/0/0"},
        {Bundle, two, "ObjectTemplate.getPosition 7", "0/0/0", twoAsAdded},
        {Bundle, two, "ObjectTemplate.getRotation -1", "0/0/0", twoAsAdded},
        {Bundle, two, "ObjectTemplate.setRandomGeometries 3", "",
         "active 1 | hull at 0/0/0 turned 0/0/0 | turret at 0/0/0 turned 0/0/0 of 3"},
        {Bundle, two, "ObjectTemplate.setRandomGeometries 9 0", "",
         "active 1 | hull at 0/0/0 turned 0/0/0 of 9 | turret at 0/0/0 turned 0/0/0"},
        {Bundle, two, "ObjectTemplate.setRandomGeometries 9 5", "", twoAsAdded},
        {Bundle, two, "ObjectTemplate.removeTemplate 0", "", "active 1 | turret at 0/0/0 turned 0/0/0"},
        {Bundle, two, "ObjectTemplate.removeTemplate 2", "", twoAsAdded},
        {Bundle, two, "ObjectTemplate.clearTemplateList", "", "active 1"},
        {Bundle, two, "ObjectTemplate.setActiveTemplate 0", "",
         "active 0 | hull at 0/0/0 turned 0/0/0 | turret at 0/0/0 turned 0/0/0"},
        {Bundle, two, "ObjectTemplate.setActiveTemplate 5", "", twoAsAdded},
        {Bundle, {}, "ObjectTemplate.setExplodePartAtDestroy 1", "", "active 0 explode"},
        {Bundle, {}, "ObjectTemplate.explodePartAtDestroy", c_notActive, "active 0"},
        {Rotational, {"ObjectTemplate.addTemplate gun"}, "ObjectTemplate.listTemplates", "0 gun\n",
         "active 0 | gun at 0/0/0 turned 0/0/0"},
        {Camera, {"ObjectTemplate.addTemplate lens"}, "ObjectTemplate.setPosition 0/1/0", "",
         "active 0 | lens at 0/1/0 turned 0/0/0"},
        {Simple, {}, "ObjectTemplate.listTemplates", c_notActive, "-"},
        {EntryPoint, {}, "ObjectTemplate.addTemplate hull", c_notActive, "-"},
        {GameStandIn, {}, "ObjectTemplate.getTemplate", c_notActive, "-"},
    };
    runCases(cases, &bundleState);
}

std::string cameraState(IObjectTemplate* t) {
    auto* c = dynamic_cast<CameraTemplate*>(t);
    if (!c) return "-";
    std::ostringstream s;
    // The six mode digits stand for Inside, Chase, FrontChase, FlyBy, Trace and ExternTrace, in
    // that order. A new camera shows 111100; 101100 is the same with Chase turned off, and 111110
    // with Trace turned on.
    s << "pco " << c->m_pcoId << " id " << c->m_cameraId << " target " << c->m_hasTarget << " modes "
      << c->m_CVMInside << c->m_CVMChase << c->m_CVMFrontChase << c->m_CVMFlyBy << c->m_CVMTrace
      << c->m_CVMExternTrace << " look " << c->m_toggleMouseLook << " hud " << text(c->m_outsideHudOffset);
    return s.str();
}

TEST_F(BaseCommandsTest, CameraTemplateSettings) {
    const char* fresh = "pco -1 id 0 target 0 modes 111100 look 0 hud 0/0/0";
    // Names match whatever their case, as CameraId shows, and a property also answers to its name
    // with "set" in front, as setCVMTrace does. The reverse does not hold: setHasTarget is a
    // method, so hasTarget finds nothing, and without an argument it complains about their number
    // instead of reading. maxSpeed and mass reach settings that a camera has from its bases.
    const std::vector<Case> cases = {
        {Camera, {}, "ObjectTemplate.pcoId", "-1", fresh},
        {Camera, {}, "ObjectTemplate.cameraId", "0", fresh},
        {Camera, {}, "ObjectTemplate.CVMInside", "1", fresh},
        {Camera, {}, "ObjectTemplate.CVMChase", "1", fresh},
        {Camera, {}, "ObjectTemplate.CVMFlyBy", "1", fresh},
        {Camera, {}, "ObjectTemplate.CVMFrontChase", "1", fresh},
        {Camera, {}, "ObjectTemplate.CVMTrace", "0", fresh},
        {Camera, {}, "ObjectTemplate.CVMExternTrace", "0", fresh},
        {Camera, {}, "ObjectTemplate.toggleMouseLook", "0", fresh},
        {Camera, {}, "ObjectTemplate.outsideHudOffset", "0/0/0", fresh},
        {Camera, {}, "ObjectTemplate.setHasTarget 1", "", "pco -1 id 0 target 1 modes 111100 look 0 hud 0/0/0"},
        {Camera, {}, "ObjectTemplate.hasTarget", c_notActive, fresh},
        {Camera, {}, "ObjectTemplate.setHasTarget", "Too few arguments, the min no of arguments is 1!", fresh},
        {Camera, {}, "ObjectTemplate.pcoId 3", "", "pco 3 id 0 target 0 modes 111100 look 0 hud 0/0/0"},
        {Camera, {}, "ObjectTemplate.CameraId 2", "", "pco -1 id 2 target 0 modes 111100 look 0 hud 0/0/0"},
        {Camera, {}, "ObjectTemplate.CVMChase 0", "", "pco -1 id 0 target 0 modes 101100 look 0 hud 0/0/0"},
        {Camera, {}, "ObjectTemplate.setCVMTrace 1", "", "pco -1 id 0 target 0 modes 111110 look 0 hud 0/0/0"},
        {Camera, {}, "ObjectTemplate.CVMExternTrace 2", "Argument 1 is not a valid bool!", fresh},
        {Camera, {}, "ObjectTemplate.OutsideHudOffset 0/1.5/-2", "",
         "pco -1 id 0 target 0 modes 111100 look 0 hud 0/1.5/-2"},
        {Camera, {}, "ObjectTemplate.outsideHudOffset 0/1.5", "Argument 1 is not a valid Vec3!", fresh},
        {Camera, {}, "ObjectTemplate.maxSpeed", "1/1/1", fresh},
        {Camera, {}, "ObjectTemplate.mass", "1", fresh},
        {Rotational, {}, "ObjectTemplate.cameraId", c_notActive, "-"},
        {Bundle, {}, "ObjectTemplate.setHasTarget 1", c_notActive, "-"},
        {Simple, {}, "ObjectTemplate.CVMInside", c_notActive, "-"},
        {GameStandIn, {}, "ObjectTemplate.outsideHudOffset", c_notActive, "-"},
    };
    runCases(cases, &cameraState);
}

std::string pointState(IObjectTemplate* t) {
    std::ostringstream s;
    // A template that is neither of the two kinds, or no template at all, gives "-". The members
    // are read directly, because the list has no command that reads these settings back.
    if (auto* e = dynamic_cast<EntryPointTemplate*>(t)) s << "radius " << e->m_entryRadius;
    else if (auto* p = dynamic_cast<SpawnPointTemplate*>(t))
        s << "rotation " << text(p->m_spawnRotation) << " offset " << text(p->m_spawnPositionOffset) << " delay "
          << p->m_spawnPreventionDelay << " id " << p->m_spawnId;
    else s << "-";
    return s.str();
}

TEST_F(BaseCommandsTest, EntryAndSpawnPointTemplateSettings) {
    const char* freshSpawn = "rotation 0/0/0 offset 0/0/0 delay 0 id 0";
    // 4294967295 is the largest 32-bit value and is kept whole; one more is refused with a message
    // instead of wrapping round to 0. A vector needs its three parts, so a lone 90 is refused as
    // well. After a refusal the state is that of a new template, with a radius of 3 or a spawn
    // point of zeros.
    const std::vector<Case> cases = {
        {EntryPoint, {}, "ObjectTemplate.setEntryRadius 2.5", "", "radius 2.5"},
        {EntryPoint, {}, "ObjectTemplate.setEntryRadius near", "Argument 1 is not a valid float!", "radius 3"},
        {EntryPoint, {}, "ObjectTemplate.entryRadius", c_notActive, "radius 3"},
        {EntryPoint, {}, "ObjectTemplate.mass", "1", "radius 3"},
        {Bundle, {}, "ObjectTemplate.setEntryRadius 2.5", c_notActive, "-"},
        {SpawnPoint, {}, "ObjectTemplate.setSpawnRotation 90/0/-5", "", "rotation 90/0/-5 offset 0/0/0 delay 0 id 0"},
        {SpawnPoint, {}, "ObjectTemplate.setSpawnPositionOffset 1/2/3", "",
         "rotation 0/0/0 offset 1/2/3 delay 0 id 0"},
        {SpawnPoint, {}, "ObjectTemplate.setSpawnPreventionDelay 4.5", "",
         "rotation 0/0/0 offset 0/0/0 delay 4.5 id 0"},
        {SpawnPoint, {}, "ObjectTemplate.setSpawnId 4294967295", "",
         "rotation 0/0/0 offset 0/0/0 delay 0 id 4294967295"},
        {SpawnPoint, {}, "ObjectTemplate.setSpawnId 4294967296", "Argument 1 is not a valid unsigned int!",
         freshSpawn},
        {SpawnPoint, {}, "ObjectTemplate.setSpawnRotation 90", "Argument 1 is not a valid Math::Vec3!", freshSpawn},
        {SpawnPoint, {}, "ObjectTemplate.spawnId", c_notActive, freshSpawn},
        {SpawnPoint, {}, "ObjectTemplate.hitPoints", "10", freshSpawn},
        {Simple, {}, "ObjectTemplate.setSpawnId 1", c_notActive, "-"},
        {Camera, {}, "ObjectTemplate.setSpawnDelay 1", c_notActive, "-"},
    };
    runCases(cases, &pointState);
}

// The index the child commands fall back on belongs to no template: it is left over from the last one that set it.
TEST_F(BaseCommandsTest, TheActiveChildIndexIsLeftOverFromEarlierWork) {
    auto* first = dynamic_cast<BundleTemplate*>(activate(Bundle));
    // Three additions leave the index at 2, the place of z.
    for (const char* name : {"x", "y", "z"}) EXPECT_EQ(run(std::string("ObjectTemplate.addTemplate ") + name), "");
    auto* second = dynamic_cast<BundleTemplate*>(activate(Bundle));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(BundleTemplate::activeChildIndex, 2) << "a template becoming active leaves the index";
    // This line and the next fall back on index 2, which the empty second template does not have.
    // The setting does nothing and the reading gives an empty name, both without an error text.
    EXPECT_EQ(run("ObjectTemplate.setPosition 1/1/1"), "");
    EXPECT_EQ(run("ObjectTemplate.getTemplate"), "");
    EXPECT_EQ(bundleState(second), "active 2") << "index 2 is past the new template's end";

    // p lands at place 0 of the empty template and takes the index there, and clearing the list
    // leaves it at 0. That is how work on the second template makes the next setPosition move x in
    // the first.
    EXPECT_EQ(run("ObjectTemplate.addTemplate p"), "");
    EXPECT_EQ(run("ObjectTemplate.clearTemplateList"), "");
    EXPECT_EQ(BundleTemplate::activeChildIndex, 0);
    manager->setActiveTemplate(first);
    EXPECT_EQ(run("ObjectTemplate.setPosition 5/5/5"), "");
    EXPECT_EQ(bundleState(first),
              "active 0 | x at 5/5/5 turned 0/0/0 | y at 0/0/0 turned 0/0/0 | z at 0/0/0 turned 0/0/0");

    // Index 2 is z, the last child. With z gone just places 0 and 1 are left, so readings without
    // an index find nothing until the index is set again.
    EXPECT_EQ(run("ObjectTemplate.setActiveTemplate 2"), "");
    EXPECT_EQ(run("ObjectTemplate.removeTemplate 2"), "");
    EXPECT_EQ(BundleTemplate::activeChildIndex, 2) << "removing the entry leaves the index past the end";
    EXPECT_EQ(run("ObjectTemplate.getTemplate"), "");
    EXPECT_EQ(run("ObjectTemplate.getPosition"), "0/0/0");
    manager->setActiveTemplate(second);
    // An index that the active template's list lacks is ignored, so the 2 stays. Once the first
    // template is active again, index 1 is in its list and finds y.
    EXPECT_EQ(run("ObjectTemplate.setActiveTemplate 0"), "") << "the second template has no entry 0";
    manager->setActiveTemplate(first);
    EXPECT_EQ(run("ObjectTemplate.setActiveTemplate 1"), "");
    EXPECT_EQ(run("ObjectTemplate.getTemplate"), "y");
}

// A bundle template's saved lines, run back through the commands, make an equal template (placements that the
// saved thousandths hold exactly: a negative one would lose a thousandth to the rounding toward zero).
TEST_F(BaseCommandsTest, SavedChildLinesRunBackIntoAnEqualTemplate) {
    auto* original = dynamic_cast<BundleTemplate*>(activate(Bundle));
    // The three children cover different placements: the hull has a position alone, the turret a
    // rotation followed by a position, and the hatch neither. The position set last must not undo
    // the turret's rotation.
    for (const char* l : {"ObjectTemplate.mass 3", "ObjectTemplate.addTemplate hull",
                          "ObjectTemplate.setPosition 0/2.5/0", "ObjectTemplate.addTemplate turret",
                          "ObjectTemplate.setRotation 30/0/10", "ObjectTemplate.setPosition 1/0.75/2",
                          "ObjectTemplate.addTemplate hatch"})
        EXPECT_EQ(run(l), "") << l;
    RecordingStream out;
    ASSERT_TRUE(original->saveAsScript(&out));
    // The stream records its writes piece by piece, and a piece need not be a whole line, so they
    // are joined before being split at the line ends.
    std::string saved;
    for (const std::string& w : out.writes) saved += w;

    // Activated after the save, because the saved lines act on whichever template is active. The
    // child index is still 2 from the original, so each placement has to follow the addTemplate
    // line that makes its child the active one.
    auto* copy = dynamic_cast<BundleTemplate*>(activate(Bundle));
    std::istringstream lines(saved);
    std::string l;
    std::getline(lines, l);
    // The create line is checked but not run, since the copy already takes the place of the
    // template it would make.
    EXPECT_EQ(l.rfind("ObjectTemplate.create Bundle ", 0), 0u) << l;
    while (std::getline(lines, l)) {
        // Lines that begin with "rem " are remarks and set nothing. The others must run without
        // printing, as a message would mean that the save wrote something the commands do not
        // accept.
        if (l.rfind("rem ", 0) != 0) {
            EXPECT_EQ(run(l), "") << l;
        }
    }
    EXPECT_EQ(copy->m_mass, 3.0f);
    EXPECT_EQ(copy->listChildren(), "0 hull\n1 turret\n2 hatch\n");
    // Rows 0 to 2 hold the turn and row 3 the place, compared over the first three columns. The
    // small tolerance is for the turn, which goes through angles in text and back into a matrix.
    for (int32_t i = 0; i < 3; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(copy->getChildMatrix(i).m[r][c], original->getChildMatrix(i).m[r][c], 1e-5f)
                    << "entry " << i << " [" << r << "][" << c << "]";
    EXPECT_EQ(text(copy->getChildRotation(1)), "30/0/10");
}

TEST_F(BaseCommandsTest, FreeCameraSettingsAnswerWithoutATemplate) {
    // No template is activated in this test, which is the point: these commands have class id 0.
    // The first reading counts on the false that the fixture's destructor puts back.
    EXPECT_EQ(run("Game.EnableFreeCamera"), "0");
    EXPECT_EQ(run("Game.EnableFreeCamera 1"), "");
    EXPECT_TRUE(FreeCamera::m_enableFreeCamera);
    // The object's name in lower case finds the same command, and the reading below gives back the
    // value set here.
    EXPECT_EQ(run("game.freeCameraBaseSpeed 2"), "");
    EXPECT_EQ(run("Game.freeCameraBaseSpeed"), "2");
}

}  // namespace
}  // namespace objtemplbasemoduletest
}  // namespace worldtest
