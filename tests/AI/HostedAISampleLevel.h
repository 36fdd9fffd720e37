#pragma once
// Hosts the AI sample level in this process, as its scripts make it, with the AI, and runs checks on it (see
// HostedLevel.h: a process of its own, 0 when every check held).
#include <functional>
#include <iostream>
#include <string>

#include "AI/AITemplateManager.h"
#include "AI/VDEnvironment.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "support/HostedLevel.h"

namespace hostedaisamplelevel {

inline constexpr const char* c_answered = hostedlevel::c_answered;
using hostedlevel::Scripts;

[[noreturn]] inline void hostAndCheck(const std::function<bool(kesk::vd::Setup&)>& checks, const Scripts& scripts) {
    using namespace kesk::vd::ai;
    hostedlevel::hostAndCheck("ai_sample", "GPM_CQ", scripts, [&checks](kesk::vd::Setup& setup) {
        if (!aiTemplateManager || !vdEnvironment) {
            std::cerr << "the level did not load with the AI\n";
            return false;
        }
        return checks(setup);
    });
}

// `autoexec` is the administrator's start-up script.
[[noreturn]] inline void hostAndCheck(bool (*checks)(kesk::vd::GameServer&), const std::string& autoexec = {}) {
    hostAndCheck([checks](kesk::vd::Setup& setup) { return checks(*setup.getGameServer()); }, Scripts{{}, autoexec});
}

}  // namespace hostedaisamplelevel
