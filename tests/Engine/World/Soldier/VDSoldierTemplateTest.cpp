/*
 * Drives soldier templates through script commands given as text, then reads the outcome back from
 * the command's reply, the template's getters and fields, its saved script or the captured log. A
 * command acts on the template made last, so the order of creation and commands matters within
 * each test. Bone and state indices are filled in only when a soldier is made from the template,
 * so states, skeleton and named templates have to be in place before that call. The bone name
 * table and the animation state machine are shared by the whole process, and some tests rebuild or
 * destroy the machine.
 */
#include "Engine/World/Soldier/VDSoldierTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../WorldFakes.h"
#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/World/GameTemplateCommands.h"
#include "SoldierFixture.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace vdsoldiertemplatetest {
namespace {

using animationTools::BoneNameTable;

// The reply when no command answers for the current template. Comparing with it tells a refused
// command from one that ran and returned an empty string.
constexpr const char* c_unknown = "Unknown object or method!";

class VDSoldierTemplateTest : public SoldierFixture {
protected:
    // Looks up in two steps: the name gives an id in the shared table, and the id gives the
    // position in this template's own skeleton. A name the table lacks gives -1 before the
    // skeleton is touched; for a known name the template must have a skeleton, as the pointer is
    // not checked.
    int32_t boneIndex(VDSoldierTemplate* t, const char* name) {
        const int32_t id = BoneNameTable::getInstance()->findBone(name);
        return id < 0 ? -1 : t->getSkeleton()->findBoneIndex(static_cast<int16_t>(id));
    }
    // Joins the stream's writes into one string, so the comparison does not depend on how the
    // saving code splits its output.
    std::string saved(VDSoldierTemplate* t) {
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out));
        std::string all;
        for (const std::string& w : out.writes) all += w;
        return all;
    }
};

