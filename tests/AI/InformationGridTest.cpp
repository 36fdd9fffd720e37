// The information grids: what a side knows, binned by where it stands, against a plain scan of the same objects;
// the two forms of collect, the rectangle query, and the cover candidates a bot is offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAIInformationGrid.h"
#include "AI/Information.h"
#include "AI/InformationGrid.h"
#include "AI/VDEnvironment.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace informationgridtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// The sample AI level's shape: two sides over 1,024 units, cells of 32.
class GridWorld {
public:
    GridWorld() {
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
    }
    IAIInformationGrid& grid(int32_t side, bool units) { return *vdEnvironment->getInformationGrid(side, units); }

    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    AIWorld w;
};

class AcceptAll final : public IAIInformationGridPredicate {
public:
    bool accept(Information&) override { return true; }
};

// Accepts the informations about the listed AI objects.
class Listed final : public IAIInformationGridPredicate {
public:
    explicit Listed(std::set<AIObject*> objects) : m_objects(std::move(objects)) {}
    bool accept(Information& information) override { return m_objects.count(information.getObject()) != 0; }

private:
    std::set<AIObject*> m_objects;
};

std::vector<uint32_t> sorted(std::vector<uint32_t> handles) {
    std::sort(handles.begin(), handles.end());
    return handles;
}

// Every handle the grid of the side and kind should answer within the radius, from the living objects as they
// stand: a shared object's one handle in side 0's grids, any other's per side in the grids of sides 1 and 2.
std::vector<uint32_t> scan(int32_t side, bool units, float x, float z, float radius) {
    std::vector<uint32_t> out;
    for (AIObject* object : AIObject::getLiving()) {
        if (!object->isPrimary() || (object->getUnit() != nullptr) != units) continue;
        if (object->isShared() ? side != 0 : side == 0) continue;
        const Vec3 at = object->getPosition();
        const float dx = at.x - x, dz = at.z - z;
        if (dx * dx + dz * dz <= radius * radius) out.push_back(object->getInformationHandle(side));
    }
    return sorted(out);
}

TEST(InformationGridTest, TheGridsAnswerWhatAScanOfTheLivingObjectsFinds) {
    GridWorld g;
    g.w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Mobile});
    g.w.kind("crate", {AIObjectPlugInType::Physical});
    g.w.kind("rock", {AIObjectPlugInType::Physical}).m_commonKnowledge = true;
    g.w.kind("post", {AIObjectPlugInType::Unit}).m_commonKnowledge = true;
    const char* kinds[] = {"soldier", "crate", "rock", "post"};

    // Spread over the world and a little past each edge, where the border cells hold them.
    std::mt19937 random(151);
    std::uniform_real_distribution<float> along(-60.0f, 1084.0f);
    std::vector<IObject*> placed;
    for (int i = 0; i < 240; ++i)
        placed.push_back(g.w.place(kinds[i % 4], Vec3(along(random), 12.0f, along(random)), i % 3));
    g.w.world.objects->updateCullers();

    struct Query {
        float x, z, radius;
    };
    const Query queries[] = {
        {512, 512, 75},  {100, 900, 40},  {0, 0, 120},   {1024, 1024, 90}, {-40, 500, 70},
        {1070, 20, 55},  {300, 300, 0},   {700, 200, 2000}, {16, 16, 31.9f}, {512, 0, 300},
    };
    auto compare = [&](const char* stage) {
        AcceptAll all;
        for (int32_t side = 0; side <= 2; ++side)
            for (const bool units : {true, false})
                for (const Query& q : queries) {
                    SCOPED_TRACE(testing::Message() << stage << ": side " << side << (units ? " units" : " others")
                                                    << " at " << q.x << "/" << q.z << " within " << q.radius);
                    const std::vector<uint32_t> expected = scan(side, units, q.x, q.z, q.radius);
                    std::vector<uint32_t> bare, filtered;
                    g.grid(side, units).collect(q.x, q.z, q.radius, bare, nullptr);
                    g.grid(side, units).collect(q.x, q.z, q.radius, filtered, &all);
                    EXPECT_EQ(sorted(bare), expected);
                    EXPECT_EQ(sorted(filtered), expected);
                }
    };
    compare("placed");
    // The wide query sees something of each grid, so an empty answer cannot pass for a right one.
    for (int32_t side = 0; side <= 2; ++side)
        for (const bool units : {true, false}) EXPECT_GT(scan(side, units, 512, 512, 2000).size(), 20u);

    // A third move far across the map, some out of it; the grids learn of it as the world's cullers do.
    std::uniform_real_distribution<float> anywhere(-200.0f, 1224.0f);
    for (size_t i = 0; i < placed.size(); i += 3) placed[i]->setPosition(Vec3(anywhere(random), 12, anywhere(random)));
    g.w.world.objects->updateCullers();
    compare("moved");

    // Objects that go take their entries along.
    for (size_t i = 1; i < placed.size(); i += 5) placed[i]->destroy();
    g.w.world.objects->deleteKilledObjects();
    g.w.world.objects->updateCullers();
    compare("removed");
}

