#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"

namespace consolescriptbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

int32_t g_steps = 0;
int32_t step(int32_t a, int32_t b) {
    ++g_steps;
    return a + b;
}

void registerScriptBenchCommands() {
    static ConsoleObjectList list;
    static const bool registered = [] {
        setConsoleCategory("ScriptBench", c_fullAccess);
        new ConsoleMethod<&step>(list, "step");
        return consoleRegistry.registerConsoleObjects(list);
    }();
    (void)registered;
}

// A command with a stored result, a variable assignment and an echo into a variable.
const char* const c_body =
    "ScriptBench.step 1 2 -> v_a\n"
    "v_b = v_a\n"
    "echo v_b x -> v_c\n";

// The console for one run: inside a script level (loops are refused at the console's own level), with full
// access so that the loop's passes may call the command, and without error lines for the pass limit.
void prepare(OldConsole& console) {
    registerScriptBenchCommands();
    console.setAccessLevel(c_fullAccess);
    console.setEchoErrors(false);
    console.pushScriptLevel();
    console.defineVariable("v_a", "0");
    console.defineVariable("v_b", "0");
    console.defineVariable("v_c", "0");
}

// The body as a loop that the pass limit ends after 1000 passes: 3,000 lines interpreted.
void BM_LoopOfThreeLinesThousandPasses(benchmark::State& state) {
    OldConsole console(true);
    prepare(console);
    const std::string text = std::string("while 1\n") + c_body + "endWhile\n";
    std::string result;
    for (auto _ : state) {
        g_steps = 0;
        result.clear();
        console.executeString(text, result, false, false, false, false, true);
        if (g_steps != 1000) state.SkipWithError("the loop did not run 1000 passes");
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_LoopOfThreeLinesThousandPasses)->Unit(benchmark::kMicrosecond);

// The same 3,000 lines written out.
void BM_ThreeThousandLinesStraight(benchmark::State& state) {
    OldConsole console(true);
    prepare(console);
    std::string text;
    for (int i = 0; i < 1000; ++i) text += c_body;
    std::string result;
    for (auto _ : state) {
        g_steps = 0;
        result.clear();
        console.executeString(text, result, false, false, false, false, true);
        if (g_steps != 1000) state.SkipWithError("the lines did not all run");
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_ThreeThousandLinesStraight)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace consolescriptbench
