/*
 * Tests a vehicle template through the console and through its C++ members: the values it starts
 * with, what it answers for classes and interfaces, the script it saves, and that script run back
 * into another template. The fixture makes a template by name, and the commands then act on
 * whichever template is active, so the order of creating and commanding matters. One table of
 * fresh readings and one text of fresh lines are shared between the tests. The last test uses a
 * more general fixture and looks at a single command's registration, arguments and choice of
 * template.
 */
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleQueries.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/ISeatObject.h"
#include "Engine/World/SimpleObjectFakes.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"

namespace worldtest {
namespace playercontrolobjecttemplatetest {
namespace {

// What the console answers when submarineData finds no template it can act on: none active, or an
// active one of another kind.
constexpr const char* c_notActive = "Unknown object or method!";

// What every property reads on a new vehicle template.
const std::vector<PropertyReading>& freshReadings() {
    // Built at the first call and then shared by reference. The list has two uses: a new template
    // is compared with the answers, and the round trip test takes the command names to compare two
    // templates whose values have changed.
    static const std::vector<PropertyReading> readings = {
        {"pcoId", "-1"},
        {"pcoFlags", "0"},
        {"vehicleIcon", ""},
        {"vehicleIconPos", "0/0"},
        {"GUIIndex", "0"},
        {"numberOfWeaponIcons", "0"},
        {"primaryAmmoIcon", ""},
        {"secondaryAmmoIcon", ""},
        {"hasTurretIcon", "0"},
        {"crossHairIcon", "hk.tga"},
        {"dirBarXScale", "100"},
        {"dirBarYScaleAbove", "100"},
        {"dirBarYScaleBelow", "100"},
        {"dirBarRotate", "0"},
        {"dirBarYScaleMin", "0"},
        {"dirBarYScaleMax", "0"},
        {"nameTagOffset", "0/0/0"},
        {"altSoldierExitPosition", "0/0/0"},
        {"artPos", "0"},
        {"hasRestrictedExit", "0"},
        {"subPos", "0"},
        {"sonarPos", "0"},
        {"submarineHudDepthModifier", "0"},
        {"submarineHudDirModifier", "0"},
        {"exitSpeedMod", "1"},
        {"disableSpawnPointsOnEnter", "0"},
        {"dontClearTeamOnExit", "0"},
        {"destroyOnExit", "0"},
        {"damageForBeingOutSideWorld", "999999"},
        {"vehicleCameraShake", "CstNoShake"},
        {"vehicleFov", "0"},
        {"cameraDelayTime", "0"},
        {"cameraDelayDistance", "0"},
        {"forwardMod", "-1"},
    };
    return readings;
}

// Adds the vehicle class to the shared template fixture, so the tests need to give only a name.
class PlayerControlObjectTemplateTest : public WeaponTemplateTest {
protected:
    // This name hides the base fixture's make template, so the call inside has to name the base;
    // unqualified, the lookup would stop at this function and not compile.
    PlayerControlObjectTemplate* make(const std::string& name) {
        return WeaponTemplateTest::make<PlayerControlObjectTemplate>("PlayerControlObject", name);
    }
    // Leaves out what the bundle template writes, so the expected texts hold only the vehicle's
    // own lines and do not change with the bundle's.
    static std::string ownLines(PlayerControlObjectTemplate* t) { return linesAfter<BundleTemplate>(t); }
};

// The vehicle's own lines when nothing was set. The setVehicleType line ends in a space because
// the starting type, VTNumTypes, has no name to write; the comparison is exact, so that space has
// to stay.
constexpr const char* c_freshLines =
    "ObjectTemplate.setSoldierExitLocation 0/0/0 0/0/0\n"
    "ObjectTemplate.GUIIndex 0\n"
    "ObjectTemplate.setVehicleCategory VCLand\n"
    "ObjectTemplate.setVehicleType \n"
    "ObjectTemplate.disableSpawnPointsOnEnter 0\n";

// Every property reads its constructor value, through the console and, where there is one, the interface; the
// settings without a command hold theirs too.
TEST_F(PlayerControlObjectTemplateTest, ANewTemplateHoldsTheConstructorsValues) {
    PlayerControlObjectTemplate* vehicle = make("fresh");
    ASSERT_NE(vehicle, nullptr);
    // The commands carry no template name: they read the template that was just made, which is the
    // active one.
    for (const PropertyReading& r : freshReadings())
        EXPECT_EQ(run(std::string("ObjectTemplate.") + r.command), r.answer) << r.command;
    EXPECT_EQ(run("ObjectTemplate.getPcoId"), "-1") << "the get prefix reaches the property";

    // Both sides are cast to the interface type before they are compared, since a class with
    // several bases can hold an interface at another address than its own.
    auto* settings = static_cast<IPlayerControlObjectTemplate*>(vehicle->queryInterface(IID_IPlayerControlObjectTemplate));
    ASSERT_EQ(settings, static_cast<IPlayerControlObjectTemplate*>(vehicle));
    EXPECT_EQ(settings->getVehicleCategory(), VCLand);
    // VTNumTypes is the value without a name, the same one that an unknown word gives to
    // setVehicleType.
    EXPECT_EQ(settings->getVehicleType(), VTNumTypes);
    EXPECT_EQ(settings->getToolTipType(), TTNumTypes);
    EXPECT_EQ(settings->getPrimaryAmmoBar(), ABNone);
    EXPECT_EQ(settings->getSecondaryAmmoBar(), ABNone);
    EXPECT_EQ(settings->getCrossHairType(), CHTNone);
    EXPECT_EQ(settings->getMinimapIcon(), "Minimap/minimap_icon_common_16x16.tga");
    EXPECT_EQ(settings->getMinimapIconSize(), 16);
    EXPECT_EQ(settings->getSpareFactor(), 1.0f);
    EXPECT_FALSE(beyondZero(settings->getSpareVector()));
    EXPECT_EQ(settings->getExitSpeedMod(), 1.0f);
    // The position ids and the submarine data are not in the table of readings, so they are read
    // from the template itself.
    EXPECT_TRUE(vehicle->m_pcoPosIds.empty());
    // -1 as maximum depth means the template has no submarine data; 0 already counts as a depth,
    // as the writer's cases show.
    EXPECT_EQ(vehicle->getSubmarineData()[PlayerControlObjectTemplate::c_maxDepth], -1.0f);
}

// The template answers its class and its bases' classes and the interfaces of the template, the bundle template
// and the vehicle settings; its objects are bundles with their parts, replicated as vehicle positions.
TEST_F(PlayerControlObjectTemplateTest, AnswersItsClassesAndMakesBundlesWithTheirParts) {
    PlayerControlObjectTemplate* vehicle = make("jeep");
    ASSERT_NE(vehicle, nullptr);
    // Each id has to give the same IObjectTemplate address; 50370 is the template's own class id,
    // which getClassId repeats below.
    for (uint32_t classId : {50370u, 38001u, 38014u, 37999u})
        EXPECT_EQ(vehicle->queryClass(classId), static_cast<IObjectTemplate*>(vehicle)) << classId;
    EXPECT_EQ(vehicle->queryClass(50374u), nullptr);
    EXPECT_EQ(vehicle->getClassId(), 50370u);
    EXPECT_NE(vehicle->queryInterface(IID_IBundleTemplate), nullptr);
    EXPECT_NE(vehicle->queryInterface(IID_IConsoleSaveable), nullptr);
    EXPECT_EQ(vehicle->queryInterface(IID_ISeatObjectTemplate), nullptr);

    // Declared before the object is made, so the fakes last until the end of the test, after the
    // object is destroyed.
    ScopedPhysicsFakes physics;
    create("SimpleObject", "wheel");
    // addTemplate acts on the active template, so the vehicle is made active again after the wheel
    // was created.
    manager->setActiveTemplate(vehicle);
    EXPECT_EQ(run("ObjectTemplate.addTemplate wheel"), "");
    IObject* made = vehicle->createObject();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Bundle*>(made), nullptr);
    // An assertion that stops the test, because the next line follows the child pointer.
    ASSERT_NE(made->getFirstChild(), nullptr) << "the bundle is made with its part";
    EXPECT_EQ(made->getFirstChild()->m_template, manager->getTemplate("wheel"));
    made->destroy();
}

// After the bundle part the writer always gives the exit location, the GUI index, category, type and the spawn
// point switch, and each other line only under its condition, in one write.
TEST_F(PlayerControlObjectTemplateTest, WritesItsLinesUnderTheirConditions) {
    // The commands leave out the "ObjectTemplate." prefix, which the loop adds. The lines are a
    // std::string because one case is joined from the fresh lines and an extra one.
    struct Case {
        const char* what;
        std::vector<const char*> commands;
        std::string lines;
    };
    // The edges show the conditions. A camera time of -2 is left out while a distance of -2 is
    // written, so the time has to be positive and the distance only different from 0. A push of 0
    // is left out like the starting -1. Submarine data hangs on the sixth value alone: 0 there
    // gives the rem line and the command, -1 gives neither. Position ids keep their order and
    // duplicates, and a category read as "Air" is written as "VCAir".
    const Case cases[] = {
        {"a new template", {}, c_freshLines},
        {"settings that are never written",
         {"pcoFlags 3", "vehicleIcon tank.tga", "vehicleIconPos 1/2", "numberOfWeaponIcons 2", "primaryAmmoIcon a",
          "secondaryAmmoIcon b", "hasTurretIcon 1", "crossHairIcon c", "setPrimaryAmmoBar ABIconOnly",
          "setSecondaryAmmoBar HeatBarOnly", "setCrossHairType CHTIcon", "setToolTipType TTAW52",
          "setMinimapIcon m.tga", "setMinimapIconSize 8", "dirBarXScale 5", "dirBarYScaleAbove 5",
          "dirBarYScaleBelow 5", "dirBarRotate 5", "dirBarYScaleMin 5", "dirBarYScaleMax 5", "nameTagOffset 1/2/3",
          "hasRestrictedExit 1", "altSoldierExitPosition 1/2/3", "submarineHudDepthModifier 2",
          "submarineHudDirModifier 2", "exitSpeedMod 0.5", "dontClearTeamOnExit 1",
          "damageForBeingOutSideWorld 5"},
         c_freshLines},
        {"camera delays and push at their edges: a negative time and a zero push are not written",
         {"cameraDelayTime -2", "cameraDelayDistance -2", "forwardMod 0"},
         std::string(c_freshLines) + "ObjectTemplate.cameraDelayDistance -2\n"},
        {"a maximum depth of 0 is submarine data",
         {"submarineData 0.5 1 2 3 4 0 7.25"},
         "ObjectTemplate.setSoldierExitLocation 0/0/0 0/0/0\nObjectTemplate.GUIIndex 0\n"
         "ObjectTemplate.setVehicleCategory VCLand\nObjectTemplate.setVehicleType \n"
         "rem *** 0.5 1 2 3 4 0 7.25\nObjectTemplate.submarineData 0.5 1 2 3 4 0 7.25\n"
         "ObjectTemplate.disableSpawnPointsOnEnter 0\n"},
        {"a maximum depth of -1 is none, whatever the other values",
         {"submarineData 1 2 3 4 5 -1 7"},
         c_freshLines},
        {"every written setting changed",
         {"setPcoId 7", "addPcoPosId 3", "addPcoPosId 3", "addPcoPosId 1", "artPos 1", "subPos 1", "sonarPos 1",
          "setSoldierExitLocation 1.5/0/-2 90/0/0", "GUIIndex 4", "setVehicleCategory Air",
          "setVehicleType VTDiveBomber", "submarineData 0.05 0.2 5 2 4 40 10", "disableSpawnPointsOnEnter 1",
          "destroyOnExit 1", "cameraDelayTime 0.25", "cameraDelayDistance 3", "vehicleCameraShake CstHitShake",
          "vehicleFov 1.2", "forwardMod 1e+06"},
         "ObjectTemplate.setPcoId 7\nObjectTemplate.addPcoPosId 3\nObjectTemplate.addPcoPosId 3\n"
         "ObjectTemplate.addPcoPosId 1\nObjectTemplate.artPos 1\nObjectTemplate.subPos 1\nObjectTemplate.sonarPos 1\n"
         "ObjectTemplate.setSoldierExitLocation 1.5/0/-2 90/0/0\nObjectTemplate.GUIIndex 4\n"
         "ObjectTemplate.setVehicleCategory VCAir\nObjectTemplate.setVehicleType VTDiveBomber\n"
         "rem *** 0.05 0.2 5 2 4 40 10\nObjectTemplate.submarineData 0.05 0.2 5 2 4 40 10\n"
         "ObjectTemplate.disableSpawnPointsOnEnter 1\nObjectTemplate.DestroyOnExit 1\n"
         "ObjectTemplate.cameraDelayTime 0.25\nObjectTemplate.cameraDelayDistance 3\n"
         "ObjectTemplate.vehicleCameraShake CstHitShake\nObjectTemplate.vehicleFov 1.2\n"
         "ObjectTemplate.forwardMod 1e+06\n"},
        {"a defence gun keeps its type; an unknown category has no name",
         {"setVehicleType DefGun", "setVehicleCategory Space"},
         "ObjectTemplate.setSoldierExitLocation 0/0/0 0/0/0\nObjectTemplate.GUIIndex 0\n"
         "ObjectTemplate.setVehicleCategory \nObjectTemplate.setVehicleType VTDefGun\n"
         "ObjectTemplate.disableSpawnPointsOnEnter 0\n"},
    };
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a template of its own, v1, v2 and so on, so no setting carries over from
        // the case before. The new one is active when its commands run.
        PlayerControlObjectTemplate* vehicle = make("v" + std::to_string(++made));
        for (const char* command : c.commands) EXPECT_EQ(run(std::string("ObjectTemplate.") + command), "") << command;
        EXPECT_EQ(ownLines(vehicle), c.lines);
        // The text is checked again on a real save, where the last write has to be the vehicle's
        // whole part and not just its final line.
        RecordingStream out;
        ASSERT_TRUE(vehicle->saveAsScript(&out));
        EXPECT_EQ(out.writes.back(), c.lines) << "the lines go in one write";
    }
}

// A failed write makes saveAsScript answer false, whether it happens in the vehicle's own lines or
// in the part of its bases. In the second case the vehicle's lines must not follow, so a script
// that broke off early gets no settings after the gap.
TEST_F(PlayerControlObjectTemplateTest, AShortWriteFailsTheScript) {
    PlayerControlObjectTemplate* vehicle = make("jeep");
    RefusingStream own("ObjectTemplate.GUIIndex");
    EXPECT_FALSE(vehicle->saveAsScript(&own));
    RefusingStream base("ObjectTemplate.create");
    EXPECT_FALSE(vehicle->saveAsScript(&base));
    for (const std::string& w : base.writes) EXPECT_EQ(w.find("ObjectTemplate.GUIIndex"), std::string::npos) << w;
}

// The flags only gain bits, the enumerations read their names with case and a word no reader knows gives the
// value without a name, except the camera shake, which the console refuses and which keeps what it had.
TEST_F(PlayerControlObjectTemplateTest, CommandsStoreWhatTheirReadersGive) {
    PlayerControlObjectTemplate* vehicle = make("jeep");
    struct Case {
        const char* line;
        const char* answer;  // of the line
        const char* reading;
        const char* read;  // what the reading then answers
    };
    // The rows run in order on one template and build on each other. The flags go from 0 to 1,
    // then 1 with 4 gives 5, and 0 adds no bit, so 5 stays. The refused shake "2" must leave the
    // CstMachinegun of the row before. Shake names are read without regard to case but answered in
    // their full spelling.
    const Case cases[] = {
        {"ObjectTemplate.pcoFlags 1", "", "ObjectTemplate.pcoFlags", "1"},
        {"ObjectTemplate.pcoFlags 4", "", "ObjectTemplate.pcoFlags", "5"},
        {"ObjectTemplate.pcoFlags 0", "", "ObjectTemplate.getPcoFlags", "5"},
        {"ObjectTemplate.setPcoId 12", "", "ObjectTemplate.pcoId", "12"},
        {"ObjectTemplate.hasTurretIcon 1", "", "ObjectTemplate.hasTurretIcon", "1"},
        {"ObjectTemplate.vehicleCameraShake cstmachinegun", "", "ObjectTemplate.vehicleCameraShake", "CstMachinegun"},
        {"ObjectTemplate.vehicleCameraShake 2", "Argument 1 is not a valid CameraShakeTriggers!",
         "ObjectTemplate.vehicleCameraShake", "CstMachinegun"},
        {"ObjectTemplate.vehicleCameraShake cstdieshake", "", "ObjectTemplate.vehicleCameraShake", "CstDieShake"},
        {"ObjectTemplate.vehicleIconPos 0.5/-3", "", "ObjectTemplate.vehicleIconPos", "0.5/-3"},
        {"ObjectTemplate.secondaryAmmoIcon shells.tga", "", "ObjectTemplate.getSecondaryAmmoIcon", "shells.tga"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.answer) << c.line;
        EXPECT_EQ(run(c.reading), c.read) << c.line;
    }
    EXPECT_EQ(vehicle->getVehicleCameraShake(), CstDieShake);

    struct TypeCase {
        const char* word;
        VehicleType type;
    };
    // Names are read with or without the VT prefix. "artillery" comes after a valid type on
    // purpose of the check: the result is VTNumTypes, so an unknown word replaces the old value
    // and does not keep it.
    for (const TypeCase& c : {TypeCase{"Artillery", VTArtillery}, TypeCase{"VTArtillery", VTArtillery},
                              TypeCase{"artillery", VTNumTypes}, TypeCase{"Submarine", VTSubmarine},
                              TypeCase{"VTATGun", VTATGun}}) {
        EXPECT_EQ(run(std::string("ObjectTemplate.setVehicleType ") + c.word), "") << c.word;
        EXPECT_EQ(vehicle->getVehicleType(), c.type) << c.word;
    }
    run("ObjectTemplate.setToolTipType ATGun");
    EXPECT_EQ(vehicle->getToolTipType(), TTATGun);
    run("ObjectTemplate.setPrimaryAmmoBar None");
    EXPECT_EQ(vehicle->getPrimaryAmmoBar(), ABNone);
    // "Full" is no known bar, and the result is ABNumTypes, not the ABNone that a new template
    // starts with.
    run("ObjectTemplate.setSecondaryAmmoBar Full");
    EXPECT_EQ(vehicle->getSecondaryAmmoBar(), ABNumTypes);
    run("ObjectTemplate.setVehicleCategory Sea");
    EXPECT_EQ(vehicle->getVehicleCategory(), VCSea);
    // The first triple is the position and the second the rotation: 3 is the last part of the
    // position, 4 the first of the rotation.
    run("ObjectTemplate.setSoldierExitLocation 1/2/3 4/5/6");
    EXPECT_EQ(vehicle->m_soldierExitPosition.z, 3.0f);
    EXPECT_EQ(vehicle->m_soldierExitRotation.x, 4.0f);
    // Adding an id twice keeps both entries; the list is not a set.
    run("ObjectTemplate.addPcoPosId 3");
    run("ObjectTemplate.addPcoPosId 3");
    EXPECT_EQ(vehicle->m_pcoPosIds, (std::vector<int32_t>{3, 3}));
}

// Every written setting changed, saved and run again: the copy reads the same in every property.
TEST_F(PlayerControlObjectTemplateTest, ASavedTemplateRunsBackIntoAnEqualOne) {
    // The values are chosen so that the writer gives a line for each of them; a setting it leaves
    // out could not reach the copy. The distance of -3 is among them because a negative distance
    // is written too.
    PlayerControlObjectTemplate* original = make("original");
    for (const char* s : {"setPcoId 7", "addPcoPosId 3", "addPcoPosId 1", "artPos 1", "subPos 1", "sonarPos 1",
                          "setSoldierExitLocation 1.5/0/-2 90/0/0", "GUIIndex 4", "setVehicleCategory Sea",
                          "setVehicleType VTDefGun", "submarineData 0.05 0.2 5 2 4 40 10",
                          "disableSpawnPointsOnEnter 1", "destroyOnExit 1", "cameraDelayTime 0.25",
                          "cameraDelayDistance -3", "vehicleCameraShake CstExplosion", "vehicleFov 1.2",
                          "forwardMod 20"})
        EXPECT_EQ(run(std::string("ObjectTemplate.") + s), "") << s;
    // Made after the original, so the copy is the active template and the saved settings run into
    // it. It has to be new, because addPcoPosId appends and would lengthen a list that already had
    // ids.
    PlayerControlObjectTemplate* copy = make("copy");
    runBack(saved(original), "ObjectTemplate.create PlayerControlObject original");
    expectSameReadings(original, copy, freshReadings());
    EXPECT_EQ(copy->m_pcoPosIds, original->m_pcoPosIds);
    EXPECT_EQ(copy->getSubmarineData(), original->getSubmarineData());
    EXPECT_EQ(copy->getVehicleType(), VTDefGun);
    EXPECT_EQ(copy->getVehicleCategory(), VCSea);
    // The two scripts may differ only in the name. Only the first "original", 8 characters long,
    // is replaced; the position found in one save is used on another, which works because saving
    // twice gives the same text.
    EXPECT_EQ(saved(copy), saved(original).replace(saved(original).find("original"), 8, "copy"));
}

// "submarineData" acts on the active template only while it is a vehicle template.
TEST_F(GameTemplatesTest, SubmarineDataGoesToTheActiveVehicleTemplate) {
    const ConsoleObjectList& commands = objTemplVDConsoleObjects();
    auto found = std::find_if(commands.begin(), commands.end(), [](ConsoleObject* command) {
        return std::string(command->getMethodName()) == "submarineData";
    });
    // Stops the test if the command is not registered, since the iterator is dereferenced next.
    ASSERT_NE(found, commands.end());
    ConsoleObject* command = *found;
    EXPECT_STREQ(command->getObjectName(), "objectTemplate");
    EXPECT_EQ(command->getKind(), CBKMethod);
    EXPECT_EQ(command->getAccessMask(), c_fullAccess);
    EXPECT_EQ(command->getMinArguments(), 7);
    EXPECT_EQ(command->getMaxArguments(), 7);
    EXPECT_STREQ(command->getReturnType(), "void");
    for (int32_t i = 0; i < 7; ++i) EXPECT_STREQ(command->getArgumentType(i), "float") << i;
    EXPECT_TRUE(command->isDynamic());
    EXPECT_FALSE(command->hasResult());

    EXPECT_EQ(run("objectTemplate.submarineData 1 2 3 4 5 6 7"), c_notActive) << "no template is active";
    ASSERT_EQ(run("ObjectTemplate.create PlayerControlObject sub"), "sub");
    // The cast is unchecked and relies on the create command just above having made this class
    // under this name.
    auto* sub = static_cast<PlayerControlObjectTemplate*>(manager->getTemplate("sub"));
    EXPECT_EQ(sub->getSubmarineData(), (PlayerControlObjectTemplate::SubmarineData{0, 0, 0, 0, 0, -1, 0}));
    // Seven different numbers show that each argument lands in its own place, in the order given.
    EXPECT_EQ(run("objectTemplate.submarineData 1 2 3 4 5 6 7"), "");
    EXPECT_EQ(sub->getSubmarineData(), (PlayerControlObjectTemplate::SubmarineData{1, 2, 3, 4, 5, 6, 7}));
    // Fractions and a negative value are stored as given, without clamping.
    EXPECT_EQ(run("ObjectTemplate.submarineData 0.5 -2 3 4 5 60 7.25"), "");
    EXPECT_EQ(sub->getSubmarineData(), (PlayerControlObjectTemplate::SubmarineData{0.5f, -2, 3, 4, 5, 60, 7.25f}));

    // A copy, not a reference, so a later change to the template would show up in the comparisons.
    const PlayerControlObjectTemplate::SubmarineData kept = sub->getSubmarineData();
    struct Case {
        const char* line;
        const char* printed;
    };
    // A refused line must store nothing at all. In the third case 1 and 2 are valid and come
    // before the bad word, yet the first two values stay 0.5 and -2.
    for (const Case& c : {
             Case{"ObjectTemplate.submarineData 1 2 3 4 5 6", "Too few arguments, the min no of arguments is 7!"},
             Case{"ObjectTemplate.submarineData 1 2 3 4 5 6 7 8", "Too many arguments, the max no of arguments is 7!"},
             Case{"ObjectTemplate.submarineData 1 2 deep 4 5 6 7", "Argument 3 is not a valid float!"},
         }) {
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        EXPECT_EQ(sub->getSubmarineData(), kept) << c.line;
    }

    // Creating the soldier makes it the active template. The vehicle still exists, but the command
    // must not fall back to it, which the last comparison with the kept values confirms.
    ASSERT_EQ(run("ObjectTemplate.create VDSoldier soldier"), "soldier");
    EXPECT_EQ(run("objectTemplate.submarineData 1 2 3 4 5 6 7"), c_notActive);
    ASSERT_EQ(run("ObjectTemplate.create SeatObject seat"), "seat");
    EXPECT_EQ(run("objectTemplate.submarineData 1 2 3 4 5 6 7"), c_notActive) << "a seat template is no vehicle template";
    EXPECT_EQ(sub->getSubmarineData(), kept);
}

}  // namespace
}  // namespace playercontrolobjecttemplatetest
}  // namespace worldtest
