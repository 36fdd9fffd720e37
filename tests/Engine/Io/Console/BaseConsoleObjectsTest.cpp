/*
 * Drives the base console commands in two ways: looked up in a registry and invoked directly, and
 * as text lines through the main console with its access and argument checks. Many commands act on
 * process-wide objects such as the profiler, the load statistics, the file manager and the console
 * profiler. The fixtures swap those pointers for a test's own objects and put them back
 * afterwards. The profiler and load-statistics commands can be found only while their object
 * exists, so a test sets the pointer before it calls them. A clock moved by hand makes the timings
 * exact.
 */
#include "Engine/Io/Console/BaseConsoleObjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/MemoryStats.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "support/TempDir.h"

namespace baseconsoleobjectstest {
namespace {

using namespace kesk::orn2;

// The time the profilers see, in microseconds: 10000 of it is reported as 10 ms. It moves only
// when a test changes it and keeps its value between tests, so each timing test sets a starting
// value first.
uint64_t g_now = 0;
uint64_t fakeClock() { return g_now; }

// The base commands in a registry of their own, found and called as the interpreter does.
class BaseConsoleObjectsTest : public ::testing::Test {
protected:
    // Only the lookup table belongs to the test; the command objects come from the one shared
    // list. Both pointers are cleared so that every test begins with the dynamic commands hidden,
    // whatever ran before.
    BaseConsoleObjectsTest() {
        registry.registerConsoleObjects(baseConsoleObjects());
        m_savedProfiler = profiler;
        m_savedLoadStats = loadStats;
        profiler = nullptr;
        loadStats = nullptr;
    }
    ~BaseConsoleObjectsTest() override {
        // Several tests leave these pointing at a local profiler or record that is gone by now, so
        // they have to be replaced here on every path, including after a failed assertion.
        profiler = m_savedProfiler;
        loadStats = m_savedLoadStats;
    }

    // Names match without regard to case, and a property also answers to its name with get or set
    // in front. The result is null for an unknown name and for a dynamic command whose object does
    // not exist.
    ConsoleObject* find(const std::string& object, const std::string& method) {
        return registry.findConsoleObject(object, method);
    }

    // Runs the command with the arguments; "<unknown>" when no active command answers to the name.
    std::string call(const std::string& object, const std::string& method,
                     const std::vector<std::string>& arguments = {}) {
        ConsoleObject* command = find(object, method);
        if (!command) return "<unknown>";
        // invoke is called without the interpreter in between, so the limits it would enforce are
        // checked here. A test that passes a wrong number of arguments fails with the command's
        // name.
        EXPECT_GE(static_cast<int32_t>(arguments.size()), command->getMinArguments()) << object << "." << method;
        EXPECT_LE(static_cast<int32_t>(arguments.size()), command->getMaxArguments()) << object << "." << method;
        return command->invoke(arguments.data(), static_cast<int32_t>(arguments.size()));
    }

