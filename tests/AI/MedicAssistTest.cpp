// Medics: which wounded friend a bot with a healing item goes to, how urgently, and the plan that walks it there
// and fires the item at the friend. A medic soldier on flat ground with a med pack (healing, strength 5 against
// infantry, range 3, 20 rounds) among friends and foes placed as real objects of the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "AI/AIGeometry.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBMedicAssist.h"
#include "AI/BBPMedicAssist.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviourManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/Vehicle.h"
#include "AI/ResponseCurve.h"
#include "AI/VDEnvironment.h"
#include "Engine/World/IArmor.h"
#include "support/AIWorld.h"
#include "support/BehaviourFixture.h"
#include "support/BoxCollisionMesh.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace medicassisttest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// The same id goes to the behaviour, to its plan builder and to the order in the order test; it
// has to lie inside the 6 behaviours the settings are given below.
constexpr uint8_t c_id = 2;
// The bot's place in nearly every test. Path cells are found by truncating world coordinates, so
// an offset of 3.1 in x lies on cell 103.
const Vec3 c_medicAt(100, 10, 100);

// The world all the candidate and plan tests share: one medic of side 1 with a bot that speaks for
// it, and the behaviour under test with its plan builder. A test places friends through place(),
// calls update(), and reads the choice back from the builder and the bid from the return value.
// Objects count for the AI's queries only after enter(), and a weapon is named by its index in the
// list given to arm(). The order of the members matters, since settings must be complete before
// the world is made.
class MedicAssistTest : public ::testing::Test {
protected:
    MedicAssistTest() {
        // The armour in the extra template lines is what wound() works on, so every kind that is
        // to be hurt needs it.
        medicKind = &w.kind("medic", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                      AIObjectPlugInType::Unit, AIObjectPlugInType::Armament},
                            {"hasArmor 1"});
        medicKind->addType(ITSoldier);
        // Vehicle number 0 matches vehicle task 0, whose map block() edits. With another number a
        // blocked cell would say nothing about where the medic can walk.
        static_cast<AITemplateMobile*>(medicKind->getPlugIn(AIObjectPlugInType::Mobile))->m_vehicleNumber = 0;
        // Like the medic but without the mobile plug-in: a bot that is armed and can heal, yet
        // cannot walk to anyone.
        w.kind("post", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Armament},
               {"hasArmor 1"})
            .addType(ITSoldier);
        // No soldier type and light armour, so the med pack, which has strength against infantry
        // only, does not heal it and the wrench does. It has no armament plug-in either, which the
        // applicability test uses.
        AITemplate& car = w.kind("car", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                         AIObjectPlugInType::Unit},
                                 {"hasArmor 1"});
        static_cast<AITemplatePhysical*>(car.getPlugIn(AIObjectPlugInType::Physical))->setStrType(CSTLightArmour);
        // Differs from an ordinary soldier by the always-target-soldier mark on its unit plug-in,
        // to show that this mark alone keeps a wounded friend from being chosen.
        AITemplate& ghost = w.kind("ghost", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit}, {"hasArmor 1"});
        ghost.addType(ITSoldier);
        static_cast<AITemplateUnit*>(ghost.getPlugIn(AIObjectPlugInType::Unit))->setAlwaysTargetSoldier(true);
        w.kind("crate", {AIObjectPlugInType::Physical}, {"hasArmor 1"});
        // Gives the path finding the vehicle task 0 and level map 0 that block() reaches into; the
        // tests of blocked ground depend on it.
        paths().addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2);
        paths().addSearchType("foot", 0, 0);

        medpack.weaponTemplate.setHealing(true);
        medpack.weaponTemplate.setStrength(CSTInfantry, 5);
        // The range of 3 is the reach that the offsets 2.9 and 3.1 in the tests lie on either side
        // of.
        medpack.weaponTemplate.m_maxRange = 3.0f;
        medpack.ammo = 20;
        // A healing tool for vehicles, which the tests give the medic where they need it.
        wrench.weaponTemplate.setHealing(true);
        wrench.weaponTemplate.setStrength(CSTLightArmour, 4);
        wrench.weaponTemplate.m_maxRange = 2.0f;
        wrench.ammo = 5;
        medic = w.place("medic", c_medicAt, 1);
        enter(medic);
        // The bot knows its body only through this handle, and it is side 1's handle because the
        // medic belongs to side 1. Tests put another body's handle here to make the bot act for
        // that body.
        bot.handle = AIWorld::ai(medic)->getInformationHandle(1);
        arm(medic, {&medpack});
        // Room for as many bots as the settings allow, so that the bot's index has message levels
        // of its own.
        AIRadio::rebuild(4);
        behaviour = std::make_unique<BBMedicAssist>(c_id, 0, builder, nullptr, nullptr);
    }
    // This runs before the members are destroyed, so the radio goes while the bot, the world and
    // the settings still exist.
    ~MedicAssistTest() override { AIRadio::destroy(); }

    AIPathfinding& paths() { return *w.main.getPathfinding(); }
    // Closes a single ground cell with the value 1; writing 0 opens it again. The cell's tile is
    // made private to the map before it is written. Nothing reopens it by itself, so a test with
    // several cases must either undo it or count on it staying.
    void block(int32_t x, int32_t z) {
        CellMap* map = paths().getVehicleTask(0)->getLevelMap(0);
        map->makeTilesPrivate(MapPos{x, 0, z}, MapPos{x, 0, z});
        map->setValue(MapPos{x, 0, z}, 1);
    }
    // The order of the list is the weapon numbering: with the med pack and the wrench, 0 is the
    // med pack and 1 the wrench. An empty slot is passed as null and keeps its number.
    static void arm(IObject* object, std::vector<Weapon*> weapons) {
        AIWorld::ai(object)->getArmament()->setWeapons(std::move(weapons));
    }
    // A share of 0 would destroy the object: a maximum of 0 reads as a health of 0 on a living one.
    static void wound(IObject* object, float share) {
        kesk::orn2::world::IArmor* armor = kesk::orn2::world::nearestArmor(object);
        // The maximum is set first so that the share can be written in points: 0.5 gives 50 of
        // 100. For a share of 0 the hit points are left alone and only the maximum drops.
        armor->setMaxHitPoints(share > 0.0f ? 100.0f : 0.0f);
        if (share > 0.0f) armor->setHitPoints(100.0f * share);
    }
    // The world tells the AI where an object stands, which puts it in its side's grids.
    void enter(IObject* object) { w.main.getEnvironment()->objectMoved(*AIWorld::ai(object)); }
    // Setting the position alone would leave the side's grid with the old place, and queries
    // around the new one would miss the object.
    void moveTo(IObject* object, const Vec3& at) {
        object->setPosition(at);
        enter(object);
    }
    // Always side 1's view, also of an object of side 2, because the bot under test is on side 1.
    Information* info(IObject* object) { return w.info(AIWorld::ai(object), 1); }
    uint32_t handleOf(IObject* object) { return AIWorld::ai(object)->getInformationHandle(1); }
    // An object of the kind at the position, of the side, at that share of its health, of temperature 1.
    IObject* place(const std::string& kind, const Vec3& at, float health, int32_t side = 1) {
        IObject* made = w.place(kind, at, side);
        wound(made, health);
        // Temperature is a plain factor of a friend's worth, so at 1 the worth depends on distance
        // and health alone.
        info(made)->setTemperature(1.0f);
        enter(made);
        return made;
    }
    // Deletes the killed object at once instead of leaving it for a later frame, so the next case
    // or a light update already finds its handle dead.
    void remove(IObject* object) {
        object->destroy();
        w.world.objects->deleteKilledObjects();
    }
    // With full false this is the light update, which looks only at whether the last choice still
    // holds.
    float update(bool full = true, float weight = 1.0f) { return behaviour->updateUrge(&bot, full, weight); }
    // What a friend of that value alone makes the behaviour bid at weight 1.
    static float bidFor(float value) { return fastRiseCurve(value) * BBMedicAssist::c_urgencyScale; }
    // The expected worth, computed apart from the behaviour. At temperature 1, 2 away and at half
    // health it is 1 / (2 * sigmoidCurve(0.5)); twice the distance halves it. The distance must
    // not be 0, so this does not serve for the bot itself.
    static float worth(float temperature, float distance, float health) {
        return temperature / (distance * sigmoidCurve(health));
    }
    // The subscription comes first, so that the message finds a listener. Only this bot's index
    // receives it, and its level is then 1.
    void hear(RadioMessage message) {
        aiRadio->subscribeToMessage(message, 10.0f, 1.0f);
        aiRadio->receive(message, bot.getBotIndex(), 1.0f);
    }

    // Declared ahead of the settings and so destroyed after them: the former globals come back
    // once this fixture's settings are gone.
    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    // A member whose constructor does the work, because member order is the only way to run these
    // calls after the settings exist and before the world below is built from them.
    struct Shape {
        explicit Shape(AISettings& s) {
            s.setMaxNBots(4);
            s.setNBehaviours(6);
            s.setNSides(2);
            s.setWorldMapSize(1024, 1024);
        }
    } shape{settings};
    // The placed objects point at these shapes. A deque keeps its elements where they are when
    // more are appended, and standing before the world it outlives the objects in it.
    std::deque<testsupport::BoxCollisionMesh> shapes;
    AIWorld w;
    AITemplate* medicKind = nullptr;
    testsupport::NeutralWeapon medpack;
    testsupport::NeutralWeapon wrench;
    IObject* medic = nullptr;
    testsupport::PlanBot bot;
    // Handed to the behaviour in the constructor body. The fixture keeps the bare pointer to look
    // inside and does not delete it.
    BBPMedicAssist* builder = new BBPMedicAssist(c_id);
    // Last member, so it is destroyed first, while the bot and the world it refers to are still
    // there.
    std::unique_ptr<BBMedicAssist> behaviour;
};

