#include "Engine/World/Soldier/VDSoldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/AnimatedBundle.h"
#include "Engine/World/Camera.h"
#include "Engine/World/ICameraSoldier.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/ISoldierSkeleton.h"
#include "SoldierFixture.h"
#include "support/LogCapture.h"
#include "support/ScriptedCLibraryRandom.h"

namespace worldtest {
namespace vdsoldiertest {
namespace {

// A soldier whose later seams count their calls.
class ProbeSoldier final : public VDSoldier {
public:
    using VDSoldier::VDSoldier;
    void addDamage(float amount) override { damage.push_back(amount); }
    std::vector<float> damage;
    int32_t climbsStarted = 0;
    int32_t climbsEnded = 0;

protected:
    void startLadderClimbing() override { ++climbsStarted; }
    void endLadderClimbing() override { ++climbsEnded; }
};

class VDSoldierTest : public SoldierFixture {
protected:
    VDSoldierTest() {
        states.add({"Lb_Stand", "Ub_Stand"});
        states.add(vdtest::FakeState{"Lb_Climb", c_asmIsClimbing});
        states.add({"Ub_Free"});
        states.add(vdtest::FakeState{"Ub_Armed", 0, "", "Ub_Stand"});
        states.addSoldierStates();
    }
    ~VDSoldierTest() override { renderView = m_savedView; }

    VehicleRecordingPlayer& player(int32_t id, bool ai, bool network) {
        m_players.push_back(std::make_unique<VehicleRecordingPlayer>(id, "p" + std::to_string(id), 2));
        m_players.back()->ai = ai;
        m_players.back()->network = network;
        return *m_players.back();
    }
    CameraTemplate* camera(const std::string& name, int32_t cameraId) {
        auto* t = dynamic_cast<CameraTemplate*>(plain("Camera", name));
        t->m_cameraId = cameraId;
        return t;
    }
    ProbeSoldier* probe(VDSoldierTemplate* t) { return adopt(new ProbeSoldier(t)); }
    IObject* made(IObjectTemplate* t) { return adopt(t->createObject()); }
    static int32_t index(const char* name) { return vdtest::FakeStateMachine::index(name); }

