/*
 * Defines the console commands for debug output, memory reports and the two profilers, plus the
 * functions that register and unregister them. Static bindings are given one shared list during
 * static initialisation, and registerBaseConsoleObjects later hands that list to the registry.
 * Commands for the engine profiler look up the global pointer when they run, because Module
 * creates and deletes that object; the ConsoleProfiler commands use an object that exists for the
 * whole process. Small adapter functions sit between where a command's arguments or result differ
 * from the engine call.
 */
#include "Engine/Io/Console/BaseConsoleObjects.h"

#include <string>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/MemoryStats.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"

namespace kesk::orn2 {

Profiler consoleProfiler(false);

// Built on first use, so the bindings below can take the list during static initialisation, before
// registration.
ConsoleObjectList& baseConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

// Passes on the registry's own answer. The list it hands over is the same object that
// unregisterBaseConsoleObjects later takes back out.
bool registerBaseConsoleObjects() { return consoleRegistry.registerConsoleObjects(baseConsoleObjects()); }

bool unregisterBaseConsoleObjects() { return consoleRegistry.unregisterConsoleObjects(baseConsoleObjects()); }

namespace baseconsoleobjects {
namespace {

// The console spells log levels as int; a level outside 0-5 is ignored by the filters.
void debugTurnOnAllDebug(int32_t level) { turnOnAllDebug(static_cast<uint32_t>(level)); }
// The cast turns a negative level into a very large one, -1 into 4294967295, so it falls outside
// the valid levels instead of matching one.
void debugTurnOffAllDebug(int32_t level) { turnOffAllDebug(static_cast<uint32_t>(level)); }
void debugTurnOnDebug(int32_t level, const std::string& name) { turnOnDebug(static_cast<uint32_t>(level), name); }
void debugTurnOffDebug(int32_t level, const std::string& name) { turnOffDebug(static_cast<uint32_t>(level), name); }
// Read at each command, so the bindings follow the pointer instead of keeping the value it had
// during static initialisation.
LoadStats* currentLoadStats() { return loadStats; }

// Fixes the second argument to false, leaving the count as the one thing a script can choose.
std::string memoryListDiffAllocations(int32_t count) { return listDiffAllocations(count, false); }
// Answers an empty text, so the command has a string result like the other memory reports but
// nothing to show.
std::string memoryResetDiffAllocations() {
    resetDiffAllocations();
    return std::string();
}
// Supplies a fixed argument, so that systemMemoryReport needs none; systemMemoryReportById binds
// the same engine function and takes it from the caller.
std::string memorySystemMemoryReport() { return systemMemoryReport(10001); }

// The "profiler" commands whose console form differs from the profiler's own operations: timer ids as int, and
// report files through the file manager.
class ProfilerCommands {
public:
    // The object has no state of its own and serves to tell whether the profiler exists. The
    // answer is null before Module::init and after Module::shutdown. The members use the profiler
    // pointer without checking it, so they must be reached through this function.
    static ProfilerCommands* active() {
        static ProfilerCommands commands;
        return profiler ? &commands : nullptr;
    }

