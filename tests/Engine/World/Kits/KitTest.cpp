#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "KitFixture.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"

namespace worldtest {
namespace kittest {
namespace {

class KitTest : public KitFixture {
protected:
    // A kit of one item, enabled again at the message clock's present.
    Kit* droppedKit() {
        item("rifle", 1);
        Kit* k = make<Kit>(kit("dropped", {"rifle"}, {"ObjectTemplate.timeToLiveAftherDeath 30"}));
        k->disable();
        EXPECT_TRUE(k->enable());
        return k;
    }
    // Ticks of a category no object has: only the messages move on.
    void pass(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.5f) objects->updateObjects(0.5f, 99, 0);
    }
};

TEST_F(KitTest, TheKitTypeReadsItsNamesAndDigitsAndWritesThePrefixedName) {
    struct Case {
        const char* text;
        kesk::vd::KitType stored;
        const char* answer;
    };
    const Case cases[] = {
        {"Medic", kesk::vd::KTMedic, "KTMedic"},     {"KTMedic", kesk::vd::KTMedic, "KTMedic"}, {"3", kesk::vd::KTMedic, "KTMedic"},
        {"Scout", kesk::vd::KTScout, "KTScout"},     {"KTAT", kesk::vd::KTAT, "KTAT"},          {"5", kesk::vd::KTRocketPack, "KTRocketPack"},
        {"medic", kesk::vd::KTNumTypes, ""},         {"KTNone", kesk::vd::KTNumTypes, ""},
    };
    item("i", 1);
    KitTemplate* t = kit("k", {"i"});
    EXPECT_EQ(t->m_type, kesk::vd::KTNumTypes);
    EXPECT_EQ(run("ObjectTemplate.type"), "");
    for (const Case& c : cases) {
        EXPECT_EQ(run(std::string("ObjectTemplate.type ") + c.text), "") << c.text;
        EXPECT_EQ(t->m_type, c.stored) << c.text;
        EXPECT_EQ(run("ObjectTemplate.type"), c.answer) << c.text;
    }
}

// The per-team maps keep a team's first entry; a team without one answers the empty text.
TEST_F(KitTest, ThePerTeamTextsKeepTheFirstEntryOfATeam) {
    struct Case {
        const char* command;
        const std::string& (KitTemplate::*lookUp)(int32_t) const;
    };
    const Case cases[] = {
        {"setKitIcon", &KitTemplate::getKitIcon},
        {"setKitName", &KitTemplate::getKitName},
        {"setKitActiveName", &KitTemplate::getKitActiveName},
    };
    item("i", 1);
    KitTemplate* t = kit("k", {"i"});
    for (const Case& c : cases) {
        const std::string command = std::string("ObjectTemplate.") + c.command;
        EXPECT_EQ(run(command + " 1 a"), "");
        EXPECT_EQ(run(command + " 1 b"), "");
        EXPECT_EQ(run(command + " 2 c"), "");
        EXPECT_EQ((t->*c.lookUp)(1), "a") << c.command;
        EXPECT_EQ((t->*c.lookUp)(2), "c") << c.command;
        EXPECT_EQ((t->*c.lookUp)(0), "") << c.command;
    }
    EXPECT_EQ(run("ObjectTemplate.addWeaponIcon w1"), "");
    EXPECT_EQ(run("ObjectTemplate.addWeaponIcon w1"), "");
    EXPECT_EQ(t->m_weaponIcons, (std::vector<std::string>{"w1", "w1"}));
    EXPECT_EQ(run("ObjectTemplate.timeToLiveAftherDeath"), "30");
    EXPECT_EQ(run("ObjectTemplate.kitTeam"), "0");
}

// The first kit of a template lists its items' slots in child order, kit parts left out; every child of a kit
// starts disabled.
TEST_F(KitTest, TheFirstKitFillsTheTemplatesItemIndexesAndDisablesEveryChild) {
    item("a", 1);
    item("b", 2);
    plain("KitPart", "part");
    item("c", 4);
    KitTemplate* t = kit("k", {"a", "b", "part", "c"});
    Kit* first = make<Kit>(t);
    EXPECT_EQ(t->m_itemIndexes, (std::vector<int32_t>{1, 2, 4}));
    int32_t children = 0;
    for (IObject* child = first->getFirstChild(); child; child = child->m_nextSibling, ++children)
        EXPECT_TRUE(child->m_flags & disabled) << child->m_template->getName();
    EXPECT_EQ(children, 4);
    EXPECT_TRUE(first->isEnabled());

    dynamic_cast<ItemTemplate*>(manager->getTemplate("c"))->setItemIndex(5);
    make<Kit>(t);
    EXPECT_EQ(t->m_itemIndexes, (std::vector<int32_t>{1, 2, 4})) << "only the first kit fills it";
}

// Broken kit data does not end the server where the kit is made: the kit is marked broken with its report, which
// the level's precache makes fatal (a kit a player asks for at run time is refused by its maker instead). A kit
// whose networkable info nobody knows is broken the same way; a sound kit is neither.
TEST_F(KitTest, BrokenKitDataMarksTheKitAndThePrecacheReportsItFatal) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32_t>> items;
        std::vector<std::string> lines;
        Kit::Fault fault;
        const char* report;
    };
    const Case cases[] = {
        {"Empty", {}, {}, Kit::Fault::noChildren, "No objects in Kit!"},
        {"K3", {{"I1", -1}, {"I2", -1}}, {}, Kit::Fault::indexConflict,
         "K3 Kit error, index conflic. Two or more weapons use the same item index:-1 checked KitPart:I1"},
        {"Twins", {{"Pistol", 2}, {"First", 3}, {"Second", 3}}, {}, Kit::Fault::indexConflict,
         "Twins Kit error, index conflic. Two or more weapons use the same item index:3 checked KitPart:First"},
        {"Unknown", {{"Pistol", 2}}, {"ObjectTemplate.networkableInfo NoSuchInfo"}, Kit::Fault::networkable,
         "Failed to create KitNetworkable"},
        {"Fine", {{"Pistol", 2}, {"First", 3}}, {}, Kit::Fault::none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> children;
        for (const auto& [name, index] : c.items) {
            if (!manager->getTemplate(name)) item(name, index);
            children.push_back(name);
        }
        KitTemplate* t = kit(c.name, children, c.lines);
        {
            vdtest::LogCapture errors({c_DTError});
            Kit* k = make<Kit>(t);
            k->createNetworkable();
            EXPECT_TRUE(errors.empty()) << "made at run time, nothing is fatal";
            EXPECT_EQ(k->getFault(), c.fault);
            EXPECT_EQ(k->isBroken(), c.report != nullptr);
            EXPECT_EQ(k->getFaultReport(), c.report ? c.report : "");
        }
        // As while the level loads, before any kit of the template was made.
        t->setFlags(0, templateHasBeenUsed);
        vdtest::LogCapture errors({c_DTError});
        t->preCache();
        EXPECT_EQ(errors.texts(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

// Enabled in a networked game, a kit asks the game to destroy it after its time to live, unless a soldier picks
// it up first; a second enable posts nothing more.
TEST_F(KitTest, AnEnabledKitLivesItsTimeUnlessPickedUp) {
    Kit* lying = droppedKit();
    EXPECT_FALSE(lying->enable());
    pass(29.0f);
    EXPECT_TRUE(game.destroyed.empty());
    pass(1.5f);
    EXPECT_EQ(game.destroyed, std::vector<std::string>{"dropped"}) << "one message, one destruction";
    pass(40.0f);
    EXPECT_EQ(game.destroyed.size(), 1u);

    game.destroyed.clear();
    Kit* picked = make<Kit>(manager->getTemplate("dropped") ? dynamic_cast<KitTemplate*>(manager->getTemplate("dropped"))
                                                            : nullptr);
    picked->disable();
    EXPECT_TRUE(picked->enable());
    pass(10.0f);
    CarryingSoldier* soldier = carrier();
    TestGamePlayer player(4, "p");
    EXPECT_TRUE(picked->attachTo(&player, soldier));
    EXPECT_EQ(soldier->kits, std::vector<IObject*>{picked});
    EXPECT_EQ(picked->getOwnerId(), -1) << "the kit's owner is not set by attaching";
    pass(40.0f);
    EXPECT_TRUE(game.destroyed.empty());
}

TEST_F(KitTest, OutsideANetworkedGameAKitLiesOnAndOnlySoldiersTakeOne) {
    game.networked = false;
    Kit* lying = droppedKit();
    pass(60.0f);
    EXPECT_TRUE(game.destroyed.empty());
    EXPECT_FALSE(objects->hasPendingMessage(lying));

    game.networked = true;
    Kit* other = make<Kit>(dynamic_cast<KitTemplate*>(manager->getTemplate("dropped")));
    Item* notASoldier = make<Item>(item("crate", 1));
    TestGamePlayer player(4, "p");
    EXPECT_FALSE(other->attachTo(&player, notASoldier));
    EXPECT_FALSE(other->attachTo(&player, nullptr));
    lying->handleMessage(c_kitTimeToLiveMessage, 0);
    EXPECT_EQ(game.destroyed, std::vector<std::string>{"dropped"}) << "any message ends a kit once networked";
}

// A networkable of no object, as a weapon's stands in the test.
class WeaponNetworkable final : public NetworkableBase {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_INetworkable ? this : nullptr;
    }
    bool init(IObject*) override { return true; }
    uint32_t fullUpdateMask() override { return 1; }
    uint32_t minimumBits() override { return 1; }
    void snapshot(uint32_t&) override {}
    bool write(io::BitStream&, StateBuffer*, uint32_t, int32_t, bool) override { return true; }
    void read(io::BitStream&, float, bool, StateBuffer*, bool) override {}
    bool saveState(StateBuffer&) override { return true; }
};

// The kit's fire arms and hand fire arms that have a networkable get network ids of their own, and its kill
// releases them; its other children keep none.
TEST_F(KitTest, TheKitsWeaponsGetNetworkIdsAndItsKillReleasesThem) {
    plain("FireArms", "cannon");
    plain("HandFireArms", "pistol");
    plain("FireArms", "quiet");
    item("tool", 1);
    Kit* k = make<Kit>(kit("armed", {"cannon", "pistol", "quiet", "tool"}));
    WeaponNetworkable networkables[3];
    IObject* children[4] = {};
    int32_t n = 0;
    for (IObject* child = k->getFirstChild(); child && n < 4; child = child->m_nextSibling) children[n++] = child;
    ASSERT_EQ(n, 4);
    children[0]->m_networkable = &networkables[0];
    children[1]->m_networkable = &networkables[1];
    children[3]->m_networkable = &networkables[2];

    io::NetworkManager network;
    vdtest::RestoreGlobal<io::NetworkManager*> keep(io::networkManager, &network);
    k->registerWeaponNetworkIds();
    const uint16_t cannon = networkables[0].getNetworkId();
    const uint16_t pistol = networkables[1].getNetworkId();
    EXPECT_NE(cannon, 0);
    EXPECT_NE(pistol, 0);
    EXPECT_NE(cannon, pistol);
    EXPECT_EQ(networkables[2].getNetworkId(), 0) << "an item is no weapon";
    EXPECT_NE(network.getDescriptor(cannon), nullptr);

    forget(k);
    k->kill();
    EXPECT_EQ(network.getDescriptor(cannon), nullptr);
    EXPECT_EQ(network.getDescriptor(pistol), nullptr);
    for (IObject* child : children) child->m_networkable = nullptr;
}

}  // namespace
}  // namespace kittest
}  // namespace worldtest