TEST(InformationGridTest, TheGridsFollowTheSettingsAndLeaveOutOtherSidesAndParts) {
    GridWorld g;
    g.w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    IObject* soldier = g.w.place("soldier", Vec3(500, 12, 500), 1);
    g.w.world.objects->updateCullers();
    EXPECT_EQ(g.w.main.getEnvironment()->getInformationGrid(3, true), nullptr);
    EXPECT_EQ(g.w.main.getEnvironment()->getInformationGrid(-1, false), nullptr);

    // A third side: its grids are made and hold what stands in the world already.
    g.settings.setNSides(3);
    IAIInformationGrid* third = g.w.main.getEnvironment()->getInformationGrid(3, true);
    ASSERT_NE(third, nullptr);
    std::vector<uint32_t> found;
    third->collect(500, 500, 1, found, nullptr);
    EXPECT_EQ(found, std::vector<uint32_t>{AIWorld::ai(soldier)->getInformationHandle(3)});

    // A finer grid over a smaller world still finds it, and a grid handed out before still answers.
    g.settings.setWorldMapSize(600, 600);
    g.settings.setInformationGridDimension(100000);
    found.clear();
    third->collect(500, 500, 1, found, nullptr);
    EXPECT_EQ(found.size(), 1u);
    g.settings.setInformationGridDimension(-4);
    found.clear();
    g.grid(1, true).collect(510, 490, 20, found, nullptr);
    EXPECT_EQ(found, std::vector<uint32_t>{AIWorld::ai(soldier)->getInformationHandle(1)});
}