// The family's 32 commands sit at their rows; each property reads its default and what it was set to, and the
// methods reach the template. No other family's command answers a soldier template, and no soldier command
// answers a template of another class.
TEST_F(VDSoldierTemplateTest, TheCommandsReadTheirDefaultsAndSetTheTemplate) {
    // Counts the soldier commands seen so far. Starting family at GTFCount keeps a command without
    // a place from passing as a soldier's, and comparing row with ++rows demands that rows start
    // at 1 and follow the list's order without gaps: the first must report 1, the last 32.
    int32_t rows = 0;
    for (const ConsoleObject* command : objTemplVDConsoleObjects()) {
        GameTemplateFamily family = GTFCount;
        int32_t row = 0;
        if (gameTemplateCommandPlace(command, family, row) && family == GTFSoldier) { EXPECT_EQ(row, ++rows); }
    }
    EXPECT_EQ(rows, 32);

    // The last argument, false, leaves the template without a skeleton; the property commands do
    // not need one.
    VDSoldierTemplate* t = soldierTemplate("S", {}, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), CID_VDSoldierTemplate);
    struct Property {
        const char* name;
        const char* initial;
        const char* set;
    };
    // Values are in the form the command prints, so the same text serves as argument and as
    // expected reply: 3 rather than 3.0, and a vector as x/y/z.
    const Property properties[] = {
        {"healFactor", "0.1", "0.25"},
        {"selfHealFactor", "0.1", "0.5"},
        {"repairFactor", "0.1", "2"},
        {"repairDistance", "3", "4.5"},
        {"disarmMinesDistance", "2", "1"},
        {"healDistance", "5", "6"},
        {"slowDownMod", "0.4", "0.75"},
        {"center1pHands", "0/0/0", "1/2/3"},
        {"soldierStandingIcon", "", "stand.tga"},
        {"soldierCrouchIcon", "", "crouch.tga"},
        {"soldierProneIcon", "", "prone.tga"},
        {"controlPointIcon", "", "cp.tga"},
        {"minimapIcon", "", "map.tga"},
        {"ticketIcon", "", "ticket.tga"},
        {"teamFlagIcon", "", "flag.tga"},
        {"radioLanguage", "", "English"},
        {"id", "", "77"},
    };
    // The id has no fixed default, since the template already carries one when it is made. It is
    // therefore compared with getId() here, before the loop sets it to 77, and the loop skips its
    // initial value.
    EXPECT_EQ(run("ObjectTemplate.id"), std::to_string(t->getId()));
    for (const Property& p : properties) {
        const std::string read = "ObjectTemplate." + std::string(p.name);
        if (std::string(p.name) != "id") { EXPECT_EQ(run(read), p.initial) << p.name; }
        EXPECT_EQ(run(read + " " + p.set), "") << p.name;
        EXPECT_EQ(run(read), p.set) << p.name;
    }
    EXPECT_EQ(t->getId(), 77u);
    EXPECT_EQ(t->m_healFactor, 0.25f);
    EXPECT_EQ(t->m_center1pHands, Vec3(1.0f, 2.0f, 3.0f));

    // These defaults have to be read before the commands below overwrite them.
    EXPECT_EQ(t->m_characterHeight, -0.9f);
    EXPECT_EQ(t->m_lodDistance, 500.0f);
    EXPECT_EQ(t->m_1pFov, 0.45f);
    EXPECT_EQ(t->m_turnLeftRightAngle[0], 0.0f);
    EXPECT_EQ(t->m_pointUpDownAngle[1], 0.0f);
    // Pose 2 is the last valid slot. The writes to 3 and -1 carry 9/9/9, so one that landed in
    // slot 2 or slot 0 would show up in the checks below.
    runAll({"ObjectTemplate.setTurnLeftRightAngle 30 40", "ObjectTemplate.setPointUpDownAngle 50 60",
            "ObjectTemplate.setLiePointUpDownAngle 10 20", "ObjectTemplate.setCharacterHeight 1.8",
            "ObjectTemplate.set1pFov 0.6", "ObjectTemplate.setParachuteDrag 2", "ObjectTemplate.setParachuteSpeed 3",
            "ObjectTemplate.setLodDistance 80", "ObjectTemplate.setPoseCameraPos 2 1/0.5/0",
            "ObjectTemplate.setPoseCameraPos 3 9/9/9", "ObjectTemplate.setPoseCameraPos -1 9/9/9"});
    EXPECT_EQ(t->m_turnLeftRightAngle[1], 40.0f);
    EXPECT_EQ(t->m_pointUpDownAngle[0], 50.0f);
    EXPECT_EQ(t->m_liePointUpDownAngle[1], 20.0f);
    EXPECT_EQ(t->m_characterHeight, 1.8f);
    EXPECT_EQ(t->m_1pFov, 0.6f);
    EXPECT_EQ(t->m_parachuteDrag, 2.0f);
    EXPECT_EQ(t->m_parachuteSpeed, 3.0f);
    EXPECT_EQ(t->m_lodDistance, 80.0f);
    EXPECT_EQ(t->getPoseCameraPos(2), Vec3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(t->getPoseCameraPos(0), Vec3()) << "poses outside 0..2 are ignored";
    EXPECT_EQ(t->getPoseCameraPos(3), Vec3());

    // Both run while the soldier template is still current. The plain bundle made after them takes
    // its place, so the same soldier commands that worked above must then be refused.
    EXPECT_EQ(run("ObjectTemplate.itemType"), c_unknown) << "an item family's command";
    EXPECT_EQ(run("ObjectTemplate.submarineData 1 2 3 4 5 6 7"), c_unknown) << "a vehicle family's command";
    plain("Bundle", "Plain");
    for (const char* name : {"healFactor", "createSkeleton x", "setLodDistance 3", "id"})
        EXPECT_EQ(run("ObjectTemplate." + std::string(name)), c_unknown) << name << " on a bundle template";
}

