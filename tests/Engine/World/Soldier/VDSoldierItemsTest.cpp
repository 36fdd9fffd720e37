#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/World/Camera.h"
#include "Engine/World/IAIObject.h"
#include "Engine/World/Kits/ActiveKitPart.h"
#include "Engine/World/Kits/Item.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Kits/KitPart.h"
#include "Engine/World/Kits/KitTemplate.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Soldier/SoldierMotion.h"
#include "SoldierRulesFixture.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace vdsoldieritemstest {
namespace {

using kesk::orn2::Vec3;

class VDSoldierItemsTest : public SoldierRulesFixture {
protected:
    std::string upper(VDSoldier* s) {
        const int32_t state = s->getAnimationState(SCUpperBody);
        return state < 0 ? "none" : vdtest::FakeStateMachine::machine().getState(state)->getName();
    }
    static bool carries(VDSoldier* s, IObject* item) {
        return std::find(s->getWeapons().begin(), s->getWeapons().end(), item) != s->getWeapons().end();
    }
    static bool isPartOf(VDSoldier* s, IObject* item) {
        for (IObject* part = s->getFirstChild(); part; part = part->m_nextSibling)
            if (part == item) return true;
        return false;
    }
    static int32_t slotOf(VDSoldier* s, IObject* item) {
        const std::vector<int32_t>& slots = s->getItemSlots();
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == static_cast<int32_t>(item->m_id)) return static_cast<int32_t>(i);
        return -1;
    }
    KitPartTemplate* kitPart(const std::string& name, const std::string& bone) {
        auto* part = dynamic_cast<KitPartTemplate*>(plain("KitPart", name));
        part->setBoneName(bone);
        return part;
    }
    // A kit of the named children, as the game makes it: created and initialised.
    IObject* kitOf(const std::string& name, const std::vector<std::string>& children) {
        if (!manager->getTemplate(name)) {
            EXPECT_EQ(run("ObjectTemplate.create Kit " + name), name);
            for (const std::string& child : children) EXPECT_EQ(run("ObjectTemplate.addTemplate " + child), "");
        }
        return adopt(manager->getTemplate(name)->createObject());
    }
};

// Adding: slot -1 takes the item's own slot, an occupied slot takes the new id while the first item stays carried,
// each added item is carried, put away and owned by the soldier's player; a soldier out of the update makes its
// items so too. Testing and removing by slot and by object.
TEST_F(VDSoldierItemsTest, TheContainerAddsTestsAndRemovesBySlot) {
    HitSoldier* s = armed();
    TestGamePlayer owner(7, "owner", 1);
    s->enter(&owner, false);
    IObject* pack = itemOf("MedPack", 5);
    IObject* other = itemOf("Binoculars", 5);
    IObject* loose = itemOf("Wrench", 6);

    EXPECT_TRUE(s->isAddItemOk(pack, -1));
    s->addItem(pack, -1);
    EXPECT_EQ(slotOf(s, pack), 5);
    EXPECT_EQ(s->getItem(5), pack);
    EXPECT_TRUE(carries(s, pack));
    EXPECT_TRUE(pack->m_flags & disabled);
    EXPECT_EQ(dynamic_cast<Item*>(pack)->getOwnerId(), 7);
    EXPECT_FALSE(s->isAddItemOk(other, 5));
    EXPECT_TRUE(s->isAddItemOk(other, 6));
    EXPECT_FALSE(s->isAddItemOk(plainObject(), 6)) << "not an item";

    s->addItem(other, 5);
    EXPECT_EQ(s->getItem(5), other);
    EXPECT_TRUE(carries(s, pack)) << "the first item stays in the list";
    EXPECT_EQ(s->removeItemByObject(loose), nullptr);
    EXPECT_EQ(s->removeItemByObject(other), other);
    EXPECT_EQ(s->getItem(5), nullptr);
    EXPECT_EQ(s->removeItem(5), nullptr);
    EXPECT_EQ(s->getItem(0), nullptr);
    EXPECT_EQ(s->getItem(12), nullptr);

    deactivateObjectTree(s, true);
    s->addItem(loose, -1);
    EXPECT_TRUE(isObjectDeactivated(loose));
    s->exit(false);
}

