/*
 * Drives fire-arms templates through the script console and compares what the console answers,
 * what the fields hold and what the script writer emits. Commands travel as text through the
 * fixture's run and land on the template created last, so a test makes its template before it runs
 * lines meant for it. What a property cannot show, such as a generator's state or the value behind
 * a yes-or-no reading, is read from the fields instead. The last test closes the loop: settings
 * are stored, written out as a script and run again into a second template.
 */
#include "Engine/World/Weapons/FireArmsTemplate.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/IoConstants.h"
#include "WeaponTemplateFixture.h"

namespace worldtest {
namespace firearmstemplatetest {
namespace {

// The generator state expected both in a new template and after a command has stored a
// distribution. The printed form of a distribution leaves the state out, so the tests compare it
// separately.
constexpr uint32_t c_seed = 1973272912u;
// The console's answer when the active template's class lacks the named property or method.
// Reading and setting get the same answer.
constexpr const char* c_unknown = "Unknown object or method!";

// Goes through the console's own conversion, so the expected strings have the same slash form as
// script arguments, such as "0.5/0/0".
std::string text(const Vec3& v) {
    std::string out;
    ConsoleValueIo<Vec3>::write(out, v);
    return out;
}

// Gives the kind, two numbers and a flag, as in "CRD_UNIFORM/0/1/1". Two distributions with
// different generator states can therefore give equal text.
std::string text(const RandomDistribution& d) {
    std::ostringstream out;
    out << d;
    return out.str();
}

// GoogleTest builds a new fixture object for each test, so the constructor runs again before every
// one of them.
class FireArmsTemplateTest : public WeaponTemplateTest {
protected:
    // Scripts name the inputs by the io layer's constants; only those are defined, as the console is the process's.
    FireArmsTemplateTest() {
        // The call fills in the count through its argument, and the loop relies on it as the
        // length of the returned array.
        size_t count = 0;
        const io::IoConstant* constants = io::ioConsoleConstants(count);
        for (size_t i = 0; i < count; ++i)
            if (std::string_view(constants[i].name).starts_with("c_PI"))
                io::addConsoleConstant(constants[i].name, constants[i].value);
    }