// The two forms of collect over a grid of three crates' entries and one whose handle was given back: with a
// predicate, that one and a purged one are erased, a rejected one only left out; without one, all come unresolved.
TEST(InformationGridTest, CollectKeepsPurgesAndErasesWhatNoLongerResolves) {
    GridWorld g;
    g.w.kind("crate", {AIObjectPlugInType::Physical});
    AIObject* a = AIWorld::ai(g.w.place("crate", Vec3(10, 12, 10), 1));
    AIObject* b = AIWorld::ai(g.w.place("crate", Vec3(20, 12, 10), 1));
    AIObject* c = AIWorld::ai(g.w.place("crate", Vec3(1000, 12, 1000), 1));
    IObject* doomed = g.w.place("crate", Vec3(12, 12, 10), 1);
    const uint32_t ha = a->getInformationHandle(1), hb = b->getInformationHandle(1), hc = c->getInformationHandle(1);
    const uint32_t gone = AIWorld::ai(doomed)->getInformationHandle(1);
    doomed->destroy();
    g.w.world.objects->deleteKilledObjects();
    ASSERT_EQ(g.w.table.resolve(gone), nullptr);

    enum Form { everything, aroundAPoint };
    struct Case {
        const char* name;
        Form form;
        std::set<AIObject*> keep;   // empty: no keep predicate
        std::set<AIObject*> purge;  // empty: no purge predicate
        std::vector<uint32_t> appended;
        std::vector<uint32_t> left;
    };
    const Case cases[] = {
        {"neither", everything, {}, {}, {ha, hb, hc, gone}, {ha, hb, hc, gone}},
        {"keep", everything, {a, c}, {}, {ha, hc}, {ha, hb, hc}},
        {"purge", everything, {}, {b}, {ha, hc}, {ha, hc}},
        {"purge wins over keep", everything, {a, b}, {b}, {ha}, {ha, hc}},
        {"around a point, bare", aroundAPoint, {}, {}, {ha, hb, gone}, {ha, hb, hc, gone}},
        {"around a point, kept", aroundAPoint, {a}, {}, {ha}, {ha, hb, hc}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        InformationGrid grid(1024, 1024, 32);
        grid.place(ha, 10, 10, 1);
        grid.place(hb, 20, 10, 1);
        grid.place(hc, 1000, 1000, 1);
        grid.place(gone, 12, 10, 1);
        Listed keep(k.keep), purge(k.purge);
        std::vector<uint32_t> appended, left;
        if (k.form == everything)
            grid.collect(appended, k.keep.empty() ? nullptr : &keep, k.purge.empty() ? nullptr : &purge);
        else
            grid.collect(15, 10, 6, appended, k.keep.empty() ? nullptr : &keep);
        grid.collect(left, nullptr, nullptr);
        EXPECT_EQ(sorted(appended), sorted(k.appended));
        EXPECT_EQ(sorted(left), sorted(k.left));
        EXPECT_EQ(grid.size(), k.left.size());
    }
}

// Entries by their bounding squares: one whose cell lies well outside the rectangle still overlaps it by its
// radius, and the border cells hold what stands off the map.
TEST(InformationGridTest, TheRectangleMeetsEachBoundingSquareOnce) {
    InformationGrid grid(1024, 1024, 32);
    grid.place(1, 100, 100, 2);     // square 98..102
    grid.place(2, 300, 100, 150);   // reaches x 150, four cells off
    grid.place(3, -80, 500, 1);     // west of the map
    grid.place(4, 1200, 1300, 5);   // north-east of it
    grid.place(5, 100, 100, 2);     // placed again: moved in place
    grid.place(5, 160, 100, 2);
    struct Case {
        const char* name;
        Vec2 low, high;
        std::vector<uint32_t> found;
    };
    const Case cases[] = {
        {"touching the square's edge", Vec2(102, 90), Vec2(120, 110), {1}},
        {"just past it", Vec2(102.01f, 90), Vec2(120, 110), {}},
        {"reached by a wide radius", Vec2(140, 90), Vec2(151, 110), {2}},
        {"both, corners swapped", Vec2(151, 110), Vec2(90, 90), {1, 2}},
        {"off the map to the west", Vec2(-90, 490), Vec2(-70, 510), {3}},
        {"off the map to the north-east", Vec2(1190, 1290), Vec2(1210, 1310), {4}},
        {"inside the map near them", Vec2(0, 480), Vec2(20, 520), {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> found;
        grid.getObjectsInRectangle(c.low, c.high, found, nullptr);
        EXPECT_EQ(sorted(found), c.found) << c.name;
    }
}

// A bot's cover candidates: cover objects within its mobile template's search radius in the grids of side 0
// and its own side, structures of any side, other cover only of its side or none and never aircraft or ships.
TEST(InformationGridTest, ABotIsOfferedTheCoverItsPredicateAccepts) {
    GridWorld g;
    auto coverKind = [&](const std::string& name, std::initializer_list<InformationType> types, bool shared) {
        AITemplate& made = g.w.kind(name, {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover});
        for (InformationType type : types) made.addType(type);
        made.m_commonKnowledge = shared;
    };
    coverKind("wall", {ITCover}, false);
    coverKind("bunker", {ITCover, ITStructure}, false);
    coverKind("house", {ITCover, ITStructure}, true);
    coverKind("plane", {ITCover, ITAir}, false);
    coverKind("ship", {ITCover, ITNaval}, false);
    g.w.kind("fence", {AIObjectPlugInType::Physical}).addType(ITCover);  // no cover plug-in
    AITemplate& tank = g.w.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_coverSearchRadius = 50.0f;
    tank.addPlugIn(mobile);
    g.w.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});

    IObject* own = g.w.place("tank", Vec3(500, 12, 500), 1);
    struct Placed {
        const char* name;
        const char* kind;
        float x;
        int32_t side;
        bool offered;
    };
    const Placed layout[] = {
        {"own side's wall", "wall", 520, 1, true},
        {"neutral wall", "wall", 530, 0, true},
        {"enemy wall", "wall", 540, 2, false},
        {"enemy bunker", "bunker", 460, 2, true},
        {"shared house", "house", 470, 0, true},
        {"own side's plane", "plane", 510, 1, false},
        {"neutral ship", "ship", 505, 0, false},
        {"fence", "fence", 515, 1, false},
        {"wall past the radius", "wall", 551, 1, false},
    };
    std::vector<uint32_t> expected;
    for (const Placed& p : layout) {
        AIObject* object = AIWorld::ai(g.w.place(p.kind, Vec3(p.x, 12, 500), p.side));
        if (p.offered) expected.push_back(object->getInformationHandle(object->isShared() ? 0 : 1));
    }
    g.w.world.objects->updateCullers();

    testsupport::FakeAIClock clock;
    testsupport::FakeBot bot(clock, 0);
    bot.side = 1;
    bot.handle = AIWorld::ai(own)->getInformationHandle(1);
    std::vector<uint32_t> found;
    vdEnvironment->findCoverCandidates(&bot, found, Vec3(0, 0, 0));
    EXPECT_EQ(sorted(found), sorted(expected));

    // Without a mobile plug-in, or unknown, the bot is offered nothing.
    for (const uint32_t handle : {AIWorld::ai(g.w.place("walker", Vec3(500, 12, 500), 1))->getInformationHandle(1),
                                  c_noHandle}) {
        bot.handle = handle;
        found.clear();
        vdEnvironment->findCoverCandidates(&bot, found, Vec3(500, 12, 500));
        EXPECT_TRUE(found.empty());
    }
}

}  // namespace
}  // namespace informationgridtest
