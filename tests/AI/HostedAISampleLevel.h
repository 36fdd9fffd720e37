#pragma once
// Hosts the AI sample level in this process, as its scripts make it, with the AI, and runs checks on it (see
// HostedLevel.h: a process of its own, 0 when every check held).
#include <functional>
#include <iostream>
#include <string>

#include "AI/AIObject.h"
#include "AI/AITemplateManager.h"
#include "AI/VDEnvironment.h"
#include "Engine/Object/IObjectManager.h"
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

// The first object of the level of the template that has an AI object; null for none.
inline kesk::orn2::world::IObject* placedWithAI(const std::string& templateName) {
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == templateName && kesk::vd::ai::aiObjectOf(object))
            return object;
    return nullptr;
}

// `autoexec` is the administrator's start-up script.
[[noreturn]] inline void hostAndCheck(bool (*checks)(kesk::vd::GameServer&), const std::string& autoexec = {}) {
    hostAndCheck([checks](kesk::vd::Setup& setup) { return checks(*setup.getGameServer()); }, Scripts{{}, autoexec});
}

}  // namespace hostedaisamplelevel
