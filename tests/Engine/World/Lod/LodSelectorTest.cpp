/*
 * Covers the selector kinds and the templates that make them. A template collects values through
 * its add methods and a path, and a selector made from it takes a copy at that moment, so a
 * template has to be filled before selectorOf is called. A selector works in two steps: walk
 * follows the path from a starting object to a target, and selectIndex turns that target or a
 * compare value into a level; pick asks the second step alone. The distance factor, the render
 * view and the destroyable kind's switch are globals that change the answers.
 */
#include "Engine/World/Lod/LodSelectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/World/Lod/LodSelectorTemplates.h"
#include "LodFixture.h"

namespace worldtest::lod {
namespace lodselectortest {
namespace {

using LodSelectorTest = LodFixture;

constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();

// The kinds' own choice, asked of the object the path led to.
int32_t pick(ILodSelector* selector, IObject* target) { return static_cast<PathLodSelector*>(selector)->selectIndex(target); }

TEST_F(LodSelectorTest, DistancesAreSquaredScaledAndMeasuredLessTheSquaredRadius) {
    auto t = makeSelectorTemplate<DistLodSelectorTemplate>();
    t->addLodDistance(50);
    t->addLodDistance(10);
    RefPtr<ILodSelector> s = selectorOf(t.get());
    ASSERT_NE(s.get(), nullptr);
    EXPECT_EQ(s->getClassId(), 38057);

    RenderView defaultView;
    FakeGeometry geometry;
    // The distances 10 and 50 are held as squares, 100 and 2500, and a level is passed when the
    // measured value is greater. At 10 units 100 is not past 100, level 0; at 30 units 900 gives
    // level 1; at 60 units 3600 gives level 2. A factor of 4 works on the square, 900 * 4 = 3600,
    // so 30 units count as 60. A radius of 40 takes off 1600, and 3600 - 1600 = 2000 is back
    // within 2500.
    const struct {
        const char* what;
        float units;
        float factor;
        bool withView;
        float radius;  // below 0: none known, the radius is dirty
        int32_t level;
    } cases[] = {
        {"exactly at the first distance", 10, 1, false, -1, 0},
        {"between the distances", 30, 1, false, -1, 1},
        {"past the last", 60, 1, false, -1, 2},
        {"factor 4 doubles the distance", 30, 4, false, -1, 2},
        {"the default view brings the switch nearer", 48, 1, true, -1, 2},
        {"without the view the same target is nearer", 48, 1, false, -1, 1},
        {"the radius comes off as a square", 60, 1, false, 40, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lodObjectDistanceLodFactor = c.factor;
        renderView = c.withView ? &defaultView : nullptr;
        CompositeObject* target = at(c.units);
        if (c.radius >= 0) {
            geometry.radius = c.radius;
            target->setComponent(IID_IGeometryComponent, geometry.base());
            // Called for its effect and not its answer: it has the radius worked out from the
            // geometry, and a radius still marked dirty would not be taken off.
            target->getRadius();
        }
        EXPECT_EQ(pick(s.get(), target), c.level);
        // The geometry is a local of this test, so the target must not keep pointing to it.
        target->setComponent(IID_IGeometryComponent, nullptr);
    }
    EXPECT_EQ(pick(s.get(), nullptr), 0) << "a path that found nothing";
    s->setCompareValue(7);
    EXPECT_EQ(s->getCompareValue(), 0.0f) << "a distance selector compares nothing";
}

TEST_F(LodSelectorTest, CompareValuesMeetSquaredComparisons) {
    auto t = makeSelectorTemplate<CompareLodSelectorTemplate>();
    // Sorted and squared these are 4 and 25. The value is compared as given: 4 is not past 4 and
    // stays at level 0, 10 and 25 are in level 1, 30 is past both. A value that is not a number is
    // past nothing and gives 0.
    t->addLodComparison(5);
    t->addLodComparison(2);
    RefPtr<ILodSelector> s = selectorOf(t.get());
    EXPECT_EQ(s->getClassId(), 38059);
    EXPECT_EQ(pick(s.get(), nullptr), 0) << "0 until the owner sets a value";
    const struct {
        float value;
        int32_t level;
    } cases[] = {{3, 0}, {4, 0}, {10, 1}, {25, 1}, {30, 2}, {c_nan, 0}};
    for (const auto& c : cases) {
        s->setCompareValue(c.value);
        EXPECT_EQ(pick(s.get(), nullptr), c.level) << c.value;
    }
}

TEST_F(LodSelectorTest, DistanceCompareHasItsSingleHalfRuleAndAnUnsquaredLimit) {
    // Limit 0 means none. A limit is compared with the squared distance but not squared itself:
    // 150 units give 22500 and 101 give 10201, both past 10000, while 50 give 2500. The
    // comparisons are not squared either, as 0.5 would then be past 0.25. A single 0.5 is a case
    // of its own, where the value must not be less than 0.5 and the limit is left out, so 500
    // units with a limit of 1 still give level 1.
    const struct {
        const char* what;
        std::vector<float> comparisons;
        float limit;
        float units;
        float value;
        int32_t level;
    } cases[] = {
        {"one 0.5: 0.5 shows the inside", {0.5f}, 1, 500, 0.5f, 1},
        {"one 0.5: 1 shows the inside", {0.5f}, 1, 500, 1.0f, 1},
        {"one 0.5: 0.4 shows the outside", {0.5f}, 0, 0, 0.4f, 0},
        {"one 0.5: no number counts as not less", {0.5f}, 0, 0, c_nan, 1},
        {"two comparisons, no limit: 0.5 is not past 0.5", {0.5f, 1.0f}, 0, 0, 0.5f, 0},
        {"two comparisons, no limit: 0.7", {0.5f, 1.0f}, 0, 0, 0.7f, 1},
        {"past the limit of 10000 at 150 units", {0.5f, 1.0f}, 10000, 150, 5, 0},
        {"inside the limit at 50 units", {0.5f, 1.0f}, 10000, 50, 5, 2},
        {"the limit is not squared: 101 units is past it", {0.5f, 1.0f}, 10000, 101, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = makeSelectorTemplate<DistCompareLodSelectorTemplate>();
        for (float v : c.comparisons) t->addLodComparison(v);
        t->addLodDistance(c.limit);
        RefPtr<ILodSelector> s = selectorOf(t.get());
        EXPECT_EQ(s->getClassId(), 38065);
        s->setCompareValue(c.value);
        EXPECT_EQ(pick(s.get(), at(c.units)), c.level);
    }
    auto t = makeSelectorTemplate<DistCompareLodSelectorTemplate>();
    t->addLodComparison(1);
    t->addLodDistance(100);
    RefPtr<ILodSelector> s = selectorOf(t.get());
    s->setCompareValue(2);
    EXPECT_EQ(pick(s.get(), nullptr), 0) << "a limit with no target to measure";
}

TEST_F(LodSelectorTest, TheDestroyableKindAnswersOnlyInsideTheUpdateWindow) {
    auto t = makeSelectorTemplate<DistCompareLodSelectorTemplate2>();
    t->addLodDistance(10);
    t->addLodDistance(50);
    distCompareSelector2Enabled = true;
    RefPtr<ILodSelector> s = selectorOf(t.get());
    EXPECT_FALSE(distCompareSelector2Enabled) << "a new selector closes the window";
    EXPECT_EQ(s->getClassId(), 38066);
    auto* destroyable = static_cast<DistCompareLodSelector2*>(s.get());
    CompositeObject* far = at(60);
    CompositeObject* mid = at(30);
    EXPECT_EQ(pick(s.get(), far), 0) << "outside the window";

    distCompareSelector2Enabled = true;
    EXPECT_EQ(pick(s.get(), far), 2);
    EXPECT_EQ(pick(s.get(), mid), 1);
    destroyable->setDestroyed(true);
    EXPECT_TRUE(destroyable->isDestroyed());
    EXPECT_EQ(pick(s.get(), mid), 1) << "without a destroyed level the distance decides";

    // The template changes after the first selector was made, so a new one is made to have the
    // destroyed level; making it closes the window again.
    t->setHasDestroyedLod(true);
    RefPtr<ILodSelector> withLevel = selectorOf(t.get());
    distCompareSelector2Enabled = true;
    auto* wreck = static_cast<DistCompareLodSelector2*>(withLevel.get());
    EXPECT_FALSE(wreck->isDestroyed());
    EXPECT_EQ(pick(withLevel.get(), mid), 1);
    wreck->setDestroyed(true);
    EXPECT_EQ(pick(withLevel.get(), mid), 3) << "one past the distance levels";
    EXPECT_EQ(pick(withLevel.get(), nullptr), 3);
    wreck->setDestroyed(false);
    EXPECT_EQ(pick(withLevel.get(), nullptr), 0);

    // A template without distances has one level, and its destroyed look the second.
    auto empty = makeSelectorTemplate<DistCompareLodSelectorTemplate2>();
    empty->setHasDestroyedLod(true);
    RefPtr<ILodSelector> single = selectorOf(empty.get());
    // Without distances 60 units still give level 0, and the destroyed look comes straight after
    // it as 1.
    distCompareSelector2Enabled = true;
    EXPECT_EQ(pick(single.get(), far), 0);
    static_cast<DistCompareLodSelector2*>(single.get())->setDestroyed(true);
    EXPECT_EQ(pick(single.get(), far), 1);
}

TEST_F(LodSelectorTest, TemplatesKeepTheirValuesAscendingAndSelectorsCopyThem) {
    auto dist = makeSelectorTemplate<DistLodSelectorTemplate>();
    // Duplicates are kept: four values, 10 twice among them, make five levels.
    for (float d : {50.0f, 10.0f, 30.0f, 10.0f}) dist->addLodDistance(d);
    EXPECT_EQ(dist->values(), (std::vector<float>{10, 10, 30, 50}));
    EXPECT_EQ(dist->getLodLevelCount(), 5);
    EXPECT_EQ(dist->getLodDistance(0), 10.0f);
    EXPECT_EQ(dist->getLodDistance(3), 50.0f);
    EXPECT_EQ(dist->getLodDistance(4), 0.0f) << "past the values";
    EXPECT_EQ(dist->getLodDistance(-1), 0.0f);

    // The single values of the distance-compare kinds are replaced, not added.
    auto dc = makeSelectorTemplate<DistCompareLodSelectorTemplate>();
    dc->addLodDistance(10);
    dc->addLodDistance(20);
    EXPECT_EQ(dc->getLodDistance(), 20.0f);
    EXPECT_EQ(dc->getLodLevelCount(), 1);
    auto dc2 = makeSelectorTemplate<DistCompareLodSelectorTemplate2>();
    dc2->addLodComparison(3);
    dc2->addLodComparison(4);
    EXPECT_EQ(dc2->getLodLevelCount(), 1) << "its comparison is no level";

    auto t = makeSelectorTemplate<DistLodSelectorTemplate>();
    t->addLodDistance(10);
    RefPtr<ILodSelector> before = selectorOf(t.get());
    t->addLodDistance(20);
    RefPtr<ILodSelector> after = selectorOf(t.get());
    CompositeObject* target = at(15);
    // 15 is past 10 but not past 20, so both selectors give 1. At 25 the later one has passed both
    // distances and gives 2, while the earlier one knows just the 10 and stays at 1.
    EXPECT_EQ(pick(before.get(), target), 1) << "made before the second distance";
    EXPECT_EQ(pick(after.get(), target), 1);
    EXPECT_EQ(pick(after.get(), at(25)), 2);
    EXPECT_EQ(pick(before.get(), at(25)), 1);

    // Every kind answers the selector interfaces and no other.
    for (ILodSelector* s : {before.get(), after.get()}) {
        EXPECT_EQ(s->queryInterface(50402), s);
        EXPECT_EQ(s->queryInterface(50406), s);
        EXPECT_EQ(s->queryInterface(50403), nullptr);
    }
    EXPECT_EQ(t->queryInterface(50405), t->queryInterface(50403));
    EXPECT_EQ(t->queryInterface(50408), nullptr) << "not the compare kind";
    EXPECT_NE(t->queryInterface(IID_IConsoleSaveable), nullptr);
}

TEST_F(LodSelectorTest, PathsParseIntoStepCodesOnce) {
    // The codes are 0 for .., 1 for child, 2 for sibling and 3 for a step by name, whose text is
    // added to the names in the same order. The keywords are case-sensitive, so Child is a name. A
    // slash at the start is dropped, while one at the end or a doubled one leaves an empty name
    // behind.
    const struct {
        const char* path;
        std::vector<int32_t> steps;
        std::vector<std::string> names;
    } cases[] = {
        {"", {}, {}},
        {"..", {0}, {}},
        {"child", {1}, {}},
        {"Child", {3}, {"Child"}},
        {"sibling/child", {2, 1}, {}},
        {"../x", {0, 3}, {"x"}},
        {"x/", {3, 3}, {"x", ""}},
        {"a//b", {3, 3, 3}, {"a", "", "b"}},
        {"/x", {3}, {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto t = makeSelectorTemplate<CompareLodSelectorTemplate>();
        t->setPath(c.path);
        RefPtr<ILodSelector> s = selectorOf(t.get());
        auto* path = static_cast<PathLodSelector*>(s.get());
        EXPECT_EQ(path->steps(), c.steps);
        EXPECT_EQ(path->stepNames(), c.names);
    }
}

TEST_F(LodSelectorTest, PathsWalkToTheirTargetOrToNothing) {
    // Root holds start, child and Gamma in that order, and Gamma holds inner; walks begin at
    // start. The child step takes the first child, so ../child leads back to start, while ../Child
    // is a name, matched without regard to case, and finds the object called child. Climbing past
    // the root, a first child that is not there and the empty name after a last slash all give
    // null.
    CompositeObject* root = part("root");
    CompositeObject* start = childOf(root, "start");
    CompositeObject* named = childOf(root, "child");
    CompositeObject* gamma = childOf(root, "Gamma");
    CompositeObject* below = childOf(gamma, "inner");
    const struct {
        const char* path;
        IObject* target;
    } cases[] = {
        {"", start},
        {"..", root},
        {"sibling", named},
        {"../child", start},
        {"../Child", named},
        {"../GAMMA/inner", below},
        {"../gamma/child", below},
        {"../missing", nullptr},
        {"child", nullptr},
        {"../../..", nullptr},
        {"../Gamma/", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto t = makeSelectorTemplate<DistLodSelectorTemplate>();
        t->setPath(c.path);
        RefPtr<ILodSelector> s = selectorOf(t.get());
        EXPECT_EQ(static_cast<PathLodSelector*>(s.get())->walk(start), c.target);
    }

    // A distance measured along a path that found nothing answers the first level.
    gamma->setRelativePosition(Vec3(100, 0, 0));
    auto t = makeSelectorTemplate<DistLodSelectorTemplate>();
    t->addLodDistance(10);
    t->setPath("../Gamma");
    RefPtr<ILodSelector> found = selectorOf(t.get());
    EXPECT_EQ(static_cast<PathLodSelector*>(found.get())->selectIndex(gamma), 1);
    t->setPath("../Delta");
    RefPtr<ILodSelector> lost = selectorOf(t.get());
    EXPECT_EQ(static_cast<PathLodSelector*>(lost.get())->selectIndex(nullptr), 0);
}

// Stream that takes fewer bytes than it is given.
class ShortStream final : public RecordingStream {
public:
    // The bytes are recorded as usual but one fewer is reported, so a saver has to compare the
    // count with the length it passed.
    uint32_t write(const void* buffer, uint32_t length) override {
        RecordingStream::write(buffer, length);
        return length - 1;
    }
};

TEST_F(LodSelectorTest, EachKindWritesItselfWithItsOwnLineEnds) {
    auto dist = makeSelectorTemplate<DistLodSelectorTemplate>();
    dist->setName("near");
    dist->addLodDistance(50);
    dist->addLodDistance(10);
    auto compare = makeSelectorTemplate<CompareLodSelectorTemplate>();
    compare->setName("cmp");
    compare->addLodComparison(2);
    compare->addLodComparison(0.25f);
    auto dc = makeSelectorTemplate<DistCompareLodSelectorTemplate>();
    dc->setName("dc");
    dc->addLodDistance(150);
    dc->addLodComparison(0.5f);
    auto dcNoLimit = makeSelectorTemplate<DistCompareLodSelectorTemplate>();
    dcNoLimit->setName("inside");
    dcNoLimit->addLodComparison(0.5f);
    auto dc2 = makeSelectorTemplate<DistCompareLodSelectorTemplate2>();
    dc2->setName("wreck");
    dc2->setHasDestroyedLod(true);
    dc2->addLodDistance(1e7f);
    dc2->addLodComparison(3);
    auto dc2Plain = makeSelectorTemplate<DistCompareLodSelectorTemplate2>();
    dc2Plain->setName("plain");
    dc2Plain->addLodDistance(10);

    // Values come out ascending, whatever the order they were added in. The plain distance and
    // compare kinds end their lines with CR LF; the two distance-compare kinds open with a rem
    // header and mix LF with CR LF. A line is left out where there is nothing to say: no limit, no
    // comparison, no destroyed level.
    const struct {
        IConsoleSaveable* saveable;
        const char* text;
    } cases[] = {
        {dist.get(),
         "LodSelectorTemplate.create DistanceSelector near\r\nLodSelectorTemplate.addLodDistance 10\r\n"
         "LodSelectorTemplate.addLodDistance 50\r\n"},
        {compare.get(),
         "LodSelectorTemplate.create CompareSelector cmp\r\nLodSelectorTemplate.addLodComparison 0.25\r\n"
         "LodSelectorTemplate.addLodComparison 2\r\n"},
        {dc.get(),
         "\n\nrem *** dc ***\nLodSelectorTemplate.create DistCompareSelector dc\n"
         "LodSelectorTemplate.addLodDistance 150\r\nLodSelectorTemplate.addLodComparison 0.5\r\n"},
        {dcNoLimit.get(),
         "\n\nrem *** inside ***\nLodSelectorTemplate.create DistCompareSelector inside\n"
         "LodSelectorTemplate.addLodComparison 0.5\r\n"},
        {dc2.get(),
         "\n\nrem *** wreck ***\nLodSelectorTemplate.create DistCompareSelector2 wreck\n"
         "LodSelectorTemplate.hasDestroyedLod 1\nLodSelectorTemplate.addLodDistance 1e+07\r\n"
         "LodSelectorTemplate.addLodComparison 3\n"},
        {dc2Plain.get(),
         "\n\nrem *** plain ***\nLodSelectorTemplate.create DistCompareSelector2 plain\n"
         "LodSelectorTemplate.addLodDistance 10\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The path is set for all of them, yet none of the expected texts has it: a saved script
        // does not carry the path.
        static_cast<IPathLodSelectorTemplate*>(static_cast<IBase*>(c.saveable->queryInterface(50407)))
            ->setPath("../never/written");
        RecordingStream out;
        EXPECT_TRUE(c.saveable->saveAsScript(&out));
        ASSERT_EQ(out.writes.size(), 1u) << "one write of the whole text";
        EXPECT_EQ(out.writes[0], c.text);
        ShortStream full;
        EXPECT_FALSE(c.saveable->saveAsScript(&full)) << "a stream that took fewer bytes";
    }
}

}  // namespace
}  // namespace lodselectortest
}  // namespace worldtest::lod
