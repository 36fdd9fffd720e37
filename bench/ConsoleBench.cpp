/*
 * Measures how fast the console runs script text, with a single line repeated a thousand times and
 * with a long mixed script, and sets beside each the time needed just to read and split the same
 * text. The commands are registered once, among thousands of fillers, so that name lookup works on
 * a large registry. Each console benchmark also checks that its lines behave as expected,
 * BM_ConsoleLine before timing and the script benchmark after it.
 */
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"

namespace consolebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

int64_t g_sink = 0;
std::string g_lastName;

// Uses all three arguments, so each has to be converted: tree_12 1.5 7 adds 1 + 7 + 7 = 15 to the
// sink.
void set3(const std::string& name, float value, int32_t count) {
    g_sink += static_cast<int64_t>(value) + count + static_cast<int64_t>(name.size());
}
// Stands behind the 5,000 registered commands that fill the registry; no benchmark line calls it.
int32_t filler(int32_t a) { return a; }
void create(const std::string& kind, const std::string& name) {
    g_lastName = name;
    g_sink += static_cast<int64_t>(kind.size());
}
void geometry(const std::string& name) { g_sink += static_cast<int64_t>(name.size()); }
void setMass(float mass) { g_sink += static_cast<int64_t>(mass); }
void setPosition(float x, float y, float z) { g_sink += static_cast<int64_t>(x + y + z); }
int32_t g_collision = 0;

// 5,000 commands of 50 objects, then the few the lines below call, all registered once.
void registerBenchCommands() {
    // Google Benchmark can call a benchmark function several times while settling its iteration
    // count, and more than one benchmark comes here, so later calls return at once.
    static bool done = false;
    if (done) return;
    done = true;
    // A deque leaves its existing strings in place on push_back, so the c_str() pointers handed
    // out below stay valid. A vector could move them, and short strings keep their characters
    // inside the object. Being static, names and list last until the program ends.
    static std::deque<std::string> names;
    static ConsoleObjectList list;
    for (int object = 0; object < 50; ++object) {
        names.push_back("Object" + std::to_string(object));
        setConsoleCategory(names.back().c_str(), c_fullAccess);
        for (int method = 0; method < 100; ++method) {
            names.push_back("method" + std::to_string(method));
            new ConsoleMethod<&filler>(list, names.back().c_str());
        }
    }
    // The category is set before the methods it covers: set3, created under Bench, is called as
    // Bench.set3.
    setConsoleCategory("Bench", c_fullAccess);
    new ConsoleMethod<&set3>(list, "set3");
    setConsoleCategory("BenchTemplate", c_fullAccess);
    new ConsoleMethod<&create>(list, "create");
    new ConsoleMethod<&geometry>(list, "geometry");
    new ConsoleMethod<&setMass>(list, "mass");
    new ConsoleMethod<&setPosition>(list, "setPosition");
    new ConsoleField<&g_collision>(list, "hasCollision");
    consoleRegistry.registerConsoleObjects(list);
}

// The closing newline separates the copies that repeated() joins, and readAndSplit counts only
// lines that have one. BM_ConsoleLine cuts it off again for its single trial run.
const char* const c_command3Args = "Bench.set3 tree_12 1.5 7\n";
const char* const c_variableAssignment = "v_x = 42\n";
const char* const c_fallbackMiss = "Bench.getNothing\n";

constexpr int c_linesPerText = 1000;

std::string repeated(const char* line) {
    std::string text;
    for (int i = 0; i < c_linesPerText; ++i) text += line;
    return text;
}

// The line run as a script runs it, a thousand times in one text: read out of the text, interpreted, its result
// appended. Items are lines.
void BM_ConsoleLine(benchmark::State& state, const char* line, int32_t expectedCode) {
    registerBenchCommands();
    OldConsole console(true);
    console.setEchoErrors(false);
    console.defineVariable("v_x", "0");
    std::string result;
    const std::string single(line, std::string_view(line).size() - 1);
    // One untimed run confirms that the line takes the intended path; without it, a misspelt
    // command would be timed as a miss. The variable is defined first because one of the lines
    // assigns to it.
    if (console.interpretLine(single, result, c_totalAccess) != expectedCode) {
        state.SkipWithError("the line did not give its code");
        return;
    }
    const std::string text = repeated(line);
    for (auto _ : state) {
        result.clear();
        console.executeString(text, result, false, false, false, true, true);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * c_linesPerText);
}
// A command with a text, a float and an int argument.
BENCHMARK_CAPTURE(BM_ConsoleLine, Command3Args, c_command3Args, CLCShowResult);
BENCHMARK_CAPTURE(BM_ConsoleLine, VariableAssignment, c_variableAssignment, CLCDone);
// An exact miss followed by the "get" fallback's miss.
BENCHMARK_CAPTURE(BM_ConsoleLine, FallbackMiss, c_fallbackMiss, CLCError);