// Places one object at a time and asks the query after each, so a wrong entry can be laid at the
// door of its kind, side or distance. The distances 39 and 41 enclose the limit of 40.
TEST_F(MedicAssistTest, TheFriendlyUnitsAreTheSidesUnitsWithin40TheBotItselfIncluded) {
    struct Case {
        const char* what;
        const char* kind;
        Vec3 at;
        int32_t side;
        bool found;
    };
    const Case cases[] = {
        {"a friend 39 away", "medic", Vec3(139, 10, 100), 1, true},
        {"a friend 41 away", "medic", Vec3(141, 10, 100), 1, false},
        {"an enemy 5 away", "medic", Vec3(105, 10, 100), 2, false},
        {"a crate of the side, no unit", "crate", Vec3(102, 10, 100), 1, false},
    };
    // Starts with two handles that belong to nobody here. If the query appended instead of
    // clearing, the sizes checked below would be too large by 2.
    std::vector<uint32_t> found = {7, 8};
    for (const Case& c : cases) {
        IObject* other = place(c.kind, c.at, 1.0f, c.side);
        w.main.getEnvironment()->getNearbyFriendlyUnits(found, c_medicAt, &bot);
        EXPECT_EQ(std::count(found.begin(), found.end(), handleOf(other)), c.found ? 1 : 0) << c.what;
        EXPECT_EQ(std::count(found.begin(), found.end(), bot.handle), 1) << c.what << ": the bot itself";
        EXPECT_EQ(found.size(), c.found ? 2u : 1u) << c.what << ": the list was cleared first";
        remove(other);
    }
    bot.handle = c_noHandle;
    w.main.getEnvironment()->getNearbyFriendlyUnits(found, c_medicAt, &bot);
    EXPECT_TRUE(found.empty()) << "a bot whose own information is gone finds nothing";
}