    // This name hides the base class's make, hence the qualified call. A hand fire-arms template
    // comes back through the same pointer type, so one helper serves both script type names.
    FireArmsTemplate* make(const std::string& name, const char* type = "FireArms") {
        return WeaponTemplateTest::make<FireArmsTemplate>(type, name);
    }
    // Cuts away what the AnimatedBundleTemplate part writes, so a change in the base lines does
    // not disturb expectations about the fire-arms lines.
    static std::string ownLines(FireArmsTemplate* t) { return linesAfter<AnimatedBundleTemplate>(t); }
};

// Property names with the text the console answers for a new "FireArms" template; switches read as
// 0 or 1 and unset names as empty text. The round-trip test uses the same table to compare two
// templates, so a property added here is covered in both places.
const std::vector<PropertyReading>& freshReadings() {
    static const std::vector<PropertyReading> readings = {
        {"projectileTemplate", ""}, {"projectile2Template", ""}, {"visibleDummyProjectileTemplate", ""},
        {"visibleBarrelTemplate", ""}, {"projectilePosition", "0/0/0"}, {"weaponLink", "-1"}, {"magSize", "30"},
        {"type", "0"}, {"magType", "0"}, {"ammoType", "0"}, {"numOfMag", "3"}, {"reloadTime", "1"},
        {"roundOfFire", "10"}, {"inputFire", "8"}, {"inputReload", "24"}, {"autoReload", "0"},
        {"selfDestroy", "0"}, {"fireInCameraDof", "0"}, {"rotationalSpeed", "0/0/0"}, {"velocity", "200"},
        {"recoilSpeed", "0"}, {"recoilSize", "1"}, {"autoFire", "0"}, {"zoomFov", "-1"}, {"soldierZoomFov", "-1"},
        {"soldierZoomPosition", "0/0/0"}, {"soldierCameraPosition", "0/0/0"}, {"useScope", "0"},
        {"unZoomBetweenFireTime", "0"}, {"GUIIndex", "0"}, {"crossHairIcon", "hk.tga"}, {"scopeIcon", "sniper.tga"},
        {"sightIcon", "scout_ring_128x128.tga"}, {"sniperSight", "0"}, {"ammoIcon", ""}, {"ammoBar", ""},
        {"ammoBarFill", ""}, {"ammoBarSize", "0"}, {"ammoBarPosX", "5"}, {"ammoBarPosY", "-11"},
        {"ammoBarTextPosX", "6"}, {"ammoBarTextPosY", "4"}, {"hasMag", "1"}, {"hideDuringFireTime", "0"},
        {"fireDelay", "0"}, {"heatAddWhenFire", "0"}, {"coolDownPerSec", "0"}, {"fireOnce", "0"},
        {"altFireOnce", "0"}, {"delayToUse", "0"}, {"addRootSpeed", "1"}, {"fireingForce", "0"},
        {"asynchronyFire", "0"}, {"changeWeaponWhenNoAmmo", "0"}, {"destroyVehicleWhenNoAmmo", "0"},
        {"velocityDependentOnHeat", "0"}, {"timeDelayOnOverHeat", "0"}, {"timeToNotAllowChange", "-1"},
        {"blastAmmoCount", "0"}, {"selectInhibitLink", "-1"}, {"startUnloaded", "0"},
        {"allowReloadOnEmptyClipOnly", "0"}, {"disableWhenFired", "0"}, {"ejectClipTime", "0"},
    };
    return readings;
}

// The class ids a fire-arms template answers, a hand fire-arms template answering the fire-arms one as well, and
// the settings no property reads: the methods' own, with the three distributions at the seed.
TEST_F(FireArmsTemplateTest, AFreshTemplateAnswersItsClassesAndHoldsItsDefaults) {
    // One class id and whether each of the two templates should answer it. The rows cover ids
    // shared by both, one that belongs to the hand weapon alone, and ids that neither answers.
    struct Kind {
        uint32_t classId;
        bool fireArms;
        bool handFireArms;
    };
    FireArmsTemplate* gun = make("gun");
    FireArmsTemplate* rifle = make("rifle", "HandFireArms");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(gun->getClassId(), 38036u);
    for (const Kind& k : {Kind{38036, true, true}, Kind{38044, true, true}, Kind{38001, true, true},
                          Kind{38014, true, true}, Kind{37999, true, true}, Kind{38039, false, true},
                          Kind{38037, false, false}, Kind{38034, false, false}}) {
        // A positive answer must be the very same object, so the pointer is compared with the
        // template itself. For a false row, anything other than that pointer passes.
        EXPECT_EQ(gun->queryClass(k.classId) == gun, k.fireArms) << k.classId;
        EXPECT_EQ(rifle->queryClass(k.classId) == rifle, k.handFireArms) << k.classId;
    }

    // The seed is checked by field, because the three text comparisons that follow would pass with
    // any generator state.
    for (const RandomDistribution* d : {&gun->m_tracerDistribution, &gun->m_recoilForceUp, &gun->m_recoilForceLeftRight})
        EXPECT_EQ(d->generator.state(), c_seed);
    EXPECT_EQ(text(gun->m_tracerDistribution), "CRD_NONE/1/0/0");
    EXPECT_EQ(text(gun->m_recoilForceUp), "CRD_NONE/1/0/0");
    // The sideways kick starts from 0 where the upward one starts from 1, so the two defaults are
    // not interchangeable.
    EXPECT_EQ(text(gun->m_recoilForceLeftRight), "CRD_NONE/0/0/0");
    EXPECT_EQ(gun->m_tracerTemplate, "");
    // The same -1 is stored when a state name is looked up and not found.
    EXPECT_EQ(gun->m_fireCameraShakeState, -1);
    EXPECT_EQ(gun->m_hudAmmoType, ATNone);
    EXPECT_EQ(gun->m_crossHairType, CHTNone);
    EXPECT_TRUE(gun->m_fireArmsPositions.empty());
    EXPECT_TRUE(gun->m_fireArmsRotations.empty());
    EXPECT_FALSE(gun->m_hasRecoilForce);
    EXPECT_TRUE(gun->m_goBackOnRecoil);
    for (float v : {gun->m_fireDevLimit, gun->m_fireDevPerShot, gun->m_fireDevRecovery, gun->m_minDev})
        EXPECT_EQ(v, 0.0f);
}

// Each property of a fresh template reads its default, on a fire-arms and on a hand fire-arms template alike; a
// drawn hand weapon alone waits half a second before it may be used.
TEST_F(FireArmsTemplateTest, EveryPropertyOfAFreshTemplateReadsItsDefault) {
    for (const std::string type : {"FireArms", "HandFireArms"}) {
        // Creation makes this template the console's target, so the readings below belong to the
        // type of this pass.
        make("fresh_" + type, type.c_str());
        for (const PropertyReading& r : freshReadings()) {
            // The table holds the plain fire-arms answer, "0" for delayToUse; the hand weapon's
            // "0.5" is swapped in here so that one table can serve both types.
            const bool drawn = type == "HandFireArms" && std::string(r.command) == "delayToUse";
            EXPECT_EQ(run(std::string("ObjectTemplate.") + r.command), drawn ? "0.5" : r.answer)
                << type << " " << r.command;
        }
    }
}

// A fresh template writes, after its base lines, exactly these four, in one write of their own.
TEST_F(FireArmsTemplateTest, AFreshTemplateWritesFourLinesInOneWrite) {
    FireArmsTemplate* gun = make("gun");
    // These lines appear although the values are defaults, while other properties at their
    // defaults are left out. Their order is part of the expectation.
    const std::string expected =
        "ObjectTemplate.magSize 30\nObjectTemplate.numOfMag 3\nObjectTemplate.velocity 200\n"
        "ObjectTemplate.timeToNotAllowChange -1\n";
    EXPECT_EQ(ownLines(gun), expected);
    RecordingStream out;
    ASSERT_TRUE(gun->saveAsScript(&out));
    // An assertion rather than an expectation, since calling back or front on an empty vector is
    // undefined.
    ASSERT_FALSE(out.writes.empty());
    // The last write must equal the whole block, so the fire-arms lines have to be gathered into
    // one string before they reach the stream.
    EXPECT_EQ(out.writes.back(), expected);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test: the create line has to open the script.
    EXPECT_EQ(out.writes.front().rfind("ObjectTemplate.create FireArms gun\n", 0), 0u) << out.writes.front();
}

// A stream that took less than the template's own lines fails the script; a base part that failed stops it before
// them.
TEST_F(FireArmsTemplateTest, AShortWriteFailsTheScript) {
    FireArmsTemplate* gun = make("gun");
    // The text picks which write the stream refuses. The magSize line opens the template's own
    // block, so here the base part gets through and the failure falls in the derived part.
    RefusingStream own("ObjectTemplate.magSize");
    EXPECT_FALSE(gun->saveAsScript(&own));
    RefusingStream base("ObjectTemplate.create");
    EXPECT_FALSE(gun->saveAsScript(&base));
    // The result alone would not show where saving stopped, so the recorded writes are searched
    // for the first line of the own block.
    for (const std::string& w : base.writes) EXPECT_EQ(w.find("ObjectTemplate.magSize"), std::string::npos) << w;
}

// Which lines the settings give: conditions that hang on other settings, the input names and the numbers' form.
TEST_F(FireArmsTemplateTest, TheWriterWritesEachLineUnderItsCondition) {
    // One row is run against a template of its own. Commands leave out the "ObjectTemplate."
    // prefix; a present text may span several lines and then fixes their order too, while an
    // absent text is a fragment that must occur nowhere in the own lines.
    struct Case {
        const char* what;
        std::vector<const char*> commands;
        std::vector<const char*> present;
        std::vector<const char*> absent;
        // Null in the rows that check fragments alone; a row that sets it pins the complete own
        // output.
        const char* exactly = nullptr;
    };
    // Barrels and position depend on a projectile template, and the recoil lines on the recoil
    // force. The kick CRD_NONE/1/5/1 counts as the default CRD_NONE/1/0/0, so differing later
    // numbers do not bring out a line. Input 40 has no name, so its line ends after the space.
    // Both "recoil" and "Recoil" are searched because the search respects case and the script uses
    // both spellings.
    const std::vector<Case> cases = {
        {"a position without a projectile template",
         {"projectilePosition 1/2/3", "addFireArmsPosition 1/0/0 0/0/0"},
         {},
         {"projectilePosition", "addFireArmsPosition"}},
        {"a projectile template, its position and barrels",
         {"projectilePosition 1/2/3", "projectileTemplate shell", "addFireArmsPosition 0.5/0/0 0/10/0",
          "addFireArmsPosition -0.5/0/0 0/-10/0"},
         {"ObjectTemplate.projectileTemplate shell\nObjectTemplate.projectilePosition 1/2/3\n"
          "ObjectTemplate.addFireArmsPosition 0.5/0/0 0/10/0\nObjectTemplate.addFireArmsPosition -0.5/0/0 0/-10/0\n"
          "ObjectTemplate.magSize 30\n"},
         {}},
        {"recoil without the recoil force",
         {"recoilSpeed 2", "recoilSize 3", "setGoBackOnRecoil 0", "setRecoilForceUp CRD_UNIFORM/1/2/0",
          "setRecoilForceLeftRight CRD_NONE/0.5/0/0"},
         {},
         {"recoil", "Recoil"}},
        {"recoil with the recoil force",
         {"recoilSpeed 2", "recoilSize 3", "setGoBackOnRecoil 0", "setRecoilForceUp CRD_UNIFORM/1/2/0",
          "setRecoilForceLeftRight CRD_NONE/0.5/0/0", "setHasRecoilForce 1"},
         {"ObjectTemplate.recoilSpeed 2\nObjectTemplate.recoilSize 3\n",
          "ObjectTemplate.setHasRecoilForce 1\nObjectTemplate.setGoBackOnRecoil 0\n"
          "ObjectTemplate.setRecoilForceUp CRD_UNIFORM/1/2/0\nObjectTemplate.setRecoilForceLeftRight CRD_NONE/0.5/0/0\n"},
         {}},
        {"the recoil force with its default kicks and return",
         {"setHasRecoilForce 1", "setRecoilForceUp CRD_NONE/1/5/1"},
         {"ObjectTemplate.setHasRecoilForce 1\n"},
         {"setGoBackOnRecoil", "setRecoilForceUp", "setRecoilForceLeftRight"}},
        {"the alternative fire input", {"inputFire c_PIAltFire"}, {"ObjectTemplate.setInputFire c_PIAltFire\n"}, {}},
        {"inputs without a name", {"inputFire 40", "inputReload 99"},
         {"ObjectTemplate.setInputFire \nObjectTemplate.setInputReload \n"}, {}},
        {"fire deviation of one value", {"setFireDev 1 0 0"}, {"ObjectTemplate.setFireDev 1 0 0\n"}, {}},
        {"heat removal per second", {"coolDownPerSec 15"}, {"ObjectTemplate.coolDownPerSec 15\n"}, {}},
        {"a zoom switch", {"unZoomBetweenFireTime 0.25"}, {"ObjectTemplate.UnZoomBetweenFireTime 0.25\n"}, {}},
        {"the change time at 0", {"timeToNotAllowChange 0"}, {}, {"timeToNotAllowChange"}},
        {"a tracer", {"setTracerTemplate tracer CRD_UNIFORM/0/1/1"},
         {"ObjectTemplate.setTracerTemplate tracer CRD_UNIFORM/0/1/1\n"}, {}},
        {"settings that are never written",
         {"projectile2Template p2", "visibleDummyProjectileTemplate dummy", "startUnloaded 1", "setHudAmmoType Icon",
          "setCrossHairType Icon", "ammoIcon a.tga", "sniperSight 1", "timeDelayOnOverHeat 2", "asynchronyFire 1",
          "weaponLink 1", "selectInhibitLink 1", "blastAmmoCount 1", "allowReloadOnEmptyClipOnly 1",
          "disableWhenFired 1", "ejectClipTime 1"},
         {},
         {},
         "ObjectTemplate.magSize 30\nObjectTemplate.numOfMag 3\nObjectTemplate.velocity 200\n"
         "ObjectTemplate.timeToNotAllowChange -1\n"},
    };
    // Numbers the templates w1, w2 and so on, giving each row a distinct object name.
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new template for each row keeps earlier settings from leaking in, and makes it the
        // target of the commands that follow.
        FireArmsTemplate* gun = make("w" + std::to_string(++made));
        // An empty answer means the command was accepted. Without this check, a misspelt command
        // could make an absent text pass for the wrong reason.
        for (const char* command : c.commands) EXPECT_EQ(run(std::string("ObjectTemplate.") + command), "") << command;
        const std::string lines = ownLines(gun);
        for (const char* p : c.present) EXPECT_NE(lines.find(p), std::string::npos) << p << " in\n" << lines;
        for (const char* a : c.absent) EXPECT_EQ(lines.find(a), std::string::npos) << a << " in\n" << lines;
        // The null test has to come first, since comparing a std::string with a null character
        // pointer is undefined.
        if (c.exactly) {
            EXPECT_EQ(lines, c.exactly);
        }
    }
}

// The commands that do more than store: the second name, the per-tick heat, the zoom switch, the enumeration words,
// whole distributions with the generator back at the seed, barrels in both lists.
TEST_F(FireArmsTemplateTest, CommandsConvertWhatTheyStore) {
    FireArmsTemplate* gun = make("gun");
    // Both names reach one value: 2 stored through type reads back through magType, and 1 stored
    // through magType reads back through type.
    EXPECT_EQ(run("ObjectTemplate.type 2"), "");
    EXPECT_EQ(run("ObjectTemplate.magType"), "2");
    EXPECT_EQ(run("ObjectTemplate.magType 1"), "");
    EXPECT_EQ(run("ObjectTemplate.type"), "1");

    // The rate is given per second but held per tick, at thirty ticks to the second: 15 is stored
    // as 0.5, and the reading multiplies it back to 15.
    EXPECT_EQ(run("ObjectTemplate.coolDownPerSec 15"), "");
    EXPECT_FLOAT_EQ(gun->m_coolDownPerTick, 0.5f);
    EXPECT_EQ(run("ObjectTemplate.coolDownPerSec"), "15");

    // The reading tells only zero from non-zero, so 0.25 and -3 both answer 1, while the field
    // keeps the number as given. The writer's row with 0.25 depends on that kept number.
    for (const auto& [given, read] : {std::pair{"0.25", "1"}, std::pair{"-3", "1"}, std::pair{"0", "0"}}) {
        EXPECT_EQ(run(std::string("ObjectTemplate.unZoomBetweenFireTime ") + given), "");
        EXPECT_EQ(run("ObjectTemplate.unZoomBetweenFireTime"), read) << given;
        EXPECT_EQ(gun->m_unZoomBetweenFireTime, std::stof(given));
    }

    // A word is accepted with or without its CHT prefix, but its case must match. An unknown word
    // is not refused: the command answers empty and stores CHTNumTypes, so that value stands for
    // "not recognised".
    for (const auto& [word, value] : {std::pair{"CHTIcon", CHTIcon}, std::pair{"Icon", CHTIcon},
                                      std::pair{"CrossHair", CHTCrossHair}, std::pair{"None", CHTNone},
                                      std::pair{"crosshair", CHTNumTypes}, std::pair{"bogus", CHTNumTypes}}) {
        EXPECT_EQ(run(std::string("ObjectTemplate.setCrossHairType ") + word), "");
        EXPECT_EQ(gun->m_crossHairType, value) << word;
    }
    // The ammo words follow the same rule with the AT prefix, and fall back to ATNumTypes.
    for (const auto& [word, value] :
         {std::pair{"IconNoText", ATIconNoText}, std::pair{"ATIconAndHeatBar", ATIconAndHeatBar},
          std::pair{"AmmoBar", ATAmmoBar}, std::pair{"iconnotext", ATNumTypes}, std::pair{"bogus", ATNumTypes}}) {
        EXPECT_EQ(run(std::string("ObjectTemplate.setHudAmmoType ") + word), "");
        EXPECT_EQ(gun->m_hudAmmoType, value) << word;
    }

    // The template's own generators moved on; every command gives them the seed again with the rest of the value.
    gun->m_tracerDistribution.generator.setSeed(5);
    gun->m_recoilForceUp.generator.setSeed(6);
    gun->m_recoilForceLeftRight.generator.setSeed(7);
    // This command takes two arguments, the template's name and then the distribution; the two
    // recoil commands take a distribution alone.
    EXPECT_EQ(run("ObjectTemplate.setTracerTemplate tracer CRD_EXPONENTIAL/0.5/0/1"), "");
    EXPECT_EQ(run("ObjectTemplate.setRecoilForceUp CRD_NORMAL/1/2/1"), "");
    EXPECT_EQ(run("ObjectTemplate.setRecoilForceLeftRight CRD_UNIFORM/-1/1/0"), "");
    EXPECT_EQ(gun->m_tracerTemplate, "tracer");
    EXPECT_EQ(text(gun->m_tracerDistribution), "CRD_EXPONENTIAL/0.5/0/1");
    EXPECT_EQ(text(gun->m_recoilForceUp), "CRD_NORMAL/1/2/1");
    EXPECT_EQ(text(gun->m_recoilForceLeftRight), "CRD_UNIFORM/-1/1/0");
    for (const RandomDistribution* d : {&gun->m_tracerDistribution, &gun->m_recoilForceUp, &gun->m_recoilForceLeftRight})
        EXPECT_EQ(d->generator.state(), c_seed);

    // One call adds to both lists, so an index names the same barrel in each: position 1/2/3
    // belongs with rotation 0/90/0. A change that grows one list without the other would break
    // that pairing.
    EXPECT_EQ(run("ObjectTemplate.addFireArmsPosition 1/2/3 0/90/0"), "");
    EXPECT_EQ(run("ObjectTemplate.addFireArmsPosition -1/2/3 0/-90/0"), "");
    // The sizes are asserted first, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(gun->m_fireArmsPositions.size(), 2u);
    ASSERT_EQ(gun->m_fireArmsRotations.size(), 2u);
    EXPECT_EQ(text(gun->m_fireArmsPositions[0]), "1/2/3");
    EXPECT_EQ(text(gun->m_fireArmsRotations[0]), "0/90/0");
    EXPECT_EQ(text(gun->m_fireArmsPositions[1]), "-1/2/3");
    EXPECT_EQ(text(gun->m_fireArmsRotations[1]), "0/-90/0");

    // The arguments go in order to the limit, the amount per shot and the recovery. Three
    // different values show up any swap, and all are exact in binary, so plain equality is enough.
    EXPECT_EQ(run("ObjectTemplate.setFireDev 3 0.5 0.25"), "");
    EXPECT_EQ(gun->m_fireDevLimit, 3.0f);
    EXPECT_EQ(gun->m_fireDevPerShot, 0.5f);
    EXPECT_EQ(gun->m_fireDevRecovery, 0.25f);
    EXPECT_EQ(run("ObjectTemplate.setMinDev 0.125"), "");
    EXPECT_EQ(gun->m_minDev, 0.125f);
}

// Counts outside a method's, values that do not convert and templates of other families are refused, and nothing
// changes.
TEST_F(FireArmsTemplateTest, RefusedCallsChangeNothing) {
    FireArmsTemplate* gun = make("gun");
    // A method with too few arguments names its minimum, whereas a property given more than one
    // argument has a message of its own. Conversion errors name the argument's position and the
    // expected type.
    EXPECT_EQ(run("ObjectTemplate.setFireDev 1 2"), "Too few arguments, the min no of arguments is 3!");
    EXPECT_EQ(run("ObjectTemplate.addFireArmsPosition 1/2/3"), "Too few arguments, the min no of arguments is 2!");
    EXPECT_EQ(run("ObjectTemplate.magSize 1 2"), "Properties only takes one argument!");
    EXPECT_EQ(run("ObjectTemplate.magSize lots"), "Argument 1 is not a valid int!");
    EXPECT_EQ(run("ObjectTemplate.setRecoilForceUp CRD_UNIFORM/1"), "Argument 1 is not a valid RandomDistribution!");
    EXPECT_EQ(run("ObjectTemplate.projectilePosition 1/2"), "Argument 1 is not a valid Math::Vec3!");
    // Each field touched by a refused call is compared with its fresh value, which shows that a
    // call is turned down before it stores a part of its arguments.
    EXPECT_EQ(gun->m_fireDevLimit, 0.0f);
    EXPECT_TRUE(gun->m_fireArmsPositions.empty());
    EXPECT_EQ(gun->m_magSize, 30);
    EXPECT_EQ(text(gun->m_recoilForceUp), "CRD_NONE/1/0/0");
    EXPECT_EQ(text(gun->m_projectilePosition), "0/0/0");

    // Creating another object moves the console's target away from gun, so these lines address the
    // new template. A FireArmsBundle is refused as well, despite its similar name.
    for (const char* other : {"Projectile", "AnimatedBundle", "FireArmsBundle"}) {
        run(std::string("ObjectTemplate.create ") + other + " other_" + other);
        // Covers a property set, a property read, a method call and a read of a converted value,
        // as each must be unknown to the other classes.
        for (const char* line : {"ObjectTemplate.magSize 5", "ObjectTemplate.magSize", "ObjectTemplate.setFireDev 1 2 3",
                                 "ObjectTemplate.coolDownPerSec"})
            EXPECT_EQ(run(line), c_unknown) << line << " on " << other;
    }
    // The console now points at another template, so gun has to be checked through its fields.
    EXPECT_EQ(gun->m_magSize, 30);
    EXPECT_EQ(gun->m_fireDevLimit, 0.0f);
}

// The camera shake's state is found by name in the animation state machine, when there is one.
TEST_F(FireArmsTemplateTest, TheCameraShakeStateIsFoundByName) {
    FireArmsTemplate* gun = make("gun");
    // A value that is neither the default nor the "not found" result, so an untouched field can be
    // told from a reset one.
    gun->m_fireCameraShakeState = 4;
    EXPECT_EQ(run("ObjectTemplate.setFireCameraShakeAnimationState Recoil"), "");
    EXPECT_EQ(gun->m_fireCameraShakeState, 4) << "no state machine: the setting stays";

    // From here a state machine exists and the same command takes the lookup path. It is shared by
    // the whole process, so it is destroyed at the end; a test that expects none would otherwise
    // find this one.
    animationTools::AnimationStateMachine::init();
    // A second state makes the lookup choose by name.
    animationTools::AnimationStateMachine::getInstance()->createState("Idle");
    animationTools::AnimationStateMachine::getInstance()->createState("Recoil");
    const int32_t recoil = animationTools::AnimationStateMachine::getInstance()->getStateIndex("Recoil");
    // A valid index cannot be confused with the -1 of a failed lookup.
    ASSERT_GE(recoil, 0);
    EXPECT_EQ(run("ObjectTemplate.setFireCameraShakeAnimationState Recoil"), "");
    EXPECT_EQ(gun->m_fireCameraShakeState, recoil);
    // With a state machine present, an unknown name overwrites the setting with -1; without one,
    // the earlier value stayed. The command answers empty in both cases.
    EXPECT_EQ(run("ObjectTemplate.setFireCameraShakeAnimationState Nothing"), "");
    EXPECT_EQ(gun->m_fireCameraShakeState, -1);
    animationTools::AnimationStateMachine::destroy();
}

// A template with every written setting away from its default, saved and run again, reads back the same in every
// property and in what the methods set.
TEST_F(FireArmsTemplateTest, ASavedTemplateRunsBackIntoAnEqualOne) {
    FireArmsTemplate* original = make("original", "FireArms");
    // A projectile template and the recoil force are included because position, barrels and recoil
    // lines are not written without them. The value set through magType also covers type.
    const char* settings[] = {
        "projectileTemplate shell", "projectilePosition 0.5/1.25/-2", "addFireArmsPosition 0.25/0/0 0/5/0",
        "addFireArmsPosition -0.25/0/0 0/-5/0", "setTracerTemplate tracer CRD_UNIFORM/0/1/1",
        "visibleBarrelTemplate barrel", "magSize 8", "numOfMag -1", "velocity 350.5", "GUIIndex 3",
        "hideDuringFireTime 0.2", "autoReload 1", "magType 2", "ammoType 4", "reloadTime 2.5", "recoilSpeed 6",
        "recoilSize 0.5", "roundOfFire 12.5", "fireingForce 40", "inputFire c_PIAltFire", "inputReload c_PIUse",
        "autoFire 1", "zoomFov 0.75", "soldierZoomFov 0.5", "soldierZoomPosition 0/0.1/0.2",
        "soldierCameraPosition 0.3/0/0", "useScope 1", "unZoomBetweenFireTime 0.25", "fireInCameraDof 1",
        "rotationalSpeed 0/0/720", "selfDestroy 1", "fireDelay 0.1", "heatAddWhenFire 0.05", "coolDownPerSec 15",
        "fireOnce 1", "altFireOnce 1", "delayToUse 1.5", "addRootSpeed 0", "setMinDev 0.01",
        "setFireDev 2 0.25 0.125", "setHasRecoilForce 1", "setGoBackOnRecoil 0",
        "setRecoilForceUp CRD_NORMAL/1.5/0.25/0", "setRecoilForceLeftRight CRD_UNIFORM/-0.5/0.5/1",
        "changeWeaponWhenNoAmmo 1", "destroyVehicleWhenNoAmmo 1", "velocityDependentOnHeat 1",
        "timeToNotAllowChange 3",
    };
    // This has to finish before the copy is made, since creating the copy moves the console's
    // target to it.
    for (const char* s : settings) EXPECT_EQ(run(std::string("ObjectTemplate.") + s), "") << s;

    FireArmsTemplate* copy = make("copy");
    // The create line is passed separately because the settings must land on the copy; running
    // that line as it stands would make another template the target.
    runBack(saved(original), "ObjectTemplate.create FireArms original");
    expectSameReadings(original, copy, freshReadings());
    // Compared by field because the conversion runs twice: 0.5 per tick is written as 15 per
    // second and must come back as exactly 0.5.
    EXPECT_EQ(copy->m_coolDownPerTick, original->m_coolDownPerTick);
    // The property reading is 1 for any non-zero number, so only the field can show that 0.25
    // survived.
    EXPECT_EQ(copy->m_unZoomBetweenFireTime, 0.25f);
    // The script holds the input's name, not its number. It runs back because the fixture defined
    // the constants, c_PIAltFire giving 23 and c_PIUse giving 10.
    EXPECT_EQ(copy->m_inputFire, 23);
    EXPECT_EQ(copy->m_inputReload, 10);
    EXPECT_EQ(copy->m_tracerTemplate, "tracer");
    EXPECT_EQ(text(copy->m_tracerDistribution), "CRD_UNIFORM/0/1/1");
    EXPECT_EQ(text(copy->m_recoilForceUp), "CRD_NORMAL/1.5/0.25/0");
    EXPECT_EQ(text(copy->m_recoilForceLeftRight), "CRD_UNIFORM/-0.5/0.5/1");
    EXPECT_TRUE(copy->m_hasRecoilForce);
    EXPECT_FALSE(copy->m_goBackOnRecoil);
    // Compared with the original rather than with a literal, since 0.01 has no exact binary form
    // and a double literal would differ from the stored float.
    EXPECT_EQ(copy->m_minDev, original->m_minDev);
    EXPECT_EQ(copy->m_fireDevLimit, 2.0f);
    EXPECT_EQ(copy->m_fireDevPerShot, 0.25f);
    EXPECT_EQ(copy->m_fireDevRecovery, 0.125f);
    ASSERT_EQ(copy->m_fireArmsPositions.size(), 2u);
    // Order matters as well as content: the barrels must come back in the order they were added,
    // each with its own rotation.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(text(copy->m_fireArmsPositions[i]), text(original->m_fireArmsPositions[i]));
        EXPECT_EQ(text(copy->m_fireArmsRotations[i]), text(original->m_fireArmsRotations[i]));
    }
    // The first line carries the object's name and so differs between the two. Everything from the
    // first line break on must match, which also catches a difference in base lines that the
    // readings do not cover.
    EXPECT_EQ(saved(copy).substr(saved(copy).find('\n')), saved(original).substr(saved(original).find('\n')));
}

}  // namespace
}  // namespace firearmstemplatetest
}  // namespace worldtest
