#pragma once
// A real bot for the AI benchmarks: its own urgency merger over its own children and the seated player it drives;
// the benchmark makes the bot itself once the player sits in its vehicle.
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/BotMain.h"
#include "AI/UrgencyMerger.h"
#include "Engine/Core/RefPtr.h"
#include "SeatedPlayer.h"

namespace benchplayers {

struct SeatedBot {
    explicit SeatedBot(uint32_t behaviours)
        : children(behaviours, nullptr), merger(int32_t(behaviours), children.data()) {}

    std::vector<kesk::vd::ai::UrgencyGenerator*> children;
    kesk::vd::ai::UrgencyMerger merger;
    kesk::orn2::RefPtr<SeatedPlayer> player = kesk::orn2::RefPtr<SeatedPlayer>::adopt(new SeatedPlayer());
    std::unique_ptr<kesk::vd::ai::BotMain> bot;
};

}  // namespace benchplayers
