/*
 * Exercises a level-of-detail object as a parent that shows one of its levels at a time. Levels
 * are kept in a child list but not linked as siblings, so a walk of the children meets the one
 * level getFirstChild picks: the selector's choice, capped at the last level, or level 0 without a
 * selector or with the switch raised. The fixture's fakes write to a shared log and call list,
 * which tests clear before the step they look at. Selectors come by name from the manager in the
 * global, so their templates have to be registered first.
 */
#include "Engine/World/Lod/LodObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "Engine/World/Lod/LodObjectTemplate.h"
#include "Engine/World/Lod/LodSelectorTemplateManager.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "LodFixture.h"
#include "support/LogCapture.h"

namespace worldtest::lod {
namespace lodobjecttest {
namespace {

// A level-of-detail object made by hand, with a node and a response of the test's, and levels that are plain
// parts, each with a node and a response that log what they are told.
class LodObjectTest : public LodFixture {
protected:
    LodObjectTest() {
        lodTemplate = RefPtr<LodObjectTemplate>::adopt(static_cast<LodObjectTemplate*>(
            static_cast<IObjectTemplate*>(LodObjectTemplate::create(IID_IObjectTemplate, 0))));
        lodTemplate->setName("lod");
        lod = new LodObject(lodTemplate.get());
        lod->setComponent(IID_IPhysicsNode, &lodNode);
        lod->setComponent(IID_IResponsePhysics, &lodResponse);
        managerHolder = RefPtr<LodSelectorTemplateManager>::adopt(static_cast<LodSelectorTemplateManager*>(
            static_cast<ILodSelectorTemplateManager*>(LodSelectorTemplateManager::create(50404, 0))));
        lodSelectorTemplateManager = managerHolder.get();
    }
    ~LodObjectTest() override {
        // Destroyed in the body, while the fake nodes and responses the objects point to are still
        // there; members go after it. Tests that destroy the object themselves set lod to null, so
        // it is not destroyed twice.
        if (lod) lod->destroy();
        for (CompositeObject* o : loose) o->destroy();
        lodSelectorTemplateManager = nullptr;
        managerHolder->removeAllTemplates();
    }

    Part& level(const std::string& name) {
        Part& p = levels.emplace_back(name, &log);
        p.withResponse();
        return p;
    }
    std::vector<IObject*> levelsOf(std::initializer_list<Part*> parts) {
        std::vector<IObject*> shown;
        for (Part* p : parts) shown.push_back(p->object);
        return shown;
    }
    size_t gridCalls(const char* what) {
        return static_cast<size_t>(std::count(viewer.calls.begin(), viewer.calls.end(), what));
    }
    // A selector template registered under that name.
    template <typename T>
    T* selectorTemplate(const std::string& name) {
        // Callers use the returned pointer after this local reference is gone, so the template has
        // to be registered with the manager to stay alive.
        auto t = makeSelectorTemplate<T>();
        managerHolder->addTemplate(t.get(), name);
        return t.get();
    }