    ConsoleRegistry registry;

private:
    Profiler* m_savedProfiler;
    LoadStats* m_savedLoadStats;
};

TEST_F(BaseConsoleObjectsTest, FortyThreeCommandsWithTheirSignatures) {
    // One row for each command, in the order of the list. A property takes no argument when read
    // and one when set, hence a minimum of 0 with one argument type. The maximum is not stored,
    // since it is the number of types listed.
    struct Row {
        const char* object;
        const char* method;
        int32_t kind;
        const char* result;
        std::vector<const char*> arguments;
        int32_t minimum;
    };
    // The spelling of the object name matters although lookup ignores case: the names are compared
    // exactly, and the check for dynamic commands below picks its two rows by the lower-case
    // "debug".
    const std::vector<Row> debug = {
        {"Debug", "turnOnAllDebug", CBKMethod, "void", {"int"}, 1},
        {"Debug", "turnOffAllDebug", CBKMethod, "void", {"int"}, 1},
        {"Debug", "turnOnDebug", CBKMethod, "void", {"int", "std::string"}, 2},
        {"Debug", "turnOffDebug", CBKMethod, "void", {"int", "std::string"}, 2},
        {"debug", "outputLoadStats", CBKProperty, "bool", {"bool"}, 0},
        {"debug", "resetLoadStats", CBKMethod, "void", {}, 0},
    };
    const std::vector<Row> memory = {
        {"Memory", "info", CBKMethod, "std::string", {}, 0},
        {"Memory", "listAllocations", CBKMethod, "std::string", {"int"}, 0},
        {"Memory", "listDiffAllocations", CBKMethod, "std::string", {"int"}, 0},
        {"Memory", "resetDiffAllocations", CBKMethod, "std::string", {}, 0},
        {"Memory", "systemMemoryReport", CBKMethod, "std::string", {}, 0},
        {"Memory", "systemMemoryReportById", CBKMethod, "std::string", {"int"}, 1},
        {"Memory", "traceAllocations", CBKMethod, "void", {"int", "bool"}, 2},
        {"Memory", "startTrace", CBKMethod, "void", {"uint"}, 1},
        {"Memory", "stopTrace", CBKMethod, "void", {"uint"}, 1},
        {"Memory", "newEnableBounderyChecking", CBKProperty, "bool", {"bool"}, 0},
        {"Memory", "keskNewEnableBounderyChecking", CBKProperty, "bool", {"bool"}, 0},
    };
    // reportFile stands here twice, and the order of the two forms is part of the contract: a
    // lookup by name returns the first one, the form without a file name.
    const std::vector<Row> profilerRows = {
        {"profiler", "enable", CBKProperty, "bool", {"bool"}, 0},
        {"profiler", "report", CBKMethod, "std::string", {"float", "int", "bool"}, 0},
        {"profiler", "reportFile", CBKMethod, "bool", {"float", "int", "bool"}, 0},
        {"profiler", "reportFile", CBKMethod, "bool", {"std::string", "float", "int", "bool"}, 1},
        {"profiler", "reset", CBKMethod, "void", {}, 0},
        {"profiler", "enableVTune", CBKProperty, "bool", {"bool"}, 0},
        {"profiler", "enableAllTimers", CBKMethod, "void", {}, 0},
        {"profiler", "disableAllTimers", CBKMethod, "void", {}, 0},
        {"profiler", "enableTimer", CBKMethod, "void", {"int"}, 1},
        {"profiler", "disableTimer", CBKMethod, "void", {"int"}, 1},
        {"profiler", "enableVTuneForTimer", CBKMethod, "void", {"int"}, 1},
        {"profiler", "disableVTuneForTimer", CBKMethod, "void", {"int"}, 1},
        {"profiler", "enableGraphForTimer", CBKMethod, "void", {"int", "float", "float", "float", "float"}, 5},
        {"profiler", "disableGraphForTimer", CBKMethod, "void", {"int"}, 1},
        {"profiler", "enableTimerFromName", CBKMethod, "void", {"std::string"}, 1},
        {"profiler", "disableTimerFromName", CBKMethod, "void", {"std::string"}, 1},
        {"profiler", "enableVTuneForTimerFromName", CBKMethod, "void", {"std::string"}, 1},
        {"profiler", "disableVTuneForTimerFromName", CBKMethod, "void", {"std::string"}, 1},
        {"profiler", "listTimers", CBKMethod, "std::string", {}, 0},
        {"profiler", "reportPerTimer", CBKMethod, "std::string", {}, 0},
    };
    const std::vector<Row> consoleProfilerRows = {
        {"ConsoleProfiler", "enable", CBKProperty, "bool", {"bool"}, 0},
        {"ConsoleProfiler", "report", CBKMethod, "std::string", {"float", "int"}, 0},
        {"ConsoleProfiler", "startGlobalTimer", CBKMethod, "void", {}, 0},
        {"ConsoleProfiler", "stopGlobalTimer", CBKMethod, "void", {}, 0},
        {"ConsoleProfiler", "startTimer", CBKMethod, "uint", {"std::string"}, 1},
        {"ConsoleProfiler", "stopTimer", CBKMethod, "void", {"uint"}, 1},
    };
    // The groups must follow the order of registration, because one index runs through the list
    // across all of them: 6 + 11 + 20 + 6 = 43. Only the profiler group is open to end users.
    const struct {
        const std::vector<Row>* rows;
        int32_t access;
        bool dynamic;
    } groups[] = {
        {&debug, c_fullAccess, false},
        {&memory, c_fullAccess, false},
        {&profilerRows, c_endUserAccess, true},
        {&consoleProfilerRows, c_fullAccess, false},
    };

    const ConsoleObjectList& list = baseConsoleObjects();
    // A wrong count stops the test here, since every later row would be compared with the wrong
    // command.
    ASSERT_EQ(list.size(), 43u);
    size_t i = 0;
    for (const auto& group : groups) {
        for (const Row& row : *group.rows) {
            // Rows added to the tables without a matching command end the test instead of reading
            // past the list.
            ASSERT_LT(i, list.size());
            ConsoleObject* c = list[i++];
            const std::string name = std::string(row.object) + "." + row.method;
            EXPECT_STREQ(c->getObjectName(), row.object) << name;
            EXPECT_STREQ(c->getMethodName(), row.method) << name;
            EXPECT_EQ(c->getKind(), row.kind) << name;
            EXPECT_EQ(c->getAccessMask(), group.access) << name;
            EXPECT_STREQ(c->getReturnType(), row.result) << name;
            EXPECT_EQ(c->getMaxArguments(), static_cast<int32_t>(row.arguments.size())) << name;
            EXPECT_EQ(c->getMinArguments(), row.minimum) << name;
            for (size_t a = 0; a < row.arguments.size(); ++a)
                EXPECT_STREQ(c->getArgumentType(static_cast<int32_t>(a)), row.arguments[a]) << name << " " << a;
            // The two load-statistics commands are the only dynamic ones outside "profiler".
            const bool dynamic = group.dynamic || std::string(row.object) == "debug";
            EXPECT_EQ(c->isDynamic(), dynamic) << name;
        }
    }
}

TEST_F(BaseConsoleObjectsTest, MemoryCommandsAnswerTheReports) {
    EXPECT_EQ(call("Memory", "listAllocations"), "No allocations.");
    EXPECT_EQ(call("Memory", "listAllocations", {"5"}), "No allocations.");
    EXPECT_EQ(call("memory", "LISTDIFFALLOCATIONS"), "No allocations.");
    ConsoleObject* reset = find("Memory", "resetDiffAllocations");
    ASSERT_NE(reset, nullptr);
    // Passes a null argument array, which a command must not touch when the count is 0.
    EXPECT_EQ(reset->invoke(nullptr, 0), "");
    EXPECT_EQ(call("Memory", "info"), memoryInfoReport());
    EXPECT_NE(call("Memory", "info").find("Num kesk_new small allocation calls: 0\n"), std::string::npos);

    // Gives the reports below an entry to show. The report for -1 has to name the file itself.
    addMemoryUsage("Texture", "BaseConsoleObjectsTest", "grass.dds", 4096);
    // Without an id the report is the same as the one for 10001.
    EXPECT_EQ(call("Memory", "systemMemoryReport"), call("Memory", "systemMemoryReportById", {"10001"}));
    EXPECT_EQ(call("Memory", "systemMemoryReportById", {"-1"}), systemMemoryReport(-1));
    EXPECT_NE(call("Memory", "systemMemoryReportById", {"-1"}).find("grass.dds"), std::string::npos);
}

TEST_F(BaseConsoleObjectsTest, MemorySwitchesStoreTheirFlags) {
    EXPECT_EQ(call("Memory", "newEnableBounderyChecking"), "0");
    EXPECT_EQ(call("Memory", "newEnableBounderyChecking", {"1"}), "");
    EXPECT_EQ(call("Memory", "newEnableBounderyChecking"), "1");
    EXPECT_TRUE(newEnableBounderyChecking);
    // The two switches have similar names but separate flags; setting the first must leave the
    // second alone.
    EXPECT_FALSE(keskNewEnableBounderyChecking);
    EXPECT_EQ(call("Memory", "getKeskNewEnableBounderyChecking"), "0");
    call("Memory", "setKeskNewEnableBounderyChecking", {"1"});
    EXPECT_TRUE(keskNewEnableBounderyChecking);
    // Both flags are global, and a later reader that expects "0" would fail if they stayed on.
    newEnableBounderyChecking = keskNewEnableBounderyChecking = false;

    call("Memory", "traceAllocations", {"1", "1"});
    EXPECT_TRUE(getAllocationTrace(AKKeskNew));
    call("Memory", "traceAllocations", {"1", "0"});
    // 9 is no known kind and must be ignored, so the trace switched off on the line before stays
    // off.
    call("Memory", "traceAllocations", {"9", "1"});
    EXPECT_FALSE(getAllocationTrace(AKKeskNew));
    EXPECT_EQ(call("Memory", "startTrace", {"3"}), "");
    EXPECT_EQ(call("Memory", "stopTrace", {"3"}), "");
}

TEST_F(BaseConsoleObjectsTest, DebugCommandsDriveTheLogFilters) {
    // Level 1 is the info level. With everything off, only names switched on one by one get
    // through.
    call("Debug", "turnOffAllDebug", {"1"});
    EXPECT_FALSE(debugPasses(c_DTInfo, "Engine/Core"));
    // The name is taken whole, blanks included.
    call("Debug", "turnOnDebug", {"1", "Engine/Core two"});
    EXPECT_TRUE(debugPasses(c_DTInfo, "Engine/Core two"));
    // A filter for a longer name must not let the shorter one through that it begins with.
    EXPECT_FALSE(debugPasses(c_DTInfo, "Engine/Core"));
    call("debug", "turnoffdebug", {"1", "Engine/Core two"});
    EXPECT_FALSE(debugPasses(c_DTInfo, "Engine/Core two"));
    // Also leaves the info level open again for the tests that follow.
    call("Debug", "turnOnAllDebug", {"1"});
    EXPECT_TRUE(debugPasses(c_DTInfo, "Engine/Core"));
    call("Debug", "turnOffAllDebug", {"-1"});  // no such level
    call("Debug", "turnOffAllDebug", {"4"});   // errors always pass
    EXPECT_TRUE(debugPasses(c_DTError, "Engine/Core"));
}

TEST_F(BaseConsoleObjectsTest, LoadStatisticsCommandsNeedTheRecord) {
    // Unknown rather than an error: without a record these commands do not exist for the lookup.
    EXPECT_EQ(call("debug", "outputLoadStats"), "<unknown>");
    EXPECT_EQ(call("Debug", "resetLoadStats"), "<unknown>");
    LoadStats stats;
    stats.filesOpened = 12;
    // From here on the same lookups succeed, with no new registration, because existence is tested
    // at each lookup.
    loadStats = &stats;
    EXPECT_EQ(call("Debug", "outputLoadStats"), "0");
    call("Debug", "outputLoadStats", {"1"});
    EXPECT_TRUE(stats.outputLoadStats);
    EXPECT_EQ(call("Debug", "getOutputLoadStats"), "1");
    call("Debug", "resetLoadStats");
    EXPECT_EQ(stats.filesOpened, 0u);
}

TEST_F(BaseConsoleObjectsTest, ProfilerCommandsWorkOnlyWhileTheProfilerExists) {
    // getEnable is in the list because the derived names have to disappear together with the
    // property.
    for (const char* method : {"enable", "getEnable", "report", "reportFile", "listTimers", "reset"})
        EXPECT_EQ(find("profiler", method), nullptr) << method;
    // The console profiler's commands are not dynamic and stay available without an engine
    // profiler.
    EXPECT_NE(find("ConsoleProfiler", "report"), nullptr);

    Profiler engine(false);
    engine.setClock(fakeClock);
    profiler = &engine;
    EXPECT_EQ(call("profiler", "getEnable"), "0");
    call("profiler", "setEnable", {"1"});
    g_now = 5000000;
    engine.startGlobalTimer();
    // One frame of 16 ms, which the report further down counts as "Frames: 1".
    g_now += 16000;
    engine.stopGlobalTimer();
    EXPECT_EQ(call("profiler", "enable"), "1");
    // Left-out arguments take the defaults 0, 16 and true. The next two calls replace the first of
    // them and then all three.
    EXPECT_EQ(call("PROFILER", "report"), engine.report(0, 16, true));
    EXPECT_EQ(call("profiler", "report", {"5"}), engine.report(5, 16, true));
    EXPECT_EQ(call("profiler", "report", {"0", "1", "0"}), engine.report(0, 1, false));
    EXPECT_NE(call("profiler", "report").find("Frames:           1\n"), std::string::npos);
    EXPECT_EQ(call("profiler", "reportPerTimer"), engine.reportPerTimer());

    call("profiler", "enableVTune", {"1"});
    EXPECT_TRUE(engine.isVTuneEnabled());
    EXPECT_EQ(call("profiler", "getEnableVTune"), "1");

    // startTimer writes the new id into this variable. Id 0 is the global timer, so the first
    // named timer becomes 1, the number used in the commands below.
    uint32_t id = c_profilerNoTimer;
    engine.startTimer(id, "NetUpdate");
    engine.stopTimer(id);
    // Part of the name in another case is enough: "net" reaches NetUpdate.
    call("profiler", "disableTimerFromName", {"net"});
    EXPECT_EQ(engine.timer(1).flags, 0u);
    call("profiler", "enableTimer", {"1"});
    call("profiler", "enableVTuneForTimer", {"1"});
    EXPECT_EQ(engine.timer(1).flags, static_cast<uint32_t>(c_TFEnabled | c_TFVTune));
    // Takes the VTune flag away again, which is why the listing below shows VTune(false) once all
    // timers are enabled.
    call("profiler", "disableVTuneForTimerFromName", {"NETUPDATE"});
    call("profiler", "disableAllTimers");
    EXPECT_EQ(engine.timer(0).flags, 0u);
    call("profiler", "enableAllTimers");
    EXPECT_EQ(call("profiler", "listTimers"),
              "0   GlobalTimer                    enable(true), VTune(false)\n"
              "1   NetUpdate                      enable(true), VTune(false)\n");
    // Ids from the console outside the table change nothing.
    const std::string before = engine.listTimers();
    // Only ids 0 and 1 exist, so 2 is the first one outside. 256 and 512 would turn into 0, the
    // global timer, if cut down to a byte, and 4000000000 does not fit a signed 32-bit integer.
    for (const char* bad : {"-1", "2", "256", "512", "4000000000"}) {
        call("profiler", "disableTimer", {bad});
        call("profiler", "enableVTuneForTimer", {bad});
        call("profiler", "enableGraphForTimer", {bad, "1", "2", "3", "4"});
        call("profiler", "disableGraphForTimer", {bad});
    }
    EXPECT_EQ(engine.listTimers(), before);

    call("profiler", "reset");
    EXPECT_EQ(call("profiler", "report"), "No profiling data available\n");
    // Taking the pointer away hides the commands again, and does so before the local profiler
    // ends.
    profiler = nullptr;
    EXPECT_EQ(find("profiler", "enable"), nullptr);
}

TEST_F(BaseConsoleObjectsTest, ReportFileFindsTheNumberedFormFirst) {
    Profiler engine(false);
    profiler = &engine;
    ConsoleObject* reportFile = find("profiler", "reportFile");
    ASSERT_NE(reportFile, nullptr);
    // The other form takes four arguments and begins with a string, so these two values tell which
    // one was found.
    EXPECT_EQ(reportFile->getMaxArguments(), 3);
    EXPECT_STREQ(reportFile->getArgumentType(0), "float");
}

// "profiler.reportFile" writes through the file manager, relative to the working folder.
class ReportFileCommandTest : public BaseConsoleObjectsTest {
protected:
    // The initialisers save the old folder and manager before the body changes either. The working
    // folder must change too, because the command writes its file under a bare name.
    ReportFileCommandTest() : m_previousFolder(std::filesystem::current_path()), m_previousManager(io::fileManager) {
        std::filesystem::current_path(dir.path());
        m_manager = new io::FileManager();
        io::UnixFileSystem* disk = new io::UnixFileSystem();
        m_manager->setFileSystem(disk);
        // The manager holds its own reference to the file system, so the one from creation is
        // given up here.
        disk->release();
        io::fileManager = m_manager;
    }
    ~ReportFileCommandTest() override {
        // The global pointer moves back before the manager is released, so it does not point at a
        // freed object. Leaving the folder comes last in the body but still before dir is
        // destroyed.
        io::fileManager = m_previousManager;
        m_manager->release();
        std::filesystem::current_path(m_previousFolder);
    }

