/*
 * Feeds command lines to an OldConsole and compares the exact result text for the Console, Utils,
 * fileChangeManager, resourceManager and BitStream commands. A fixture puts its own managers into
 * the global pointers the service commands work through, and puts the old ones back afterwards.
 * Most tests hand a table of lines to one console in order, so a later line sees what an earlier
 * one set. The last test runs no lines and checks the descriptions of the command objects instead:
 * order, kind, argument counts and result types.
 */
#include "Engine/Io/IoConsoleObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileChangeManager.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/NullManagers.h"
#include "IoTestSupport.h"

namespace ioconsoleobjectstest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// One console line and the exact text run() must give for it. Setting a property gives an empty
// text, so a set is usually followed by a line that reads the value back.
struct Line {
    const char* line;
    const char* result;
};

// A fresh console with the io commands registered and the file-change and resource singletons present.
class IoCommandsTest : public ::testing::Test {
protected:
    // The current globals are saved before they are replaced, and only after the module is
    // initialised, so the destructor puts back whatever initialisation left there.
    IoCommandsTest() {
        iotest::initIoModuleOnce();
        m_savedChanges = fileChangeManager;
        m_savedResources = resourceManager;
        fileChangeManager = m_changes;
        resourceManager = m_resources;
    }
    ~IoCommandsTest() override {
        // The globals go back first, so that they do not point at the fixture's managers once
        // those are released.
        fileChangeManager = m_savedChanges;
        resourceManager = m_savedResources;
        m_changes->release();
        m_resources->release();
        // This switch is static in BitStream and outlives the fixture. One test turns it off, and
        // without the reset a later test would not read the default of 1.
        BitStream::setRelativeCompressionEnabled(true);
    }

    // The line's result text, or "error: " and the console's message.
    std::string run(const std::string& line, int32_t access = c_fullAccess) {
        std::string result;
        const int32_t code = console.interpretLine(line, result, access);
        // The console puts its error message into the same string as a normal result, so only the
        // return code tells them apart. The prefix keeps that difference visible in the tables.
        return code == CLCError ? "error: " + result : result;
    }
    // The lines share one console and their order matters. A mismatch does not stop the run, so
    // one failed set can make the reads after it fail as well; the printed line shows where it
    // began.
    void runAll(const std::vector<Line>& lines) {
        for (const Line& l : lines) EXPECT_EQ(run(l.line), l.result) << l.line;
    }

    OldConsole console{true};

private:
    FileChangeManager* m_changes = new FileChangeManager();
    NullResourceManager* m_resources = new NullResourceManager();
    IFileChangeManager* m_savedChanges;
    IResourceManager* m_savedResources;
};

// Each property is read, set and read again. A refused value leaves the old one in place: after
// "Console.echo yes" fails, echo still reads 0. A property takes at most one argument, so "1 0" is
// an error and not a set.
TEST_F(IoCommandsTest, ConsolePropertiesReadAndSetTheRunningConsole) {
    runAll({
        {"Console.echo", "1"},
        {"Console.echo 0", ""},
        {"Console.echo", "0"},
        {"Console.echo yes", "error: Argument 1 is not a valid bool!"},
        {"Console.echo", "0"},
        {"Console.echoErrors", "1"},
        {"Console.echoErrors 0", ""},
        {"Console.echoErrors", "0"},
        {"Console.maxLineSize", "77"},
        {"Console.maxLineSize 40", ""},
        {"Console.maxLineSize", "40"},
        {"Console.maxHistorySize", "1024"},
        {"Console.maxHistorySize 5", ""},
        {"Console.maxHistorySize", "5"},
        {"Console.maxCommandHistorySize", "10"},
        {"Console.maxCommandHistorySize 3", ""},
        {"Console.maxCommandHistorySize", "3"},
        {"Console.useRelativePaths", "0"},
        {"Console.useRelativePaths 1", ""},
        {"Console.useRelativePaths", "1"},
        {"Console.workingPath", ""},
        {"Console.workingPath mods/vd2740/", ""},
        {"Console.workingPath", "mods/vd2740/"},
        {"Console.echo 1 0", "error: Properties only takes one argument!"},
    });
    // The getters show that the lines changed this console object itself, not just the text the
    // commands answer with.
    EXPECT_FALSE(console.getEchoErrors());
    EXPECT_EQ(console.getMaxLineSize(), 40);
    // The main console is not the one that ran the lines.
    EXPECT_EQ(mainConsole.getMaxLineSize(), 77);
}