// Slot numbers outside 1 to count - 1, for the item too, are set-up faults: fatal reports, nothing stored.
TEST_F(VDSoldierItemsTest, WrongSlotsAreFatalReports) {
    HitSoldier* s = armed();
    IObject* nowhere = itemOf("Nowhere", 0);
    IObject* rock = plainObject();
    vdtest::LogCapture log{c_DTError};
    s->addItem(nowhere, -1);
    s->addItem(rock, 3);
    s->isAddItemOk(nowhere, 12);
    s->removeItem(0);
    s->enableItem(12);
    s->disableItem(-1);
    EXPECT_EQ(log.texts(c_DTError),
              (std::vector<std::string>{"addItem(), wrong index:0 item:Nowhere", "addItem(), not an item: Rock",
                                        "isAddItemOk(), wrong index:0 item:Nowhere", "removeItem() wrong index:0",
                                        "enableItem(), wrong index:12", "disableItem(), wrong index:-1"}));
    EXPECT_TRUE(std::all_of(s->getItemSlots().begin(), s->getItemSlots().end(), [](int32_t id) { return id == -1; }));
}

// Enabling raises the slot's item into the hands: a part of the soldier, shown, with the raise state of the stance
// and the item's template name; the item held before is put away. The active slot again, or hands that are busy,
// change nothing.
TEST_F(VDSoldierItemsTest, EnablingRaisesTheItemWithTheStancesRaiseState) {
    for (const char* prefix : {"Ub_StandRaiseWeapon", "Ub_CrouchRaiseWeapon", "Ub_LieRaiseWeapon"})
        states.add(vdtest::FakeState{std::string(prefix) + "MedPack"});
    struct Case {
        const char* lower;
        const char* raise;
    };
    for (const Case& c : {Case{"Lb_Stand", "Ub_StandRaiseWeaponMedPack"}, Case{"Lb_Crouch", "Ub_CrouchRaiseWeaponMedPack"},
                          Case{"Lb_Lie", "Ub_LieRaiseWeaponMedPack"}}) {
        HitSoldier* s = armed();
        IObject* pack = itemOf("MedPack", 2);
        IObject* tool = itemOf("Wrench", 5);
        s->addItem(pack, -1);
        s->addItem(tool, -1);
        s->setAnimationStateByName(SCLowerBody, c.lower, true);
        s->enableItem(5);
        s->enableItem(2);
        EXPECT_EQ(s->getActiveItemIndex(), 2);
        EXPECT_TRUE(isPartOf(s, pack));
        EXPECT_FALSE(pack->m_flags & disabled);
        EXPECT_FALSE(isPartOf(s, tool)) << "put away";
        EXPECT_TRUE(tool->m_flags & disabled);
        EXPECT_EQ(upper(s), c.raise);
        EXPECT_EQ(s->getWeaponCameraFactor(), 1.0f);

        s->setAnimationStateByName(SCUpperBody, "Ub_Stand", true);
        s->enableItem(2);
        EXPECT_EQ(upper(s), "Ub_Stand") << "the active slot again";
        s->setAnimationStateByName(SCLowerBody, "Lb_Busy", true);
        s->enableItem(5);
        EXPECT_EQ(s->getActiveItemIndex(), 2) << "busy hands";
    }
}

// The selection link: a detonator whose selectInhibitLink is 4 selects the explosive pack of slot 4 while its first
// magazine has rounds, and itself once it has none.
TEST_F(VDSoldierItemsTest, TheSelectionLinkPrefersALoadedPack) {
    for (int32_t rounds : {3, 0}) {
        HitSoldier* s = armed();
        TestWeapon* detonator = weapon("Detonator", 3, {"ObjectTemplate.selectInhibitLink 4"});
        TestWeapon* pack = weapon("Satchel", 4);
        pack->rounds = rounds;
        s->addItem(detonator, -1);
        s->addItem(pack, -1);
        s->enableItem(3);
        EXPECT_EQ(s->getActiveItemIndex(), rounds > 0 ? 4 : 3) << rounds;
        EXPECT_EQ(isPartOf(s, pack), rounds > 0);
    }
}

// Set as replicated: -1 puts the item away and leaves the hands empty; the active slot again does nothing, and an
// empty slot keeps the item held.
TEST_F(VDSoldierItemsTest, SetActiveItemAsReplicated) {
    HitSoldier* s = armed();
    IObject* pack = itemOf("MedPack", 2);
    s->addItem(pack, -1);
    s->setActiveItem(2);
    EXPECT_EQ(s->getActiveItemIndex(), 2);
    EXPECT_TRUE(isPartOf(s, pack));
    s->setActiveItem(6);
    EXPECT_EQ(s->getActiveItemIndex(), 2) << "an empty slot";
    s->setActiveItem(-1);
    EXPECT_EQ(s->getActiveItemIndex(), -1);
    EXPECT_FALSE(isPartOf(s, pack));
    EXPECT_TRUE(pack->m_flags & disabled);
}