// The file that reads becomes the skeleton (one that does not read leaves none); bindings go to the entry made
// last, "_" standing for a blank, and only for a bone the skeleton has; collision bones reach the skeleton; the
// part records grow to the entry made last. Saving writes the bundle's lines only.
TEST_F(VDSoldierTemplateTest, SkeletonBindingsAndPartRecordsFollowTheEntryMadeLast) {
    VDSoldierTemplate* t = soldierTemplate("S", {}, false);
    // Neither a skeleton nor an entry exists yet, so these three commands have nothing to act on
    // and must leave both lists empty.
    runAll({"ObjectTemplate.bindToSkeletonPart Bip01_Head 1", "ObjectTemplate.setIsFirstPersonPart 1",
            "ObjectTemplate.setLodValue 0.5"});
    EXPECT_TRUE(t->getPartBindings().empty()) << "nothing binds without a skeleton";
    EXPECT_TRUE(t->getChildPartInfos().empty()) << "no record before the first entry";

    // Each addTemplate moves the target on: Body is entry 0, Head 1, Gun 2 and Hands 3. The
    // commands after Head therefore go to entry 1 and those after Hands to entry 3. The lower-case
    // bip01_r_hand must still find its bone, as the lookup ignores case.
    runAll({"ObjectTemplate.createSkeleton soldier.ske", "ObjectTemplate.addTemplate Body",
            "ObjectTemplate.addTemplate Head", "ObjectTemplate.bindToSkeletonPart Bip01_Head 2",
            "ObjectTemplate.bindToSkeletonPart no_such_bone 3", "ObjectTemplate.setLodValue 0.25",
            "ObjectTemplate.addTemplate Gun", "ObjectTemplate.addTemplate Hands",
            "ObjectTemplate.bindToSkeletonPart bip01_r_hand 0", "ObjectTemplate.setIsFirstPersonPart 1",
            "ObjectTemplate.setSkeletonCollisionBone Bip01_Head 0.3 0.5 7",
            "ObjectTemplate.setSkeletonCollisionBone Bip01 1 1 1", "ObjectTemplate.healFactor 0.5",
            "ObjectTemplate.setAnimationState 1 Lb_DieLie"});
    ASSERT_NE(t->getSkeleton(), nullptr);
    EXPECT_EQ(t->getSkeleton()->getBoneCount(), 5);
    const std::vector<SkeletonPartBinding>& bindings = t->getPartBindings();
    // Three bindings were asked for, but the one to no_such_bone leaves no record.
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].childIndex, 1);
    EXPECT_EQ(bindings[0].boneIndex, boneIndex(t, "Bip01 Head"));
    EXPECT_EQ(bindings[0].parameter, 2);
    EXPECT_EQ(bindings[1].childIndex, 3);
    EXPECT_EQ(bindings[1].boneIndex, boneIndex(t, "Bip01 R Hand"));

    const std::vector<SoldierChildPartInfo>& infos = t->getChildPartInfos();
    // Only entries 1 and 3 set a value; the records for Body and Gun exist because the list grows
    // without holes up to the entry being set.
    ASSERT_EQ(infos.size(), 4u);
    EXPECT_EQ(infos[1].lodValue, 0.25f);
    EXPECT_EQ(infos[3].isFirstPersonPart, 1);
    EXPECT_EQ(infos[0].isFirstPersonPart, 0);
    EXPECT_EQ(infos[0].lodValue, 1.0f) << "a grown record starts at its defaults";

    const animationTools::SkeletonBone& head = t->getSkeleton()->getBones()[boneIndex(t, "Bip01 Head")];
    EXPECT_EQ(head.collisionRadius, 0.3f);
    EXPECT_EQ(head.collisionExtent, 0.5f);
    EXPECT_EQ(head.collisionId, 7);
    EXPECT_EQ(t->getSkeleton()->getCollisionBones().size(), 1u) << "the root has no parent to reach";

    const std::string rule = "rem -------------------------------------\n";
    // The whole text is compared, so any line for the heal factor, bindings, collision bone or
    // animation state set above would fail the test.
    EXPECT_EQ(saved(t), "ObjectTemplate.create VDSoldier S\n" + rule +
                            "ObjectTemplate.addTemplate Body\nObjectTemplate.addTemplate Head\n"
                            "ObjectTemplate.addTemplate Gun\nObjectTemplate.addTemplate Hands\n" + rule);

    // The reply is empty even though the file cannot be read, so the missing skeleton is the only
    // sign here. The old skeleton is dropped, not kept.
    EXPECT_EQ(run("ObjectTemplate.createSkeleton missing.ske"), "");
    EXPECT_EQ(t->getSkeleton(), nullptr);
}

