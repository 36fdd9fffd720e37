#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/ObjTemplVDModule.h"
#include "Engine/World/ObjectTemplateManager.h"

namespace gametemplatecommandsbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_lines = 10000;

// Six families sharing "radius", in the module's order of the six that have one: projectile, object spawner, flag,
// flag base, supply depot, control point. They stand for the families' own "radius" commands, which come with
// their classes, and are built the same way (placed by family and row, targets from the family helpers), under an
// object name of the bench's own so that the module's commands do not come between as they land.
enum BenchFamily : int32_t { BFProjectile, BFObjectSpawner, BFFlag, BFFlagBase, BFSupplyDepot, BFControlPoint, BFCount };

const ConsoleSection c_sections[BFCount] = {
    {"BenchTemplate", c_fullAccess}, {"BenchTemplate", c_fullAccess}, {"BenchTemplate", c_fullAccess},
    {"BenchTemplate", c_fullAccess}, {"BenchTemplate", c_fullAccess}, {"BenchTemplate", c_fullAccess},
};

using Radius = ConsoleProperty<&IObjectTemplate::getCullRadiusScale, &IObjectTemplate::setCullRadiusScale>;

void registerBenchFamilies() {
    static const bool registered = [] {
        static PlacedConsoleObjects placed{std::span<const ConsoleSection>(c_sections)};
        // Built last family first, as files initialised in any order may build them.
        static Radius controlPoint(placed.at(BFControlPoint, 1), "radius",
                                   &activeTemplateOf<IObjectTemplate, CID_ControlPointTemplate>);
        static Radius timeToGetControl(placed.at(BFControlPoint, 3), "timeToGetControl",
                                       &activeTemplateOf<IObjectTemplate, CID_ControlPointTemplate>);
        static Radius supplyDepot(placed.at(BFSupplyDepot, 1), "radius",
                                  &activeTemplateOf<IObjectTemplate, CID_SupplyDepotTemplate>);
        static Radius flagBase(placed.at(BFFlagBase, 2), "radius", &activeTemplateOf<IObjectTemplate, CID_FlagBaseTemplate>);
        static Radius flag(placed.at(BFFlag, 1), "radius", &activeTemplateOf<IObjectTemplate, CID_FlagTemplate>);
        static Radius objectSpawner(placed.at(BFObjectSpawner, 11), "radius",
                                    &activeTemplateOf<IObjectTemplate, CID_ObjectSpawnerTemplate>);
        static Radius projectile(placed.at(BFProjectile, 15), "radius",
                                 &activeTemplateOf<IObjectTemplate, CID_ProjectileTemplate>);
        return consoleRegistry.registerConsoleObjects(placed.list());
    }();
    (void)registered;
}

// A control-point template made by the module's own factory, active in a template manager of the bench's own.
class ActiveControlPoint {
public:
    ActiveControlPoint() : m_saved(objectTemplateManager) {
        auto* module = new ObjTemplVDModule();
        std::vector<ClassInfo> classes;
        module->getClasses(classes);
        module->release();
        for (const ClassInfo& info : classes)
            if (info.classId == CID_ControlPointTemplate)
                m_template = static_cast<IObjectTemplate*>(info.factory(IID_IObjectTemplate, 0));
        m_manager = new ObjectTemplateManager();
        m_manager->setActiveTemplate(m_template);
        objectTemplateManager = m_manager;
    }
    ~ActiveControlPoint() {
        objectTemplateManager = m_saved;
        m_manager->setActiveTemplate(nullptr);
        m_manager->release();
        if (m_template) m_template->release();
    }
    IObjectTemplate* get() const { return m_template; }

private:
    IObjectTemplateManager* m_saved;
    ObjectTemplateManager* m_manager = nullptr;
    IObjectTemplate* m_template = nullptr;
};

// 10,000 lines of one command that sets the control point's value; ns per line.
void runLines(benchmark::State& state, const char* line) {
    registerBenchFamilies();
    ActiveControlPoint active;
    if (!active.get()) {
        state.SkipWithError("no control-point template");
        return;
    }
    io::OldConsole console(true);
    console.setAccessLevel(c_fullAccess);
    console.setEchoErrors(false);
    std::string text;
    for (int i = 0; i < c_lines; ++i) text += line;
    std::string result;
    for (auto _ : state) {
        active.get()->setCullRadiusScale(0.0f);
        result.clear();
        console.executeString(text, result, false, false, false, false, true);
        if (active.get()->getCullRadiusScale() != 2.5f) state.SkipWithError("the lines did not reach the control point");
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["ns_per_line"] = benchmark::Counter(double(state.iterations()) * c_lines * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// "radius" is found after the five families before the control point's have refused the template.
void BM_SharedNameOfTheSixthFamily(benchmark::State& state) { runLines(state, "BenchTemplate.radius 2.5\n"); }
BENCHMARK(BM_SharedNameOfTheSixthFamily)->Unit(benchmark::kMillisecond);

void BM_UniqueNameOfTheSameFamily(benchmark::State& state) { runLines(state, "BenchTemplate.timeToGetControl 2.5\n"); }
BENCHMARK(BM_UniqueNameOfTheSameFamily)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gametemplatecommandsbench
