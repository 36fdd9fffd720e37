/*
 * Checks the search for an object by class id, using one fixed tree whose nodes get their class
 * ids from templates. The search starts at the given object and goes along its later siblings
 * before it goes down into children, so it can return an object that is not below the start.
 */
#include "Engine/World/ObjectTreeSearch.h"

#include <gtest/gtest.h>

#include "GridFakes.h"
#include "WorldFakes.h"

namespace worldtest {
namespace objecttreesearchtest {
namespace {

// top -> [a -> [a1 (lod), a2 (effect)], b (stop class) -> [b1 (effect)], c (lod, disabled) -> [c1 (seat)],
// d (seat)]
class ObjectTreeSearchTest : public ::testing::Test {
protected:
    ObjectTreeSearchTest() {
        top = balls.make(Vec3(), 1, &plain);
        a = balls.make(Vec3(), 1, &plain);
        a1 = balls.make(Vec3(), 1, &lod);
        a2 = balls.make(Vec3(), 1, &effect);
        b = balls.make(Vec3(), 1, &stop);
        b1 = balls.make(Vec3(), 1, &effect);
        c = balls.make(Vec3(), 1, &lod);
        c1 = balls.make(Vec3(), 1, &seat);
        d = balls.make(Vec3(), 1, &seat);
        // Disabled directly in the flag word; c1 below it is a seat that a search from a must pass
        // over.
        c->m_flags |= disabled;
        top->adopt({a, b, c, d});
        a->adopt({a1, a2});
        b->adopt({b1});
        c->adopt({c1});
    }

    // The templates are declared before balls, so they are destroyed after the objects that were
    // made with them.
    GridTemplate plain{37999};
    GridTemplate lod{38055};
    GridTemplate seat{50374};
    GridTemplate stop{50370};
    GridTemplate effect{38004};
    Balls balls;
    Ball *top, *a, *a1, *a2, *b, *b1, *c, *c1, *d;
};

TEST_F(ObjectTreeSearchTest, LaterSiblingsComeBeforeChildrenAndStopsAndDisabledObjectsAreNotEntered) {
    struct Case {
        const char* name;
        IObject* from;
        uint32_t wanted;
        uint32_t stopAt;
        IObject* expected;
    };
    // From a, looking for 38004, the chain a, b, c, d has no match, and the children of b are
    // tried before those of a, giving b1. With 50370 as the stop, the chain ends at b, so only the
    // children of a remain and a2 is found. The value 0xFFFFFFFF matches no class in this tree and
    // so never stops a search.
    const Case cases[] = {
        {"the object itself", a1, 38055, 0xFFFFFFFF, a1},
        {"later siblings before any children", a, 50374, 0xFFFFFFFF, d},
        {"a later sibling's children before the object's own", a, 38004, 0xFFFFFFFF, b1},
        {"a stop ends its chain, children of earlier ones still count", a, 38004, 50370, a2},
        {"a disabled object is neither matched nor entered", c, 38055, 0xFFFFFFFF, nullptr},
        {"from the first child below the root", top->getFirstChild(), 38055, 50370, a1},
        {"a start of the stop class finds nothing", b, 50374, 50370, nullptr},
        {"none of the class", top, 99, 0xFFFFFFFF, nullptr},
        {"no object", nullptr, 38055, 0xFFFFFFFF, nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(findDescendantByClassId(k.from, k.wanted, k.stopAt), k.expected) << k.name;
}

}  // namespace
}  // namespace objecttreesearchtest
}  // namespace worldtest