// Builds the table from hand-made weapon lists and compares the row of each strength type: the
// weapon's index, its strength, and the square of its range. A row nobody fills holds -1.
TEST_F(MedicAssistTest, TheHealingTableTakesPerTypeTheFirstStrongestHealingWeaponWithMoreThanOneRound) {
    testsupport::NeutralWeapon rifle, weak, strong, tie, tool;
    // Ten times as strong as the best healing weapon but not marked as healing, so it shows that
    // strength alone wins no row.
    rifle.weaponTemplate.setStrength(CSTInfantry, 50);
    rifle.ammo = 30;
    for (testsupport::NeutralWeapon* healing : {&weak, &strong, &tie, &tool}) {
        healing->weaponTemplate.setHealing(true);
        healing->ammo = 10;
    }
    weak.weaponTemplate.setStrength(CSTInfantry, 2);
    weak.weaponTemplate.m_maxRange = 1.0f;
    strong.weaponTemplate.setStrength(CSTInfantry, 5);
    strong.weaponTemplate.m_maxRange = 3.0f;
    tie.weaponTemplate.setStrength(CSTInfantry, 5);
    tool.weaponTemplate.setStrength(CSTLightArmour, 4);
    tool.weaponTemplate.m_maxRange = 2.0f;
    struct Case {
        const char* what;
        std::vector<Weapon*> weapons;
        std::vector<int32_t> ammo;  // of the weapons, in order; empty keeps theirs
        int32_t infantry, lightArmour;
    };
    // In the first case the rifle is passed over, weak takes the infantry row with 2, strong
    // replaces it with 5 at index 2, and tie, also 5, does not displace it. Unlimited rounds are
    // written as -1, which is not more than one, so strong drops out and weak at index 0 remains.
    const Case cases[] = {
        {"the stronger wins and a tie keeps the earlier", {&rifle, &weak, &strong, &tie}, {}, 2, -1},
        {"a weapon of another type fills its own row", {&strong, nullptr, &tool}, {}, 0, 2},
        {"unlimited rounds do not count", {&weak, &strong}, {10, -1}, 0, -1},
        {"a single round does not count", {&weak, &strong}, {1, 1}, -1, -1},
        {"two rounds count", {&strong}, {2}, 0, -1},
        {"no healing weapon", {&rifle}, {}, -1, -1},
    };
    for (const Case& c : cases) {
        // Rounds are matched to weapons by position without a null check, so a case that lists
        // rounds must not have an empty slot among those positions.
        for (size_t i = 0; i < c.ammo.size(); ++i) static_cast<testsupport::NeutralWeapon*>(c.weapons[i])->ammo = c.ammo[i];
        BBMedicAssist::HealingTable table;
        BBMedicAssist::buildHealingTable(c.weapons, table);
        EXPECT_EQ(table[CSTInfantry].weapon, c.infantry) << c.what;
        EXPECT_EQ(table[CSTLightArmour].weapon, c.lightArmour) << c.what;
        EXPECT_EQ(table[CSTAir].weapon, -1) << c.what;
        if (c.infantry >= 0) {
            const WeaponTemplate& chosen = c.weapons[size_t(c.infantry)]->getTemplate();
            EXPECT_EQ(table[CSTInfantry].strength, chosen.getStrength(CSTInfantry)) << c.what;
            // The table holds the squared reach: strong, with range 3, gives 9.
            EXPECT_EQ(table[CSTInfantry].reachSquared, chosen.m_maxRange * chosen.m_maxRange) << c.what;
        }
        // The weapons are shared by the cases, so the rounds changed above are set back before the
        // next one; otherwise the single round of one case would leak into the others.
        for (Weapon* weapon : c.weapons)
            if (weapon) static_cast<testsupport::NeutralWeapon*>(weapon)->ammo = 10;
    }
}

// Being applicable depends on the kind of weapon carried and not on its rounds: the med pack is
// empty here, behind a null slot, and still counts.
TEST_F(MedicAssistTest, OnlyABotCarryingAHealingWeaponMayUseTheBehaviourWhateverItsRounds) {
    testsupport::NeutralWeapon rifle;
    IObject* carrier = w.place("medic", Vec3(300, 10, 300), 1);
    IObject* unarmed = w.place("car", Vec3(320, 10, 300), 1);
    medpack.ammo = 0;
    const std::pair<std::vector<Weapon*>, bool> kits[] = {
        {{&rifle, nullptr, &medpack}, true}, {{&rifle}, false}, {{}, false}};
    for (const auto& [weapons, applicable] : kits) {
        arm(carrier, weapons);
        EXPECT_EQ(behaviour->isApplicable(info(carrier)), applicable) << weapons.size();
    }
    EXPECT_FALSE(behaviour->isApplicable(info(unarmed))) << "no armament";
    EXPECT_FALSE(behaviour->isApplicable(nullptr));
}

