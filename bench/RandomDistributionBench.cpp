/*
 * Times uniform draws from the random generator against the same sequence in 64-bit arithmetic,
 * and a console set and get of a distribution against a plain copy of the record. The draw
 * benchmarks count single draws, the other two count one in-and-out pair per iteration, so each
 * pair compares by items per second.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Engine/Core/RandomDistribution.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/ConsoleDistributions.h"

namespace randomdistributionbench {
namespace {

using namespace kesk::orn2;

constexpr int c_drawsPerRound = 1000;

// The generator's uniform draw. Items are draws.
void BM_RandomUniform(benchmark::State& state) {
    RandomGenerator g;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < c_drawsPerRound; ++i) sum += g.uniform();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_drawsPerRound);
}
BENCHMARK(BM_RandomUniform);

// The same sequence from a 64-bit product and two modulo reductions: the reference for the 32-bit step.
void BM_RandomUniformReference(benchmark::State& state) {
    uint64_t x = RandomGenerator::c_defaultSeed;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < c_drawsPerRound; ++i) {
            // x stays below 2147483647, so the product stays below 2^46 and fits the 64-bit x; in
            // 32 bits it would wrap and change the sequence.
            x = (x * 24112u) % 2147483647u;
            x = (x * 26143u) % 2147483647u;
            // The shift leaves 24 bits; | 1 and + 1 then give an even number from 2 to 16777216,
            // which a float holds exactly. Scaled by about 2^-24, a draw is above 0 and can reach
            // 1.
            sum += static_cast<float>(((static_cast<uint32_t>(x) >> 7) | 1u) + 1u) * 5.9604645e-8f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * c_drawsPerRound);
}
BENCHMARK(BM_RandomUniformReference);

// Has static storage because its address is a template argument of ConsoleField.
RandomDistribution g_lifetime;

// The benchmark library may call a benchmark function several times, so the flag keeps the
// registration to one. The list and the field are static to outlive this call.
void registerLifetime() {
    static bool done = false;
    if (done) return;
    done = true;
    static ConsoleObjectList list;
    setConsoleCategory("DistributionBench", c_fullAccess);
    static ConsoleField<&g_lifetime> lifetime(list, "lifetime");
    consoleRegistry.registerConsoleObjects(list);
}

// A set and a get of a distribution, each one console line. Items are set-and-get pairs.
void BM_RandomDistributionConsoleSetGet(benchmark::State& state) {
    registerLifetime();
    io::OldConsole console(true);
    console.setEchoErrors(false);
    std::string result;
    const std::string set = "DistributionBench.lifetime CRD_UNIFORM/0.5/1.5/1";
    const std::string get = "DistributionBench.lifetime";
    for (auto _ : state) {
        console.interpretLine(set, result, c_totalAccess);
        console.interpretLine(get, result, c_totalAccess);
        benchmark::DoNotOptimize(result.data());
    }
    // The last get must return the text exactly as it was set; otherwise the run is reported as an
    // error showing what came back.
    if (result != "CRD_UNIFORM/0.5/1.5/1") state.SkipWithError(result.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomDistributionConsoleSetGet);

// The floor: the record copied in and out as a plain value.
void BM_RandomDistributionFieldCopy(benchmark::State& state) {
    RandomDistribution source{CRD_UNIFORM, 0.5f, 1.5f, true};
    RandomDistribution target;
    RandomDistribution back;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        target = source;
        benchmark::ClobberMemory();
        back = target;
        benchmark::DoNotOptimize(&back);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomDistributionFieldCopy);

}  // namespace
}  // namespace randomdistributionbench
