// The spare lists plan nodes take their lists from: what a list given keeps, the order lists come back in, and
// what is let go.
#include <gtest/gtest.h>

#include <vector>

#include "AI/AIBotActionPlan/SpareLists.h"

namespace spareliststest {
namespace {

using kesk::vd::ai::SpareLists;

// Buffers are told apart by their addresses: a list that comes back with the same data() pointer
// kept its storage, while its elements are gone.
TEST(SpareListsTest, AGivenListComesBackEmptyWithItsStorageTheLastGivenFirst) {
    SpareLists<int> spares;
    std::vector<int> fresh = spares.take();
    EXPECT_TRUE(fresh.empty());
    EXPECT_GE(fresh.capacity(), SpareLists<int>::c_leastRoom) << "nothing given yet: a new list with room";

    std::vector<int> small{1};
    std::vector<int> large{1, 2, 3, 4, 5, 6, 7, 8};
    // Both addresses are noted before the lists are given, because afterwards the storage belongs
    // to the spares and the local vectors no longer lead to it.
    const int* smallStorage = small.data();
    const int* largeStorage = large.data();
    spares.give(small);
    spares.give(large);
    EXPECT_EQ(spares.size(), 2u);

    std::vector<int> first = spares.take();
    EXPECT_EQ(first.data(), largeStorage) << "the last given comes first";
    EXPECT_TRUE(first.empty());
    // The large list was built from eight elements, so its buffer has room for at least eight.
    EXPECT_GE(first.capacity(), 8u);
    std::vector<int> second = spares.take();
    EXPECT_EQ(second.data(), smallStorage);
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(spares.size(), 0u) << "all taken";
}

TEST(SpareListsTest, AListWithoutStorageOrPastTheMostKeptIsLetGo) {
    SpareLists<int> spares;
    // A default-made vector has no buffer worth keeping, so giving it must leave the count at 0.
    std::vector<int> empty;
    spares.give(empty);
    EXPECT_EQ(spares.size(), 0u);

    for (size_t i = 0; i < SpareLists<int>::c_mostSpares; ++i) {
        // Each list holds one element so that it has storage; an empty one would be refused and
        // the count would never reach the limit.
        std::vector<int> list{int(i)};
        spares.give(list);
    }
    EXPECT_EQ(spares.size(), SpareLists<int>::c_mostSpares);
    std::vector<int> oneMore{7};
    spares.give(oneMore);
    EXPECT_EQ(spares.size(), SpareLists<int>::c_mostSpares);
    EXPECT_EQ(oneMore, std::vector<int>{7}) << "a list not kept is left to its owner as it was";
}

}  // namespace
}  // namespace spareliststest