// A slot whose id the weapons list has lost finds nothing, with a warning, and is cleared; the soldier keeps going.
TEST_F(VDSoldierItemsTest, AStaleSlotIsClearedWithAWarning) {
    HitSoldier* s = armed();
    IObject* pack = itemOf("MedPack", 2);
    s->addItem(pack, -1);
    s->clearWeapons();
    vdtest::LogCapture log{c_DTWarning};
    s->enableItem(2);
    EXPECT_EQ(s->getActiveItemIndex(), -1);
    EXPECT_EQ(s->getItemSlots()[2], -1);
    EXPECT_TRUE(log.contains({"getWeaponFromId not found:"}));
    EXPECT_EQ(log.count(c_DTError), 0u);
}

// The select messages 10 to 17 enable slots 1 to 8; key 4 holds slot 4 and, when that is no explosive pack, the
// detonator of slot 11. While recoil runs, or while the hand weapon held forbids a change, they are ignored.
TEST_F(VDSoldierItemsTest, SelectMessagesEnableTheirSlots) {
    HitSoldier* s = armed();
    IObject* knife = itemOf("Knife", 1);
    IObject* satchel = itemOf("Satchel", 4);
    IObject* detonator = itemOf("Trigger", 11);
    for (IObject* item : {knife, satchel, detonator}) s->addItem(item, -1);
    s->handleMessage(10, 0);
    EXPECT_EQ(s->getActiveItemIndex(), 1);
    s->handleMessage(13, 0);
    EXPECT_EQ(s->getActiveItemIndex(), 11);

    s->motion().recoilCounter = 3;
    s->handleMessage(10, 0);
    EXPECT_EQ(s->getActiveItemIndex(), 11);
    s->motion().recoilCounter = 0;

    HitSoldier* gunner = armed();
    TestWeapon* rifle = weapon("HandRifle", 3);
    ASSERT_EQ(run("ObjectTemplate.create HandFireArms Pistol"), "Pistol");
    auto* pistolTemplate = dynamic_cast<FireArmsTemplate*>(manager->getTemplate("Pistol"));
    TestWeapon* pistol = adopt(new TestWeapon(pistolTemplate, 2));
    gunner->addItem(rifle, -1);
    gunner->addItem(pistol, -1);
    gunner->enableItem(2);
    pistol->changeAllowed = false;
    EXPECT_FALSE(gunner->canChangeItem());
    gunner->handleMessage(12, 0);
    EXPECT_EQ(gunner->getActiveItemIndex(), 2);
    pistol->changeAllowed = true;
    gunner->handleMessage(12, 0);
    EXPECT_EQ(gunner->getActiveItemIndex(), 3);
}

// The AI component of the soldier's root, as the AI would give it one: the sides and item changes it is told of.
class ToldAi final : public IAIObject {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t iid) override { return iid == IID_IAIObject ? this : nullptr; }
    void onOwnerInit() override {}
    void setSide(int32_t side) override { sides.push_back(side); }
    void onItemsChanged() override { ++itemChanges; }
    std::vector<int32_t> sides;
    int32_t itemChanges = 0;

private:
    ~ToldAi() override = default;
};

// The soldier tells its AI component the team of the player who enters, and each change of its items and kit.
TEST_F(VDSoldierItemsTest, TheAiComponentHearsTheTeamAndEveryChangeOfItems) {
    HitSoldier* s = armed();
    auto ai = RefPtr<ToldAi>::adopt(new ToldAi());
    s->setComponent(IID_IAIObject, ai.get());
    VehicleRecordingPlayer player(4, "p4", 2);
    ASSERT_TRUE(s->enter(&player, false));
    EXPECT_EQ(ai->sides, std::vector<int32_t>{2});

    IObject* knife = itemOf("Knife", 1);
    s->addItem(knife, -1);
    const int32_t afterAdding = ai->itemChanges;
    EXPECT_GE(afterAdding, 1);
    s->removeItem(1);
    EXPECT_GT(ai->itemChanges, afterAdding) << "losing an item";
    const int32_t beforeDrop = ai->itemChanges;
    EXPECT_FALSE(s->dropKit()) << "no kit to drop";
    EXPECT_EQ(ai->itemChanges, beforeDrop + 1);
    itemOf("Rifle", 3);
    const int32_t beforeKit = ai->itemChanges;
    ASSERT_TRUE(s->addKit(kitOf("RifleKit", {"Rifle"})));
    EXPECT_GT(ai->itemChanges, beforeKit) << "a kit taken";
    s->setComponent(IID_IAIObject, nullptr);
}