    // Declared ahead of the other members, so it is ready when the constructor body enters the
    // folder and is destroyed after them.
    vdtest::TempDir dir;

private:
    std::filesystem::path m_previousFolder;
    io::IFileManager* m_previousManager;
    io::FileManager* m_manager = nullptr;
};

TEST_F(ReportFileCommandTest, WritesTheNextFreeProfileFile) {
    Profiler engine(false);
    engine.setClock(fakeClock);
    profiler = &engine;
    engine.enable(true);
    g_now = 7000000;
    engine.startGlobalTimer();
    g_now += 20000;
    engine.stopGlobalTimer();

    // Numbers 01 and 02 are taken, so the command has to go on to 03, and the "kept" text shows
    // afterwards that it did not overwrite them.
    dir.write("profile01.txt", "kept");
    dir.write("profile02.txt", "kept");
    EXPECT_EQ(call("profiler", "reportFile"), "1");
    EXPECT_EQ(dir.read("profile03.txt"), engine.report(0, 16, true) + "\n\n" + engine.reportPerTimer());
    EXPECT_EQ(dir.read("profile01.txt"), "kept");
    // The file written by the first call now counts as taken too, which gives 04. The arguments
    // are passed on to the report, while the part for each timer stays the same.
    EXPECT_EQ(call("profiler", "reportFile", {"10", "2", "0"}), "1");
    EXPECT_EQ(dir.read("profile04.txt"), engine.report(10, 2, false) + "\n\n" + engine.reportPerTimer());

    // Only the global pointer is cleared; the fixture still holds the manager and releases it. The
    // next free number would be 05, so that is the file that must not appear.
    io::fileManager = nullptr;  // no file manager: nothing to write through
    EXPECT_EQ(call("profiler", "reportFile"), "0");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "profile05.txt"));
}

