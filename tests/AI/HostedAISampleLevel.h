#pragma once
// Hosts the AI sample level in this process, as its scripts make it, with the AI, and runs checks on it (see
// HostedLevel.h: a process of its own, 0 when every check held).
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AITemplateManager.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/VDEnvironment.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "VDMainNewRend/Setup.h"
#include "support/GameTestClient.h"
#include "support/HostedLevel.h"
#include "support/SampleVehicles.h"

namespace hostedaisamplelevel {

inline constexpr const char* c_answered = hostedlevel::c_answered;
using hostedlevel::Scripts;

// The server settings that have the event log written uncompressed, and the round begun at once.
inline constexpr const char* c_eventLogging =
    "game.serverEventLogging 1\ngame.serverEventLogCompression 0\ngame.serverGameStartDelay 0\n";

// The administrator's lines that keep the middle's control point with nobody: no side takes it, so neither bleeds
// tickets while the other holds it.
inline constexpr const char* c_middleHeldNeutral =
    "ObjectTemplate.active middle_point\nObjectTemplate.unableToChangeTeam 1\n";

[[noreturn]] inline void hostAndCheck(const std::function<bool(kesk::vd::Setup&)>& checks, const Scripts& scripts,
                                      const hostedlevel::Stage& stage = {}) {
    using namespace kesk::vd::ai;
    hostedlevel::hostAndCheck(
        "ai_sample", "GPM_CQ", scripts,
        [&checks](kesk::vd::Setup& setup) {
            if (!aiTemplateManager || !vdEnvironment) {
                std::cerr << "the level did not load with the AI\n";
                return false;
            }
            return checks(setup);
        },
        stage);
}

// Opens the client on the hosted game's port and joins with the request, its pump already set. False, said on the
// error output, when it could not.
inline bool joinGame(vdtest::GameTestClient& client, const vdtest::GameTestClient::JoinRequest& request,
                     std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard) {
    const uint16_t port = hostedlevel::gamePort;
    if (port == 0 || !client.open(port) ||
        client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted || !client.join(request, heard)) {
        std::cerr << "the client did not join on port " << port << "\n";
        return false;
    }
    return true;
}

// Joins the client to the hosted game as "watcher", with what `ask` adds to its request; while it waits the client
// steps the game a tick of `tick` at a time, counted in `ticks`. False, said on the error output, when it could not.
inline bool joinWatcher(kesk::vd::GameServer& game, vdtest::GameTestClient& client, float tick, int& ticks,
                        const std::function<void(vdtest::GameTestClient::JoinRequest&)>& ask,
                        std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard) {
    client.setPump([&game, tick, &ticks] {
        game.update(1, tick);
        kesk::orn2::world::objectManager->frameUpdateObjects(tick);
        ++ticks;
    });
    vdtest::GameTestClient::JoinRequest request;
    request.name = "watcher";
    ask(request);
    return joinGame(client, request, heard);
}

// The first object of the level of the template that has an AI object; null for none.
inline kesk::orn2::world::IObject* placedWithAI(const std::string& templateName) {
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == templateName && kesk::vd::ai::aiObjectOf(object))
            return object;
    return nullptr;
}

// The first part at or below `object` of the template; null for none.
inline kesk::orn2::world::IObject* partOf(kesk::orn2::world::IObject* object, const std::string& templateName) {
    if (!object) return nullptr;
    if (object->m_template && object->m_template->getName() == templateName) return object;
    for (kesk::orn2::world::IObject* child = object->getFirstChild(); child; child = child->m_nextSibling)
        if (kesk::orn2::world::IObject* found = partOf(child, templateName)) return found;
    return nullptr;
}

// A vehicle of the level's kind set down at (x, z) for the side: its AI object, null when none was made.
inline kesk::vd::ai::AIObject* placeFor(kesk::vd::GameServer& game, const std::string& name, float x, float z,
                                        int32_t side) {
    using namespace kesk::vd::ai;
    const kesk::orn2::Vec3 at(x, vdEnvironment->getHeight(x, z) + 3.0f, z);
    if (!game.spawnObjectAt(name, at, kesk::orn2::Vec3())) return nullptr;
    AIObject* made = nullptr;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == name) made = aiObjectOf(object);
    if (made) made->setSide(side);
    return made;
}

// The bot manager's first bot; null before the game made one.
inline kesk::vd::ai::BotMain* firstBot() {
    using namespace kesk::vd::ai;
    BotManager* bots = AIMain::getInstance() ? AIMain::getInstance()->getBotManager() : nullptr;
    return dynamic_cast<BotMain*>(bots && bots->getBotCount() > 0 ? bots->getBot(0) : nullptr);
}

// A bot's player that the game makes unspawned on the side, seated alive in the vehicle as its own; null, told on the
// error stream, when the game made none.
inline kesk::vd::VDPlayer* seatedBotPlayer(kesk::vd::GameServer& server, const char* name, int32_t side,
                                           kesk::orn2::world::IObject& vehicle) {
    const int32_t id = server.createUnspawnedAIPlayer(name, side);
    kesk::vd::VDPlayer* player = kesk::vd::toVDPlayer(kesk::orn2::world::playerManager->getPlayer(id));
    if (!player) {
        std::cerr << "no player for the bot\n";
        return nullptr;
    }
    player->setVehicle(&vehicle, 0);
    player->setDefaultVehicle(&vehicle);
    player->setAlive(true);
    return player;
}

// `autoexec` is the administrator's start-up script.
[[noreturn]] inline void hostAndCheck(bool (*checks)(kesk::vd::GameServer&), const std::string& autoexec = {}) {
    hostAndCheck([checks](kesk::vd::Setup& setup) { return checks(*setup.getGameServer()); }, Scripts{{}, autoexec});
}

}  // namespace hostedaisamplelevel