// A refused key binding answers 0 as a normal result, not as an error. The same holds for the
// return type of an unknown object, whose "ERROR:" text comes from the command and so lacks the
// prefix added by run(). Leaving out an argument, as in the last line, is refused by the console
// and does get the prefix. For a property, the argument types name the value it is set with, as in
// "float" for delayTime.
TEST_F(IoCommandsTest, KeyBindingsAndIntrospection) {
    runAll({
        {"Console.bindKeyToConsoleScript 12 a.con", "1"},
        {"Console.bindKeyToConsoleScript 13 a.con", "0"},
        {"Console.bindKeyToConsoleScript 0 a.con", "0"},
        {"Console.getReturnType Utils modI", "int"},
        {"Console.getReturnType Console run", "std::string"},
        {"Console.getReturnType resourceManager tempPrintPriorityList", "void"},
        {"Console.getReturnType resourceManager memoryLimit", "uint"},
        {"Console.getArgumentTypes Utils setV3X", "Vec3 float"},
        {"Console.getArgumentTypes Console run", "std::string std::string std::string std::string std::string"},
        {"Console.getArgumentTypes Console bindKeyToConsoleScript", "int std::string"},
        {"Console.getArgumentTypes fileChangeManager delayTime", "float"},
        {"Console.isDynamic Console echo", "0"},
        {"Console.isDynamic fileChangeManager enable", "1"},
        {"Console.isDynamic BitStream relativeCompressionEnabled", "0"},
        {"Console.getReturnType Nobody nothing", "ERROR: Objectname or/and functionname are invalide"},
        {"Console.getActiveMethods Utils",
         "modI\nsetV3X\nsetV3Y\nsetV3Z\ngetV3X\ngetV3Y\ngetV3Z\nexpr\nmathExprI\nmathExprF\nmathExprV2\nmathExprV3\n"
         "mathExprV4\n"},
        {"Console.getReturnType Utils mathExprV4", "Vec4"},
        {"Console.getArgumentTypes Utils expr", "std::string std::string std::string"},
        {"Console.getArgumentTypes Utils mathExprV2", "Vec2 std::string Vec2"},
        {"Console.getActiveMethods resourceManager", "memoryLimit\ntempPrintPriorityList\n"},
        {"Console.getArgumentTypes Utils", "error: Too few arguments, the min no of arguments is 2!"},
    });
    // Key 12 keeps its script although the two bindings after it were refused.
    EXPECT_EQ(console.getKeyBinding(12), "a.con");
}

// The interpreter substitutes "v_" and "c_" words before a command sees them, so the prefixes go to the
// commands directly here, as they arrive from a quoted or computed argument.
TEST_F(IoCommandsTest, ListingVariablesAndConstantsByPrefixOverTheLevels) {
    console.defineVariable("v_x", "5");
    console.defineConstant("c_limit", "9");
    // The variable v_x is defined at the base level and v_xy one level up. The listing marks the
    // upper one with its level, " (1)", and leaves the base one unmarked.
    ASSERT_TRUE(console.pushScriptLevel());
    console.defineVariable("v_xy", "1");
    // Calls a command without going through interpretLine, so the lambda has to name the running
    // console itself. It sets executingConsole for the call and then points it back at
    // mainConsole, or later commands would act on the test's console.
    auto list = [&](const char* method, const std::vector<std::string>& arguments) {
        ConsoleObject* command = consoleRegistry.findConsoleObject("Console", method);
        executingConsole = &console;
        std::string out = command->invoke(arguments.data(), static_cast<int32_t>(arguments.size()));
        executingConsole = &mainConsole;
        return out;
    };
    EXPECT_EQ(list("listVariables", {"v_x"}), "v_x 5\nv_xy 1 (1)\n");
    // The prefix is matched without regard to case, and the names are listed as they were defined.
    EXPECT_EQ(list("listVariables", {"V_X"}), "v_x 5\nv_xy 1 (1)\n");
    EXPECT_EQ(list("listVariables", {"v_xy"}), "v_xy 1 (1)\n");
    EXPECT_EQ(list("listVariables", {"v_none"}), "");
    // With no prefix the list may hold other variables too, so only the presence of v_x is
    // checked. The constants below are compared whole, because c_limit is the only one this
    // console has.
    EXPECT_NE(list("listVariables", {}).find("v_x 5\n"), std::string::npos);
    EXPECT_EQ(list("listConstants", {"c_lim"}), "c_limit 9\n");
    EXPECT_EQ(list("listConstants", {}), "c_limit 9\n");
    // A bare "v" is not a "v_" word, so it passes through the interpreter unchanged and can be
    // tested as a normal line.
    EXPECT_EQ(run("Console.listVariables v"), "v_x 5\nv_xy 1 (1)\n");
    console.popScriptLevel();
}