TEST_F(BaseConsoleObjectsTest, ConsoleProfilerIsDrivenByItsCommands) {
    consoleProfiler.setClock(fakeClock);
    g_now = 9000000;
    EXPECT_EQ(call("ConsoleProfiler", "enable"), "0");
    call("ConsoleProfiler", "enable", {"1"});
    call("ConsoleProfiler", "startGlobalTimer");
    EXPECT_EQ(call("ConsoleProfiler", "enable"), "1");
    // The command answers with the timer's id as text, and the same name gives the same id again,
    // so the two runs of 4000 and 6000 add up on one timer.
    const std::string id = call("ConsoleProfiler", "startTimer", {"frame"});
    g_now += 4000;
    call("ConsoleProfiler", "stopTimer", {id});
    EXPECT_EQ(call("ConsoleProfiler", "startTimer", {"frame"}), id);
    g_now += 6000;
    call("ConsoleProfiler", "stopTimer", {id});
    call("ConsoleProfiler", "stopTimer", {id});  // nothing running any more
    // An id that was never handed out is ignored, like the second stop just above.
    call("ConsoleProfiler", "stopTimer", {"999"});
    g_now += 10000;
    call("ConsoleProfiler", "stopGlobalTimer");

    EXPECT_EQ(call("ConsoleProfiler", "report"), consoleProfiler.report(0, 16, true));
    EXPECT_EQ(call("ConsoleProfiler", "report", {"5"}), consoleProfiler.report(5, 16, true));
    // 4000 + 6000 microseconds in a single frame is 10.0000 ms per frame. The 10000 added after
    // the timer stopped belong to the global timer alone.
    EXPECT_NE(call("ConsoleProfiler", "report").find(id + "   frame                                10.0000 ms/f"),
              std::string::npos)
        << call("ConsoleProfiler", "report");
    EXPECT_EQ(consoleProfiler.depth(), 0u);

    // The console profiler is one global object. It is switched off, emptied and taken off the
    // fake clock, since this test itself expects to find it disabled.
    call("ConsoleProfiler", "enable", {"0"});
    consoleProfiler.reset();
    consoleProfiler.setClock(nullptr);
}