// One friend at a time: whether it is a candidate, and what the behaviour bids and hands over then.
TEST_F(MedicAssistTest, AFriendIsACandidateWhenDamagedUprightHealableAndWithinReachOrReachable) {
    // With both items in hand the weapon number tells which of the two was matched to the patient:
    // 0 for a soldier, 1 for a car.
    arm(medic, {&medpack, &wrench});
    // The angles are 60 and 40 degrees in radians. The up vectors made from them have a y of 0.5
    // and about 0.77, and the limit for lying on its side falls between the two.
    const float sin60 = std::sin(1.0471976f), cos60 = std::cos(1.0471976f);
    const float sin40 = std::sin(0.6981317f), cos40 = std::cos(0.6981317f);
    struct Case {
        const char* what;
        const char* kind;
        Vec3 offset;
        float health;
        Vec3 up;
        bool blocked;  // the friend's ground cell
        bool chosen;
        int32_t weapon;
    };
    // Neighbouring cases differ in one property, so each pair fixes one limit: 0.94 and 0.95 for
    // health, 40 and 60 degrees for tilt. A blocked cell rules a friend out at 3.1, where the
    // medic would have to walk, but not at 2.9, where it need not move.
    const Case cases[] = {
        {"a soldier at half health 2 away", "medic", Vec3(2, 0, 0), 0.5f, Vec3(0, 1, 0), false, true, 0},
        {"a soldier at 0.94", "medic", Vec3(2, 0, 0), 0.94f, Vec3(0, 1, 0), false, true, 0},
        {"a soldier at 0.95", "medic", Vec3(2, 0, 0), 0.95f, Vec3(0, 1, 0), false, false, -1},
        {"a dead soldier", "medic", Vec3(2, 0, 0), 0.0f, Vec3(0, 1, 0), false, false, -1},
        {"a car healed by the wrench", "car", Vec3(0, 0, 2), 0.5f, Vec3(0, 1, 0), false, true, 1},
        {"a car tilted 40 degrees", "car", Vec3(0, 0, 2), 0.5f, Vec3(sin40, cos40, 0), false, true, 1},
        {"a car on its side, 60 degrees", "car", Vec3(0, 0, 2), 0.5f, Vec3(sin60, cos60, 0), false, false, -1},
        {"a soldier target only", "ghost", Vec3(2, 0, 0), 0.5f, Vec3(0, 1, 0), false, false, -1},
        {"just outside reach, passable", "medic", Vec3(3.1f, 0, 0), 0.5f, Vec3(0, 1, 0), false, true, 0},
        {"just outside reach, blocked", "medic", Vec3(3.1f, 0, 0), 0.5f, Vec3(0, 1, 0), true, false, -1},
        {"within reach on a blocked cell", "medic", Vec3(2.9f, 0, 0), 0.5f, Vec3(0, 1, 0), true, true, 0},
        {"an enemy at half health", "medic", Vec3(2, 0, 0), 0.5f, Vec3(0, 1, 0), false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The side is read from the description, so the word "enemy" in a case's text puts the
        // object on side 2. Rewording a case can change what it tests.
        const bool enemy = std::string(c.what).find("enemy") != std::string::npos;
        IObject* other = place(c.kind, kesk::orn2::add(c_medicAt, c.offset), c.health, enemy ? 2 : 1);
        Mat4 frame = other->getTransform();
        frame.setRow(1, c.up);
        // The side axis is turned along with the up axis. (up.y, -up.x, 0) is perpendicular to up,
        // since up.x * up.y - up.y * up.x is 0, so the frame stays a plain rotation about z.
        frame.setRow(0, Vec3(c.up.y, -c.up.x, 0));
        other->setTransform(frame);
        if (c.blocked) block(int32_t(c_medicAt.x + c.offset.x), int32_t(c_medicAt.z + c.offset.z));
        const float urgency = update();
        const uint32_t handle = handleOf(other);
        // 0 is the handle that means nobody, in the builder as in the behaviour's own target slot.
        EXPECT_EQ(builder->getTarget(&bot), c.chosen ? handle : 0u);
        EXPECT_EQ(builder->getPreferredWeapon(&bot), c.weapon);
        EXPECT_EQ(uint32_t(behaviour->getTargetSlot(&bot)), c.chosen ? handle : 0u);
        EXPECT_TRUE(builder->isPlanRequested(&bot)) << "handed over, chosen or not";
        const float distance = kesk::orn2::length(c.offset);
        EXPECT_FLOAT_EQ(urgency, c.chosen ? bidFor(worth(1.0f, distance, c.health)) : 0.0f);
        EXPECT_EQ(behaviour->getUrgency(&bot), urgency);
        remove(other);
        // The cell is opened again, or the cases after this one would meet ground blocked by it.
        if (c.blocked) {
            CellMap* map = paths().getVehicleTask(0)->getLevelMap(0);
            map->setValue(MapPos{int32_t(c_medicAt.x + c.offset.x), 0, int32_t(c_medicAt.z + c.offset.z)}, 0);
        }
    }
}

// The post stands where the medic stands and carries the same item. The friend at 3.1 on open
// ground, whom the walking medic would take, must be left out here.
TEST_F(MedicAssistTest, ABotThatCannotMoveHealsOnlyWithinReach) {
    IObject* post = w.place("post", c_medicAt, 1);
    enter(post);
    bot.handle = handleOf(post);
    arm(post, {&medpack});
    for (const float away : {2.9f, 3.1f}) {
        IObject* other = place("medic", kesk::orn2::add(c_medicAt, Vec3(away, 0, 0)), 0.5f);
        update();
        EXPECT_EQ(builder->getTarget(&bot), away < 3.0f ? handleOf(other) : 0u) << away;
        remove(other);
    }
}

TEST_F(MedicAssistTest, NothingToHealStillHandsOverHandle0AndNoWeapon) {
    place("medic", Vec3(102, 10, 100), 0.5f);
    // Neither number is more than one, so the healing table stays empty and even a wounded friend
    // 2 away has nothing to be healed with.
    for (const int32_t rounds : {-1, 1}) {
        medpack.ammo = rounds;
        // Clearing the old request makes sure the one found below was made by this update.
        builder->clearPlanRequest(&bot);
        EXPECT_EQ(update(), 0.0f) << rounds;
        EXPECT_EQ(builder->getTarget(&bot), 0u) << rounds;
        EXPECT_EQ(builder->getPreferredWeapon(&bot), -1) << rounds;
        EXPECT_TRUE(builder->isPlanRequested(&bot)) << rounds;
    }
}

// The bot's distance to itself is 0, so the ordinary worth would divide by 0: infinite at
// temperature 2, and 0 / 0, which is no number, at temperature 0. The test asks for a finite bid
// in both.
TEST_F(MedicAssistTest, AWoundedMedicChoosesItselfAtFullUrgencyWithoutANumberThatIsNone) {
    IObject* friendly = place("medic", Vec3(102, 10, 100), 0.5f);
    wound(medic, 0.5f);
    info(medic)->setTemperature(2.0f);
    // The weight of 0.5 scales the self-healing bid of 4 down to 2; the friend's share does not
    // show in it.
    EXPECT_FLOAT_EQ(update(true, 0.5f), 4.0f * 0.5f);
    EXPECT_EQ(builder->getTarget(&bot), bot.handle);
    EXPECT_EQ(builder->getPreferredWeapon(&bot), 0);
    EXPECT_TRUE(behaviour->getFlag(&bot)) << "a new target";

    // At temperature 0 the medic is worth nothing to itself, and the friend is chosen on its own worth.
    info(medic)->setTemperature(0.0f);
    const float urgency = update(true, 0.5f);
    EXPECT_FLOAT_EQ(urgency, 0.5f * bidFor(worth(1.0f, 2.0f, 0.5f)));
    EXPECT_EQ(builder->getTarget(&bot), handleOf(friendly));
}

// The two friends stand 2 away on opposite sides with equal health, so their worths are the same
// and only the order of the query can decide.
TEST_F(MedicAssistTest, OfEqualFriendsTheFirstTheQueryReturnsWins) {
    IObject* a = place("medic", Vec3(102, 10, 100), 0.5f);
    IObject* b = place("medic", Vec3(98, 10, 100), 0.5f);
    std::vector<uint32_t> order;
    w.main.getEnvironment()->getNearbyFriendlyUnits(order, c_medicAt, &bot);
    uint32_t first = c_noHandle;
    // The order is taken from the query itself, not assumed from the order of placing, and the
    // medic's own handle in the list is skipped.
    for (const uint32_t handle : order)
        if (handle == handleOf(a) || handle == handleOf(b)) {
            first = handle;
            break;
        }
    ASSERT_NE(first, c_noHandle);
    EXPECT_FLOAT_EQ(update(), bidFor(2.0f * worth(1.0f, 2.0f, 0.5f))) << "both add to the sum";
    EXPECT_EQ(builder->getTarget(&bot), first);
}

// With the car's worth as 1, the soldier's is 1.5 and the sum 2.5. The repairs call makes it 2
// against 1.5 for the car; the medic call, with the first still standing, makes it 3 against 2 for
// the soldier. The bid stays that of 2.5 throughout.
TEST_F(MedicAssistTest, TheRadiosCallsDoubleTheirKindsWorthInTheChoiceButNotTheBid) {
    arm(medic, {&medpack, &wrench});
    // The soldier is worth 1.5 times the car.
    IObject* soldier = place("medic", Vec3(102, 10, 100), 0.5f);
    info(soldier)->setTemperature(1.5f);
    IObject* car = place("car", Vec3(100, 10, 102), 0.5f);
    const float bid = bidFor(2.5f * worth(1.0f, 2.0f, 0.5f));
    EXPECT_FLOAT_EQ(update(), bid);
    EXPECT_EQ(builder->getTarget(&bot), handleOf(soldier));

    hear(RMLocalNeedRepairs);
    ASSERT_FLOAT_EQ(aiRadio->getMessageLevel(RMLocalNeedRepairs, bot.getBotIndex()), 1.0f);
    EXPECT_FLOAT_EQ(update(), bid);
    EXPECT_EQ(builder->getTarget(&bot), handleOf(car)) << "repairs double the car";
    EXPECT_EQ(builder->getPreferredWeapon(&bot), 1);

    hear(RMLocalMedic);
    EXPECT_FLOAT_EQ(update(), bid);
    EXPECT_EQ(builder->getTarget(&bot), handleOf(soldier)) << "a medic call doubles the soldier";
}

// The friend 4 away is worth half the one 2 away. Counting the far one as 1, the order's weight of
// 3 lifts it to 3 against 2, and the sum is 5. Without named targets the weight applies to the
// whole sum, 3 * (2 + 1) = 9, and the nearer friend is chosen again.
TEST_F(MedicAssistTest, AnOrderWeighsItsTargetsInTheChoiceAndTheSumOrTheBidWithoutTargets) {
    IObject* near = place("medic", Vec3(102, 10, 100), 0.5f);
    IObject* far = place("medic", Vec3(104, 10, 100), 0.5f);
    BehaviourRecord record;
    record.m_orderWeight = 3.0f;
    bot.record = &record;
    bot.ordersOn = true;
    bot.orderBehaviour = c_id;
    const float nearWorth = worth(1.0f, 2.0f, 0.5f), farWorth = worth(1.0f, 4.0f, 0.5f);
    bot.orderTargets = {handleOf(far)};
    EXPECT_FLOAT_EQ(update(), bidFor(nearWorth + 3.0f * farWorth));
    EXPECT_EQ(builder->getTarget(&bot), handleOf(far)) << "the ordered friend at three times its worth";
    bot.orderTargets.clear();
    EXPECT_FLOAT_EQ(update(), bidFor(3.0f * (nearWorth + farWorth)));
    EXPECT_EQ(builder->getTarget(&bot), handleOf(near));
}

// In water deeper than 0.75 the plan request and the bid go, while the target slot keeps the
// friend. The limit itself still counts as shallow, and there the same update bids again.
TEST_F(MedicAssistTest, AGroundBotInDeepWaterWithdrawsAndKeepsItsTarget) {
    IObject* friendly = place("medic", Vec3(102, 10, 100), 0.5f);
    ASSERT_GT(update(), 0.0f);
    const float ground = w.world.terrain.getHeight(c_medicAt.x, c_medicAt.z);
    for (const float depth : {0.8f, 0.75f}) {
        w.world.terrain.waterLevel = ground + depth;
        const float urgency = update();
        EXPECT_EQ(uint32_t(behaviour->getTargetSlot(&bot)), handleOf(friendly)) << depth;
        EXPECT_EQ(builder->isPlanRequested(&bot), depth <= 0.75f) << depth;
        EXPECT_EQ(urgency > 0.0f, depth <= 0.75f) << depth;
    }
}

// A light update repeats the last bid unchanged as long as two things hold: the target's handle
// resolves and the plan request is still there. The test takes away one at a time, with a full
// update in between to restore the bid.
TEST_F(MedicAssistTest, ALightUpdateKeepsTheBidWhileTheFriendResolvesAndTheRequestStands) {
    IObject* friendly = place("medic", Vec3(102, 10, 100), 0.5f);
    const float urgency = update();
    ASSERT_GT(urgency, 0.0f);
    EXPECT_EQ(update(false), urgency);
    EXPECT_FALSE(behaviour->getFlag(&bot));
    builder->clearPlanRequest(&bot);
    EXPECT_EQ(update(false), 0.0f) << "the request went";

    ASSERT_GT(update(), 0.0f);
    remove(friendly);
    EXPECT_EQ(update(false), 0.0f) << "the friend went";
    EXPECT_TRUE(behaviour->getFlag(&bot)) << "a bid dropped asks for a decision";
    EXPECT_FALSE(builder->isPlanRequested(&bot));
}

// The same behaviour kind is built from its class name with two plan builders. With one that is
// not the medic's, getMedicGenerator() is null, and the behaviour must bid 0 although wounded
// friends stand near.
TEST_F(MedicAssistTest, TheKindIsBuiltWithItsPlanBuilderAndWithoutOneBidsNothing) {
    BotBehaviourManager manager;
    manager.setBehaviour(c_id, "medic");
    std::string error;
    for (const char* pattern : {"BBPMedicAssist", "BBPIdle2d"}) {
        std::unique_ptr<BotBehaviour> made(
            manager.constructBehaviour("medic", "BBMedicAssist", pattern, 0, 0, "", nullptr, error));
        auto* built = dynamic_cast<BBMedicAssist*>(made.get());
        ASSERT_NE(built, nullptr) << pattern << error;
        const bool own = std::string(pattern) == "BBPMedicAssist";
        EXPECT_EQ(built->getMedicGenerator() != nullptr, own) << pattern;
        place("medic", Vec3(102, 10, 100), 0.5f);
        EXPECT_EQ(built->updateUrge(&bot, true, 1.0f) > 0.0f, own) << pattern;
        if (own) {
            EXPECT_TRUE(built->getMedicGenerator()->isPlanRequested(&bot));
        }
    }
}

// Real bots set up in soldiers that carry an armament.
class MedicSetUpTest : public vdtest::BehaviourFixture {
protected:
    void SetUp() override {
        BehaviourFixture::SetUp();
        // The armament goes into the soldier template before any bot is set in a soldier, so that
        // the object made from it has one to put weapons in.
        m_templates.findTemplate("soldierAI")->addPlugIn(std::make_shared<AITemplateArmament>());
        m_medpack.weaponTemplate.setHealing(true);
    }
    testsupport::NeutralWeapon m_medpack;
    testsupport::NeutralWeapon m_rifle;
};

// Setting up a bot asks each behaviour of its vehicle whether it applies. The bot with the rifle
// ends up with null under this id, although the settings offer it the same behaviour.
TEST_F(MedicSetUpTest, OnlyABotCarryingAHealingWeaponTakesUpTheMedicBehaviour) {
    auto* medicBehaviour = new BBMedicAssist(c_id, 0, new BBPMedicAssist(c_id), nullptr, nullptr);
    m_settings->setVehicleBehaviour(0, c_id, medicBehaviour);
    for (const bool healing : {true, false}) {
        BotMain& bot = botIn(Vehicle::Soldier);
        own(bot)->getArmament()->getSource().setWeapons({healing ? &m_medpack : &m_rifle});
        ASSERT_TRUE(bot.setupBehaviours());
        EXPECT_EQ(bot.getBehaviour(c_id), healing ? medicBehaviour : nullptr) << healing;
    }
}

// The plans, for a bot at (100, 10, 100) with the med pack, fire on input 3.
class MedicPlanTest : public MedicAssistTest {
protected:
    MedicPlanTest() {
        medpack.weaponTemplate.m_weaponFire.id = 3;
        // A kind of its own, so that a test can change its unit plug-in without touching the
        // medic. It has no mobile plug-in because the tests move it by hand.
        AITemplate& patient = w.kind("patient", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit},
                                     {"hasArmor 1"});
        patient.addType(ITSoldier);
        patientUnit = static_cast<AITemplateUnit*>(patient.getPlugIn(AIObjectPlugInType::Unit));
    }
    // A wounded patient of radius 1 at the position.
    IObject* patientAt(const Vec3& at) {
        IObject* made = w.place("patient", at, 1);
        made->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(Vec3(0, 1, 0)));
        // Marks the radius as outdated after the shape is swapped in; the walking distance below
        // counts on the radius of 1.
        made->setFlags(kesk::orn2::world::radiusChanged, 0);
        wound(made, 0.5f);
        enter(made);
        return made;
    }
    // Plays the part of the bot's owner: sets the target with weapon 0, builds, and takes over the
    // result. The old plan is deleted only when another pointer comes back, because the builder
    // may return the running plan itself. A null result also replaces the old plan and stops the
    // bot.
    BAPStatement* plan(uint32_t target) {
        builder->setTarget(target, 0, &bot);
        BAPStatement* root = builder->generatePlan(&bot);
        if (root != bot.plan) {
            delete bot.plan;
            bot.plan = root;
        }
        bot.running = root != nullptr;
        return root;
    }
    static std::vector<std::string> kinds(BAPStatement* root, Bot& on) {
        std::vector<std::string> out = PlanTreePrinter(root, &on).getTexts();
        // Keeps the first word of each printed line, the statement's name; a line without a space
        // is kept whole.
        for (std::string& line : out) line = line.substr(0, line.find(' '));
        return out;
    }
    // The casts are unchecked: the root must be the fire wrapper around a serial, as the builder
    // makes it for any target.
    static BAPCombinerSerial& body(BAPStatement* root) {
        return static_cast<BAPCombinerSerial&>(*static_cast<BAPIWFire&>(*root).getWrapped());
    }
    AITemplateUnit* patientUnit = nullptr;
};