    std::vector<std::unique_ptr<VehicleRecordingPlayer>> m_players;
    RenderView* m_savedView = renderView;
};

// One byte of the player's input moves toward the value's sign by `rise` and back toward 0 by `fall`, held to
// -127..127; a value that is no number leaves it.
TEST_F(VDSoldierTest, StepInputByteRisesTowardTheSignAndFallsBackToZero) {
    struct Case {
        float value;
        int32_t rise;
        int32_t fall;
        int8_t before;
        int8_t after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.0f, 20, 5, -50, 20},  {0.0f, 10, 30, 20, 0},   {0.0f, 10, 30, -20, 0},   {0.0f, 10, 5, -20, -15},
        {-1.0f, 20, 5, 50, -20}, {-1.0f, 20, 5, -10, -30}, {1.0f, 100, 0, 100, 127}, {-0.5f, 100, 0, -100, -127},
        {nan, 20, 20, 33, 33},   {0.0f, 10, 5, 0, 0},
    };
    for (const Case& c : cases) {
        int8_t byte = c.before;
        VDSoldier::stepInputByte(c.value, c.rise, c.fall, byte);
        EXPECT_EQ(byte, c.after) << c.value << " " << c.rise << " " << c.fall << " on " << int(c.before);
    }
}

// A soldier is a player-control object of one seat, id 0, in the object manager's registry from init to kill,
// and answers the soldier seams; a template built without a skeleton still makes a soldier.
TEST_F(VDSoldierTest, ASoldierIsAOneSeatControlObjectInTheRegistryWhileItLives) {
    VDSoldierTemplate* t = soldierTemplate("S");
    VDSoldier* s = soldier(t);
    ASSERT_NE(s, nullptr);
    IObject* object = s;
    EXPECT_EQ(queryAs<IPlayerControlObject>(object, IID_IPlayerControlObject), static_cast<IPlayerControlObject*>(s));
    EXPECT_EQ(queryAs<IItemContainerObject>(object, IID_IItemContainerObject), static_cast<IItemContainerObject*>(s));
    EXPECT_EQ(gameSoldierOf(s), static_cast<IGameSoldier*>(s));
    EXPECT_EQ(cameraSoldierOf(s), static_cast<ICameraSoldier*>(s));
    EXPECT_EQ(soldierSkeletonOf(s), s->getSkeleton());
    s->setPosition(Vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(dynamic_cast<ILagCompensatedTarget*>(object)->getLagCompensatedPosition(nullptr), Vec3(4.0f, 5.0f, 6.0f))
        << "the current position until lag compensation comes";
    ASSERT_NE(s->getSkeleton(), nullptr);
    ASSERT_NE(s->getCollisionSkeleton(), nullptr);
    EXPECT_NE(s->getSkeleton(), t->getSkeleton()) << "copies of the template's";
    EXPECT_NE(s->getSkeleton(), s->getCollisionSkeleton());
    EXPECT_EQ(s->getSkeleton()->getBoneCount(), 5);
    EXPECT_EQ(s->getPcoId(), 0);
    ASSERT_EQ(s->getControlParts().size(), 1u);
    EXPECT_EQ(s->getControlParts().at(0), static_cast<IPlayerControlObject*>(s));
    EXPECT_EQ(s->getItemSlots().size(), 12u);
    EXPECT_EQ(s->getContainerValue(), -1);
    EXPECT_EQ(s->getKitObjectId(), -1);
    EXPECT_EQ(s->getSpeedFactor(), 1.0f);
    EXPECT_FALSE(s->isOccupied());
    EXPECT_EQ(s->getPlayerObject(), nullptr);
    EXPECT_TRUE(objects->getPlayerControlObjects().contains(s->m_id));

    s->kill();
    EXPECT_FALSE(objects->getPlayerControlObjects().contains(s->m_id));

    VDSoldierTemplate* bare = soldierTemplate("Bare", {}, false);
    vdtest::LogCapture log{c_DTError};
    VDSoldier* without = soldier(bare);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->getSkeleton(), nullptr);
    EXPECT_TRUE(objects->getPlayerControlObjects().contains(without->m_id));
}

// The level walk: of the soldier's own parts the last one of template "Parachute" is its parachute, disabled; a
// parachute deeper down is none. Bindings reach the part of their entry, and one for an entry the soldier did not
// make (child 5 of 3) binds nothing.
TEST_F(VDSoldierTest, TheParachuteAndTheBoundPartsComeFromTheSoldiersOwnParts) {
    plain("SimpleObject", "Parachute");
    plain("SimpleObject", "Body");
    plain("Bundle", "Pack", {"ObjectTemplate.addTemplate Parachute"});
    VDSoldierTemplate* t = soldierTemplate(
        "S", {"ObjectTemplate.addTemplate Parachute", "ObjectTemplate.addTemplate Body",
              "ObjectTemplate.bindToSkeletonPart Bip01_Head 4", "ObjectTemplate.addTemplate Parachute",
              "ObjectTemplate.addTemplate Missing1", "ObjectTemplate.addTemplate Missing2",
              "ObjectTemplate.addTemplate Missing3", "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand 1"});
    ASSERT_EQ(t->getPartBindings().size(), 2u);
    EXPECT_EQ(t->getPartBindings()[1].childIndex, 5);
    VDSoldier* s = soldier(t);
    std::vector<IObject*> parts;
    for (IObject* part = s->getFirstChild(); part; part = part->m_nextSibling) parts.push_back(part);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(s->getParachute(), parts[2]);
    EXPECT_TRUE(parts[2]->m_flags & disabled);
    EXPECT_TRUE(parts[0]->m_flags & disabled) << "the first parachute was disabled when found";
    EXPECT_FALSE(parts[1]->m_flags & disabled);
    ASSERT_EQ(s->getBoundParts().size(), 1u);
    EXPECT_EQ(s->getBoundParts()[0].part, parts[1]);
    EXPECT_EQ(s->getBoundParts()[0].boneIndex, t->getPartBindings()[0].boneIndex);
    EXPECT_EQ(s->getBoundParts()[0].parameter, 4);

    VDSoldierTemplate* packed = soldierTemplate("Packed", {"ObjectTemplate.addTemplate Pack"});
    VDSoldier* p = soldier(packed);
    ASSERT_NE(p->getFirstChild(), nullptr);
    ASSERT_NE(p->getFirstChild()->getFirstChild(), nullptr);
    EXPECT_EQ(p->getParachute(), nullptr) << "a parachute of a part is not the soldier's";
    EXPECT_FALSE(p->getFirstChild()->getFirstChild()->m_flags & disabled);
}

// The cameras of the soldier's hierarchy, breadth first, in the order of their camera ids (equal ids as found);
// a camera below another position is not the soldier's.
TEST_F(VDSoldierTest, TheSoldiersCamerasComeInTheOrderOfTheirIds) {
    camera("Eye3", 3);
    camera("Eye1", 1);
    camera("Eye0", 0);
    camera("SeatEye", 0)->m_pcoId = 4;
    plain("Bundle", "Gun", {"ObjectTemplate.addTemplate Eye0", "ObjectTemplate.addTemplate SeatEye"});
    VDSoldierTemplate* t = soldierTemplate("S", {"ObjectTemplate.addTemplate Gun", "ObjectTemplate.addTemplate Eye3",
                                                 "ObjectTemplate.addTemplate Eye1", "ObjectTemplate.addTemplate Eye1"});
    VDSoldier* s = soldier(t);
    std::vector<std::string> order;
    for (ICameraObject* c : s->getCameras()) order.push_back(queryAs<IObject>(c, IID_IObject)->m_template->getName());
    ASSERT_EQ(order, (std::vector<std::string>{"Eye0", "Eye1", "Eye1", "Eye3"}));
    EXPECT_EQ(s->getCamera(), s->getCameras().front());
    IObject* second = s->getFirstChild()->m_nextSibling->m_nextSibling;
    EXPECT_EQ(queryAs<IObject>(s->getCameras()[1], IID_IObject), second) << "equal ids keep the order found";
}

// Entering hands the player the soldier as its vehicle at input 0 and takes the player's team; a bot's soldier
// draws its speed factor 0.7 + k × 0.3 / 31 from the C library's generator (k the draw's low five bits), a
// human's stays 1 without a draw. Leaving hands the player its default vehicle at input -1; detaching keeps
// the soldier occupied.
TEST_F(VDSoldierTest, EnteringAndLeavingMoveThePlayerAndSetTheSpeedFactor) {
    VDSoldierTemplate* t = soldierTemplate("S");
    struct Case {
        bool ai;
        int draw;
        float speed;
        size_t draws;
    };
    const Case cases[] = {{true, 0, 0.7f, 1}, {true, 10 + 64, 0.7f + 10.0f * 0.3f / 31.0f, 1},
                          {true, 31, 1.0f, 1}, {false, 5, 1.0f, 0}};
    int32_t id = 0;
    for (const Case& c : cases) {
        VDSoldier* s = soldier(t);
        VehicleRecordingPlayer& p = player(++id, c.ai, false);
        IObject* home = made(plain("SimpleObject", "Home" + std::to_string(id)));
        p.defaultVehicle = home;
        vdtest::ScriptedCLibraryRandom random{c.draw};
        EXPECT_TRUE(s->enter(&p, false));
        EXPECT_NEAR(s->getSpeedFactor(), c.speed, 1e-5f) << c.draw;
        EXPECT_EQ(random.draws(), c.draws);
        EXPECT_TRUE(s->isOccupied());
        EXPECT_EQ(s->getPlayer(), &p);
        EXPECT_EQ(s->getPlayerObject(), s);
        EXPECT_EQ(s->getTeam(), 2);
        EXPECT_TRUE(s->exit(false));
        EXPECT_FALSE(s->isOccupied());
        EXPECT_EQ(s->getPlayer(), nullptr);
        EXPECT_EQ(p.vehicles, (std::vector<std::pair<IObject*, int32_t>>{{s, 0}, {home, -1}}));
        EXPECT_FALSE(s->exit(false)) << "nobody to leave";
    }

    VDSoldier* s = soldier(t);
    VehicleRecordingPlayer& p = player(9, false, true);
    EXPECT_FALSE(s->enter(nullptr, false));
    EXPECT_TRUE(s->enter(&p, true));
    EXPECT_EQ(s->detachPlayer(), s);
    EXPECT_TRUE(s->isOccupied());
    EXPECT_EQ(s->getPlayer(), nullptr);
    EXPECT_EQ(s->detachPlayer(), nullptr);
}

// First person only for a local human player: a bot's or a remote player's soldier stays in third person,
// which on the server is every soldier. Once on, the soldier's first camera looks from inside.
TEST_F(VDSoldierTest, FirstPersonIsOffForBotsAndRemotePlayers) {
    camera("Eye", 0)->m_CVMInside = true;
    VDSoldierTemplate* t = soldierTemplate("S", {"ObjectTemplate.addTemplate Eye"});
    struct Case {
        bool ai;
        bool network;
        bool firstPerson;
    };
    const Case cases[] = {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
    int32_t id = 0;
    for (const Case& c : cases) {
        VDSoldier* s = soldier(t);
        ASSERT_EQ(s->getCameras().size(), 1u);
        s->getCameras().front()->setViewMode(CVMChase, 0, false);
        s->enter(&player(++id, c.ai, c.network), false);
        EXPECT_EQ(s->isFirstPerson(), c.firstPerson) << c.ai << c.network;
        EXPECT_EQ(s->isThirdPerson(), !c.firstPerson);
        EXPECT_EQ(s->getCameras().front()->getViewMode(), c.firstPerson ? CVMInside : CVMChase);
        s->setFirstPerson(true);
        EXPECT_EQ(s->isFirstPerson(), c.firstPerson) << "asking again changes nothing";
    }
    VDSoldier* empty = soldier(t);
    empty->setFirstPerson(true);
    EXPECT_FALSE(empty->isFirstPerson()) << "nobody looks through an empty soldier";
}

// The distance to the object manager's camera, scaled by the render view's factor, over the template's LOD
// distance: 1 at and beyond it.
TEST_F(VDSoldierTest, TheLodFactorGrowsWithTheDistanceUpToTheLodDistance) {
    VDSoldierTemplate* t = soldierTemplate("S", {"ObjectTemplate.setLodDistance 100"});
    VDSoldier* s = soldier(t);
    objects->getCamera()->setPosition(Vec3(0.0f, 0.0f, 0.0f));
    RenderView view;
    renderView = &view;
    struct Case {
        float distance;
        float scale;
        float factor;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f},  {25.0f, 1.0f, 0.25f}, {99.0f, 1.0f, 0.99f},
                          {100.0f, 1.0f, 1.0f}, {400.0f, 1.0f, 1.0f}, {25.0f, 2.0f, 0.5f}};
    for (const Case& c : cases) {
        view.setLodDistanceFactor(c.scale);
        s->setPosition(Vec3(0.0f, 0.0f, c.distance));
        EXPECT_NEAR(s->computeLodFactor(), c.factor, 1e-5f) << c.distance << " × " << c.scale;
        EXPECT_NEAR(s->getLodDistance(), c.distance * c.scale, 1e-4f);
    }
    renderView = nullptr;
    s->setPosition(Vec3(0.0f, 0.0f, 50.0f));
    EXPECT_NEAR(s->computeLodFactor(), 0.5f, 1e-5f) << "without a render view the factor is 1";
}

// Channels 0 and 1 by index, by name (a forced name enters the state it plays again) and by replication, which
// starts and ends the climbing once on the climbing flag; the other channels and unknown names are ignored.
TEST_F(VDSoldierTest, StatesByIndexNameAndReplication) {
    VDSoldierTemplate* t = soldierTemplate("S", {"ObjectTemplate.setAnimationState 0 Lb_Stand",
                                                 "ObjectTemplate.setAnimationState 1 Ub_Free"});
    ProbeSoldier* s = probe(t);
    EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_Stand")) << "the template's default states";
    EXPECT_EQ(s->getAnimationState(SCUpperBody), index("Ub_Free"));

    animationTools::AnimationStateInstance& lower = s->channel(SCLowerBody);
    s->setAnimationStateByName(SCLowerBody, "Lb_Crouch_None", false);
    EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_Stand"));
    lower.update(0.0f, 0, "");
    s->setAnimationStateByName(SCLowerBody, "lb_stand", false);
    EXPECT_EQ(lower.m_lastUpdatedState, index("Lb_Stand")) << "unforced, the state plays on";
    s->setAnimationStateByName(SCLowerBody, "Lb_Stand", true);
    EXPECT_NE(lower.m_lastUpdatedState, index("Lb_Stand")) << "forced, it is entered again";
    s->setAnimationStateByName(SCCameraShake, "Lb_Stand", true);
    s->setAnimationState(SCHandSign, index("Lb_Stand"));
    EXPECT_NE(s->getAnimationState(SCHandSign), index("Lb_Stand"));

    const int32_t climb = index("Lb_Climb");
    s->setAnimationStateById(SCLowerBody, climb);
    s->setAnimationStateById(SCLowerBody, climb);
    s->setAnimationStateById(SCUpperBody, index("Ub_Stand"));
    EXPECT_EQ(s->climbsStarted, 1);
    EXPECT_EQ(s->climbsEnded, 0);
    s->setAnimationStateById(SCLowerBody, index("Lb_Stand"));
    s->setAnimationStateById(SCCameraShake, climb);
    EXPECT_EQ(s->climbsStarted, 1);
    EXPECT_EQ(s->climbsEnded, 1);
    EXPECT_EQ(s->getAnimationState(SCUpperBody), index("Ub_Stand"));
}

// The seated pose: bit 0x10 stands the lower body, names replace the template's seated states, bit 0x01 splits
// the skeleton at the pelvis.
TEST_F(VDSoldierTest, ResetAnimationStatesTakesTheSeatedStatesOrTheNamedOnes) {
    VDSoldier* s = soldier(soldierTemplate("S"));
    s->resetAnimationStates(0, "", "");
    EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_SitInVehicle"));
    EXPECT_EQ(s->getAnimationState(SCUpperBody), index("Ub_SitInVehicle"));
    EXPECT_EQ(s->getSkeleton()->getSplitBone(), -1);
    s->resetAnimationStates(0x10, "", "");
    EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_StandInVehicle"));
    s->resetAnimationStates(0x11, "Lb_Stand", "Ub_Armed");
    EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_Stand"));
    EXPECT_EQ(s->getAnimationState(SCUpperBody), index("Ub_Armed"));
    // The split is the skeleton's own index of the bone, which the name table's id matches only while no other
    // skeleton has added names.
    const int32_t pelvis =
        s->getSkeleton()->findBoneIndex(animationTools::BoneNameTable::getInstance()->findBone("Bip01 Pelvis"));
    ASSERT_GE(pelvis, 0);
    EXPECT_EQ(s->getSkeleton()->getSplitBone(), pelvis);
    s->resetAnimationStates(0, "", "");
    EXPECT_EQ(s->getSkeleton()->getSplitBone(), -1) << "each reset clears the split first";
}

// A sign plays that many states after "HandSign_Freeze", held to 0..6, and its text replaces the queue; an
// added sign outside 0..6 plays nothing and its text joins the queue. The camera shakes play the template's
// shake states; -1 starts the channel again in state 0.
TEST_F(VDSoldierTest, HandSignsAndCameraShakes) {
    VDSoldier* s = soldier(soldierTemplate("S"));
    const int32_t freeze = index("HandSign_Freeze");
    s->setHandSign(9, "ab");
    EXPECT_EQ(s->getAnimationState(SCHandSign), freeze + 6);
    EXPECT_EQ(s->getHandSignQueue(), "ab");
    s->setHandSign(-3, "c");
    EXPECT_EQ(s->getAnimationState(SCHandSign), freeze);
    EXPECT_EQ(s->getHandSignQueue(), "c");
    s->addHandSign(2, "d");
    EXPECT_EQ(s->getAnimationState(SCHandSign), freeze + 2);
    s->addHandSign(7, "e");
    EXPECT_EQ(s->getAnimationState(SCHandSign), freeze + 2);
    EXPECT_EQ(s->getHandSignQueue(), "cde");

    const char* shakes[] = {"BigExplosion", "FireMachineGunShake", "HitShake", "DieShake"};
    for (int32_t shake = 0; shake < 4; ++shake) {
        s->startCameraShake(shake);
        EXPECT_EQ(s->getAnimationState(SCCameraShake), index(shakes[shake]));
    }
    s->startCameraShake(-1);
    EXPECT_EQ(s->getAnimationState(SCCameraShake), 0);
    EXPECT_TRUE(s->setPoseChannelState(index("HitShake")));
    EXPECT_FALSE(s->setPoseChannelState(index("HitShake")));
}

// The face is the first part bound to a bone that is an animated bundle: it looks ahead ("FaceLook") from the
// start and takes the face states by name and by index; other animated parts are left alone.
TEST_F(VDSoldierTest, FaceStatesGoToTheFirstBoundAnimatedPart) {
    plain("SimpleObject", "Helmet");
    plain("AnimatedBundle", "Face");
    plain("AnimatedBundle", "Loose");
    VDSoldierTemplate* t = soldierTemplate(
        "S", {"ObjectTemplate.addTemplate Loose", "ObjectTemplate.addTemplate Helmet",
              "ObjectTemplate.bindToSkeletonPart Bip01_Head 0", "ObjectTemplate.addTemplate Face",
              "ObjectTemplate.bindToSkeletonPart Bip01_Head 0", "ObjectTemplate.addTemplate Face",
              "ObjectTemplate.bindToSkeletonPart Bip01_Spine 0"});
    VDSoldier* s = soldier(t);
    std::vector<AnimatedBundle*> animated;
    for (IObject* part = s->getFirstChild(); part; part = part->m_nextSibling)
        if (auto* a = dynamic_cast<AnimatedBundle*>(part)) animated.push_back(a);
    ASSERT_EQ(animated.size(), 3u);
    auto stateOf = [](AnimatedBundle* a) {
        return a->getAnimationState() ? a->getAnimationState()->getStateIndex() : -1;
    };
    EXPECT_EQ(stateOf(animated[1]), index("FaceLook"));
    s->setFaceState("HandSign_3");
    EXPECT_EQ(stateOf(animated[1]), index("HandSign_3"));
    s->setFaceStateIndex(index("HandSign_1"));
    EXPECT_EQ(stateOf(animated[1]), index("HandSign_1"));
    EXPECT_EQ(stateOf(animated[0]), -1) << "not bound";
    EXPECT_EQ(stateOf(animated[2]), -1) << "bound after the face";
}

// While no state machine exists, every state step is skipped; a machine without "HandSign_Freeze" makes a sign a
// fatal report.
TEST_F(VDSoldierTest, StateStepsAreSkippedWithoutAMachine) {
    VDSoldierTemplate* t = soldierTemplate("S");
    VDSoldier* s = soldier(t);
    const int32_t lower = s->getAnimationState(SCLowerBody);
    animationTools::AnimationStateMachine::destroy();
    s->setAnimationState(SCLowerBody, 3);
    s->setAnimationStateByName(SCLowerBody, "Lb_Stand", true);
    s->setHandSign(1, "x");
    s->startCameraShake(2);
    EXPECT_FALSE(s->setCameraShakeState(1));
    s->setDefaultAnimationStates();
    EXPECT_EQ(s->getAnimationState(SCLowerBody), lower);
    EXPECT_EQ(s->getHandSignQueue(), "");

    animationTools::AnimationStateMachine::init();
    states.add({"Lb_Stand"});
    vdtest::LogCapture log{c_DTError};
    s->setHandSign(1, "x");
    EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{"handsign not found"});
}

// A kit name no template has costs 5 damage; a template that is neither kit nor item is a warning and changes
// nothing; the weapon lookups warn and answer null for what the list lacks.
TEST_F(VDSoldierTest, KitsByNameAndWeaponLookups) {
    VDSoldierTemplate* t = soldierTemplate("S");
    ProbeSoldier* s = probe(t);
    plain("SimpleObject", "Rock");
    vdtest::LogCapture log{c_DTWarning};
    s->setKit("NoSuchKit");
    EXPECT_EQ(s->damage, std::vector<float>{5.0f});
    s->setKit("Rock");
    EXPECT_EQ(s->damage.size(), 1u);
    EXPECT_TRUE(log.contains({"setKit", "Rock"}));
    s->changeKit("NoSuchKit");
    s->addItemByTemplateName("NoSuchItem", 2);
    EXPECT_EQ(s->damage.size(), 1u);

    IObject* gun = made(plain("SimpleObject", "Gun"));
    s->addWeapon(gun);
    log.clear();
    EXPECT_EQ(s->getWeapon(0), gun);
    EXPECT_EQ(s->getWeaponFromId(gun->m_id), gun);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(s->getWeapon(1), nullptr);
    EXPECT_EQ(s->getWeapon(-1), nullptr);
    EXPECT_EQ(s->getWeaponFromId(gun->m_id + 100), nullptr);
    EXPECT_EQ(log.count(c_DTWarning), 3u);
    s->clearWeapons();
    EXPECT_TRUE(s->getWeapons().empty());
}

}  // namespace
}  // namespace vdsoldiertest
}  // namespace worldtest
