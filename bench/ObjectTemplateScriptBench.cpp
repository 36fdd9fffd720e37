/*
 * Times the console on a generated script that makes 2000 object templates and works on their
 * flags. One run executes the text through OldConsole, whose commands reach the manager through
 * the global objectTemplateManager; the other only cuts the same text into lines and tokens. Both
 * report script lines as items, so their rates can be compared directly. The commands and template
 * types must be registered before the script runs, which templateManager sees to.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "Engine/Core/IClassManager.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "support/RestoreGlobal.h"

namespace objecttemplatescriptbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_templates = 2000;
constexpr int c_linesPerTemplate = 30;
constexpr int c_lines = c_templates * c_linesPerTemplate;

const char* const c_flagProperties[] = {
    "saveInSeparateFile", "createNotInGrid", "createInvisible", "createVisibleInEditor",
    "isNotSaveable",      "preCacheObject",  "removeAtRestart",
};

// 2,000 templates, each its create line and 29 property lines that set, clear and read its flags.
std::string templateScript() {
    std::string text;
    for (int t = 0; t < c_templates; ++t) {
        // The property lines name no template, so they have to follow the create line of the one
        // they are meant for.
        text += "ObjectTemplate.create SimpleObject Template" + std::to_string(t) + "\n";
        for (int line = 1; line < c_linesPerTemplate; ++line) {
            text += "ObjectTemplate.";
            text += c_flagProperties[line % std::size(c_flagProperties)];
            text += line % 3 == 0 ? "\n" : (line % 3 == 1 ? " 1\n" : " 0\n");
        }
    }
    return text;
}

// The template classes and their type names, and the commands, once for the process; the manager is the one the
// commands reach while a run lasts.
ObjectTemplateManager* templateManager() {
    static ObjectTemplateManager* manager = [] {
        auto* module = new ObjTemplBaseModule();
        classManager->registerModule(module);
        auto* made = new ObjectTemplateManager();
        // The new manager is in the global while module->init runs. The old value returns when the
        // lambda ends, so a run must set the global again itself.
        const vdtest::RestoreGlobal<IObjectTemplateManager*> keep(objectTemplateManager, made);
        module->init();
        module->release();
        consoleRegistry.registerConsoleObjects(objectConsoleObjects());
        return made;
    }();
    return manager;
}

void BM_TemplateScriptThroughTheConsole(benchmark::State& state) {
    ObjectTemplateManager* manager = templateManager();
    const vdtest::RestoreGlobal<IObjectTemplateManager*> keep(objectTemplateManager, manager);
    io::OldConsole console(true);
    console.setAccessLevel(c_fullAccess);
    console.setEchoErrors(false);
    const std::string text = templateScript();
    std::string result;
    for (auto _ : state) {
        state.PauseTiming();
        // The script uses the same names each time, so the templates of the last pass have to go
        // first; the removal is kept out of the time.
        manager->removeAllTemplates();
        state.ResumeTiming();
        result.clear();
        console.executeString(text, result, false, false, false, false, true);
        // The outcome of executeString is not looked at, so this count is what reveals a failed
        // create. It says nothing about the property lines.
        if (manager->getTemplateList().size() != static_cast<size_t>(c_templates))
            state.SkipWithError("not every template was made");
        benchmark::DoNotOptimize(result.data());
    }
    // The manager outlives the run, so it is left empty for the next one.
    manager->removeAllTemplates();
    state.SetItemsProcessed(state.iterations() * c_lines);
}
BENCHMARK(BM_TemplateScriptThroughTheConsole)->Unit(benchmark::kMillisecond);

// The same text only cut into lines and split into tokens: what interpreting costs beyond reading the text.
void BM_TemplateScriptTokensOnly(benchmark::State& state) {
    io::OldConsole console(true);
    const std::string text = templateScript();
    // Declared outside the loop so that the strings can reuse their storage from line to line.
    std::string substituted[io::c_consoleMaxTokens];
    std::string raw[io::c_consoleMaxTokens];
    std::string message;
    for (auto _ : state) {
        int64_t tokens = 0;
        std::string_view rest(text);
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            // A last line without a newline would leave nothing to cut, and npos + 1 would wrap to
            // 0 and repeat it for ever.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const size_t wordEnd = line.find(' ');
            const std::string_view arguments =
                wordEnd == std::string_view::npos ? std::string_view() : line.substr(wordEnd + 1);
            // The 1 stands for the command word cut off above, which is also why the arguments get
            // one place less than the arrays hold.
            tokens += 1 + console.splitArguments(arguments, substituted, raw, io::c_consoleMaxTokens - 1, message, 0);
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations() * c_lines);
}
BENCHMARK(BM_TemplateScriptTokensOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace objecttemplatescriptbench
