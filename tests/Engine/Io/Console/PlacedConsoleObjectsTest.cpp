#include "Engine/Io/Console/PlacedConsoleObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleBinding.h"

namespace placedconsoleobjectstest {
namespace {

using namespace kesk::orn2;

int32_t g_value = 0;
struct Holder {
    int32_t value = 0;
    int32_t read() const { return value; }
};
Holder g_holder;
Holder* holder() { return &g_holder; }

const ConsoleSection c_sections[] = {{"Alpha", c_fullAccess}, {"Beta", c_endUserAccess}};

std::vector<std::string> names(const ConsoleObjectList& list) {
    std::vector<std::string> out;
    for (ConsoleObject* command : list) out.emplace_back(command->getMethodName());
    return out;
}

// Commands built out of order, the sections interleaved and one place given twice, as files initialised in any
// order would build them: the list follows the places, and each command has its own section's category although
// another category was opened in between.
TEST(PlacedConsoleObjectsTest, TheListFollowsThePlacesWhateverTheBuildOrder) {
    PlacedConsoleObjects placed{std::span<const ConsoleSection>(c_sections)};
    ConsoleField<&g_value> b2(placed.at(1, 2), "b2");
    ConsoleMethod<&Holder::read> a3(placed.at(0, 3), "a3", &holder);
    ConsoleCategory other("Other", c_totalAccess);
    ConsoleField<&g_value> b1(placed.at(1, 1), "b1");
    ConsoleField<&g_value> a1(placed.at(0, 1), "a1");
    ConsoleField<&g_value> a3Again(placed.at(0, 3), "a3Again");

    EXPECT_EQ(names(placed.list()), (std::vector<std::string>{"a1", "a3", "a3Again", "b1", "b2"}));

    struct Case {
        const ConsoleObject* command;
        const char* objectName;
        int32_t access;
        int32_t section;
        int32_t row;
    };
    for (const Case& c : {Case{&a1, "Alpha", c_fullAccess, 0, 1}, Case{&a3, "alpha", c_fullAccess, 0, 3},
                          Case{&a3Again, "Alpha", c_fullAccess, 0, 3}, Case{&b1, "Beta", c_endUserAccess, 1, 1},
                          Case{&b2, "Beta", c_endUserAccess, 1, 2}}) {
        SCOPED_TRACE(c.command->getMethodName());
        EXPECT_STREQ(c.command->getObjectName(), c.objectName);
        EXPECT_EQ(c.command->getAccessMask(), c.access);
        int32_t section = -1;
        int32_t row = -1;
        EXPECT_TRUE(placed.placeOf(c.command, section, row));
        EXPECT_EQ(section, c.section);
        EXPECT_EQ(row, c.row);
    }

    // A command built later goes to its place in the list already handed out.
    ConsoleField<&g_value> a2(placed.at(0, 2), "a2");
    EXPECT_EQ(names(placed.list()), (std::vector<std::string>{"a1", "a2", "a3", "a3Again", "b1", "b2"}));

    ConsoleObjectList elsewhere;
    ConsoleField<&g_value> stray(elsewhere, "stray");
    int32_t section = 7;
    int32_t row = 7;
    EXPECT_FALSE(placed.placeOf(&stray, section, row));
    EXPECT_EQ(section, 7);
    EXPECT_EQ(row, 7);
}

}  // namespace
}  // namespace placedconsoleobjectstest