// Stands in for the script runner: records what it was asked to run.
class RecordingScripts : public ConsoleScriptExtension {
public:
    // Writes each call as the file name followed by all eight argument slots, each with a leading
    // bar, so unused slots show up as bare bars. The result text is set on success and failure
    // alike, to prove that Console.run drops it. Only "missing.con" reports failure.
    bool runFile(OldConsole&, const std::string& name, const std::string (&arguments)[8], std::string& result,
                 bool include) override {
        calls.push_back(name);
        for (const std::string& a : arguments) calls.back() += "|" + a;
        if (include) calls.back() += " include";
        result = "message nobody sees";
        return name != "missing.con";
    }
    std::vector<std::string> calls;
};

// Console.run turns the runner's bool into 1 or 0. Its limit of five counts the file name, so "a b
// c d e f" is one too many. Lines with a wrong argument count never reach the runner, which is why
// five lines leave three recorded calls.
TEST_F(IoCommandsTest, RunPassesUpToFourArgumentsAndHidesTheRunnersMessage) {
    RecordingScripts scripts;
    ConsoleScriptExtension* saved = getConsoleScriptExtension();
    // The extension is a global pointer and now points at a local object, so the saved one must be
    // put back before this test returns.
    setConsoleScriptExtension(&scripts);
    runAll({
        {"Console.run a.con", "1"},
        {"Console.run b.con one two three four", "1"},
        {"Console.run missing.con x", "0"},
        {"Console.run a b c d e f", "error: Too many arguments, the max no of arguments is 5!"},
        {"Console.run", "error: Too few arguments, the min no of arguments is 1!"},
    });
    setConsoleScriptExtension(saved);
    // Every entry has eight bars: b.con has four filled slots and four empty ones. The absence of
    // " include" shows that the runner was called with that flag false.
    EXPECT_EQ(scripts.calls, (std::vector<std::string>{
                                 "a.con||||||||",
                                 "b.con|one|two|three|four||||",
                                 "missing.con|x|||||||",
                             }));
}

// The remainder takes the sign of the first operand: -7 by 3 gives -1, and 7 by -3 gives 1. A zero
// divisor answers 0. So does -2147483648 by -1, a case that plain C++ leaves undefined because the
// quotient does not fit an int.
TEST_F(IoCommandsTest, UtilsIntegersAndVectors) {
    // Vectors are accepted with slashes or commas between the parts, and with spaces if the whole
    // is quoted. They are written with slashes and short float text, so 1e6 comes back as 1e+06. A
    // vector with too few parts is an error and is not filled up with zeros.
    runAll({
        {"Utils.modI 7 3", "1"},
        {"Utils.modI -7 3", "-1"},
        {"Utils.modI 7 -3", "1"},
        {"Utils.modI 7 0", "0"},
        {"Utils.modI -2147483648 -1", "0"},
        {"Utils.modI -2147483648 7", "-2"},
        {"Utils.modI 7 x", "error: Argument 2 is not a valid int!"},
        {"Utils.modI 7", "error: Too few arguments, the min no of arguments is 2!"},
        {"Utils.setV3Y 1/2/3 9", "1/9/3"},
        {"Utils.setV3X 1/2/3 100", "100/2/3"},
        {"Utils.setV3Z 0.5/-2/3 1e6", "0.5/-2/1e+06"},
        {"Utils.getV3X 1.5/2/3", "1.5"},
        {"Utils.getV3Y 1,2.25,3", "2.25"},
        {"Utils.getV3Z \"1 / 2 / 3\"", "3"},
        {"Utils.getV3Z 1/2/3", "3"},
        {"Utils.setV3X 1/2 5", "error: Argument 1 is not a valid Vec3!"},
        {"Utils.getV3X abc", "error: Argument 1 is not a valid Vec3!"},
    });
}