TEST_F(MedicPlanTest, HealingItselfTheBotOnlyReadiesTheItemAndFiresWhileItsHealthIsLow) {
    struct Case {
        const char* what;
        int32_t activate;
        std::vector<std::string> outline;
    };
    const Case cases[] = {
        {"an item without an activation input", PlayerInputBinding::c_none,
         {"BAPSTSerial", "BAPSTResetControls", "BAPSTWhile", "BAPSTIf(If)", "BAPSTTrigger", "BAPSTIf(Else)", ""}},
        {"an item activated by input 7", 7,
         {"BAPSTSerial", "BAPSTParallel", "BAPSTResetControls", "BAPSTTrigger", "BAPSTWhile", "BAPSTIf(If)",
          "BAPSTTrigger", "BAPSTIf(Else)", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        medpack.weaponTemplate.m_weaponActivate.id = c.activate;
        // Going through no target between the cases makes the builder start afresh. For the same
        // target it would hand back the running plan, with the former activation input in it.
        builder->setTarget(c_noHandle, 0, &bot);
        builder->generatePlan(&bot);
        BAPStatement* root = plan(bot.handle);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(kinds(root, bot), c.outline) << "the wrapper's statement stands in its place";
        auto& wrapper = static_cast<BAPIWFire&>(*root);
        EXPECT_EQ(wrapper.getTarget(), bot.handle);
        EXPECT_FALSE(wrapper.getFlagA());
        EXPECT_FALSE(wrapper.getFlagB());
        EXPECT_EQ(wrapper.getValueA(), 0u);
        EXPECT_EQ(wrapper.getValueB(), uint32_t(-1));
        // The firing loop is the last child in both shapes of the plan, with or without the
        // activation step before it.
        auto* loop = dynamic_cast<BAPFlowCWhile*>(body(root).getChildren().back());
        ASSERT_NE(loop, nullptr);
        EXPECT_NE(dynamic_cast<BAPConObjectHealth*>(loop->getCondition()), nullptr) << "the health alone";
        EXPECT_EQ(bot.getVariables().size(), 2u);
    }
}

TEST_F(MedicPlanTest, ForAnotherTheBotWalksWithinNinetenthsOfTheRangePlusTheRadiusAndFiresLooking) {
    // With a range of 10 and a patient of radius 1 the walk must end at 0.9 * 10 + 1 = 10.
    medpack.weaponTemplate.m_maxRange = 10.0f;
    IObject* patient = patientAt(Vec3(130, 10, 100));
    const uint32_t t = handleOf(patient);
    BAPStatement* root = plan(t);
    ASSERT_NE(root, nullptr);
    const std::vector<std::string> outline = {
        "BAPSTSerial", "BAPSTResetControls", "BAPSTMoveToObject", "BAPSTResetControls", "BAPSTWhile", "BAPSTIf(If)",
        "BAPSTParallel", "BAPSTLookAt", "BAPSTTrigger", "BAPSTIf(Else)", "BAPSTLookAt"};
    EXPECT_EQ(kinds(root, bot), outline);
    EXPECT_TRUE(static_cast<BAPIWFire&>(*root).getFlagA()) << "nobody sits in the patient";
    auto* walk = dynamic_cast<BAPAMoveToObjectFinding*>(body(root).getChildren()[1]);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getReachDistance(), 10.0f);
    EXPECT_EQ(walk->getTargetHandle(), t);
    // The walk plans again once the patient moved more than 5 from where it last stood.
    BAPCondition* moved = walk->getReplanCondition();
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->evaluate(&bot)) << "from the origin";
    // The condition remembers where the patient stood when it last held, here x 130. At 134.9 he
    // is 4.9 away from it, and the refusal does not move that mark: 135.1 counts as 5.1 from 130,
    // not as 0.2 from the last look.
    moveTo(patient, Vec3(134.9f, 10, 100));
    EXPECT_FALSE(moved->evaluate(&bot));
    moveTo(patient, Vec3(135.1f, 10, 100));
    EXPECT_TRUE(moved->evaluate(&bot));

    // The firing loop runs while the patient is within 10 and wounded.
    auto* loop = static_cast<BAPFlowCWhile*>(body(root).getChildren().back());
    moveTo(patient, Vec3(109.9f, 10, 100));
    EXPECT_TRUE(loop->getCondition()->evaluate(&bot));
    moveTo(patient, Vec3(110.1f, 10, 100));
    EXPECT_FALSE(loop->getCondition()->evaluate(&bot));
    moveTo(patient, Vec3(105, 10, 100));
    // The patient is well within reach at 5, so only the health of 0.96 can end the loop here.
    wound(patient, 0.96f);
    EXPECT_FALSE(loop->getCondition()->evaluate(&bot));
}