// Reads every line of a text and splits it at blanks and tabs into texts; answers the lines read.
size_t readAndSplit(const std::string& text) {
    // The line and token strings live outside the loop so that their storage is reused from one
    // line to the next.
    std::string line;
    std::string tokens[14];
    size_t lines = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Text after the last newline is not read.
        if (end == std::string::npos) break;
        line.assign(text, start, end - start);
        start = end + 1;
        size_t count = 0;
        size_t pos = 0;
        while (pos < line.size() && count < 14) {
            while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            const size_t s = pos;
            while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
            // pos equals s only when blanks end the line, and then no empty token is stored. "v_x
            // = 42" gives three tokens; anything past the fourteenth is dropped.
            if (pos > s) tokens[count++].assign(line, s, pos - s);
        }
        benchmark::DoNotOptimize(tokens[0].data());
        lines += count ? 1 : 0;
    }
    return lines;
}

// The floor: reading the same lines out of the same text and splitting them at white space.
void BM_ConsoleLineBareReadAndSplit(benchmark::State& state, const char* line) {
    const std::string text = repeated(line);
    for (auto _ : state) benchmark::DoNotOptimize(readAndSplit(text));
    state.SetItemsProcessed(state.iterations() * c_linesPerText);
}
BENCHMARK_CAPTURE(BM_ConsoleLineBareReadAndSplit, Command3Args, c_command3Args);
BENCHMARK_CAPTURE(BM_ConsoleLineBareReadAndSplit, VariableAssignment, c_variableAssignment);
BENCHMARK_CAPTURE(BM_ConsoleLineBareReadAndSplit, FallbackMiss, c_fallbackMiss);

// A template-style script of 100,000 lines, run as a script file's text is.
std::string templateScript() {
    // Each of the 20,000 rounds writes five lines, the last alternating between a field and a
    // variable. Round 98 sets mass 1.5, as 98 % 97 is 1, and ends with v_count = 98; round 99 ends
    // with hasCollision 1.
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i);
        text += "BenchTemplate.create SimpleObject tree_" + n + "\n";
        text += "BenchTemplate.geometry tree_" + n + "_geom\n";
        text += "BenchTemplate.mass " + std::to_string(i % 97) + ".5\n";
        text += "BenchTemplate.setPosition 1.5 " + n + " -3\n";
        text += (i % 2) ? "BenchTemplate.hasCollision 1\n" : "v_count = " + n + "\n";
    }
    return text;
}

void BM_ConsoleScript_TemplateLines(benchmark::State& state) {
    registerBenchCommands();
    const std::string script = templateScript();
    OldConsole console(true);
    console.defineVariable("v_count", "0");
    std::string result;
    for (auto _ : state) {
        result.clear();
        console.executeString(script, result, false, false, false, false, true);
    }
    // Any output line counts as a failure, and the latest one becomes the error text. Echoing of
    // errors is not turned off here, unlike in BM_ConsoleLine.
    if (!console.getOutputLines().empty()) state.SkipWithError(console.getOutputLines().back().c_str());
    // 100000 is the 20,000 rounds times five lines of templateScript and has to change with it,
    // here and in the bare benchmark.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ConsoleScript_TemplateLines)->Unit(benchmark::kMillisecond);

// The same lines read and split only.
void BM_ConsoleScript_BareReadAndSplit(benchmark::State& state) {
    const std::string script = templateScript();
    for (auto _ : state) benchmark::DoNotOptimize(readAndSplit(script));
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ConsoleScript_BareReadAndSplit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace consolebench