// The symbol "<" compares numbers while "lt" compares text, so 2 < 10 holds but "2" sorts after
// "10". With "==", 10 and 10.0 are different. Integer division cuts 7 / 2 to 3 and answers 0 where
// no int result exists, while the float form gives inf for 1 / 0. Integer subtraction wraps, from
// -2147483648 to 2147483647. Multiplying two vectors gives the zero vector, but add and sub work
// part by part.
TEST_F(IoCommandsTest, UtilsExpressions) {
    runAll({
        {"Utils.expr 2 < 10", "1"},
        {"Utils.expr 2 lt 10", "0"},
        {"Utils.expr 0", "0"},
        {"Utils.expr abc", "0"},
        {"Utils.expr ! 0", "1"},
        {"Utils.expr 10 == 10.0", "0"},
        {"Utils.expr 3 >", "0"},
        {"Utils.mathExprF 1 / 4", "0.25"},
        {"Utils.mathExprF 1 / 0", "inf"},
        {"Utils.mathExprI 7 / 2", "3"},
        {"Utils.mathExprI 7 / 0", "0"},
        {"Utils.mathExprI -2147483648 / -1", "0"},
        {"Utils.mathExprI -2147483648 div -1", "0"},
        {"Utils.mathExprI -2147483648 - 1", "2147483647"},
        {"Utils.mathExprV3 1/2/3 sub 1/1/1", "0/1/2"},
        {"Utils.mathExprV2 1/2 mul 3/3", "0/0"},
        {"Utils.mathExprV2 1/2 add 3/3", "4/5"},
        {"Utils.mathExprV4 1/2/3/4 + 1/1/1/1", "2/3/4/5"},
        {"Utils.mathExprV4 1/2/3 + 1/1/1/1", "error: Argument 1 is not a valid Vec4!"},
        {"Utils.mathExprI 1 +", "error: Too few arguments, the min no of arguments is 3!"},
    });
}

// The arrow sends the result to a variable, which is defined empty beforehand, so the 2 from 17
// mod 5 can only come from the command.
TEST_F(IoCommandsTest, UtilsResultsGoIntoVariables) {
    console.defineVariable("v_r", "");
    run("Utils.modI 17 5 -> v_r");
    std::string value;
    ASSERT_TRUE(console.lookupVariable("v_r", value));
    EXPECT_EQ(value, "2");
}

// The first read of each property depends on the fixture having just made the managers; with
// reused ones the defaults would not show.
TEST_F(IoCommandsTest, ServicePropertiesAnswerWithTheirDefaults) {
    runAll({
        {"fileChangeManager.delayTime", "0.1"},
        {"fileChangeManager.delayTime 0.25", ""},
        {"fileChangeManager.delayTime", "0.25"},
        {"fileChangeManager.enable", "0"},
        {"fileChangeManager.enable 1", ""},
        {"fileChangeManager.enable", "1"},
        {"resourceManager.memoryLimit", "50000"},
        {"resourceManager.memoryLimit 20000", ""},
        {"resourceManager.memoryLimit", "20000"},
        {"resourceManager.memoryLimit x", "error: Argument 1 is not a valid uint!"},
        {"resourceManager.tempPrintPriorityList", ""},
        {"BitStream.relativeCompressionEnabled", "1"},
        {"BitStream.relativeCompressionEnabled 0", ""},
        {"BitStream.relativeCompressionEnabled", "0"},
    });
    // Asks the objects directly, which proves that the commands worked on the manager in the
    // global pointer and on the static switch.
    EXPECT_TRUE(fileChangeManager->isEnabled());
    EXPECT_FALSE(BitStream::getRelativeCompressionEnabled());
}

// While the global pointer is null, the object's commands count as unknown and its method list is
// empty, though they stay registered. The fixture releases its managers through its own members,
// so clearing the globals here loses nothing.
TEST_F(IoCommandsTest, ServiceCommandsNeedTheirSingleton) {
    IFileChangeManager* changes = fileChangeManager;
    IResourceManager* resources = resourceManager;
    fileChangeManager = nullptr;
    resourceManager = nullptr;
    runAll({
        {"fileChangeManager.enable", "error: Unknown object or method!"},
        {"resourceManager.memoryLimit", "error: Unknown object or method!"},
        {"resourceManager.tempPrintPriorityList", "error: Unknown object or method!"},
        {"Console.getActiveMethods fileChangeManager", ""},
    });
    fileChangeManager = changes;
    resourceManager = resources;
}

// Tries one command from each of five groups with end-user rights. Even reading a property is
// refused.
TEST_F(IoCommandsTest, EveryIoCommandNeedsFullAccess) {
    for (const char* line : {"Console.echo", "Utils.modI 1 1", "fileChangeManager.enable",
                             "resourceManager.memoryLimit", "BitStream.relativeCompressionEnabled"}) {
        EXPECT_EQ(run(line, c_endUserAccess), "error: Unauthorised method!") << line;
    }
}