TEST_F(MedicPlanTest, APatientReachedWithoutPathFindingIsApproachedFromBehind) {
    patientUnit->setUseNoPathfindingToGetToObject(true);
    // Facing +z at (130, 100): the search runs from it back towards (130, 90).
    IObject* patient = patientAt(Vec3(130, 10, 100));
    const uint32_t t = handleOf(patient);
    struct Case {
        const char* what;
        std::vector<int32_t> blockedZ;
        float lowZ, highZ;
    };
    // The cases build on each other, since the cells blocked in one stay blocked in the next; a
    // new case must block at least what those before it did. With 100, 99 and 98 closed the first
    // free cell back from the patient is 97, which the range 96 to 98 admits.
    const Case cases[] = {
        {"its own cell free", {}, 100.0f, 101.0f},
        {"its cell and the two behind blocked", {100, 99, 98}, 96.0f, 98.0f},
        {"no free point on the way: the target itself", {100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89}, 100.0f,
         100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int32_t z : c.blockedZ) block(130, z);
        builder->setTarget(c_noHandle, 0, &bot);
        builder->generatePlan(&bot);
        BAPStatement* root = plan(t);
        ASSERT_NE(root, nullptr);
        auto* walk = dynamic_cast<BAPAMoveToFinding*>(body(root).getChildren()[1]);
        ASSERT_NE(walk, nullptr);
        const Vec3 goal = *walk->getTarget();
        // The goal is a point on the map plane with no height, so y is 0 and not the patient's 10.
        EXPECT_EQ(goal.y, 0.0f);
        EXPECT_GE(goal.z, c.lowZ);
        EXPECT_LE(goal.z, c.highZ);
        EXPECT_NEAR(goal.x, 130.0f, 1.0f);
    }
}