// By name or by index, for channels 0 and 1; nothing while no machine exists, and a state the machine lacks is a
// fatal report that keeps the default.
TEST_F(VDSoldierTemplateTest, DefaultInitStatesByNameAndIndex) {
    // States get their indices in the order they are added: Lb_Stand 0, Ub_Stand 1, Lb_Crouch 2.
    // That is why lb_crouch, matched without regard to case, must give 2.
    states.add({"Lb_Stand", "Ub_Stand", "Lb_Crouch"});
    VDSoldierTemplate* t = soldierTemplate("S");
    vdtest::LogCapture log{c_DTError};
    runAll({"ObjectTemplate.setAnimationState 0 lb_crouch", "ObjectTemplate.setAnimationState 1 Ub_Stand",
            "ObjectTemplate.setAnimationState 2 Lb_Stand"});
    EXPECT_EQ(t->getDefaultInitState(0), 2);
    EXPECT_EQ(t->getDefaultInitState(1), 1);
    EXPECT_EQ(t->getDefaultInitState(2), -1);
    t->setDefaultInitStateById(0, 0);
    EXPECT_EQ(t->getDefaultInitState(0), 0);
    // Channel 2 was dropped without a report; only an unknown state is reported.
    EXPECT_TRUE(log.empty());

    run("ObjectTemplate.setAnimationState 1 Nowhere");
    // With three states, 3 is the first index out of range.
    t->setDefaultInitStateById(0, 3);
    EXPECT_EQ(log.texts(c_DTError),
              (std::vector<std::string>{"default init state not found: Nowhere", "default init state not found: 3"}));
    EXPECT_EQ(t->getDefaultInitState(0), 0);
    EXPECT_EQ(t->getDefaultInitState(1), 1);

    // The name is the same one that was reported above, so only the absence of the machine can
    // explain the silence. The log is cleared first because it still holds the two earlier
    // reports.
    animationTools::AnimationStateMachine::destroy();
    log.clear();
    run("ObjectTemplate.setAnimationState 0 Nowhere");
    EXPECT_TRUE(log.empty()) << "no machine, no lookup";
}

// The first soldier builds the three bones, the named states and the six template ids; while no template is named
// "ExpPackProjectile" every further soldier builds them again, and once one is, they stay as they are.
TEST_F(VDSoldierTemplateTest, TheDerivedDataIsBuiltAgainUntilTheExplosivePackProjectileExists) {
    // The first two states are added by hand to fix their indices at 0 and 1. The names handed to
    // addSoldierStates are the ones it leaves out, which gives the test two states to add later.
    states.add({"Lb_ParachuteFall", "Ub_SitInVehicle"});
    states.addSoldierStates({"Ub_Lie", "Lb_StrafeLeft"});
    VDSoldierTemplate* t = soldierTemplate("S");
    EXPECT_EQ(t->getStateIndex(SSLbParachuteFall), -1) << "nothing before the first soldier";
    EXPECT_EQ(t->getBoneIndex(SBHead), -1);

    plain("SimpleObject", "MedPack");
    soldier(t);
    EXPECT_FALSE(t->isDerivationDone());
    EXPECT_EQ(t->getBoneIndex(SBSpine), boneIndex(t, "Bip01 Spine"));
    EXPECT_EQ(t->getBoneIndex(SBHead), boneIndex(t, "Bip01 Head"));
    EXPECT_EQ(t->getBoneIndex(SBRightHand), boneIndex(t, "Bip01 R Hand"));
    EXPECT_EQ(t->getStateIndex(SSLbParachuteFall), 0);
    EXPECT_EQ(t->getStateIndex(SSUbSitInVehicle), 1);
    EXPECT_EQ(t->getStateIndex(SSLbStrafeLeft), -1);
    EXPECT_EQ(t->getStateIndex(SSUbLie), -1);
    // Goes through the full list of names, so an enum value out of step with its name is caught.
    // For the two states left out both sides must be -1.
    for (int32_t state = 0; state < SSStateCount; ++state) {
        const char* name = soldierStateNames()[static_cast<size_t>(state)];
        EXPECT_EQ(t->getStateIndex(static_cast<SoldierState>(state)), vdtest::FakeStateMachine::index(name)) << name;
    }
    EXPECT_EQ(t->getKitTemplateId(SKTMedPack), static_cast<int32_t>(manager->getTemplate("MedPack")->getId()));
    EXPECT_EQ(t->getKitTemplateId(SKTDetonator), -1);

    // The new state and the projectile are both in place before the next soldier, so this build
    // picks up the state and is also the last one.
    states.add({"Lb_StrafeLeft"});
    plain("SimpleObject", "ExpPackProjectile");
    soldier(t);
    EXPECT_TRUE(t->isDerivationDone());
    EXPECT_EQ(t->getStateIndex(SSLbStrafeLeft), vdtest::FakeStateMachine::index("Lb_StrafeLeft"));
    EXPECT_EQ(t->getKitTemplateId(SKTExpPackProjectile),
              static_cast<int32_t>(manager->getTemplate("ExpPackProjectile")->getId()));

    // A state or template registered after the last build stays at -1 for this template, however
    // many soldiers follow.
    states.add({"Ub_Lie"});
    plain("SimpleObject", "Detonator");
    soldier(t);
    EXPECT_EQ(t->getStateIndex(SSUbLie), -1) << "built once it is done";
    EXPECT_EQ(t->getKitTemplateId(SKTDetonator), -1);
}

