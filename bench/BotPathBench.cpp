// 64 bots asking at once for paths across the AI sample level's shipped maps, from the one team's spawn area to
// the other's, with 2 and 4 search resources (range 0). Each frame runs a path pass on the shares of a 30 Hz tick
// the bot manager gives it: the AI's 0.2 of the frame, 0.95 of that for its components, 0.6 after the action
// pass and 0.4 of the rest for paths, 1.52 ms; as in the manager's pass every bot that may start a search is
// asked first with no time, then the searches that run go on, first come first served, until the pass's time is
// spent. A bot has its path once its first local stretch is found. "frames_until_all_have_paths" counts the
// frames, "pass_per_frame" is the pass's time per frame and "pass_share_of_budget" that time over the 1.52 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/IAITimer.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Object/IObject.h"
#include "SampleLevelPathMaps.h"
#include "support/KinematicSoldier.h"
#include "support/RestoreGlobal.h"

namespace botpathbench {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr int c_bots = 64;
constexpr uint32_t c_side = 1;
constexpr double c_passBudget = (1.0 / 30.0) * 0.2 * 0.95 * 0.6 * 0.4;
constexpr int c_maxFrames = 100000;

// The AI's clock on the machine's steady clock, as the budgets are measured.
class SteadyClock final : public IAITimer {
public:
    float getTime() const override { return 0.0f; }
    float getFrameTime() const override { return 1.0f / 30.0f; }
    double getWallClock() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The bots in soldiers of their own, four metres apart in an 8 × 8 block about each spawn.
struct Bots {
    Bots() {
        templates.create("walkerAI");
        AITemplate& kind = *templates.findTemplate("walkerAI");
        kind.addPlugIn(std::make_shared<AITemplatePhysical>());
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_vehicleNumber = 0;
        mobile->m_maxSpeed = 5.0f;
        kind.addPlugIn(mobile);
        kind.m_types = int32_t(1u << ITSoldier);
        weights.assign(8, 1.0f);
        for (int i = 0; i < c_bots; ++i) {
            const float dx = float(i % 8) * 4.0f, dz = float(i / 8) * 4.0f;
            goals.emplace_back(806.0f + dx, 0.0f, 806.0f + dz);
            soldiers.push_back(std::make_unique<testsupport::KinematicSoldier>(Vec3(186 + dx, 0, 186 + dz), 5.0f, 6.0f));
            AIObject* made = kind.createAIObject(0, soldiers.back().get());
            soldiers.back()->setComponent(kesk::orn2::world::IID_IAIObject, made);
            made->release();
            made->setSide(int32_t(c_side));
            BotOrder order{weights.data(), 255};
            bots.push_back(std::make_unique<BotMain>(new AIPlayerRef(nullptr), uint32_t(i), nullptr, 1.0f, 0, 0.5f,
                                                     &order, nullptr, new BehaviourRecord, nullptr, c_side, nullptr,
                                                     nullptr));
            bots.back()->setAIHandle(made->getInformationHandle(int32_t(c_side)));
        }
    }
    ~Bots() {
        bots.clear();
        soldiers.clear();
    }

    bool hasPath(BotMain& bot) const {
        const BotMain::Path& record = bot.getCurrentPath();
        return record.m_state == BotMain::Path::Following ||
               (record.m_state == BotMain::Path::LocalSearch && bot.getSearchTask() < 0 &&
                record.m_points.size() >= maps.service.getSmoothing(0));
    }

    vdtest::RestoreGlobal<kesk::orn2::RandomGenerator> random{kesk::orn2::globalRandom};
    samplelevelpathmaps::SampleLevelPathMaps maps;
    AIHandleTable table;
    vdtest::RestoreGlobal<AIHandleTable*> keepTable{aiHandleTable, &table};
    AITemplateManager templates;
    vdtest::RestoreGlobal<AITemplateManager*> keepTemplates{aiTemplateManager, &templates};
    SteadyClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepClock{aiTimer, &clock};
    std::vector<float> weights;
    std::vector<Vec3> goals;
    std::vector<std::unique_ptr<testsupport::KinematicSoldier>> soldiers;
    std::vector<std::unique_ptr<BotMain>> bots;
};

void BM_SixtyFourBotsAskForPathsAcrossTheSampleMap(benchmark::State& state) {
    int64_t frames = 0, failures = 0;
    double passSeconds = 0.0;
    for (auto _ : state) {
        // Fresh bots each time: a bot keeps a path it has for a goal it is asked for again.
        state.PauseTiming();
        auto world = std::make_unique<Bots>();
        if (!world->maps.loaded) {
            state.SkipWithError("the build shipped no maps for the AI sample level");
            return;
        }
        world->maps.service.setNumAStarResources(uint32_t(state.range(0)));
        state.ResumeTiming();
        for (int i = 0; i < c_bots; ++i)
            if (!world->bots[size_t(i)]->requestPath(world->goals[size_t(i)], 1, 2.0f))
                state.SkipWithError("a request was refused");
        std::vector<BotMain*> running;
        int frame = 0;
        int failed = 0;
        for (; frame < c_maxFrames; ++frame) {
            int withPaths = 0;
            failed = 0;
            const double start = world->clock.getWallClock();
            for (auto& bot : world->bots) {
                if (world->hasPath(*bot)) {
                    ++withPaths;
                    continue;
                }
                if (bot->getCurrentPath().m_state == BotMain::Path::Idle) {
                    ++failed;
                    continue;
                }
                if (bot->getSearchTask() >= 0) continue;
                double none = 0.0;
                bool started = false, retry = false;
                bot->updatePathfinding(&none, &started, &retry);
                if (started) running.push_back(bot.get());
            }
            if (withPaths + failed == c_bots) break;
            for (auto at = running.begin(); at != running.end();) {
                const double left = start + c_passBudget - world->clock.getWallClock();
                if (left <= 0.0) break;
                double slice = left;
                bool started = false;
                (*at)->updatePathfinding(&slice, &started, nullptr);
                at = started ? at + 1 : running.erase(at);
            }
            passSeconds += world->clock.getWallClock() - start;
        }
        frames += frame;
        failures += failed;
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["frames_until_all_have_paths"] = double(frames) / iterations;
    state.counters["pass_per_frame"] = passSeconds / double(frames ? frames : 1);
    state.counters["failed_paths"] = double(failures) / iterations;
    state.counters["pass_share_of_budget"] = passSeconds / double(frames ? frames : 1) / c_passBudget;
}
BENCHMARK(BM_SixtyFourBotsAskForPathsAcrossTheSampleMap)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace botpathbench
