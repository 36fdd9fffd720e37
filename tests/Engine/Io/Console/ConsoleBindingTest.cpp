/*
 * Checks the layer that turns C++ functions, variables and members into console commands working
 * on text. The tests look a command up in the registry, compare its declared fields, then call it
 * with string arguments and compare the returned text and the effect on the test module's globals.
 * tryInvoke() gives 0 when the call was made and otherwise the position, counted from 1, of the
 * argument that did not convert. The last two tests use ConsoleValueIo directly, the conversion
 * between text and single values. Globals such as g_name, g_target and the call record outlive a
 * test, so a test that relies on them sets them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "ConsoleTestModule.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"

namespace consolebindingtest {
namespace {

using namespace kesk::orn2;
using namespace consoletest;

// Registers the module before each lookup, so a test does not depend on another having run first.
// The caller has to check for nullptr.
ConsoleObject* find(const char* object, const char* method) {
    registerTestModule();
    return consoleRegistry.findConsoleObject(object, method);
}

// Joins the type names of all arguments up to the maximum, optional ones included: Test.add, which
// takes 2 to 3, gives "int int int". A command without arguments gives an empty string.
std::string typesOf(ConsoleObject* c) {
    std::string out;
    for (int32_t i = 0; i < c->getMaxArguments(); ++i) out += std::string(i ? " " : "") + c->getArgumentType(i);
    return out;
}

TEST(ConsoleBinding, DeclarationsFillTheCommandFields) {
    struct Case {
        const char* object;
        const char* method;
        int32_t kind;
        const char* objectName;
        int32_t access;
        int32_t min, max;
        const char* returnType;
        const char* argumentTypes;
        bool dynamic;
    };
    // The argument range tells the kinds apart: a read/write property takes 0 to 1, a read-only
    // one 0, and a set-only one exactly 1 with return type void. For a method, a minimum below the
    // maximum means trailing arguments may be left out, as with add and record.
    const Case cases[] = {
        {"Test", "add", CBKMethod, "Test", c_fullAccess, 2, 3, "int", "int int int", false},
        {"Test", "concat", CBKMethod, "Test", c_fullAccess, 2, 2, "std::string", "std::string std::string", false},
        {"Test", "record", CBKMethod, "Test", c_fullAccess, 1, 2, "void", "int std::string", false},
        {"Test", "swapVec", CBKMethod, "Test", c_fullAccess, 1, 1, "Vec3", "Vec3", false},
        {"Test", "name", CBKProperty, "Test", c_fullAccess, 0, 1, "std::string", "std::string", false},
        {"Test", "count", CBKReadOnlyProperty, "Test", c_fullAccess, 0, 0, "int", "", false},
        {"Test", "flag", CBKProperty, "Test", c_fullAccess, 0, 1, "bool", "bool", false},
        {"Test", "countField", CBKReadOnlyProperty, "Test", c_fullAccess, 0, 0, "int", "", false},
        {"Test", "u32", CBKProperty, "Test", c_fullAccess, 0, 1, "U32", "U32", false},
        {"Test", "tenArgs", CBKMethod, "Test", c_fullAccess, 10, 10, "std::string",
         "int int int int int int int int int int", false},
        {"Test", "setOnly", CBKSetOnlyProperty, "Test", c_fullAccess, 1, 1, "void", "int", false},
        {"Test", "fixedTwice", CBKMethod, "Test", c_fullAccess, 1, 1, "I32", "I32", false},
        {"Open", "ping", CBKMethod, "Open", c_endUserAccess, 0, 0, "std::string", "", false},
        {"Archive", "secret", CBKMethod, "Archive", c_archiveScriptAccess, 0, 0, "std::string", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + "." + c.method);
        ConsoleObject* command = find(c.object, c.method);
        // Leaves the whole test on a null command, since the checks below dereference it; later
        // rows are then not run.
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->getKind(), c.kind);
        EXPECT_STREQ(command->getObjectName(), c.objectName);
        EXPECT_STREQ(command->getMethodName(), c.method);
        EXPECT_EQ(command->getAccessMask(), c.access);
        EXPECT_EQ(command->getMinArguments(), c.min);
        EXPECT_EQ(command->getMaxArguments(), c.max);
        EXPECT_STREQ(command->getReturnType(), c.returnType);
        // typesOf() returns a std::string, so EXPECT_EQ compares the text here. The names above
        // are plain char pointers and need EXPECT_STREQ.
        EXPECT_EQ(typesOf(command), c.argumentTypes);
        EXPECT_EQ(command->isDynamic(), c.dynamic);
        // The index c.max is one past the last argument and must give nullptr: index 3 for add,
        // index 0 for a command without arguments.
        EXPECT_EQ(command->getArgumentType(c.max), nullptr);
        EXPECT_EQ(command->getWrappedObject(), nullptr);
        EXPECT_FALSE(command->hasAnnotation());
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ(command->getAnnotationValues(), (std::pair<uint32_t, uint32_t>(0, 0)));
    }
}

TEST(ConsoleBinding, DynamicCommandsUseTheLoweredNameAndFollowTheirTarget) {
    registerTestModule();
    // With no target the registered command is not found at all, so the lookup has to be repeated
    // once g_target is set.
    g_target = nullptr;
    EXPECT_EQ(consoleRegistry.findConsoleObject("Target", "value"), nullptr);
    Target t;
    t.value = 5;
    g_target = &t;
    ConsoleObject* value = consoleRegistry.findConsoleObject("Target", "value");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->getObjectName(), "target");
    EXPECT_TRUE(value->isDynamic());
    EXPECT_EQ(value->invoke(nullptr, 0), "5");
    const std::string nine[] = {"9"};
    EXPECT_EQ(value->invoke(nine, 1), "");
    EXPECT_EQ(t.value, 9);
    // The target is looked up at each call: a second instance gets the next call.
    Target other;
    other.value = 100;
    g_target = &other;
    const std::string three[] = {"3"};
    // The expected 106 builds on the 100 in other, while t still holds 9. The lookup also accepts
    // the lowered object name.
    EXPECT_EQ(consoleRegistry.findConsoleObject("target", "twice")->invoke(three, 1), "106");
    // The targets are locals of this test, so the global must not keep pointing at them. The
    // command object itself stays usable and just reports that it is inactive.
    g_target = nullptr;
    EXPECT_FALSE(value->isActive());
}

TEST(ConsoleBinding, CategoryLowersOnlyTheFirstCharacter) {
    // Commands add themselves to this list as they are constructed, which is why the entries
    // checked below follow the order of declaration.
    ConsoleObjectList list;
    static ConsoleCategory bot("AIBotManager", c_fullAccess);
    // The function that supplies the target makes this command dynamic, and it takes the lowered
    // category name. fixedCommand has no such function and keeps the name as written.
    ConsoleField<&Target::value> dynamicCommand(list, "value", [] { return g_target; });
    ConsoleField<&g_count> fixedCommand(list, "count");
    EXPECT_STREQ(dynamicCommand.getObjectName(), "aIBotManager");
    EXPECT_STREQ(fixedCommand.getObjectName(), "AIBotManager");
    // A name longer than the customary 31 characters is kept whole.
    const char* longName = "AVeryLongObjectNameOfFortyCharactersXXXX";
    // The category is global and applies to commands constructed after this call; the two above
    // keep their names.
    setConsoleCategory(longName, c_endUserAccess);
    ConsoleField<&Target::value> longCommand(list, "value", [] { return g_target; });
    EXPECT_STREQ(longCommand.getObjectName(), "aVeryLongObjectNameOfFortyCharactersXXXX");
    EXPECT_EQ(longCommand.getAccessMask(), c_endUserAccess);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], &dynamicCommand);
    EXPECT_EQ(list[2], &longCommand);

    // A category set again, from another copy of its name, reuses the lowered copy made the first time.
    const std::string again = "AIBotManager";
    setConsoleCategory(again.c_str(), c_fullAccess);
    // Compares addresses, not text: the string again has its own buffer, so the lowered copy must
    // have been found by content.
    EXPECT_EQ(currentConsoleObjectNameLowered, dynamicCommand.getObjectName());
    // A null category gives an empty lowered name, not a null pointer.
    setConsoleCategory(nullptr, c_fullAccess);
    EXPECT_STREQ(currentConsoleObjectNameLowered, "");
    // Leaves the global category on a string literal, which outlives the test, unlike the buffer
    // of the local string again.
    setConsoleCategory(longName, c_endUserAccess);
}

// (arguments -> result) through the binding's invoke.
TEST(ConsoleBinding, InvokeConvertsArgumentsAndResults) {
    struct Case {
        const char* object;
        const char* method;
        std::vector<std::string> arguments;
        const char* result;
    };
    // Several rows pin the number format as well as the call: scale multiplies by a million, so
    // "1" gives "1e+06" and "0.1e-5" gives "1". Text with blanks, tabs and quotes reaches concat
    // as one argument, because splitting a line is not part of invoking.
    const Case cases[] = {
        {"Test", "add", {"1", "2", "3"}, "6"},
        {"Test", "add", {"1", "2"}, "3"},           // the default fills the third
        {"Test", "add", {"12abc", " 3", "-1"}, "14"},  // reading stops at the first foreign character
        {"Test", "concat", {"a b\t\"c\"", "x"}, "a b\t\"c\"|x"},
        {"Test", "scale", {"1"}, "1e+06"},
        {"Test", "scale", {"0.1e-5"}, "1"},
        {"Test", "quarter", {}, "0.25"},
        {"Test", "half", {"200000"}, "100000"},
        {"Test", "half", {"3"}, "1.5"},
        {"Test", "negate", {"0"}, "1"},
        {"Test", "negate", {"1"}, "0"},
        {"Test", "swapVec", {"1/2/3"}, "3/2/1"},
        {"Test", "record", {"4", "x"}, ""},
        {"Test", "tenArgs", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "55"},
        {"Test", "fixedTwice", {"4"}, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + "." + c.method + " " + (c.arguments.empty() ? "" : c.arguments[0]));
        ConsoleObject* command = find(c.object, c.method);
        ASSERT_NE(command, nullptr);
        // The start value shows that a successful call overwrites the result even for a void
        // method: record must turn it into an empty string.
        std::string result = "untouched";
        EXPECT_EQ(command->tryInvoke(c.arguments.data(), static_cast<int32_t>(c.arguments.size()), result), 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(command->hasResult(), std::strcmp(command->getReturnType(), "void") != 0);
    }
}

TEST(ConsoleBinding, PropertiesReadWithoutAndWriteWithOneArgument) {
    ConsoleObject* name = find("Test", "name");
    g_name = "start";
    EXPECT_EQ(name->invoke(nullptr, 0), "start");
    const std::string value[] = {"two words"};
    EXPECT_EQ(name->invoke(value, 1), "");
    // hasResult() follows the last call, not the declared type: the property is a std::string, but
    // writing it yields no result.
    EXPECT_FALSE(name->hasResult());
    EXPECT_EQ(g_name, "two words");
    EXPECT_EQ(name->invoke(nullptr, 0), "two words");

    ConsoleObject* flag = find("Test", "flag");
    const std::string one[] = {"1"};
    flag->invoke(one, 1);
    EXPECT_TRUE(g_flag);
    EXPECT_EQ(flag->invoke(nullptr, 0), "1");
}

TEST(ConsoleBinding, AValueThatDoesNotConvertRefusesTheCall) {
    // Empties the call record, so the kicks and the recordCount compared below come from this test
    // alone.
    resetCalls();
    ConsoleObject* kick = find("Test", "kick");
    const std::string seven[] = {"7"};
    ASSERT_EQ(kick->invoke(seven, 1), "");
    ASSERT_EQ(calls().kicked, std::vector<uint32_t>{7});
    // Never the previous call's value again.
    for (const char* bad : {"foo", "", " ", "+", "x7"}) {
        SCOPED_TRACE(bad);
        const std::string arguments[] = {bad};
        std::string result = "kept";
        // A refused call gives 1, the position of the bad argument, and leaves the result string
        // as it was. The record checked after the loop still holds just the 7.
        EXPECT_EQ(kick->tryInvoke(arguments, 1, result), 1);
        EXPECT_EQ(result, "kept");
    }
    EXPECT_EQ(calls().kicked, std::vector<uint32_t>{7});

    ConsoleObject* record = find("Test", "record");
    const std::string arguments[] = {"true", "text"};
    std::string result;
    // The int argument refuses "true", and the count of 0 shows that the method was not entered
    // with the remaining argument.
    EXPECT_EQ(record->tryInvoke(arguments, 2, result), 1);
    EXPECT_EQ(calls().recordCount, 0);
    ConsoleObject* add = find("Test", "add");
    const std::string third[] = {"1", "2", "three"};
    // The first two convert, so the position is 3. An optional argument that is given but bad
    // refuses the call; the default is not used in its place.
    EXPECT_EQ(add->tryInvoke(third, 3, result), 3);
}

// What a settings writer does: walk a module's list and read back every active read/write property.
TEST(ConsoleBinding, AModuleListCanBeWalkedForItsProperties) {
    registerTestModule();
    // Other tests change these globals, and the lines expected below contain their values.
    g_name = "start";
    g_flag = false;
    g_u32 = 12;
    std::vector<std::string> lines;
    for (ConsoleObject* command : testCommands()) {
        // Reading means calling with no arguments, which suits read/write properties; methods,
        // read-only and set-only commands are passed over. isActive() also drops dynamic commands
        // whose target is absent.
        if (command->getKind() != CBKProperty || !command->isActive()) continue;
        lines.push_back(std::string(command->getObjectName()) + "." + command->getMethodName() + " " +
                        command->invoke(nullptr, 0));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Test.foo 7", "Test.name start", "Test.flag 0", "Test.u32 12",
                                               "game.serverPassword ", "game.serverReservedPassword "}));
}

// Text -> (converts, value) as a default-formatted stream reads it.
TEST(ConsoleValue, ReadsAsFormattedStreamExtraction) {
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Reading is decimal and stops at the first character that does not fit, so "0x10" gives 0. At
    // least one digit is needed, and a value out of range fails: 2147483647 is read, 2147483648 is
    // not.
    const IntCase ints[] = {
        {"12", true, 12},          {"  -7", true, -7},   {"+5x", true, 5},       {"12abc", true, 12},
        {"0x10", true, 0},         {"abc", false, 0},    {"", false, 0},         {"-", false, 0},
        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
        {"99999999999999999999999", false, 0}, {"\t\n 3", true, 3},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        int32_t v = 0;
        EXPECT_EQ(ConsoleValueIo<int32_t>::read(c.text, v), c.ok);
        // The value is compared only after a successful read; what a failed one leaves in v is not
        // laid down here.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    uint32_t u = 0;
    // A minus sign is accepted for an unsigned type and wraps: -1 becomes 2^32 - 1. The value 2^32
    // itself does not fit and fails.
    EXPECT_TRUE(ConsoleValueIo<uint32_t>::read("-1", u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(ConsoleValueIo<uint32_t>::read("4294967296", u));

    struct FloatCase {
        const char* text;
        bool ok;
        double value;
    };
    // An exponent without digits fails the whole read, so "1e" does not fall back to 1. A second
    // point merely ends the number: "1.2.3" gives 1.2.
    const FloatCase floats[] = {
        {"1.5", true, 1.5}, {"-.5", true, -0.5}, {"1.", true, 1.0},   {"1e3", true, 1000.0}, {"2E-1x", true, 0.2},
        {"+4", true, 4.0},  {"1e", false, 0},    {"1e+", false, 0},   {".", false, 0},       {"e5", false, 0},
        {"inf", false, 0},  {"nan", false, 0},   {"1e999", false, 0}, {"1.2.3", true, 1.2},  {"3/4/5", true, 3.0},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.text);
        double d = 0;
        EXPECT_EQ(ConsoleValueIo<double>::read(c.text, d), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value);
        }
        float f = 0;
        // float has to accept and refuse the same texts as double; its value is not compared.
        EXPECT_EQ(ConsoleValueIo<float>::read(c.text, f), c.ok);
    }
    // Starts at 5 so that the 0 checked below must have been written by the read.
    float tiny = 5;
    EXPECT_TRUE(ConsoleValueIo<float>::read("1e-50", tiny));  // underflow reads as the tiny value
    EXPECT_EQ(tiny, 0.0f);

    // The first element names std::tuple, and the bare braces after it take their type from it.
    // The text is read as a number that must be 0 or 1, so "01" is true while "2" and "true" are
    // refused.
    for (auto [text, ok, value] : {std::tuple{"1", true, true}, {"0", true, false}, {"01", true, true},
                                   {"2", false, false}, {"true", false, false}, {"-1", false, false}}) {
        SCOPED_TRACE(text);
        // Starts at the opposite value, so a read that reports success without storing anything is
        // noticed.
        bool b = !value;
        EXPECT_EQ(ConsoleValueIo<bool>::read(text, b), ok);
        if (ok) {
            EXPECT_EQ(b, value);
        }
    }
}

TEST(ConsoleValue, WritesAsDefaultStreamInsertion) {
    // The type of the argument selects the ConsoleValueIo specialization, which is why the calls
    // below spell out types such as int32_t{-42}.
    auto write = [](auto v) {
        std::string s;
        ConsoleValueIo<decltype(v)>::write(s, v);
        return s;
    };
    EXPECT_EQ(write(0.5f), "0.5");
    EXPECT_EQ(write(100000.0f), "100000");
    // Six significant digits are the default: 100000 still fits and is written plainly, 1000000
    // needs seven and switches to an exponent, and a third is cut to 0.333333.
    EXPECT_EQ(write(1000000.0f), "1e+06");
    EXPECT_EQ(write(1.0f / 3.0f), "0.333333");
    EXPECT_EQ(write(-2.0), "-2");
    EXPECT_EQ(write(int32_t{-42}), "-42");
    EXPECT_EQ(write(uint32_t{4294967295u}), "4294967295");
    EXPECT_EQ(write(true), "1");
    EXPECT_EQ(write(TestVec{1.5f, 2, 3}), "1.5/2/3");
}

}  // namespace
}  // namespace consolebindingtest