// The set-up checks keep their texts: a skeleton without one of the three bones, a machine without one of the
// twenty deaths, a template without a skeleton or with a skeleton of no bones.
TEST_F(VDSoldierTemplateTest, BrokenModDataIsAFatalReportWithItsText) {
    // A case leaves out exactly one bone or state and so must produce exactly one report.
    struct Case {
        const char* what;
        std::vector<std::string> bonesLeftOut;
        std::vector<const char*> statesLeftOut;
        const char* report;
    };
    // The number in a death report counts from 0, so the twenty deaths run from 0 to 19; the cases
    // take the first, one further in and the last.
    const std::vector<Case> cases = {
        {"no spine", {"Bip01 Spine"}, {}, "Bip01 Spine1 not found"},
        {"no head", {"Bip01 Head"}, {}, "Bip01 Head not found"},
        {"no right hand", {"Bip01 R Hand"}, {}, "Bip01 R Hand not found"},
        {"no first death", {}, {"Lb_DieLie"}, "die state not found nr:0"},
        {"no head death", {}, {"Lb_DieHead"}, "die state not found nr:16"},
        {"no death by vehicle", {}, {"Ub_DieByVehicle"}, "die state not found nr:19"},
    };
    int32_t made = 0;
    for (const Case& c : cases) {
        // Starts each case with an empty machine; otherwise states added for an earlier case would
        // fill the gap this one needs.
        animationTools::AnimationStateMachine::init();
        for (const char* name : soldierStateNames()) {
            bool left = false;
            for (const char* out : c.statesLeftOut) left = left || std::string(out) == name;
            if (!left) states.add({name});
        }
        const std::string file = "s" + std::to_string(made) + ".ske";
        dir.write(file, vdtest::soldierSkeletonBytes(0, c.bonesLeftOut));
        // The counter goes up only here, after the file name is built, so s0.ske belongs to S0,
        // and no case reuses another's file or template.
        VDSoldierTemplate* t = soldierTemplate("S" + std::to_string(made++), {}, false);
        run("ObjectTemplate.createSkeleton " + file);
        vdtest::LogCapture log{c_DTError};
        soldier(t);
        EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{c.report}) << c.what;
    }

    // A file that reads but holds no bones. Its template does get a skeleton, and so reaches a
    // different check from the one with none at all.
    vdtest::SkeletonFileBytes none;
    none.u32(1).u32(0);
    dir.write("none.ske", none.bytes());
    VDSoldierTemplate* bare = soldierTemplate("Bare", {}, false);
    VDSoldierTemplate* empty = soldierTemplate("Empty", {"ObjectTemplate.createSkeleton none.ske"}, false);
    vdtest::LogCapture log{c_DTError};
    // The order of these two calls fixes the order of the expected texts, whose line ends are part
    // of the comparison.
    soldier(bare);
    soldier(empty);
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"no skeleton set\n", "error nBones 0\n"}));
}

}  // namespace
}  // namespace vdsoldiertemplatetest
}  // namespace worldtest