// Compares by position, so adding or moving a command in these groups means changing the table at
// the same place. Properties take 0 to 1 arguments, none to read and one to set.
TEST(IoCommandList, KindsCountsAndTypesOfTheOwnGroups) {
    const struct {
        const char* object;
        const char* method;
        int32_t kind;
        int32_t min;
        int32_t max;
        const char* result;
    } expected[] = {
        {"Console", "workingPath", CBKProperty, 0, 1, "std::string"},
        {"Console", "run", CBKMethod, 1, 5, "std::string"},
        {"Console", "echo", CBKProperty, 0, 1, "bool"},
        {"Console", "echoErrors", CBKProperty, 0, 1, "bool"},
        {"Console", "listVariables", CBKMethod, 0, 1, "std::string"},
        {"Console", "listConstants", CBKMethod, 0, 1, "std::string"},
        {"Console", "bindKeyToConsoleScript", CBKMethod, 2, 2, "bool"},
        {"Console", "getArgumentTypes", CBKMethod, 2, 2, "std::string"},
        {"Console", "getReturnType", CBKMethod, 2, 2, "std::string"},
        {"Console", "isDynamic", CBKMethod, 2, 2, "std::string"},
        {"Console", "getActiveMethods", CBKMethod, 1, 1, "std::string"},
        {"Console", "maxLineSize", CBKProperty, 0, 1, "int"},
        {"Console", "maxHistorySize", CBKProperty, 0, 1, "int"},
        {"Console", "maxCommandHistorySize", CBKProperty, 0, 1, "int"},
        {"Console", "useRelativePaths", CBKProperty, 0, 1, "bool"},
        {"Utils", "modI", CBKMethod, 2, 2, "int"},
        {"Utils", "setV3X", CBKMethod, 2, 2, "Vec3"},
        {"Utils", "setV3Y", CBKMethod, 2, 2, "Vec3"},
        {"Utils", "setV3Z", CBKMethod, 2, 2, "Vec3"},
        {"Utils", "getV3X", CBKMethod, 1, 1, "float"},
        {"Utils", "getV3Y", CBKMethod, 1, 1, "float"},
        {"Utils", "getV3Z", CBKMethod, 1, 1, "float"},
        {"Utils", "expr", CBKMethod, 1, 3, "bool"},
        {"Utils", "mathExprI", CBKMethod, 3, 3, "int"},
        {"Utils", "mathExprF", CBKMethod, 3, 3, "float"},
        {"Utils", "mathExprV2", CBKMethod, 3, 3, "Vec2"},
        {"Utils", "mathExprV3", CBKMethod, 3, 3, "Vec3"},
        {"Utils", "mathExprV4", CBKMethod, 3, 3, "Vec4"},
    };
    const ConsoleObjectList& list = consoleUtilsConsoleObjects();
    // The sizes must agree before the loop, since it uses one index for both lists.
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        const ConsoleObject* c = list[i];
        EXPECT_STREQ(c->getObjectName(), expected[i].object) << i;
        EXPECT_STREQ(c->getMethodName(), expected[i].method) << i;
        EXPECT_EQ(c->getKind(), expected[i].kind) << expected[i].method;
        EXPECT_EQ(c->getMinArguments(), expected[i].min) << expected[i].method;
        EXPECT_EQ(c->getMaxArguments(), expected[i].max) << expected[i].method;
        EXPECT_STREQ(c->getReturnType(), expected[i].result) << expected[i].method;
        EXPECT_FALSE(c->isDynamic()) << expected[i].method;
    }

    // Each entry is object, method and kind number, so tempPrintPriorityList stands out with 0
    // among four entries with 1.
    std::vector<std::string> services;
    for (const ConsoleObject* c : ioServiceConsoleObjects())
        services.push_back(std::string(c->getObjectName()) + "." + c->getMethodName() + " " +
                           std::to_string(c->getKind()));
    EXPECT_EQ(services, (std::vector<std::string>{"fileChangeManager.delayTime 1", "fileChangeManager.enable 1",
                                                  "resourceManager.memoryLimit 1",
                                                  "resourceManager.tempPrintPriorityList 0",
                                                  "BitStream.relativeCompressionEnabled 1"}));
}

}  // namespace
}  // namespace ioconsoleobjectstest