// Ready for an action (a kit, a vehicle) unless the hands are busy or a held hand fire arm is not idle (firing,
// reloading, switching); another weapon in the hands, or none, does not hold him back.
TEST_F(VDSoldierItemsTest, ReadyForActionUnlessBusyOrTheHandWeaponIsNotIdle) {
    ASSERT_EQ(run("ObjectTemplate.create HandFireArms Pistol"), "Pistol");
    auto* pistolTemplate = dynamic_cast<FireArmsTemplate*>(manager->getTemplate("Pistol"));
    struct Case {
        const char* what;
        const char* lowerBody;
        int32_t held;  // 0 nothing, 1 the hand pistol, 2 a fire arm that is no hand weapon
        bool idle;
        bool ready;
    };
    const Case cases[] = {
        {"empty hands", "Lb_Stand", 0, true, true},
        {"an idle pistol", "Lb_Stand", 1, true, true},
        {"a pistol mid-reload", "Lb_Stand", 1, false, false},
        {"the hands busy", "Lb_Busy", 0, true, false},
        {"a busy weapon that is no hand weapon", "Lb_Stand", 2, false, true},
    };
    for (const Case& c : cases) {
        HitSoldier* s = armed();
        TestWeapon* held = nullptr;
        if (c.held == 1) held = adopt(new TestWeapon(pistolTemplate, 2));
        if (c.held == 2) held = weapon("Mounted", 2);
        if (held) {
            s->addItem(held, -1);
            s->enableItem(2);
            held->ready = c.idle;
        }
        s->setAnimationStateByName(SCLowerBody, c.lowerBody, true);
        EXPECT_EQ(s->isReadyForAction(), c.ready) << c.what;
    }
}

// An upper-body state without a weapon state makes the animated item in the hands play "StopDummyState"; one with
// a weapon state, or no item, plays nothing.
TEST_F(VDSoldierItemsTest, AStateWithoutWeaponStateStopsTheItemsAnimation) {
    states.add(vdtest::FakeState{"Ub_Free"});
    states.add(vdtest::FakeState{"Ub_Armed", 0, "", "Ub_Stand"});
    HitSoldier* s = armed();
    s->setAnimationState(SCUpperBody, index("Ub_Free"));
    TestWeapon* gun = weapon("Rifle", 3);
    s->addItem(gun, -1);
    s->enableItem(3);
    gun->played.clear();
    s->setAnimationState(SCUpperBody, index("Ub_Armed"));
    EXPECT_TRUE(gun->played.empty());
    s->setAnimationState(SCUpperBody, index("Ub_Free"));
    EXPECT_EQ(gun->played, std::vector<std::string>{"StopDummyState"});
}

// A soldier made as a part of another object lists each of its cameras once.
TEST_F(VDSoldierItemsTest, ASoldierAsAPartListsItsCamerasOnce) {
    auto* eye = dynamic_cast<CameraTemplate*>(plain("Camera", "Eye"));
    eye->m_cameraId = 0;
    soldierTemplate("Gunner", {"ObjectTemplate.addTemplate Eye"});
    plain("Bundle", "Tank", {"ObjectTemplate.addTemplate Gunner"});
    IObject* tank = adopt(manager->getTemplate("Tank")->createObject());
    auto* gunner = dynamic_cast<VDSoldier*>(tank->getFirstChild());
    ASSERT_NE(gunner, nullptr);
    ASSERT_EQ(gunner->getCameras().size(), 1u);
    EXPECT_EQ(queryAs<IObject>(gunner->getCameras().front(), IID_IObject), gunner->getFirstChild());
}