// Asked twice for one patient, the builder returns the same pointer, so the bot goes on where it
// was in the plan. A change of patient builds a new plan, and the count of 2 shows that the old
// variables were released: left behind, they would make it 4.
TEST_F(MedicPlanTest, TheSamePatientKeepsTheRunningPlanAndItsVariablesAndAnotherGetsANewOne) {
    const uint32_t a = handleOf(patientAt(Vec3(110, 10, 100)));
    const uint32_t b = handleOf(patientAt(Vec3(90, 10, 100)));
    BAPStatement* first = plan(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(plan(a), first);
    EXPECT_EQ(bot.getVariables().size(), 2u) << "kept with the plan";
    BAPStatement* other = plan(b);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(static_cast<BAPIWFire&>(*other).getTarget(), b);
    EXPECT_EQ(bot.getVariables().size(), 2u) << "the old plan's went with it";
}

TEST_F(MedicPlanTest, WithoutWhatItNeedsTheBuilderBuildsNothingAndTheRequestStays) {
    const uint32_t patient = handleOf(patientAt(Vec3(110, 10, 100)));
    IObject* post = w.place("post", c_medicAt, 1);
    enter(post);
    arm(post, {&medpack});
    struct Case {
        const char* what;
        uint32_t own;
        uint32_t target;
        int32_t rounds;
    };
    // Each case lacks exactly one thing: rounds, a way to move, or a living target. The others are
    // as in a plan that works.
    const Case cases[] = {
        {"no healing item with rounds", bot.handle, patient, 0},
        {"a bot that cannot move", handleOf(post), patient, 20},
        {"a target that is gone", bot.handle, c_noHandle, 20},
    };
    for (const Case& c : cases) {
        bot.handle = c.own;
        medpack.ammo = c.rounds;
        EXPECT_EQ(plan(c.target), nullptr) << c.what;
        // The request outlives the failure, so the builder can be asked again, and no variables
        // are left from the attempt.
        EXPECT_TRUE(builder->isPlanRequested(&bot)) << c.what;
        EXPECT_TRUE(bot.getVariables().empty()) << c.what;
    }
    // With the medic's handle and the rounds back the same patient gets a plan, which shows that
    // the cases above failed for what they lacked and not for the patient.
    bot.handle = handleOf(medic);
    medpack.ammo = 20;
    EXPECT_NE(plan(patient), nullptr) << "all there again";
}

}  // namespace
}  // namespace medicassisttest