    // Declared before the fakes that are given its address, so it is built before them and
    // destroyed after them.
    std::vector<std::string> log;
    FakeResponsePhysicsManager responses{&log};
    RefPtr<LodObjectTemplate> lodTemplate;
    FakePhysicsNode lodNode;
    FakeResponsePhysics lodResponse{"lod", &log};
    LodObject* lod = nullptr;
    // A list, not a vector: tests hold references to earlier parts while adding more, and a list
    // never moves its elements.
    std::list<Part> levels;
    std::vector<CompositeObject*> loose;
    RefPtr<LodSelectorTemplateManager> managerHolder;
};

TEST_F(LodObjectTest, AddingALevelTakesItOutOfTheCollisionPassAndTheGrid) {
    Part& zero = level("level0");
    zero.object->setPosition(Vec3(4, 5, 6));
    ASSERT_TRUE(zero.object->m_flags & inGrid);
    log.clear();
    viewer.calls.clear();
    // Lowered by hand, so that finding it raised further down proves addChild marks the radius for
    // a new calculation.
    lod->m_flags &= ~static_cast<uint32_t>(radiusDirty);

    lod->addChild(zero.object);
    // The object's response hears before the level's, and the level's removal from the pass comes
    // after both have been told.
    EXPECT_EQ(log, (std::vector<std::string>{"bounds lod", "chain lod", "bounds level0", "chain level0",
                                             "remove level0"}));
    EXPECT_EQ(gridCalls("removeFromGrid"), 1u);
    EXPECT_EQ(zero.node.parentNode, &lodNode);
    EXPECT_EQ(zero.object->m_parent, lod);
    EXPECT_TRUE(lod->m_flags & queryParts);
    EXPECT_TRUE(lod->m_flags & radiusDirty);
    EXPECT_FALSE(zero.object->m_flags & absoluteTransformMaster);
    EXPECT_FALSE(zero.object->m_flags & parentPhysicsNode) << "the object has no moving node";
    // The level stood at (4, 5, 6); its old place is dropped rather than turned into an offset
    // from the object.
    EXPECT_EQ(zero.object->getRelativePosition().x, 0.0f) << "placed on the object itself";

    // A second level of an object with a moving node: marked as riding on it, and never a sibling.
    lod->setFlags(ownPhysicsNode, 0);
    Part& one = level("level1");
    lod->addChild(one.object);
    EXPECT_TRUE(one.object->m_flags & parentPhysicsNode);
    EXPECT_EQ(lod->getChildren(), levelsOf({&zero, &one}));
    // The null link is what hides level 1: code that follows m_nextSibling sees no second level,
    // so anything meant for the whole set has to go through getChildren.
    EXPECT_EQ(zero.object->m_nextSibling, nullptr);
    EXPECT_EQ(lod->getFirstChild(), zero.object) << "without a selector, level 0";
    int visited = 0;
    for (IObject* o = lod->getFirstChild(); o; o = o->m_nextSibling) ++visited;
    EXPECT_EQ(visited, 1) << "a walk of the children meets one level";
}

TEST_F(LodObjectTest, RemovingALevelGivesItBackToTheCollisionPassAndTheGrid) {
    Part& zero = level("level0");
    Part& one = level("level1");
    Part& two = level("level2");
    for (Part* p : {&zero, &one, &two}) lod->addChild(p->object);
    log.clear();
    viewer.calls.clear();

    lod->removeChild(one.object);
    EXPECT_EQ(log, (std::vector<std::string>{"bounds lod", "chain lod", "bounds level1", "chain level1",
                                             "add level1"}));
    EXPECT_EQ(gridCalls("addToGrid"), 1u);
    EXPECT_EQ(one.object->m_parent, nullptr);
    EXPECT_EQ(one.node.parentNode, nullptr);
    EXPECT_TRUE(one.object->m_flags & absoluteTransformMaster);
    EXPECT_EQ(lod->getChildren(), levelsOf({&zero, &two})) << "the others keep their order";
    EXPECT_TRUE(lod->m_flags & queryParts);
    loose.push_back(one.object);

    // An object that is not a level is refused, and nothing changes.
    {
        vdtest::LogCapture fatal;
        CompositeObject* elsewhere = part("elsewhere");
        CompositeObject* stranger = childOf(elsewhere, "stranger");
        log.clear();
        // The stranger has a parent, just not this one. The relation is checked before anything is
        // unlinked, so its link to elsewhere and the log stay as they were.
        lod->removeChild(stranger);
        EXPECT_TRUE(fatal.contains("tried to break a non child->parent relation"));
        EXPECT_EQ(stranger->m_parent, elsewhere);
        lod->removeChild(nullptr);
        EXPECT_EQ(fatal.count(c_DTError), 2u);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(lod->getChildren().size(), 2u);
    }

    lod->removeChild(zero.object);
    lod->removeChild(two.object);
    loose.push_back(zero.object);
    loose.push_back(two.object);
    EXPECT_FALSE(lod->m_flags & queryParts) << "no level left";
    EXPECT_EQ(lod->getFirstChild(), nullptr);
}

TEST_F(LodObjectTest, TheSelectorPicksTheLevelUnlessLevelZeroIsForced) {
    Part& zero = level("level0");
    Part& one = level("level1");
    Part& two = level("level2");
    for (Part* p : {&zero, &one, &two}) lod->addChild(p->object);
    auto* compare = selectorTemplate<CompareLodSelectorTemplate>("pick");
    // Comparisons are kept squared, so 1 and 2 become the limits 1 and 4. The value itself is not
    // squared: 5 is past both and gives level 2, 1.5 is past the first alone and gives level 1,
    // and 0 is past neither.
    compare->addLodComparison(1);
    compare->addLodComparison(2);

    ASSERT_TRUE(lod->setLodSelector("pick"));
    ILodSelector* selector = lod->getLodSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(lod->getFirstChild(), zero.object) << "the compared value starts at 0";
    selector->setCompareValue(5);
    EXPECT_EQ(lod->getFirstChild(), two.object) << "past the squared 2";
    selector->setCompareValue(1.5f);
    EXPECT_EQ(lod->getFirstChild(), one.object);
    forceLodLevelZero = true;
    EXPECT_EQ(lod->getFirstChild(), zero.object) << "forced, whatever the selector answers";
    // The switch is a global and would go on deciding the levels in the checks below if left
    // raised.
    forceLodLevelZero = false;

    EXPECT_FALSE(lod->setLodSelector("nothing"));
    EXPECT_EQ(lod->getLodSelector(), selector) << "an unknown name keeps the selector";
    lodSelectorTemplateManager = nullptr;
    EXPECT_FALSE(lod->setLodSelector("pick"));
    // setLodSelector asks this global, not the holder, so it must be back before the next name is
    // looked up.
    lodSelectorTemplateManager = managerHolder.get();

    // A destroyed look one past the levels shows the last level.
    auto* wreck = selectorTemplate<DistCompareLodSelectorTemplate2>("wreck");
    wreck->addLodDistance(10);
    wreck->addLodDistance(20);
    // Two distances give the levels 0 to 2, which makes 3 the destroyed look. The object has three
    // levels with 2 as its last index, so the answer 3 is cut down to 2.
    wreck->setHasDestroyedLod(true);
    ASSERT_TRUE(lod->setLodSelector("wreck"));
    EXPECT_EQ(selectors.used(), 1) << "the first selector went back to the pool";
    static_cast<DistCompareLodSelector2*>(lod->getLodSelector())->setDestroyed(true);
    // Creating a selector of this kind lowers the switch, so it is raised after setLodSelector;
    // while it is down the selector answers 0.
    distCompareSelector2Enabled = true;
    EXPECT_EQ(lod->getLodSelector()->selectLod(lod), 3);
    EXPECT_EQ(lod->getFirstChild(), two.object);
}

// A level's response that always takes part in the collision pass.
class CollidingResponse final : public FakeResponsePhysics {
public:
    using FakeResponsePhysics::FakeResponsePhysics;
    bool wantsCollisionTest() override { return true; }
};

// The collision pass of the object's own response chains the level 0 it is shown while the pass runs, whatever
// its selector answers, and lowers the switch again.
TEST_F(LodObjectTest, TheCollisionPassMeetsLevelZeroWhateverTheSelectorAnswers) {
    auto* compare = selectorTemplate<CompareLodSelectorTemplate>("pick");
    compare->addLodComparison(1);
    ASSERT_TRUE(lod->setLodSelector("pick"));
    std::list<CollidingResponse> colliding;
    std::vector<IResponsePhysics*> levelResponses;
    for (const char* name : {"level0", "level1"}) {
        Part& p = level(name);
        p.object->setComponent(IID_IResponsePhysics, &colliding.emplace_back(name, &log));
        levelResponses.push_back(&colliding.back());
        lod->addChild(p.object);
    }
    ScopedPool<IAllocator*> pool(responsePhysicsPool, sizeof(ResponsePhysics), 2);
    ResponsePhysics* own = ResponsePhysics::create();
    ASSERT_NE(own, nullptr);
    lod->setComponent(IID_IResponsePhysics, own);
    own->setOwner(lod);
    // With the limit at 1, the value 0 selects level 0 and 5 selects level 1, so the second round
    // fails unless the pass forces level 0.
    for (float value : {0.0f, 5.0f}) {
        lod->getLodSelector()->setCompareValue(value);
        own->setDirtyNextToCheck();
        EXPECT_EQ(own->getNextToCheck(), levelResponses[0]) << value;
        EXPECT_FALSE(forceLodLevelZero);
    }
    EXPECT_EQ(lod->getFirstChild(), lod->getChildren()[1]) << "outside the pass the selector decides";
    own->release();
    // The pool and the levels' responses go before the fixture.
    lod->setComponent(IID_IResponsePhysics, &lodResponse);
    lod->destroy();
    lod = nullptr;
}

TEST_F(LodObjectTest, InputIdsAndFlagsReachEveryLevel) {
    lodTemplate->addTemplate("level0");
    lodTemplate->addTemplate("level1");
    lodTemplate->setChildInputId(3, 1);
    // Levels that keep input ids, as every game object does.
    ClassTemplate levelTemplate("level", 37999);
    std::list<FakePhysicsNode> nodes;
    std::vector<IObject*> made;
    // The template has entries 0 and 1; index 7 stands for a level without an entry.
    for (int8_t index : {0, 1, 7}) {
        auto* o = new PlayerObject(&levelTemplate);
        o->setComponent(IID_IPhysicsNode, &nodes.emplace_back());
        lod->addChild(o);
        o->setTemplateChildIndex(index);
        o->setInputId(9);
        made.push_back(o);
    }

    lod->setInputId(5);
    EXPECT_EQ(lod->getInputId(), 5);
    EXPECT_EQ(made[0]->getInputId(), 5) << "no id in its entry: the object's";
    EXPECT_EQ(made[1]->getInputId(), 3) << "its entry's";
    EXPECT_EQ(made[2]->getInputId(), 9) << "no entry of that index: kept";

    lod->setChildrenFlags(0x20000, 0);
    for (IObject* o : made) EXPECT_TRUE(o->m_flags & 0x20000);
    // Destroyed here because the level template and the nodes are locals, gone before the
    // fixture's destructor would run.
    lod->destroy();
    lod = nullptr;
}

TEST_F(LodObjectTest, DestroyTakesEveryLevelWithIt) {
    CompositeObject* holder = part("holder");
    holder->addChild(lod);
    for (const char* name : {"level0", "level1"}) {
        auto* o = new CompositeObject(&levels.emplace_back(name, &log).objectTemplate);
        o->setComponent(IID_IPhysicsNode, &levels.back().node);
        lod->addChild(o);
    }
    EXPECT_GT(objects.used(), 3);
    // Taken right before the call, so the drop of 3 is due to the destroy alone; the holder is not
    // part of it.
    const int32_t before = objects.used();
    lod->destroy();
    lod = nullptr;
    EXPECT_EQ(holder->getFirstChild(), nullptr) << "it left its parent";
    EXPECT_EQ(objects.used(), before - 3) << "the object and both levels are gone";
}

}  // namespace
}  // namespace lodobjecttest
}  // namespace worldtest::lod
