#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIHandleTable.h"

namespace aihandletabletest {
namespace {

using kesk::vd::ai::AIHandleTable;
using kesk::vd::ai::Information;

// One step of a scenario. Objects are numbered by the allocation that entered them (the first allocation enters
// object 0), or named by the step that puts them in.
enum class Op {
    Allocate,  // b: the handle expected
    Fill,      // a allocations; b: the last handle expected
    Release,   // a: the handle
    Churn,     // a releases, each of the handle given last (the first: the last Allocate's or Fill's) followed by
               // an allocation; b: the last handle expected
    Resolve,   // a: the handle; b: the object expected, -1 for none
    Replace,   // a: the handle; b: the object put behind it
    Ends,      // a: head, b: tail
};

struct Step {
    Op op;
    uint32_t a = 0;
    int64_t b = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class AIHandleTableTest : public ::testing::TestWithParam<Case> {
protected:
    Information* object(int64_t number) { return reinterpret_cast<Information*>(&m_objects[size_t(number)]); }

    uint32_t allocate(AIHandleTable& table) { return m_last = table.allocate(object(m_entered++)); }

    void run(AIHandleTable& table, const Step& step) {
        switch (step.op) {
            case Op::Allocate: EXPECT_EQ(allocate(table), step.b); break;
            case Op::Fill:
                for (uint32_t i = 0; i < step.a; ++i) allocate(table);
                EXPECT_EQ(m_last, step.b);
                break;
            case Op::Release: table.release(step.a); break;
            case Op::Churn:
                for (uint32_t i = 0; i < step.a; ++i) {
                    table.release(m_last);
                    allocate(table);
                }
                EXPECT_EQ(m_last, step.b);
                break;
            case Op::Resolve:
                EXPECT_EQ(table.resolve(step.a), step.b < 0 ? nullptr : object(step.b)) << "handle " << step.a;
                break;
            case Op::Replace: table.replace(step.a, object(step.b)); break;
            case Op::Ends:
                EXPECT_EQ(table.getHead(), step.a);
                EXPECT_EQ(table.getTail(), uint32_t(step.b));
                break;
        }
    }

    std::vector<char> m_objects = std::vector<char>(140000);
    int64_t m_entered = 0;
    uint32_t m_last = 0;
};

TEST_P(AIHandleTableTest, Scenario) {
    auto table = std::make_unique<AIHandleTable>();
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        run(*table, step);
        if (::testing::Test::HasFailure()) return;
    }
}

constexpr uint32_t c_slots = AIHandleTable::c_slotCount;

INSTANTIATE_TEST_SUITE_P(
    Cases, AIHandleTableTest,
    ::testing::Values(
        Case{"FirstHandlesAreOneAndTwo",
             {{Op::Ends, 1, c_slots},
              {Op::Allocate, 0, 1},
              {Op::Allocate, 0, 2},
              {Op::Resolve, 1, 0},
              {Op::Resolve, 2, 1},
              {Op::Resolve, 0, -1},
              // A free slot whose serial happens to match names nothing.
              {Op::Resolve, 3, -1},
              {Op::Ends, 3, c_slots}}},
        // The released slot goes to the back of the free list: slot 3 is next, and slot 1 comes back only after
        // slots 3 to 65,535, with its serial raised.
        Case{"AReleasedSlotComesBackLast",
             {{Op::Allocate, 0, 1},
              {Op::Allocate, 0, 2},
              {Op::Release, 1},
              {Op::Resolve, 1, -1},
              {Op::Ends, 3, 1},
              {Op::Allocate, 0, 3},
              {Op::Fill, c_slots - 3, c_slots},
              {Op::Allocate, 0, 65537},
              {Op::Resolve, 65537, 65535},
              {Op::Resolve, 1, -1},
              {Op::Ends, 0, 0}}},
        Case{"ASecondReleaseOfOneHandleChangesNothing",
             {{Op::Allocate, 0, 1},
              {Op::Allocate, 0, 2},
              {Op::Release, 1},
              {Op::Release, 1},
              {Op::Ends, 3, 1},
              {Op::Fill, c_slots - 2, c_slots},
              {Op::Allocate, 0, 65537},
              {Op::Allocate, 0, 0}}},
        Case{"AFullTableAnswersZeroUntilARelease",
             {{Op::Fill, c_slots, c_slots},
              {Op::Ends, 0, 0},
              {Op::Allocate, 0, 0},
              {Op::Release, 700},
              {Op::Ends, 700, 700},
              {Op::Allocate, 0, (1 << 16) | 700},
              {Op::Ends, 0, 0},
              {Op::Allocate, 0, 0}}},
        // With every other slot taken slot 65,535 is handed out at once. Its serial skips 65,535, which would
        // make the handle that stands for none: after 65,535 releases the serial is 0 again, and the handle
        // issued first names the slot's current object.
        Case{"TheLastSlotsSerialComesRoundWithoutTheNoneHandle",
             {{Op::Fill, c_slots, c_slots},
              {Op::Churn, 65534, 0xFFFEFFFFu},
              {Op::Resolve, 0xFFFEFFFFu, c_slots + 65533},
              {Op::Resolve, 0xFFFFFFFFu, -1},
              {Op::Release, 0xFFFFFFFFu},
              {Op::Resolve, 0xFFFEFFFFu, c_slots + 65533},
              {Op::Churn, 1, c_slots},
              {Op::Resolve, c_slots, c_slots + 65534},
              {Op::Resolve, 0xFFFFFFFFu, -1}}},
        // A handle whose serial has come round while its slot is free must not put the slot on the list twice.
        Case{"AStaleHandleOfAFreeSlotIsNotReleased",
             {{Op::Fill, c_slots, c_slots},
              {Op::Churn, 65534, 0xFFFEFFFFu},
              {Op::Release, 0xFFFEFFFFu},
              {Op::Ends, c_slots, c_slots},
              {Op::Release, c_slots},
              {Op::Ends, c_slots, c_slots},
              {Op::Allocate, 0, c_slots},
              {Op::Allocate, 0, 0}}},
        Case{"ReplaceKeepsAHandleThatResolves",
             {{Op::Allocate, 0, 1},
              {Op::Replace, 1, 5000},
              {Op::Resolve, 1, 5000},
              {Op::Release, 1},
              {Op::Replace, 1, 6000},
              {Op::Resolve, 1, -1},
              {Op::Replace, 65537, 6000},
              {Op::Resolve, 65537, -1},
              {Op::Ends, 2, 1}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace aihandletabletest