    // Answers false without a file manager; the && then keeps the pointer from being dereferenced.
    // Otherwise the result is the profiler's.
    bool reportFile(float threshold, int32_t maxDepth, bool perFrame) {
        return io::fileManager && profiler->reportFile(*io::fileManager, threshold, maxDepth, perFrame);
    }
    // Same guard as reportFile, but the caller names the file. It has its own name because a
    // binding takes the address of one specific member.
    bool reportFileNamed(const std::string& file, float threshold, int32_t maxDepth, bool perFrame) {
        return io::fileManager && profiler->reportFile(*io::fileManager, file, threshold, maxDepth, perFrame);
    }
    // The timer members convert the id and forward it. A negative id becomes a large unsigned one,
    // and no range check is made here.
    void enableTimer(int32_t timer) { profiler->enableTimer(static_cast<uint32_t>(timer)); }
    void disableTimer(int32_t timer) { profiler->disableTimer(static_cast<uint32_t>(timer)); }
    void enableVTuneForTimer(int32_t timer) { profiler->enableVTuneForTimer(static_cast<uint32_t>(timer)); }
    void disableVTuneForTimer(int32_t timer) { profiler->disableVTuneForTimer(static_cast<uint32_t>(timer)); }
    void enableGraphForTimer(int32_t timer, float a, float b, float c, float d) {
        profiler->enableGraphForTimer(static_cast<uint32_t>(timer), a, b, c, d);
    }
    void disableGraphForTimer(int32_t timer) { profiler->disableGraphForTimer(static_cast<uint32_t>(timer)); }
};

Profiler* currentProfiler() { return profiler; }

// Fixes the last argument to true, which is also the default that the engine profiler's report
// command uses.
std::string consoleProfilerReport(float threshold, int32_t maxDepth) {
    return consoleProfiler.report(threshold, maxDepth, true);
}
uint32_t consoleProfilerStartTimer(const std::string& name) {
    // Starts out as "no timer" because startTimer works on this variable; whatever id it holds
    // afterwards is the command's answer.
    uint32_t timer = c_profilerNoTimer;
    consoleProfiler.startTimer(timer, name.c_str());
    return timer;
}

// Has to precede the bindings, which use it in their constructors as the file's statics are
// initialised in order.
ConsoleObjectList& list = baseConsoleObjects();

// Opens the "Debug" group. The bindings below belong to the nearest category above them, so a new
// command must be placed in the right block.
ConsoleCategory s_debug("Debug", c_fullAccess);
ConsoleMethod<&debugTurnOnAllDebug> s_turnOnAllDebug(list, "turnOnAllDebug");
ConsoleMethod<&debugTurnOffAllDebug> s_turnOffAllDebug(list, "turnOffAllDebug");
ConsoleMethod<&debugTurnOnDebug> s_turnOnDebug(list, "turnOnDebug");
ConsoleMethod<&debugTurnOffDebug> s_turnOffDebug(list, "turnOffDebug");
// Binds the data member itself, without a getter and setter pair; currentLoadStats supplies the
// object.
ConsoleField<&LoadStats::outputLoadStats> s_outputLoadStats(list, "outputLoadStats", &currentLoadStats);
ConsoleMethod<&LoadStats::reset> s_resetLoadStats(list, "resetLoadStats", &currentLoadStats);

ConsoleCategory s_memory("Memory", c_fullAccess);
ConsoleMethod<&memoryInfoReport> s_info(list, "info");
// The trailing number is the default for the last parameter, so the command without a count runs
// with 1000000.
ConsoleMethod<&listAllocations> s_listAllocations(list, "listAllocations", 1000000);
ConsoleMethod<&memoryListDiffAllocations> s_listDiffAllocations(list, "listDiffAllocations", 1000000);
ConsoleMethod<&memoryResetDiffAllocations> s_resetDiffAllocations(list, "resetDiffAllocations");
ConsoleMethod<&memorySystemMemoryReport> s_systemMemoryReport(list, "systemMemoryReport");
ConsoleMethod<&systemMemoryReport> s_systemMemoryReportById(list, "systemMemoryReportById");
ConsoleMethod<&setAllocationTrace> s_traceAllocations(list, "traceAllocations");
ConsoleMethod<&startAllocationTrace> s_startTrace(list, "startTrace");
ConsoleMethod<&stopAllocationTrace> s_stopTrace(list, "stopTrace");
// This field and the next are globals, so there is no object to look up.
ConsoleField<&newEnableBounderyChecking> s_newEnableBounderyChecking(list, "newEnableBounderyChecking");
ConsoleField<&keskNewEnableBounderyChecking> s_keskNewEnableBounderyChecking(list, "keskNewEnableBounderyChecking");

// Unlike the other three categories, which ask for full access, this one is open to end users;
// commands added to this block become available to them as well.
ConsoleCategory s_profiler("Profiler", c_endUserAccess);
ConsoleProperty<&Profiler::isEnabled, &Profiler::enable> s_enable(list, "enable", &currentProfiler);
// The values after the getter fill the last parameters when a script leaves them out: a bare
// report runs as report(0, 16, true).
ConsoleMethod<&Profiler::report> s_report(list, "report", &currentProfiler, 0.0f, 16, true);
ConsoleMethod<&ProfilerCommands::reportFile> s_reportFile(list, "reportFile", &ProfilerCommands::active, 0.0f, 16,
                                                          true);
// Shares the console name "reportFile" with the binding above. There are three defaults for four
// parameters, so the file name must be given.
ConsoleMethod<&ProfilerCommands::reportFileNamed> s_reportFileNamed(list, "reportFile", &ProfilerCommands::active,
                                                                    0.0f, 16, true);
ConsoleMethod<&Profiler::reset> s_reset(list, "reset", &currentProfiler);
ConsoleProperty<&Profiler::isVTuneEnabled, &Profiler::enableVTune> s_enableVTune(list, "enableVTune",
                                                                                 &currentProfiler);
ConsoleMethod<&Profiler::enableAllTimers> s_enableAllTimers(list, "enableAllTimers", &currentProfiler);
ConsoleMethod<&Profiler::disableAllTimers> s_disableAllTimers(list, "disableAllTimers", &currentProfiler);
ConsoleMethod<&ProfilerCommands::enableTimer> s_enableTimer(list, "enableTimer", &ProfilerCommands::active);
ConsoleMethod<&ProfilerCommands::disableTimer> s_disableTimer(list, "disableTimer", &ProfilerCommands::active);
ConsoleMethod<&ProfilerCommands::enableVTuneForTimer> s_enableVTuneForTimer(list, "enableVTuneForTimer",
                                                                            &ProfilerCommands::active);
ConsoleMethod<&ProfilerCommands::disableVTuneForTimer> s_disableVTuneForTimer(list, "disableVTuneForTimer",
                                                                              &ProfilerCommands::active);
ConsoleMethod<&ProfilerCommands::enableGraphForTimer> s_enableGraphForTimer(list, "enableGraphForTimer",
                                                                            &ProfilerCommands::active);
ConsoleMethod<&ProfilerCommands::disableGraphForTimer> s_disableGraphForTimer(list, "disableGraphForTimer",
                                                                              &ProfilerCommands::active);
// The FromName commands bind straight to Profiler, as they need no id conversion and so no
// ProfilerCommands member.
ConsoleMethod<&Profiler::enableTimerFromName> s_enableTimerFromName(list, "enableTimerFromName", &currentProfiler);
ConsoleMethod<&Profiler::disableTimerFromName> s_disableTimerFromName(list, "disableTimerFromName",
                                                                      &currentProfiler);
ConsoleMethod<&Profiler::enableVTuneForTimerFromName> s_enableVTuneForTimerFromName(
    list, "enableVTuneForTimerFromName", &currentProfiler);
ConsoleMethod<&Profiler::disableVTuneForTimerFromName> s_disableVTuneForTimerFromName(
    list, "disableVTuneForTimerFromName", &currentProfiler);
ConsoleMethod<&Profiler::listTimers> s_listTimers(list, "listTimers", &currentProfiler);
ConsoleMethod<&Profiler::reportPerTimer> s_reportPerTimer(list, "reportPerTimer", &currentProfiler);

// Repeats names such as "enable" and "report" from the Profiler group; the category keeps the
// commands apart, while the C++ variables need different names.
ConsoleCategory s_consoleProfiler("ConsoleProfiler", c_fullAccess);
// Takes the object's address instead of a lookup function, which is enough because consoleProfiler
// is never replaced.
ConsoleProperty<&Profiler::isEnabled, &Profiler::enable> s_consoleEnable(list, "enable", &consoleProfiler);
ConsoleMethod<&consoleProfilerReport> s_consoleReport(list, "report", 0.0f, 16);
ConsoleMethod<&Profiler::startGlobalTimer> s_startGlobalTimer(list, "startGlobalTimer", &consoleProfiler);
ConsoleMethod<&Profiler::stopGlobalTimer> s_stopGlobalTimer(list, "stopGlobalTimer", &consoleProfiler);
// Goes through the adapter, so the script gets back the timer's id.
ConsoleMethod<&consoleProfilerStartTimer> s_startTimer(list, "startTimer");
ConsoleMethod<&Profiler::stopTimer> s_stopTimer(list, "stopTimer", &consoleProfiler);

}  // namespace
}  // namespace baseconsoleobjects

}  // namespace kesk::orn2