// A kit of a weapon of slot 3, a medic pack of slot 2 and a kit part for the spine: taken apart, the soldier holds
// slot 3, carries slot 2, wears the part on its bone, and keeps the empty kit disabled at 0/0/0 as its kit.
TEST_F(VDSoldierItemsTest, TakingAThreePieceKitApart) {
    itemOf("Rifle", 3);
    itemOf("MedPack", 2);
    kitPart("Vest", "Bip01 Spine");
    HitSoldier* s = armed();
    const size_t boundBefore = s->getBoundParts().size();
    IObject* kit = kitOf("AssaultKit", {"Rifle", "MedPack", "Vest"});
    kit->setPosition(Vec3(5.0f, 6.0f, 7.0f));
    ASSERT_TRUE(s->addKit(kit));
    EXPECT_EQ(s->getActiveItemIndex(), 3);
    EXPECT_NE(s->getItemSlots()[2], -1);
    EXPECT_EQ(s->getWeapons().size(), 2u);
    ASSERT_EQ(s->getBoundParts().size(), boundBefore + 1);
    IObject* vest = s->getBoundParts().back().part;
    EXPECT_EQ(vest->m_template->getName(), "Vest");
    EXPECT_TRUE(isPartOf(s, vest));
    EXPECT_EQ(s->getKitPartIds(), std::vector<ObjectId>{vest->m_id});
    EXPECT_EQ(kit->getFirstChild(), nullptr);
    EXPECT_EQ(kit->getPosition(), Vec3());
    EXPECT_TRUE(kit->m_flags & disabled);
    EXPECT_EQ(s->getKitObjectId(), static_cast<int32_t>(kit->m_id));
    EXPECT_FALSE(s->addKit(nullptr));
}

// Dropping: everything but the flag of slot 7 goes back into the kit (its parts disabled), the flag stays as the
// only weapon, every other slot empties, and the kit lies enabled and ownerless on the terrain under the soldier,
// its up axis along the terrain's normal; a second kit drops the first before it is taken.
TEST_F(VDSoldierItemsTest, DroppingKeepsTheFlagAndLaysTheKitOnTheGround) {
    itemOf("Rifle", 3);
    kitPart("Vest", "Bip01 Spine");
    ASSERT_EQ(run("ObjectTemplate.create Flag TeamFlag"), "TeamFlag");
    auto* flagTemplate = dynamic_cast<ItemTemplate*>(manager->getTemplate("TeamFlag"));
    flagTemplate->setItemIndex(7);
    FakeGround ground;
    ground.ground = 2.0f;
    ground.normal = Vec3(0.0f, 0.8f, 0.6f);

    HitSoldier* s = armed();
    TestGamePlayer owner(3, "owner", 1);
    s->enter(&owner, false);
    IObject* flag = adopt(new Item(flagTemplate));
    s->addItem(flag, -1);
    IObject* kit = kitOf("ScoutKit", {"Rifle", "Vest"});
    ASSERT_TRUE(s->addKit(kit));
    EXPECT_EQ(dynamic_cast<Item*>(kit)->getOwnerId(), 3);
    s->setPosition(Vec3(10.0f, 9.0f, 20.0f));

    ASSERT_TRUE(s->dropKit());
    EXPECT_EQ(s->getItemSlots()[7], static_cast<int32_t>(flag->m_id));
    for (size_t slot = 1; slot < s->getItemSlots().size(); ++slot)
        if (slot != 7) {
            EXPECT_EQ(s->getItemSlots()[slot], -1) << slot;
        }
    EXPECT_EQ(s->getWeapons(), std::vector<IObject*>{flag});
    EXPECT_TRUE(s->getKitPartIds().empty());
    std::vector<std::string> inKit;
    for (IObject* child = kit->getFirstChild(); child; child = child->m_nextSibling) {
        inKit.push_back(child->m_template->getName());
        if (child->m_template->getName() == "Vest") {
            EXPECT_TRUE(child->m_flags & disabled);
        }
    }
    EXPECT_EQ(inKit, (std::vector<std::string>{"Rifle", "Vest"}));
    EXPECT_EQ(s->getKitObjectId(), -1);
    EXPECT_EQ(s->getActiveItemIndex(), -1);
    EXPECT_FALSE(kit->m_flags & disabled);
    EXPECT_EQ(dynamic_cast<Item*>(kit)->getOwnerId(), -1);
    EXPECT_EQ(kit->getPosition(), Vec3(10.0f, 2.0f, 20.0f));
    EXPECT_EQ(kit->getTransform().row(1), ground.normal);

    ASSERT_TRUE(s->addKit(kit));
    IObject* second = kitOf("ScoutKit", {});
    ASSERT_TRUE(s->addKit(second));
    EXPECT_FALSE(kit->m_flags & disabled) << "the first kit lies dropped";
    EXPECT_EQ(kit->getPosition().y, 2.0f);
    EXPECT_EQ(s->getKitObjectId(), static_cast<int32_t>(second->m_id));
    EXPECT_FALSE(armed()->dropKit()) << "no kit";
    s->exit(false);
}

