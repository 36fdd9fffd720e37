// What a line to an AI command costs the console against a line to a plain server setting: both are bindings of
// one registry, so the AI's dynamic targets should add nothing that shows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AI/Module.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Effects/EffectSettings.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/Setup.h"

namespace aiconsoledispatchbench {
namespace {

using namespace kesk;

constexpr int c_linesPerText = 1000;

// A thousand reads of one command in one text, run as a settings script runs it. Items are lines.
// `prelude` is run once before, to give the setting a value of as many digits as the AI's.
void BM_ConsoleGetterDispatch(benchmark::State& state, const char* prelude, const char* line, const char* expected) {
    static const bool registered = vd::registerGameSettingsCommands();
    (void)registered;
    vd::Setup* savedSetup = vd::setup;
    orn2::world::IEffectSettings* savedEffects = orn2::world::effectSettings;
    auto* settingsOwner = new vd::Setup();
    auto* module = new vd::ai::Module();
    module->init();

    orn2::io::OldConsole console(true);
    console.setEchoErrors(false);
    std::string result;
    console.executeString(prelude, result, false, false, false, true, true);
    result.clear();
    console.executeString(std::string(line) + "\n", result, false, false, false, true, true);
    if (result != expected) {
        state.SkipWithError(("the line answered " + result).c_str());
    } else {
        std::string text;
        for (int i = 0; i < c_linesPerText; ++i) text += std::string(line) + "\n";
        for (auto _ : state) {
            result.clear();
            console.executeString(text, result, false, false, false, true, true);
            benchmark::DoNotOptimize(result.data());
        }
        state.SetItemsProcessed(state.iterations() * c_linesPerText);
    }

    module->shutdown();
    module->release();
    delete settingsOwner;
    vd::setup = savedSetup;
    orn2::world::effectSettings = savedEffects;
}
BENCHMARK_CAPTURE(BM_ConsoleGetterDispatch, AISettingsViewDistance, "", "aiSettings.getViewDistance", "600");
// A float setting of the server, as the view distance is a float of the AI's settings.
BENCHMARK_CAPTURE(BM_ConsoleGetterDispatch, GameServerKickBack, "game.serverKickBack 600\n", "game.serverKickBack",
                  "600");
BENCHMARK_CAPTURE(BM_ConsoleGetterDispatch, GameServerMaxPlayers, "", "game.serverMaxPlayers", "32");

}  // namespace
}  // namespace aiconsoledispatchbench
