#pragma once
// Hosts the AI sample level in this process, as its scripts make it, with the AI, and runs checks on it (see
// HostedLevel.h: a process of its own, 0 when every check held).
#include <iostream>
#include <string>

#include "AI/AITemplateManager.h"
#include "AI/VDEnvironment.h"
#include "Game/GameServer/GameServer.h"
#include "support/HostedLevel.h"

namespace hostedaisamplelevel {

inline constexpr const char* c_answered = hostedlevel::c_answered;

[[noreturn]] inline void hostAndCheck(bool (*checks)(kesk::vd::GameServer&)) {
    using namespace kesk::vd::ai;
    hostedlevel::hostAndCheck("ai_sample", "GPM_CQ", std::string(), [checks](kesk::vd::GameServer& server) {
        if (!aiTemplateManager || !vdEnvironment) {
            std::cerr << "the level did not load with the AI\n";
            return false;
        }
        return checks(server);
    });
}

}  // namespace hostedaisamplelevel
