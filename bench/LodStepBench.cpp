// What a bot far from every player saves. BM_LodStep: one act step of 64 bots at light detail (the vehicle entry
// glides each along its path by transform, physics at rest) against one full-detail infantry step of 64 soldier
// bots (the interpreter, the infantry move entry and its control law), timed in alternating batches of one run:
// "light_ns" and "full_ns" are the time per bot, "ratio" the one over the other, which should stay at most 0.2.
// BM_LodActPass: the bot manager's action pass over 256 bots at light detail whose act step costs, on the AI
// clock, what one light step took here; "overrun_steps" is how many steps past its share the pass ran (below one:
// the pass stops at the first bot after its end time; negative while every bot is served within the share), as the
// bot manager's own benchmark measures it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryInfantery.h"
#include "AI/AIPlanInterpreter/EntryLightMove.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BotManager.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/GroundMoveWorld.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/SoldierControls.h"

namespace lodstepbench {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using kesk::orn2::world::IObject;

constexpr int c_bots = 64;
constexpr int c_passBots = 256;
constexpr double c_tickBudget = 1.0 / 30.0 * 0.2 * 0.95;

struct MovingBot {
    testsupport::PlanBot bot;
    testsupport::MoveLeg<BAPAMoveTo> move;
};

// 64 walking soldiers at full detail and 64 vehicles at light detail, each on the other's rows of the world.
struct Scene {
    Scene() {
        AITemplate& soldierKind = g.kind("soldierAI", true);
        static_cast<AITemplateMobile&>(*soldierKind.getPlugIn(AIObjectPlugInType::Mobile)).m_maxSpeed = 5.0f;
        soldierKind.addPlugIn(testsupport::mouseLookControls(4.0f));
        AITemplate& carKind = g.kind("carAI", true);
        static_cast<AITemplateMobile&>(*carKind.getPlugIn(AIObjectPlugInType::Mobile)).m_maxSpeed = 10.0f;
        g.w.main.advanceTime(0.1f);
        for (int i = 0; i < c_bots; ++i) {
            const float x = 20.5f + 3.0f * float(i % 16), z = 20.5f + 40.0f * float(i / 16);
            testsupport::GroundBody& soldier = g.body("soldierAI", Vec3(x, 0.0f, z));
            soldier.setVelocity(Vec3(0.0f, 0.0f, 3.0f));
            auto walker = std::make_unique<MovingBot>();
            walker->bot.handle = g.handle(soldier);
            walker->move.ends(new BAPConFalse, 5.0f);
            walker->move.s.waypoint = Vec2(x + 2.0f, z + 30.0f);
            full.push_back(std::move(walker));

            testsupport::GroundBody& car = g.body("carAI", Vec3(x, 0.0f, z + 20.0f));
            auto glider = std::make_unique<MovingBot>();
            glider->bot.handle = g.handle(car);
            glider->bot.lod = BLLLight;
            glider->bot.waypoints = {MapPos{int32_t(x) + 150, 0, int32_t(z) + 20}};
            glider->move.ends(new BAPConFalse, 10.0f);
            light.push_back(std::move(glider));
        }
        // The light column first: an entry fills the columns after its own that are still empty.
        interpreter.addEntry(BLLLight, &glide);
        interpreter.addEntry(&walk);
    }
    bool step(MovingBot& b) {
        bool ok = true, finished = false;
        interpreter.execute(&b.move, &b.bot, &ok, &finished);
        return ok && !finished;
    }
    // The seconds one batch of steps took.
    double batch(std::vector<std::unique_ptr<MovingBot>>& bots) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        for (auto& b : bots) step(*b);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    testsupport::GroundMoveWorld g;
    std::vector<std::unique_ptr<MovingBot>> full;
    std::vector<std::unique_ptr<MovingBot>> light;
    EntryInfanteryMoveTo walk;
    EntryMoveToLight glide;
    BAPInterpreter interpreter;
};

void BM_LodStep(benchmark::State& state) {
    Scene scene;
    for (auto* bots : {&scene.full, &scene.light}) {
        for (auto& b : *bots) {
            if (!scene.step(*b)) {
                state.SkipWithError(bots == &scene.full ? "a soldier did not walk" : "a vehicle did not glide");
                return;
            }
        }
    }
    double lightSeconds = 0.0, fullSeconds = 0.0;
    uint64_t steps = 0;
    for (auto _ : state) {
        for (auto& b : scene.full) b->bot.poses.clear();
        fullSeconds += scene.batch(scene.full);
        lightSeconds += scene.batch(scene.light);
        steps += c_bots;
    }
    const double ratio = lightSeconds / fullSeconds;
    state.counters["light_ns"] = lightSeconds / double(steps) * 1e9;
    state.counters["full_ns"] = fullSeconds / double(steps) * 1e9;
    state.counters["ratio"] = ratio;
    // The aim, a fifth of a full step, is told beside the figures rather than in place of them.
    state.SetLabel(ratio > 0.2 ? "light above a fifth of full" : "light within a fifth of full");
}
BENCHMARK(BM_LodStep);

void BM_LodActPass(benchmark::State& state) {
    // The cost of one light step, from a warm batch of the scene's.
    double cost = 0.0;
    {
        Scene scene;
        scene.batch(scene.light);
        for (int i = 0; i < 64; ++i) cost += scene.batch(scene.light);
        cost /= 64.0 * c_bots;
    }
    testsupport::AIWorld world;
    world.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
    testsupport::FakeAIClock clock;
    BotManager manager{clock};
    for (int i = 0; i < c_passBots; ++i) {
        auto bot = std::make_unique<testsupport::FakeBot>(clock, uint32_t(i));
        bot->side = uint32_t(1 + i % 2);
        IObject* body = world.place("walker", Vec3(float(i), 0.0f, 0.0f), int32_t(bot->side));
        bot->handle = testsupport::AIWorld::ai(body)->getInformationHandle(int32_t(bot->side));
        bot->lod = BLLLight;
        bot->actCost = cost;
        manager.enterBot(std::move(bot), true);
    }
    double worst = 0.0;
    for (auto _ : state) {
        const double start = clock.wallClock;
        manager.action(c_tickBudget);
        worst = std::max(worst, clock.wallClock - start);
    }
    const double share = BotManager::c_actionShare * c_tickBudget;
    state.counters["light_step_s"] = cost;
    state.counters["act_span_s"] = worst;
    state.counters["overrun_steps"] = (worst - share) / cost;
    if (worst > share + cost) state.SkipWithError("the action pass ran past its share by more than one step");
}
BENCHMARK(BM_LodActPass);

}  // namespace
}  // namespace lodstepbench
