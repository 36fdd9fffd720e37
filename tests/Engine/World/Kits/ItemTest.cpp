/*
 * Checks how an item takes its values from its template, turns, changes carrier and reaches a
 * client. Templates are made and altered through console lines, and `make` then builds live items
 * from them. A line such as `ObjectTemplate.team` goes to the active template, which after a
 * creation is the new one, so the order of creations and `run` calls decides what is altered.
 * Several tests change a template after its items exist, to separate values copied at creation
 * from those read at each use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/World/IObjectTemplateManager.h"
#include "../Networkable/ReplicationFakes.h"
#include "KitFixture.h"

namespace worldtest {
namespace itemtest {
namespace {

// Adds nothing to the fixture but a suite name; gtest builds a new fixture object for each test,
// so no members carry over.
class ItemTest : public KitFixture {};

// The four commands answer their defaults and what was set, on items and on the kits and flags that are items.
TEST_F(ItemTest, TheItemCommandsAnswerTheirDefaultsAndWhatWasSet) {
    struct Case {
        const char* command;
        // Two default columns are needed because `yawSpeed` differs: 1 on a plain item, 0 on a
        // kit.
        const char* itemDefault;
        const char* kitDefault;
        const char* set;
        const char* answer;
    };
    const Case cases[] = {
        {"itemType", "-1", "-1", "7", "7"},
        {"yawSpeed", "1", "0", "0.05", "0.05"},
        {"team", "-1", "-1", "2", "2"},
        {"teamChange", "0", "0", "1", "1"},
    };
    // Made before the kit, whose `addTemplate` line names it as a child.
    item("i", -1);
    kit("k", {"i"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string command = std::string("ObjectTemplate.") + c.command;
        for (const char* name : {"i", "k"}) {
            // Creating the kit left it active, so each pass must select its template before
            // reading or setting.
            ASSERT_EQ(run(std::string("ObjectTemplate.active ") + name), "");
            EXPECT_EQ(run(command), std::string(name) == "i" ? c.itemDefault : c.kitDefault) << name;
            EXPECT_EQ(run(command + " " + c.set), "");
            EXPECT_EQ(run(command), c.answer) << name;
        }
    }
    // The new flag template is now the active one, so the next line is tried on it and not on the
    // kit.
    plain("Flag", "f");
    EXPECT_EQ(run("ObjectTemplate.yawSpeed 0.5"), "") << "a flag template is an item template";
}

TEST_F(ItemTest, AnItemCopiesTypeAndTeamAndChangesTeamOnlyWhereTheTemplateAllows) {
    ItemTemplate* t = item("i", 3, {"ObjectTemplate.itemType 5", "ObjectTemplate.team 1"});
    Item* fixed = make<Item>(t);
    EXPECT_EQ(fixed->getItemType(), 5);
    EXPECT_EQ(fixed->getTeam(), 1);
    EXPECT_EQ(fixed->getOwnerId(), -1);
    EXPECT_EQ(fixed->getItemIndex(), 3);
    fixed->setTeam(2);
    EXPECT_EQ(fixed->getTeam(), 1) << "teamChange starts off";

    // `i` is still the active template, so this alters the one `fixed` was made from.
    run("ObjectTemplate.teamChange 1");
    fixed->setTeam(2);
    EXPECT_EQ(fixed->getTeam(), 2) << "the template is read at each change";
    run("ObjectTemplate.itemType 9");
    EXPECT_EQ(fixed->getItemType(), 5) << "the type is a copy";
    t->setItemIndex(4);
    EXPECT_EQ(fixed->getItemIndex(), 4) << "the slot is the template's";
}

TEST_F(ItemTest, EnableAndDisableAnswerOnlyAChange) {
    Item* i = make<Item>(item("i", 1));
    EXPECT_TRUE(i->isEnabled());
    EXPECT_FALSE(i->enable()) << "a new item is enabled";
    // A category other than 0, so that the final check can see it was reset along the way.
    i->setUpdateCategory(3);
    i->disable();
    EXPECT_FALSE(i->isEnabled());
    EXPECT_TRUE(i->m_flags & disabled);
    i->disable();
    EXPECT_TRUE(i->enable());
    EXPECT_FALSE(i->enable());
    EXPECT_FALSE(i->m_flags & disabled);
    EXPECT_EQ(i->getUpdateCategory(), 0u);
}

// A free item turns yawSpeed radians about its own up axis each tick, whatever dt; held, under a physics-only
// update, or made while the template did not turn, it stays.
TEST_F(ItemTest, AFreeItemTurnsEachTickAndAHeldOneDoesNot) {
    ItemTemplate* turning = item("turning", 1, {"ObjectTemplate.yawSpeed 0.05"});
    Item* free = make<Item>(turning);
    EXPECT_TRUE(free->m_flags & hasUpdate);
    Mat4 start = Mat4::identity();
    // The tilt takes the item's own up axis away from the world's, so a turn about the wrong axis
    // would show.
    start.rotateAboutOwnX(30.0f);
    free->setTransform(start);
    free->update(0.5f, 0);
    free->update(0.0f, 0);
    Mat4 expected = start;
    // Two ticks of 0.05 give 0.1 radians, about 5.73 degrees, the unit this call takes. The ticks'
    // dt of 0.5 and 0 play no part.
    expected.rotateAboutOwnY(0.1f * 180.0f / 3.14159265f);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(free->getTransform().row(r).x, expected.row(r).x, 1e-4f) << r;
        EXPECT_NEAR(free->getTransform().row(r).z, expected.row(r).z, 1e-4f) << r;
    }
    const Mat4 before = free->getTransform();
    free->update(0.033f, c_physicsOnlyUpdate);
    EXPECT_EQ(free->getTransform().row(0).x, before.row(0).x);

    Item* held = make<Item>(turning);
    IObject* holder = make<Item>(turning);
    // Being the child of another object is what makes the item held here; no soldier or owner is
    // involved.
    holder->addChild(held);
    const Mat4 heldBefore = held->getTransform();
    held->update(0.033f, 0);
    EXPECT_EQ(held->getTransform().row(0).x, heldBefore.row(0).x);
    EXPECT_EQ(held->getTransform().row(2).x, heldBefore.row(2).x);

    // Zero has to be set explicitly, as an item's default is 1 and it would turn.
    ItemTemplate* still = item("still", 1, {"ObjectTemplate.yawSpeed 0"});
    Item* resting = make<Item>(still);
    EXPECT_FALSE(resting->m_flags & hasUpdate);
    run("ObjectTemplate.yawSpeed 1");
    EXPECT_FALSE(resting->m_flags & hasUpdate) << "decided when it was made";
}

TEST_F(ItemTest, AttachAndDetachGoThroughTheCarriersContainer) {
    CarryingSoldier* soldier = carrier();
    TestGamePlayer player(6, "p");
    Item* i = make<Item>(item("i", 3));
    EXPECT_TRUE(i->attachTo(&player, soldier));
    EXPECT_EQ(i->getOwnerId(), 6);
    // Exactly one add, under the template's item index 3.
    EXPECT_EQ(soldier->added, std::vector<int32_t>{3});
    EXPECT_EQ(soldier->getItem(3), i);
    EXPECT_TRUE(i->detach(&player, soldier));
    EXPECT_EQ(i->getOwnerId(), -1);
    EXPECT_EQ(soldier->getItem(3), nullptr);
    EXPECT_FALSE(i->detach(&player, soldier)) << "nothing left to remove";

    // `CarryingSoldier` stores only slots 1 to 11, so an item of slot -1 is never held and
    // `getItem(-1)` answers null.
    Item* noSlot = make<Item>(item("noSlot", -1));
    EXPECT_FALSE(noSlot->attachTo(&player, soldier)) << "the container took nothing";
    Item* other = make<Item>(item("other", 2));
    EXPECT_FALSE(other->attachTo(&player, noSlot)) << "a carrier without a container";
    // The owner is set even though attaching answered false, so a false answer does not mean the
    // item is unchanged.
    EXPECT_EQ(other->getOwnerId(), 6);
}

TEST_F(ItemTest, AnItemAnswersItsInterfacesAndItsClass) {
    ItemTemplate* t = item("i", 1);
    EXPECT_EQ(t->queryClass(CID_ItemTemplate), t);
    EXPECT_NE(t->queryClass(CID_BundleTemplate), nullptr);
    // The relation runs one way: a kit template is an item template, but a plain item template
    // must not pass for a kit's.
    EXPECT_EQ(t->queryClass(CID_KitTemplate), nullptr);
    // The casts matter: each interface may sit at its own address within the object, so the query
    // must answer that very subobject.
    EXPECT_EQ(queryAs<IItemTemplate>(static_cast<IObjectTemplate*>(t), IID_IItemTemplate), static_cast<IItemTemplate*>(t));
    Item* i = make<Item>(t);
    EXPECT_EQ(queryAs<IItemObject>(static_cast<IObject*>(i), IID_IItemObject), static_cast<IItemObject*>(i));
    EXPECT_TRUE(static_cast<IItemObject*>(i)->isItem());
    EXPECT_EQ(queryAs<IItemObject>(static_cast<IObject*>(make<KitPart>(
                                        dynamic_cast<KitPartTemplate*>(plain("KitPart", "part")))),
                                    IID_IItemObject),
              nullptr);
}

// Its networkable moves a client's item to the sender's place with the rotation it has and hands it the owner,
// type, flag and team, which it takes only where its template lets the team change.
TEST_F(ItemTest, ItsNetworkableHandsItsStateToAClientsItem) {
    ItemTemplate* t = item("i", 3, {"ObjectTemplate.itemType 5", "ObjectTemplate.team 1"});
    Item* sent = make<Item>(t);
    Item* shown = make<Item>(t);
    sent->setPosition(Vec3(3, 4, 5));
    sent->setOwnerId(7);
    sent->setItemType(8);
    sent->disable();
    // Sender and receiver share this template. Team changes are allowed just long enough for the
    // sender to take team 2, then barred again so that the receiver refuses it.
    run("ObjectTemplate.teamChange 1");
    sent->setTeam(2);
    run("ObjectTemplate.teamChange 0");
    // Five bits for the mask, 96 for the position's three floats, 32 each for owner, type and
    // team, and 1 for the flag: 198 in all.
    EXPECT_EQ(nettest::replicateOnce<ItemNetworkable>(sent, shown, 0x1F), 5u + 96 + 32 + 32 + 1 + 32);
    EXPECT_EQ(shown->getPosition(), Vec3(3, 4, 5));
    EXPECT_EQ(shown->getOwnerId(), 7);
    EXPECT_EQ(shown->getItemType(), 8);
    EXPECT_FALSE(shown->isEnabled());
    EXPECT_TRUE(shown->m_flags & disabled);
    EXPECT_EQ(shown->getTeam(), 1) << "the template keeps the team";
    run("ObjectTemplate.teamChange 1");
    // Only the upper two of the five mask bits are sent this time; the team is among them.
    nettest::replicateOnce<ItemNetworkable>(sent, shown, 0x18);
    EXPECT_EQ(shown->getTeam(), 2);
}

}  // namespace
}  // namespace itemtest
}  // namespace worldtest
