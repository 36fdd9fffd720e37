// The snapshot of the standing primary objects against a plain walk of the living ones: the same objects in the
// same order for any rectangle, over layouts that bend its grid; the environment's rectangle answers (both sides'
// handles) with and without it; and a strategic object pass spread over two calls, where each call sees the world
// as it stands then.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/PrimaryObjectSnapshot.h"
#include "AI/SAI.h"
#include "AI/VDEnvironment.h"
#include "Engine/Object/IObject.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace primaryobjectsnapshottest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// Crates and rocks (known to all sides) stand for themselves; parts are secondary; every fifth crate is disabled.
class SnapshotWorld {
public:
    SnapshotWorld() {
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
        w.kind("crate", {AIObjectPlugInType::Physical}).m_basicTemp = 0.5f;
        w.kind("rock", {AIObjectPlugInType::Physical}).m_commonKnowledge = true;
        w.kind("part", {AIObjectPlugInType::Physical}).m_secondary = true;
    }
    IObject* place(int i, const Vec3& at) {
        static const char* const kinds[] = {"crate", "crate", "rock", "part", "crate"};
        IObject* made = w.place(kinds[i % 5], at, 1 + i % 2);
        if (i % 5 == 4) made->setFlags(kesk::orn2::world::disabled, 0);
        return made;
    }

    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    AIWorld w;
};

// What the rectangle questions have always answered: the living list in its order, primaries with an enabled
// owner whose ground point lies in the rectangle, edges inside.
std::vector<AIObject*> walk(const Vec2& corner, const Vec2& centre) {
    std::vector<AIObject*> out;
    const Vec2 far(2.0f * centre.x - corner.x, 2.0f * centre.y - corner.y);
    for (AIObject* object : AIObject::getLiving()) {
        IObject* owner = object->getOwner();
        if (!object->isPrimary() || !owner || (owner->m_flags & kesk::orn2::world::disabled)) continue;
        const Vec3 at = object->getPosition();
        if (corner.x <= at.x && at.x <= far.x && corner.y <= at.z && at.z <= far.y) out.push_back(object);
    }
    return out;
}

struct Rectangle {
    const char* name;
    Vec2 corner, centre;
};
// The edge square runs from (100, 100) to (200, 200); the strip is the line z = 250.
const Rectangle c_rectangles[] = {
    {"most of the map", {0, 0}, {512, 512}},
    {"the edge square", {100, 100}, {150, 150}},
    {"a point where objects stand", {300, 300}, {300, 300}},
    {"a strip along z = 250", {0, 250}, {1024, 250}},
    {"a far corner before its near one", {600, 600}, {500, 500}},
    {"everything there is", {-1e31f, -1e31f}, {0, 0}},
    {"nowhere near", {5000, 5000}, {5010, 5010}},
    {"a sliver between cells", {511.9f, 0}, {512, 1024}},
};

TEST(PrimaryObjectSnapshotTest, TheSnapshotFindsWhatAWalkOfTheLivingObjectsFinds) {
    std::mt19937 random(159);
    std::uniform_real_distribution<float> along(-60.0f, 1084.0f);
    struct Layout {
        const char* name;
        std::vector<Vec3> at;
    };
    std::vector<Layout> layouts;
    {
        // Spread over the map and past it, with objects on and just off the edge square's edges and corners,
        // two on one point and a row on the strip.
        Layout spread{"spread, with points on the edges", {}};
        for (int i = 0; i < 160; ++i) spread.at.push_back(Vec3(along(random), 12, along(random)));
        for (const Vec2 p : {Vec2(100, 100), Vec2(200, 200), Vec2(100, 200), Vec2(200, 100), Vec2(150, 100),
                             Vec2(150, 200), Vec2(99.99f, 150), Vec2(200.01f, 150), Vec2(150, 200.01f),
                             Vec2(300, 300), Vec2(300, 300), Vec2(0, 250), Vec2(1024, 250), Vec2(512, 250)})
            for (int copy = 0; copy < 5; ++copy) spread.at.push_back(Vec3(p.x, 12, p.y));
        layouts.push_back(spread);
    }
    {
        Layout line{"all on the strip", {}};
        for (int i = 0; i < 40; ++i) line.at.push_back(Vec3(along(random), 12, 250));
        layouts.push_back(line);
    }
    layouts.push_back({"all on one point", std::vector<Vec3>(25, Vec3(300, 12, 300))});
    {
        // Two far off stretch the extent so that the rest share a cell.
        Layout far{"two far off", {Vec3(1e30f, 12, 1e30f), Vec3(-1e30f, 12, -1e30f)}};
        for (int i = 0; i < 30; ++i) far.at.push_back(Vec3(along(random), 12, along(random)));
        layouts.push_back(far);
    }

    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        SnapshotWorld s;
        std::vector<IObject*> placed;
        for (size_t i = 0; i < layout.at.size(); ++i) placed.push_back(s.place(int(i), layout.at[i]));
        PrimaryObjectSnapshot snapshot;
        std::vector<AIObject*> found;
        snapshot.collectInRectangle({-1e31f, -1e31f}, {0, 0}, found);
        EXPECT_TRUE(found.empty()) << "not taken yet";

        auto compare = [&](const char* stage) {
            size_t seen = 0;
            for (const Rectangle& r : c_rectangles) {
                SCOPED_TRACE(testing::Message() << stage << ": " << r.name);
                found.clear();
                snapshot.collectInRectangle(r.corner, r.centre, found);
                EXPECT_EQ(found, walk(r.corner, r.centre));
                seen += found.size();
            }
            // Something was found, so an empty answer cannot pass for a right one.
            EXPECT_GT(seen, 0u) << stage;
        };
        snapshot.take();
        compare("placed");

        // A third move, some off the map; some go; the snapshot taken again answers for the world as it is now.
        std::uniform_real_distribution<float> anywhere(-200.0f, 1224.0f);
        for (size_t i = 0; i < placed.size(); i += 3)
            placed[i]->setPosition(Vec3(anywhere(random), 12, anywhere(random)));
        for (size_t i = 1; i < placed.size(); i += 4) placed[i]->destroy();
        s.w.world.objects->deleteKilledObjects();
        snapshot.take();
        compare("moved and thinned");

        snapshot.drop();
        found.clear();
        snapshot.collectInRectangle({-1e31f, -1e31f}, {0, 0}, found);
        EXPECT_TRUE(found.empty()) << "dropped";
    }
}

