#pragma once
// Real bots on the AI's view of a small world for the decision benchmarks: the world with a tank kind, its clock
// and settings for the bots, and the behaviour count; and bots each seated in its own tank of a side.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "SeatedBot.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace benchplayers {

struct DecisionWorld {
    // A mobile tank is of vehicle group 0, as the strategic AI gathers it; the bare one has no mobile plug-in.
    DecisionWorld(uint32_t bots, uint32_t behaviours, bool mobile = false) {
        using kesk::vd::ai::AIObjectPlugInType;
        settings.setMaxNBots(int32_t(bots));
        kesk::vd::ai::BotMain::setBehaviourCount(uint8_t(behaviours));
        kesk::vd::ai::AITemplate& kind =
            mobile ? world.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                         AIObjectPlugInType::Unit})
                   : world.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        tank = static_cast<kesk::vd::ai::AITemplateUnit*>(kind.getPlugIn(AIObjectPlugInType::Unit));
        tank->m_equipmentType = 0;
        if (mobile)
            static_cast<kesk::vd::ai::AITemplateMobile*>(kind.getPlugIn(AIObjectPlugInType::Mobile))
                ->m_vehicleNumber = 0;
    }
    ~DecisionWorld() { kesk::vd::ai::BotMain::setBehaviourCount(0); }

    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<kesk::vd::ai::IAITimer*> keepTimer{kesk::vd::ai::aiTimer, &clock};
    kesk::vd::ai::AISettings settings;
    // The tank kind's unit plug-in.
    kesk::vd::ai::AITemplateUnit* tank = nullptr;
};

// `count` bots of `side`, bot i in a tank placed at `at(i)`, each following `order` with its behaviours set up.
inline std::vector<std::unique_ptr<SeatedBot>> seatBots(testsupport::AIWorld& world, uint32_t count,
                                                        uint32_t behaviours, const kesk::vd::ai::BotOrder& order,
                                                        const std::function<kesk::orn2::Vec3(uint32_t)>& at,
                                                        int32_t side = 1) {
    using namespace kesk::vd::ai;
    std::vector<std::unique_ptr<SeatedBot>> bots;
    for (uint32_t i = 0; i < count; ++i) {
        auto made = std::make_unique<SeatedBot>(behaviours);
        made->player->vehicle = world.place("tank", at(i), side);
        made->bot = std::make_unique<BotMain>(new AIPlayerRef(made->player.get()), i, nullptr, 1.0f, 0, 0.5f, &order,
                                              nullptr, new BehaviourRecord, nullptr, uint32_t(side), &made->merger,
                                              made->children.data());
        made->bot->updateVehicle(nullptr);
        made->bot->setupBehaviours();
        bots.push_back(std::move(made));
    }
    return bots;
}

}  // namespace benchplayers