// A roof between the soldier and the terrain takes the kit, its up axis along the roof's normal; where the terrain
// is nearer (the roof lies below it), the terrain does.
TEST_F(VDSoldierItemsTest, AKitDroppedUnderARoofLiesOnTheRoof) {
    itemOf("Rifle", 3);
    FakeGround ground;
    ground.ground = 1.0f;
    HitSoldier* s = armed();
    s->hasRoof = true;
    s->roofY = 5.5f;
    s->roofNormal = Vec3(0.0f, 0.6f, 0.8f);
    IObject* kit = kitOf("RoofKit", {"Rifle"});
    ASSERT_TRUE(s->addKit(kit));
    s->setPosition(Vec3(1.0f, 8.0f, 1.0f));
    ASSERT_TRUE(s->dropKit());
    EXPECT_EQ(kit->getPosition(), Vec3(1.0f, 5.5f, 1.0f));
    EXPECT_EQ(kit->getTransform().row(1), s->roofNormal);

    s->roofY = -3.0f;
    ASSERT_TRUE(s->addKit(kit));
    ASSERT_TRUE(s->dropKit());
    EXPECT_EQ(kit->getPosition(), Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(kit->getTransform().row(1), Vec3(0.0f, 1.0f, 0.0f));
}

// The kit type comes from the game's kit table, names compared without case, whatever the soldier's team.
TEST_F(VDSoldierItemsTest, TheKitTypeComesFromTheGamesKitTable) {
    itemOf("Rifle", 3);
    game.kitTable = {{1 * 256 + 0, "ScoutKit"}, {2 * 256 + 3, "medickit"}};
    HitSoldier* s = armed();
    EXPECT_EQ(s->getKitType(), -1);
    ASSERT_TRUE(s->addKit(kitOf("MedicKit", {"Rifle"})));
    EXPECT_EQ(s->getKitType(), 3);
    ASSERT_TRUE(s->addKit(kitOf("OtherKit", {"Rifle"})));
    EXPECT_EQ(s->getKitType(), 3) << "an unregistered kit keeps the type";
}

// The kit damping is the smallest damping of the active kit parts taken; 1 without any.
// A fire arm whose trigger was held as its kit was taken fires nothing until it is pressed again: taking the kit
// clears the mark of every fire arm it brings, the ones not raised into the hands too.
TEST_F(VDSoldierItemsTest, TakingAKitClearsTheTriggerMarksOfItsFireArms) {
    HitSoldier* s = armed();
    for (const auto& [name, slot] : {std::pair{"KitPistol", "2"}, std::pair{"KitRifle", "5"}}) {
        ASSERT_EQ(run(std::string("ObjectTemplate.create HandFireArms ") + name), name);
        run(std::string("ObjectTemplate.itemIndex ") + slot);
    }
    IObject* kit = kitOf("GunKit", {"KitPistol", "KitRifle"});
    std::vector<FireArms*> guns;
    for (IObject* part = kit->getFirstChild(); part; part = part->m_nextSibling)
        if (auto* gun = dynamic_cast<FireArms*>(part)) guns.push_back(gun);
    ASSERT_EQ(guns.size(), 2u);
    for (FireArms* gun : guns) gun->setTriggerMark(true);
    ASSERT_TRUE(s->addKit(kit));
    for (FireArms* gun : guns) EXPECT_FALSE(gun->isTriggerHeld()) << gun->m_template->getName();
}

TEST_F(VDSoldierItemsTest, KitDampingIsTheSmallestOfTheActiveParts) {
    HitSoldier* s = armed();
    EXPECT_EQ(s->getKitDamping(), 1.0f);
    for (const auto& [name, damping] : {std::pair{"JetA", 0.7f}, std::pair{"JetB", 0.4f}}) {
        auto* part = dynamic_cast<ActiveKitPartTemplate*>(plain("ActiveKitPart", name));
        part->setBoneName("Bip01 Spine");
        part->m_damping = damping;
    }
    kitPart("Vest", "Bip01 Spine");
    itemOf("Rifle", 3);
    ASSERT_TRUE(s->addKit(kitOf("JetKit", {"Rifle", "JetA", "Vest", "JetB"})));
    EXPECT_EQ(s->getActiveKitParts().size(), 2u);
    EXPECT_EQ(s->getKitDamping(), 0.4f);
    EXPECT_EQ(s->getCollisionDamageFactor(), 0.4f);
}

// ---- the active kit parts the soldier took

// A soldier carrying a kit of a rifle and two active kit parts, "JetA" then "JetB", on a body node that sums the
// pushes it is given.
class ActiveKitPartsTest : public VDSoldierItemsTest {
protected:
    ActiveKitPartsTest() {
        states.add({"Lb_Fly", "Lb_Other", "Ub_Fly"});
        for (const char* name : {"JetA", "JetB"}) {
            auto* part = dynamic_cast<ActiveKitPartTemplate*>(plain("ActiveKitPart", name));
            part->setBoneName("Bip01 Spine");
            parts.push_back(part);
        }
        itemOf("Rifle", 3);
        s = armed();
        node.owner = s;
        s->setComponent(IID_IPhysicsNode, &node);
    }
    ~ActiveKitPartsTest() override { s->setComponent(IID_IPhysicsNode, nullptr); }
    void takeKit() {
        EXPECT_TRUE(s->addKit(kitOf("JetKit", {"JetA", "Rifle", "JetB"})));
        EXPECT_EQ(s->getActiveKitParts().size(), 2u);
    }
    ActiveKitPart* taken(size_t i) { return dynamic_cast<ActiveKitPart*>(s->getActiveKitParts()[i]); }
    std::string lower() {
        const int32_t state = s->getAnimationState(SCLowerBody);
        return state < 0 ? "none" : vdtest::FakeStateMachine::machine().getState(state)->getName();
    }

    std::vector<ActiveKitPartTemplate*> parts;
    HitSoldier* s = nullptr;
    SoldierBodyNode node;
};

// The soldier's input reaches each part with the input as handed in; a firing part pushes him in his own axes and
// a part that cannot fire (JetB has no trigger) pushes nothing.
TEST_F(ActiveKitPartsTest, TheInputFiresThePartsAndTheFiringOnePushesTheSoldier) {
    parts[0]->setTrigger(kesk::orn2::io::c_PIFire);
    parts[0]->setActiveAcceleration(Vec3(0.0f, 20.0f, 3.0f));
    parts[1]->setPassiveAcceleration(Vec3(0.0f, 0.5f, 0.0f));
    takeKit();
    // Turned a quarter about y: his forward axis is the world's x.
    Mat4 turned = Mat4::identity();
    turned.setRotationY(90.0f);
    s->setTransform(turned);
    const Vec3 forward = s->getTransform().row(2);

    kesk::vd::PlayerInput fire;
    fire.setPresent(kesk::orn2::io::c_PIFire, true);
    fire.m_values[kesk::orn2::io::c_PIFire] = 1.0f;
    s->motion().stateBits |= c_ssbGroundContact;
    s->handleInput(nullptr, fire, 1.0f / 30.0f);
    EXPECT_EQ(taken(0)->getState(), AKPSFiring);
    EXPECT_EQ(taken(1)->getState(), AKPSReady);
    EXPECT_NEAR(node.pushed.y, 20.0f, 1e-4f);
    EXPECT_NEAR(node.pushed.x, 3.0f * forward.x, 1e-4f) << "the part's z is the soldier's forward";
    EXPECT_NEAR(node.pushed.z, 3.0f * forward.z, 1e-4f);

    node.pushed = Vec3();
    s->motion().stateBits |= c_ssbGroundContact;
    s->handleInput(nullptr, kesk::vd::PlayerInput(), 1.0f / 30.0f);
    EXPECT_EQ(taken(0)->getState(), AKPSReady);
    EXPECT_NEAR(node.pushed.y, 0.0f, 1e-6f) << "a push of length 1 or less is not given";
}

// The soldier's networkable sees the first active part: whether there is one, its state, and the state it hands
// back to it; the parts after it are not touched.
TEST_F(ActiveKitPartsTest, TheNetworkableSeesTheFirstActivePart) {
    EXPECT_FALSE(s->hasActiveKitPart());
    EXPECT_EQ(s->getActiveKitPartState(), 0);
    s->setActiveKitPartState(1);
    EXPECT_FALSE(s->getActiveKitPartFlag());

    takeKit();
    EXPECT_TRUE(s->hasActiveKitPart());
    for (int32_t state : {AKPSFiring, AKPSReady}) {
        s->setActiveKitPartState(state);
        EXPECT_EQ(taken(0)->getState(), state);
        EXPECT_EQ(s->getActiveKitPartState(), state);
    }
    taken(1)->setState(AKPSFiring);
    s->setActiveKitPartState(AKPSReady);
    EXPECT_EQ(taken(1)->getState(), AKPSFiring);
    EXPECT_EQ(s->getActiveKitPartFlag(), taken(0)->isEffectOn());

    ASSERT_TRUE(s->dropKit());
    EXPECT_FALSE(s->hasActiveKitPart()) << "the parts went back into the kit";
}

// A fast fall high above the ground (no terrain: the ground is at 0) starts the free fall unless one of the parts lets its soldier move in the air.
TEST_F(ActiveKitPartsTest, APartThatOverridesTheAirMovementKeepsTheSoldierOutOfTheFreeFall) {
    for (bool overrides : {false, true}) {
        SCOPED_TRACE(overrides ? "a part overrides" : "no part overrides");
        parts[1]->m_overrideAirMovementInhibitations = overrides;
        s->setAnimationStateByName(SCLowerBody, "Lb_Stand", true);
        Mat4 high = Mat4::identity();
        high.setRow(3, Vec3(0.0f, 50.0f, 0.0f));
        s->setTransform(high);
        node.velocity = Vec3(0.0f, -9.0f, 0.0f);
        if (!overrides) takeKit();
        s->handleInput(nullptr, kesk::vd::PlayerInput(), 1.0f / 30.0f);
        EXPECT_EQ(lower() == "Lb_ParachuteFall", !overrides) << lower();
    }
}

// The first part in list order that offers override names for the soldier's situation gives them, the walk stops
// there, and once none offers one the state saved before the override comes back.
TEST_F(ActiveKitPartsTest, TheFirstPartOfferingAnOverrideSetsTheBodyAndItsEndRestoresIt) {
    parts[0]->setInAirAnims("Lb_Fly", "Empty");
    parts[1]->setInAirAnims("Lb_Other", "Ub_Fly");
    takeKit();
    s->setAnimationStateByName(SCLowerBody, "Lb_Stand", true);
    s->setAnimationStateByName(SCUpperBody, "Ub_Stand", true);
    // In the air long enough: the in-air pair.
    s->motion().stateBits = 0x4000;
    s->update(1.0f / 30.0f, 0);
    EXPECT_EQ(lower(), "Lb_Fly");
    EXPECT_EQ(s->getAnimationState(SCUpperBody), index("Ub_Stand")) << "JetB's upper name is not reached";
    s->motion().stateBits = 0;
    s->update(1.0f / 30.0f, 0);
    EXPECT_EQ(lower(), "Lb_Stand");
    EXPECT_EQ(s->motion().savedLowerState, -1);
}

// The frame update's upper-body return state: the first fallback name that names a state, saved return state put
// back once no part gives one.
TEST_F(ActiveKitPartsTest, TheFirstFallbackThatNamesAStateIsTheUpperBodysReturnState) {
    parts[0]->setDefaultFallbackAnimOverride("Ub_NoSuchState");
    parts[1]->setDefaultFallbackAnimOverride("Ub_Fly");
    takeKit();
    s->setAnimationStateByName(SCLowerBody, "Lb_Stand", true);
    const int32_t aim = t->getStateIndex(SSUbStandAim);
    ASSERT_GE(aim, 0);
    s->frameUpdate(1.0f / 30.0f);
    EXPECT_EQ(s->channel(SCUpperBody).m_poseState, index("Ub_Fly"));
    EXPECT_EQ(s->motion().kitPartOverrideIndex, aim);
    parts[1]->setDefaultFallbackAnimOverride("");
    s->frameUpdate(1.0f / 30.0f);
    EXPECT_EQ(s->channel(SCUpperBody).m_poseState, aim);
    EXPECT_EQ(s->motion().kitPartOverrideIndex, -1);
}

}  // namespace
}  // namespace vdsoldieritemstest
}  // namespace worldtest