// The environment answers a side's handles in the walk's order whether the objects stand still or not; a shared
// object's one handle serves both sides. Each time the objects stand still anew they are seen where they stand.
TEST(PrimaryObjectSnapshotTest, TheEnvironmentsRectangleAnswersAreTheWalksWhileTheObjectsStandStill) {
    SnapshotWorld s;
    std::mt19937 random(17);
    std::uniform_real_distribution<float> along(0.0f, 1024.0f);
    std::vector<IObject*> placed;
    for (int i = 0; i < 120; ++i) placed.push_back(s.place(i, Vec3(along(random), 12, along(random))));
    ASSERT_NE(vdEnvironment, nullptr);

    auto answers = [&] {
        std::vector<std::vector<uint32_t>> out;
        for (const int32_t side : {1, 2})
            for (const Rectangle& r : c_rectangles) {
                out.emplace_back();
                vdEnvironment->getInformationInRectangle(out.back(), r.corner, r.centre, side);
            }
        return out;
    };
    const std::vector<std::vector<uint32_t>> walked = answers();
    ASSERT_GT(walked.front().size(), 10u) << "side 1, most of the map";
    // The handles are the objects' own for the side, so the two sides differ but for shared objects.
    size_t same = 0;
    for (size_t i = 0; i < walked.front().size(); ++i) {
        const uint32_t handle = walked.front()[i];
        ASSERT_LT(i, walked[std::size(c_rectangles)].size());
        if (handle == walked[std::size(c_rectangles)][i]) ++same;
    }
    EXPECT_GT(same, 0u);
    EXPECT_LT(same, walked.front().size());
    {
        VDEnvironment::StillObjects still(vdEnvironment);
        EXPECT_EQ(answers(), walked);
    }

    // Moved between two stills, half into the edge square: the second sees where they stand now.
    std::uniform_real_distribution<float> square(100.0f, 200.0f);
    for (size_t i = 0; i < placed.size(); i += 2) placed[i]->setPosition(Vec3(square(random), 12, square(random)));
    const std::vector<std::vector<uint32_t>> movedWalk = answers();
    ASSERT_NE(movedWalk, walked);
    VDEnvironment::StillObjects still(vdEnvironment);
    EXPECT_EQ(answers(), movedWalk);
}

// Each step of the pass assesses one area and spends past the budget, so a pass over two areas takes two calls.
class SteppedSAI final : public SAI {
public:
    SteppedSAI(testsupport::FakeAIClock& clock) : SAI(1, 32, 32, 0, 0, 4096, 4096), m_clock(clock) {}

protected:
    bool updateStrategicObjects() override {
        const bool through = SAI::updateStrategicObjects();
        m_clock.wallClock += 10.0;
        return through;
    }

private:
    testsupport::FakeAIClock& m_clock;
};

// Between the two calls of a pass the world goes on: a crate walks from the first area into the second, the one
// waiting there goes and a new one comes. The second area counts what stands in it at the second call.
TEST(PrimaryObjectSnapshotTest, AnObjectPassOverTwoCallsSeesTheWorldOfEachCall) {
    SnapshotWorld s;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    vdtest::RestoreGlobal<AIStrategicObjectManager*> keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager areas;
    ASSERT_TRUE(areas.createArea("First", Vec2(0, 0), Vec2(10, 10), 1.0f, ""));
    ASSERT_TRUE(areas.createArea("Second", Vec2(100, 0), Vec2(110, 10), 1.0f, ""));
    AIStrategicArea* first = areas.findArea("First");
    AIStrategicArea* second = areas.findArea("Second");
    // Crates weigh 0.5 each.
    IObject* walker = s.place(0, Vec3(5, 12, 5));
    s.place(1, Vec3(6, 12, 6));
    IObject* leaving = s.place(5, Vec3(105, 12, 5));
    SteppedSAI sai(clock);

    sai.update(1.0f);
    ASSERT_EQ(sai.getPhase(), SAI::PObjects) << "the pass waits for the next call";
    EXPECT_FLOAT_EQ(first->getTemperature(1), 2.0f);
    walker->setPosition(Vec3(104, 12, 4));
    leaving->destroy();
    s.w.world.objects->deleteKilledObjects();
    s.place(6, Vec3(110, 12, 10));  // on the far corner
    sai.update(1.0f);
    ASSERT_NE(sai.getPhase(), SAI::PObjects) << "the pass is through";
    EXPECT_FLOAT_EQ(second->getTemperature(1), 1.0f + 2 * 0.5f);
    EXPECT_FLOAT_EQ(first->getTemperature(1), 2.0f) << "assessed at the first call only";
}

}  // namespace
}  // namespace primaryobjectsnapshottest
