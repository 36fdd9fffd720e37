/*
 * Pins down the exact text and bookkeeping of the memory statistics. The first tests fill a local
 * MemoryUsageTable through add and remove, then compare whole report strings, so column widths,
 * rounding and sort order all count as part of the contract. The later ones go through the free
 * functions, which work on state shared by the whole process: one usage table, one MemoryStatus
 * and the trace flags. Those tests therefore use a distinctive owner name or reset what they
 * changed, while formatMemoryInfo is checked on a MemoryStatus built by hand.
 */
#include "Engine/Core/MemoryStats.h"

#include <gtest/gtest.h>

#include <string>

namespace memorystatstest {
namespace {

using namespace kesk::orn2;

// Expected when nothing is recorded and the total passed in is 0. The shares must then print as
// 0.0% rather than the result of a division by zero. The Total line carries no percentage.
const char* const c_emptySummary =
    "Graphics memory:    0.0      k (0.0%)\n"
    "Instance memory:    0.0      k (0.0%)\n"
    "Other memory:       0.0      k (0.0%)\n"
    "Unknown memory:     0.0      k (0.0%)\n"
    "Total memory:       0.0      k\n";

// Two loads of the same animation file.
MemoryUsageTable twoAnimations() {
    MemoryUsageTable t;
    t.add("Animation", "", "anims/run.baf", 1000);
    // Same category, name and owner as the add above, so both land in one record with count 2 and
    // 2000 bytes, not in two owner lines.
    t.add("Animation", "", "anims/run.baf", 1000);
    return t;
}

// avgSize is in bytes (2000 / 2 = 1000.0), but totSize is in units of 1024 bytes: 2000 / 1024 =
// 1.95, printed as 2.0.
const char* const c_animationCategory =
    "G Animation                     num: 2     avgSize 1000.0    totSize: 2.0  k\n";
const char* const c_animationName =
    "1                                     num: 2     avgSize 1000.0    totSize: 2.0  k\n";
const char* const c_animationOwner =
    "            anims/run.baf                   num: 2     avgSize 1000.0    totSize: 2.0  k\n";
// Unknown is the total minus the three groups. With a total of 0 and 2.0 k of graphics memory it
// comes out as -2.0, so a negative figure here is expected and not clamped.
const char* const c_animationSummary =
    "Graphics memory:    2.0      k (0.0%)\n"
    "Instance memory:    0.0      k (0.0%)\n"
    "Other memory:       0.0      k (0.0%)\n"
    "Unknown memory:     -2.0     k (0.0%)\n"
    "Total memory:       0.0      k\n";

// The index picks the view. Above 10000 gives categories and summary; 0 gives categories, names
// and summary; -1 adds the owners; other negatives act like 0. From 1 to 10000 it is the number of
// a name, giving that name with its owners and no summary, or an empty string if no name has that
// number. The boundary cases are 10000, still a name number, and 10001, the first category view.
TEST(MemoryUsageTable, ReportIndexSelectsCategoriesNamesAndOwners) {
    const MemoryUsageTable t = twoAnimations();
    // std::string copies rather than the raw constants, because two const char pointers cannot be
    // joined with + in the table below.
    const std::string category = c_animationCategory, name = c_animationName, owner = c_animationOwner,
                      summary = c_animationSummary;
    const struct {
        int32_t index;
        std::string expected;
    } cases[] = {
        {10001, category + summary},
        {1, name + owner},
        {0, category + name + summary},
        {-1, category + name + owner + summary},
        {2, ""},
        {10000, ""},
        {-7, category + name + summary},
        {20000, category + summary},
    };
    for (const auto& c : cases) EXPECT_EQ(t.report(c.index, 0), c.expected) << "index " << c.index;
}

TEST(MemoryUsageTable, EmptyTableGivesOnlyTheSummary) {
    const MemoryUsageTable t;
    EXPECT_EQ(t.report(10001, 0), c_emptySummary);
    EXPECT_EQ(t.report(-1, 0), c_emptySummary);
    EXPECT_EQ(t.report(5, 0), "");
}

TEST(MemoryUsageTable, CategoriesAreSortedIntoTheirGroups) {
    const struct {
        const char* category;
        const char* key;
    } cases[] = {
        {"Texture", "G Texture"},
        {"Effect", "G Effect"},
        {"ObjectTemplate", "G ObjectTemplate"},
        {"ObjectInstance", "I ObjectInstance"},
        {"GeometryInstance", "I GeometryInstance"},
        {"BoneAnimation", "O BoneAnimation"},
        {"animation", "O animation"},  // exact match only
        {"StandardMeshTemplate", "O StandardMeshTemplate"},
        {"", "O "},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoryUsageTable::categoryKey(c.category), c.key) << c.category;
}

// With a total of 8192 bytes, graphics holds 2048 (25%), while instance and other hold 1024 each
// (12.5%). The 4096 bytes left over appear as Unknown, 50%.
TEST(MemoryUsageTable, SummaryAddsGroupsAndSharesOfUsedMemory) {
    MemoryUsageTable t;
    t.add("Texture", "tex", "a.dds", 2048);
    t.add("ObjectInstance", "obj", "tank", 1024);
    t.add("BoneAnimation", "Skin", "soldier.ske", 512);
    t.add("BoneAnimation", "Skin", "pilot.ske", 512);
    // Categories in byte order of their keys: G, I, O.
    EXPECT_EQ(t.report(10001, 8192),
              "G Texture                       num: 1     avgSize 2048.0    totSize: 2.0  k\n"
              "I ObjectInstance                num: 1     avgSize 1024.0    totSize: 1.0  k\n"
              "O BoneAnimation                 num: 2     avgSize 512.0     totSize: 1.0  k\n"
              "Graphics memory:    2.0      k (25.0%)\n"
              "Instance memory:    1.0      k (12.5%)\n"
              "Other memory:       1.0      k (12.5%)\n"
              "Unknown memory:     4.0      k (50.0%)\n"
              "Total memory:       8.0      k\n");
    // Names are numbered across categories in walking order.
    EXPECT_EQ(t.report(3, 8192),
              "3     Skin                            num: 2     avgSize 512.0     totSize: 1.0  k\n"
              "            pilot.ske                       num: 1     avgSize 512.0     totSize: 0.5  k\n"
              "            soldier.ske                     num: 1     avgSize 512.0     totSize: 0.5  k\n");
}

// A record whose bytes and count are both back at 0 prints nothing, yet still uses up its number:
// "a" keeps 1, so "b" stays 2. Index 1 therefore gives an empty string, and a number noted from an
// earlier report still means the same name.
TEST(MemoryUsageTable, ZeroedRecordsVanishButKeepTheirNumber) {
    MemoryUsageTable t;
    t.add("Effect", "a", "x", 300);
    t.remove("Effect", "a", "x", 300);
    t.add("Effect", "b", "y", 100);
    EXPECT_EQ(t.record("Effect", "a", "x").bytes, 0);
    EXPECT_EQ(t.record("Effect", "a", "x").count, 0);
    EXPECT_EQ(t.report(1, 0), "");
    EXPECT_EQ(t.report(2, 0),
              "2     b                               num: 1     avgSize 100.0     totSize: 0.1  k\n"
              "            y                               num: 1     avgSize 100.0     totSize: 0.1  k\n");
    EXPECT_EQ(t.report(-1, 0),
              "G Effect                        num: 1     avgSize 100.0     totSize: 0.1  k\n"
              "2     b                               num: 1     avgSize 100.0     totSize: 0.1  k\n"
              "            y                               num: 1     avgSize 100.0     totSize: 0.1  k\n"
              "Graphics memory:    0.1      k (0.0%)\n"
              "Instance memory:    0.0      k (0.0%)\n"
              "Other memory:       0.0      k (0.0%)\n"
              "Unknown memory:     -0.1     k (0.0%)\n"
              "Total memory:       0.0      k\n");
}

// Category figures are the sums of their names: bytes -2048 + 500 = -1548, count -1 + 0 = -1, so
// the average is 1548.0 and the size -1.5 k. Name "m" has count 0 but 500 bytes left, so it is
// still listed, with an average of 0.0 instead of a division by zero.
TEST(MemoryUsageTable, UnmatchedRemovalsShowNegativeValuesAndZeroCountsDivideToZero) {
    MemoryUsageTable t;
    t.remove("Misc", "n", "o", 2048);  // no add: bytes and count go below zero
    t.add("Misc", "m", "o", 1000);
    t.remove("Misc", "m", "o", 500);  // count back to 0 with bytes left
    EXPECT_EQ(t.report(-1, 0),
              "O Misc                          num: -1    avgSize 1548.0    totSize: -1.5 k\n"
              "1     m                               num: 0     avgSize 0.0       totSize: 0.5  k\n"
              "            o                               num: 0     avgSize 0.0       totSize: 0.5  k\n"
              "2     n                               num: -1    avgSize 2048.0    totSize: -2.0 k\n"
              "            o                               num: -1    avgSize 2048.0    totSize: -2.0 k\n"
              "Graphics memory:    0.0      k (0.0%)\n"
              "Instance memory:    0.0      k (0.0%)\n"
              "Other memory:       -1.5     k (0.0%)\n"
              "Unknown memory:     1.5      k (0.0%)\n"
              "Total memory:       0.0      k\n");
}

TEST(MemoryStats, GlobalTableFeedsTheSystemReport) {
    // The table outlives this test, and 4096 bytes stay recorded under this owner afterwards. The
    // distinctive name keeps the exact byte and count checks clear of records made elsewhere.
    const std::string owner = "MemoryStatsTest.global";
    addMemoryUsage("StandardMeshTemplate", "StandardMesh", owner, 4096);
    addMemoryUsage("StandardMeshTemplate", "StandardMesh", owner, 1024);
    EXPECT_EQ(getMemoryUsageRecord("StandardMeshTemplate", "StandardMesh", owner).bytes, 5120);
    EXPECT_EQ(getMemoryUsageRecord("StandardMeshTemplate", "StandardMesh", owner).count, 2);
    removeMemoryUsage("StandardMeshTemplate", "StandardMesh", owner, 1024);
    EXPECT_EQ(getMemoryUsageRecord("StandardMeshTemplate", "StandardMesh", owner).bytes, 4096);
    // Equal only if the free functions above feed the very table that memoryUsageTable returns,
    // and if the system report works with a total of 0. Another total would change the Unknown and
    // Total lines.
    EXPECT_EQ(systemMemoryReport(-1), memoryUsageTable().report(-1, 0));
    // Owner lines are indented by twelve spaces, so this finds the owner's own line in the full
    // listing.
    EXPECT_NE(systemMemoryReport(-1).find("            " + owner), std::string::npos);
}

TEST(MemoryStats, InfoReportPrintsTwentyZeroLines) {
    EXPECT_EQ(memoryInfoReport(),
              "Used:      0.00M (0M 0k)\n"
              "Available: 0.00M (0M 0k)\n"
              "Total:     0.00M (0M 0k)\n"
              "----------------------\n"
              "Static:                  0.00M (0M 0k)\n"
              "new allocated:           0.00M (0M 0k 0b)\n"
              "kesk_new allocated:       0.00M (0M 0k 0b)\n"
              "small new allocated:      0.00M (0M 0k 0b)\n"
              "small kesk_new allocated: 0.00M (0M 0k 0b)\n"
              "Other allocated:          0.00M (0M 0k)\n"
              "--------------------------------\n"
              "Num new allocations:           0\n"
              "Num new allocation calls:      0\n"
              "Num kesk_new allocations:      0\n"
              "Num kesk_new allocation calls: 0\n"
              "--------------------------------\n"
              "Num new small allocations:           0\n"
              "Num new small allocation calls:      0\n"
              "Num kesk_new small allocations:      0\n"
              "Num kesk_new small allocation calls: 0\n");
}

// Every figure gets a different value, so a line that reads the wrong field shows up. The decimal
// figure is rounded while the parts in brackets are cut off: 0xFFFFFFFF prints as 4096.00M but
// 4095M 1023k, and 1536 bytes as 0.00M but 1k. The byte part appears only on the four allocation
// kinds, so the 7 odd bytes of usedMemory are dropped.
TEST(MemoryStats, InfoReportTakesEachLineFromItsOwnFigure) {
    MemoryStatus s;
    s.usedMemory = (3u << 20) + (5u << 10) + 7;  // 3M 5k 7b
    s.availableMemory = 1u << 30;
    s.totalMemory = 0xFFFFFFFFu;
    s.staticMemory = 1536;
    s.allocatedBytes[AKNew] = (2u << 20) + 1023;
    s.allocatedBytes[AKKeskNew] = 1;
    s.allocatedBytes[AKSmallNew] = 1024;
    s.allocatedBytes[AKSmallKeskNew] = 1u << 20;
    s.otherAllocated = 512;
    for (int k = 0; k < c_allocationKindCount; ++k) {
        // The kind is the array index, so the expected 10 to 13 and 20 to 23 also fix the order of
        // the kinds: new, kesk_new, small new, small kesk_new.
        s.allocations[k] = 10u + k;
        s.allocationCalls[k] = 20u + k;
    }
    EXPECT_EQ(formatMemoryInfo(s),
              "Used:      3.00M (3M 5k)\n"
              "Available: 1024.00M (1024M 0k)\n"
              "Total:     4096.00M (4095M 1023k)\n"
              "----------------------\n"
              "Static:                  0.00M (0M 1k)\n"
              "new allocated:           2.00M (2M 0k 1023b)\n"
              "kesk_new allocated:       0.00M (0M 0k 1b)\n"
              "small new allocated:      0.00M (0M 1k 0b)\n"
              "small kesk_new allocated: 1.00M (1M 0k 0b)\n"
              "Other allocated:          0.00M (0M 0k)\n"
              "--------------------------------\n"
              "Num new allocations:           10\n"
              "Num new allocation calls:      20\n"
              "Num kesk_new allocations:      11\n"
              "Num kesk_new allocation calls: 21\n"
              "--------------------------------\n"
              "Num new small allocations:           12\n"
              "Num new small allocation calls:      22\n"
              "Num kesk_new small allocations:      13\n"
              "Num kesk_new small allocation calls: 23\n");
}

TEST(MemoryStats, UpdateZeroesThePlatformFigures) {
    // Bound by reference on purpose: the second call's result is ignored, and the checks on s pass
    // only because both calls work on the same object.
    MemoryStatus& s = updateMemoryStatus();
    s.usedMemory = 77;
    s.totalMemory = 5;
    s.further[1] = 3;
    updateMemoryStatus();
    EXPECT_EQ(s.usedMemory, 0u);
    EXPECT_EQ(s.totalMemory, 0u);
    EXPECT_EQ(s.further[1], 0u);
}

// With nothing to list, the text is the same for a huge count, a negative one and after a reset of
// the diff.
TEST(MemoryStats, AllocationListingsAndTraces) {
    EXPECT_EQ(listAllocations(1000000), "No allocations.");
    EXPECT_EQ(listAllocations(-3), "No allocations.");
    EXPECT_EQ(listDiffAllocations(5, false), "No allocations.");
    resetDiffAllocations();
    EXPECT_EQ(listDiffAllocations(5, false), "No allocations.");

    setAllocationTrace(AKSmallNew, true);
    // Kinds run from 0 to 3, so -1 and 4 lie just outside. Setting them must leave the other flags
    // alone, and reading 4 gives false.
    setAllocationTrace(-1, true);
    setAllocationTrace(4, true);
    EXPECT_TRUE(getAllocationTrace(AKSmallNew));
    EXPECT_FALSE(getAllocationTrace(AKNew));
    EXPECT_FALSE(getAllocationTrace(AKSmallKeskNew));
    EXPECT_FALSE(getAllocationTrace(4));
    // Also puts the shared flag back to off for whatever runs later in the process.
    setAllocationTrace(AKSmallNew, false);
    EXPECT_FALSE(getAllocationTrace(AKSmallNew));
}

}  // namespace
}  // namespace memorystatstest