// Lines through the main console, with the list registered as the base module's init does.
class BaseConsoleLinesTest : public BaseConsoleObjectsTest {
protected:
    // Runs once for the suite, because the main console is shared and not rebuilt for each test.
    // Unregistering answers false and removes nothing, so the tests below still find their
    // commands.
    static void SetUpTestSuite() {
        EXPECT_TRUE(registerBaseConsoleObjects());
        EXPECT_FALSE(unregisterBaseConsoleObjects());  // commands stay registered
    }

    int32_t line(const std::string& text, int32_t access = c_totalAccess) {
        // Cleared first so that text from an earlier line cannot pass for this one's answer. The
        // return value is the interpreter's code, and the text goes to result.
        result.clear();
        return io::mainConsole.interpretLine(text, result, access);
    }

    std::string result;
};

TEST_F(BaseConsoleLinesTest, LinesReachTheCommandsWithTheirAccessAndCounts) {
    const struct {
        const char* text;
        int32_t access;
        int32_t code;
        const char* result;
    } cases[] = {
        {"Memory.listAllocations", c_totalAccess, io::CLCShowResult, "No allocations."},
        {"memory.listdiffallocations 12", c_totalAccess, io::CLCShowResult, "No allocations."},
        {"Memory.listAllocations", c_endUserAccess, io::CLCError, "Unauthorised method!"},
        {"Memory.resetDiffAllocations", c_totalAccess, io::CLCShowResult, ""},
        {"Memory.systemMemoryReportById", c_totalAccess, io::CLCError,
         "Too few arguments, the min no of arguments is 1!"},
        {"profiler.report", c_totalAccess, io::CLCError, "Unknown object or method!"},
        {"profiler.getEnable", c_endUserAccess, io::CLCError, "Unknown object or method!"},
        {"ConsoleProfiler.startTimer", c_totalAccess, io::CLCError,
         "Too few arguments, the min no of arguments is 1!"},
        {"ConsoleProfiler.stopGlobalTimer", c_endUserAccess, io::CLCError, "Unauthorised method!"},
    };
    for (const auto& c : cases) {
        // The line has to run before the next check, which reads the text it left in result.
        EXPECT_EQ(line(c.text, c.access), c.code) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
}

TEST_F(BaseConsoleLinesTest, ProfilerLinesRunForEndUsersWhileTheProfilerExists) {
    Profiler engine(false);
    profiler = &engine;
    EXPECT_EQ(line("profiler.getEnable", c_endUserAccess), io::CLCShowResult);
    EXPECT_EQ(result, "0");
    EXPECT_EQ(line("profiler.report", c_endUserAccess), io::CLCShowResult);
    EXPECT_EQ(result, "No profiling data available\n");
    // The registry finds the numbered form first, so a fourth argument is one too many.
    EXPECT_EQ(line("profiler.reportFile Profile.txt 0 16 1", c_endUserAccess), io::CLCError);
    EXPECT_EQ(result, "Too many arguments, the max no of arguments is 3!");
    EXPECT_EQ(line("ConsoleProfiler.startTimer frame"), io::CLCShowResult);
    // Copied, because the next line clears result.
    const std::string id = result;
    EXPECT_EQ(line("ConsoleProfiler.startTimer frame"), io::CLCShowResult);
    EXPECT_EQ(result, id);
    line("ConsoleProfiler.stopTimer " + id);
    // Two starts of the same timer are followed by two stops, so that the shared console profiler
    // is left with nothing running.
    line("ConsoleProfiler.stopTimer " + id);
    EXPECT_EQ(consoleProfiler.depth(), 0u);
}

}  // namespace
}  // namespace baseconsoleobjectstest
