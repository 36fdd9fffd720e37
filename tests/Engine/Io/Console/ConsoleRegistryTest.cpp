/*
 * Checks how the registry finds commands by object and method name, using a private registry and
 * command list instead of the console's own. Commands add themselves to the list when constructed,
 * under the category set last, and a registry takes the whole list in one call. Lookups are
 * compared by command address, so the tests show which of several candidates was chosen: by exact
 * name, by activity, by get or set form, or by order of registration. Type aliases are tested
 * separately on an empty registry.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"

namespace consoleregistrytest {
namespace {

using namespace kesk::orn2;

// Commands of every kind on a registry of their own; activity is switched per command.
bool g_firstActive = true;
bool g_secondActive = true;
// Backs three of the property commands; sharing it does no harm because the tests compare command
// addresses, not values.
int32_t g_value = 0;
struct Holder {
    int32_t value = 0;
    int32_t read() const { return value; }
};
Holder g_holder;
// A null holder is what makes the command bound to it inactive, so flipping the flag changes its
// activity without registering anything again.
Holder* firstHolder() { return g_firstActive ? &g_holder : nullptr; }
Holder* secondHolder() { return g_secondActive ? &g_holder : nullptr; }
int32_t one() { return 1; }
int32_t two() { return 2; }
// Its command name is also the get form of the property Foo, which sets up the clash tested below.
int32_t getFoo() { return 3; }

// A property that can be set but not read, built directly on the base class. Its type table is
// static, so it already exists when the base constructor, which runs before any members are set
// up, receives the pointer.
class SetOnly final : public ConsoleObjectBaseImpl {
public:
    SetOnly(ConsoleObjectList& list, const char* name)
        : ConsoleObjectBaseImpl(list, CBKSetOnlyProperty, name, false, 1, 1, "void", s_types) {}
    bool checkActive() override { return true; }

private:
    static constexpr const char* s_types[1] = {"int"};
};

// Member order matters here. A category applies to the commands declared after it, and equal keys
// are settled by the order in which commands enter the list. The registry is built before the
// constructor body hands it the filled list.
class ConsoleRegistryTest : public ::testing::Test {
protected:
    ConsoleRegistryTest() {
        // The flags are globals, so an earlier test may have left them false.
        g_firstActive = g_secondActive = true;
        registry.registerConsoleObjects(list);
    }

    ConsoleObjectList list;
    ConsoleCategory category{"Obj", c_fullAccess};
    ConsoleMethod<&one> turnOnDebug{list, "turnOnDebug"};
    ConsoleMethod<&Holder::read> sameFirst{list, "same", &firstHolder};
    ConsoleMethod<&Holder::read> sameSecond{list, "same", &secondHolder};
    ConsoleField<&g_value> readWrite{list, "rw"};
    ConsoleReadOnlyField<&g_value> readOnly{list, "ro"};
    SetOnly setOnly{list, "so"};
    ConsoleMethod<&two> method{list, "method"};
    ConsoleMethod<&getFoo> getFooMethod{list, "getFoo"};
    ConsoleField<&g_value> foo{list, "Foo"};
    ConsoleCategory ab{"ab", c_fullAccess};
    ConsoleMethod<&one> abcd{list, "cd"};
    ConsoleCategory abc{"abc", c_fullAccess};
    ConsoleMethod<&two> abcD{list, "d"};
    ConsoleRegistry registry;
};

TEST_F(ConsoleRegistryTest, FindsByObjectAndMethodWithoutRegardToCase) {
    for (auto [object, name] : {std::pair{"Obj", "turnOnDebug"}, {"obj", "turnondebug"}, {"OBJ", "TURNONDEBUG"}})
        EXPECT_EQ(registry.findConsoleObject(object, name), &turnOnDebug) << object << "." << name;
    // findActive takes object and method already joined into one key.
    EXPECT_EQ(registry.findActive("objTURNONdebug"), &turnOnDebug);
    EXPECT_EQ(registry.findConsoleObject("Obj", "turnOnDebu"), nullptr);
    EXPECT_EQ(registry.findConsoleObject("Obj", "turnOnDebugX"), nullptr);
    EXPECT_EQ(registry.findConsoleObject("", ""), nullptr);
    // Names compare as strcasecmp does: a zero byte ends the text.
    EXPECT_EQ(registry.findConsoleObject("Obj", std::string_view("turnOnDebug\0junk", 16)), &turnOnDebug);
}

TEST(ConsoleRegistryGrowth, FindsEveryCommandAfterTheTableGrows) {
    // A deque does not move its strings when it grows at the end, so the c_str() pointers given to
    // the commands stay valid. The statics are destroyed in reverse order: commands first, then
    // the list, then the names.
    static std::deque<std::string> names;
    static ConsoleObjectList list;
    static std::vector<std::unique_ptr<ConsoleObject>> commands;
    for (int object = 0; object < 30; ++object) {
        names.push_back("Grow" + std::to_string(object));
        setConsoleCategory(names.back().c_str(), c_fullAccess);
        for (int method = 0; method < 100; ++method) {
            // The m keeps joined keys apart: Grow1 with m11 gives grow1m11, Grow11 with m1 gives
            // grow11m1.
            names.push_back("m" + std::to_string(method));
            commands.emplace_back(new ConsoleMethod<&one>(list, names.back().c_str()));
        }
    }
    ConsoleRegistry registry;
    registry.registerConsoleObjects(list);
    // Commands were created object by object, so GROW2 with M5 must be entry 2 * 100 + 5 = 205 of
    // the list.
    for (int object = 0; object < 30; ++object)
        for (int method = 0; method < 100; ++method)
            ASSERT_EQ(registry.findConsoleObject("GROW" + std::to_string(object), "M" + std::to_string(method)),
                      list[static_cast<size_t>(object * 100 + method)]);
    EXPECT_EQ(registry.findConsoleObject("Grow1", "m100"), nullptr);
}

TEST_F(ConsoleRegistryTest, TheFirstActiveOfEqualKeysWins) {
    EXPECT_EQ(registry.findConsoleObject("Obj", "same"), &sameFirst);
    // Activity is asked at lookup time: the same key moves on to the second command, then to none,
    // then back to the first.
    g_firstActive = false;
    EXPECT_EQ(registry.findConsoleObject("Obj", "same"), &sameSecond);
    g_secondActive = false;
    EXPECT_EQ(registry.findConsoleObject("Obj", "same"), nullptr);
    g_firstActive = true;
    EXPECT_EQ(registry.findConsoleObject("Obj", "same"), &sameFirst);
}

// (method name -> command found) with the "get" and "set" forms.
TEST_F(ConsoleRegistryTest, GetAndSetReachOnlySuitableProperties) {
    struct Case {
        const char* method;
        ConsoleObject* expected;
    };
    // The part after get or set must name a property that allows that access: setRo and getSo
    // fail, and so do both forms of a plain method. A bare "get" leaves no name to look up.
    const Case cases[] = {
        {"getRw", &readWrite}, {"setRw", &readWrite}, {"GETRW", &readWrite},
        {"getRo", &readOnly},  {"setRo", nullptr},    {"getSo", nullptr},
        {"setSo", &setOnly},   {"getMethod", nullptr}, {"setMethod", nullptr},
        {"getFoo", &getFooMethod},  // an exact command comes before the property
        {"setFoo", &foo},      {"get", nullptr},      {"ge", nullptr},
        {"fetchRw", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(registry.findConsoleObject("obj", c.method), c.expected) << c.method;
}

TEST_F(ConsoleRegistryTest, KeysJoinObjectAndMethodWithoutSeparator) {
    // Both ab + cd and abc + d make the key abcd. The command under ab was registered first and is
    // active, so it answers for each split, even a + BCD.
    EXPECT_EQ(registry.findConsoleObject("ab", "cd"), &abcd);
    EXPECT_EQ(registry.findConsoleObject("abc", "d"), &abcd);
    EXPECT_EQ(registry.findConsoleObject("a", "BCD"), &abcd);
    EXPECT_EQ(registry.findActive("abcd"), &abcd);
}

TEST_F(ConsoleRegistryTest, AllObjectsKeepRegistrationOrderAndNothingUnregisters) {
    // The full list also keeps commands that lookup passes over, such as the second "same" and the
    // later abcd.
    ASSERT_EQ(registry.getAllObjects().size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(registry.getAllObjects()[i], list[i]);
    EXPECT_FALSE(registry.unregisterConsoleObjects(list));
    EXPECT_EQ(registry.findConsoleObject("Obj", "turnOnDebug"), &turnOnDebug);
}

TEST(ConsoleRegistryTypeAlias, FirstMappingOfAnExactTextWins) {
    ConsoleRegistry registry;
    EXPECT_TRUE(registry.addTypeAlias("std::string", "string"));
    EXPECT_TRUE(registry.addTypeAlias("IObject*", "object"));
    EXPECT_FALSE(registry.addTypeAlias("IObject*", "thing"));
    EXPECT_EQ(registry.getTypeAlias("IObject*"), "object");
    EXPECT_EQ(registry.getTypeAlias("std::string"), "string");
    // Unlike command names, type texts are compared with regard to case, and a text without a
    // mapping comes back unchanged.
    EXPECT_EQ(registry.getTypeAlias("std::String"), "std::String");
    EXPECT_EQ(registry.getTypeAlias("int"), "int");
}

}  // namespace
}  // namespace consoleregistrytest
