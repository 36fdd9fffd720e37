// A bot shoots a joined client's soldier on the hosted AI sample level: the bot with the sample assault kit runs a
// plan that draws its rifle and then aims at the client's standing soldier 40 away beside a held fire input; the
// test's aim entry turns and pitches it by the solution from its rifle's model and the trigger entry fires. The
// client sees its soldier hurt and killed, hears the kill with the bot as the killer, and the event log holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPAChangeWeapon.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/IAISettings.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"
#include "support/AimEntry.h"
#include "support/BotFakes.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/SpawnRequests.h"

namespace botaimleveltest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

constexpr float c_tick = 1.0f / 30.0f;
constexpr float c_range = 40.0f;

// The player whose soldier the plan aims at, once the test has placed it: his soldier goes when he dies, the player
// stays.
world::IPlayer* targetPlayer = nullptr;

int plansMade = 0, idlePlans = 0;
BAPStatement* aimAndFire(Bot* bot) {
    ++plansMade;
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTSerial) return held;
    IObject* target = targetPlayer ? targetPlayer->getVehicle() : nullptr;
    if (!target || !aiObjectOf(target)) return ++idlePlans, new BAPAResetControls(true, true, true, 0);
    const uint32_t handle = aiObjectOf(target)->getInformationHandle(int32_t(bot->getSide()));
    // The rifle drawn first, then aimed and fired.
    auto* plan = new BAPCombinerSerial(0);
    plan->addStatement(new BAPAChangeWeapon(bot, 0, 0));
    auto* fight = new BAPCombinerParallel(0);
    plan->addStatement(fight);
    fight->addStatement(new BAPAAimAtObject(bot, handle, Vec3(), new BAPConFalse,
                                           uint32_t(resourceBit(io::c_PIMouseLookX) | resourceBit(io::c_PIMouseLookY)),
                                           0, 0, true, nullptr, nullptr));
    fight->addStatement(new BAPATriggerContinously(io::c_PIFire, new BAPConTrue, nullptr, new BAPConFalse,
                                                  uint32_t(resourceBit(io::c_PIFire)), 0, 0));
    return plan;
}

const world::VDSoldierRecord* newestOf(world::INetworkable* ghost) {
    auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(ghost);
    if (!soldier || soldier->getRingCount() == 0) return nullptr;
    return soldier->getRingEntry(soldier->getNewestIndex());
}

size_t killsOf(const Events& heard, int32_t killer, int32_t victim) {
    size_t n = 0;
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GEScoreMsg) {
            const auto& score = static_cast<const kesk::vd::ScoreMsgEvent&>(*e);
            n += score.m_kind == kesk::vd::ScoreMsgEvent::c_kill && score.m_playerId == killer &&
                 score.m_victimId == victim;
        }
    return n;
}

// A score event of the event log that gives `killer` the kill of `victim`.
bool loggedKill(const std::string& log, int32_t killer, int32_t victim) {
    const auto param = [](const char* type, const char* name, const std::string& value) {
        return std::string("<vd:param type=\"") + type + "\" name=\"" + name + "\">" + value + "</vd:param>";
    };
    for (size_t at = log.find("<vd:event name=\"scoreEvent\""); at != std::string::npos;
         at = log.find("<vd:event name=\"scoreEvent\"", at + 1)) {
        const std::string event = log.substr(at, log.find("</vd:event>", at) - at);
        if (event.find(param("int", "player_id", std::to_string(killer))) != std::string::npos &&
            event.find(param("string", "score_type", "Kill")) != std::string::npos &&
            event.find(param("int", "victim_id", std::to_string(victim))) != std::string::npos)
            return true;
    }
    return false;
}

// A point `c_range` from `from` whose ground lies within 0.2 of its own, so a level shot meets a standing body.
bool levelPointAround(const Vec3& from, Vec3& out) {
    const float ground = vdEnvironment->getHeight(from.x, from.z);
    for (int step = 0; step < 72; ++step) {
        const float angle = float(step) * 0.0872665f;
        const float x = from.x + c_range * std::cos(angle), z = from.z + c_range * std::sin(angle);
        const float h = vdEnvironment->getHeight(x, z);
        if (std::fabs(h - ground) < 0.2f) {
            out = Vec3(x, h + (from.y - ground), z);
            return true;
        }
    }
    return false;
}

bool checkTheBotShootsTheClient(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    IAISettingsModifier* settings = aiSettingsModifier;
    testsupport::AimEntry entry;
    if (!settings || !settings->addInterpreterEntry(0, 0, &entry)) {
        std::cerr << "no soldiers' interpreter for the aim entry\n";
        return false;
    }
    auto* behaviour = new testsupport::FakeBehaviour(0, 0);
    behaviour->urgency = 1.0f;
    behaviour->botPlanMaker = &aimAndFire;
    settings->setVehicleBehaviour(0, 0, behaviour);

    int ticks = 0;
    vdtest::GameTestClient client;
    client.setPump([&] {
        game.update(1, c_tick);
        world::objectManager->frameUpdateObjects(c_tick);
        ++ticks;
    });
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "target";
    request.team = 2;
    // The first template the server makes at run time is the bot's soldier: the client holds the soldiers alone.
    request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId};
    if (hostedlevel::gamePort == 0 || !client.open(hostedlevel::gamePort) ||
        client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted || !client.join(request, heard)) {
        std::cerr << "the client did not join\n";
        settings->removeInterpreterEntry(0, 0, &entry);
        return false;
    }
    vdtest::askToSpawn(client, 2, 2, kesk::vd::KTAssault);
    world::IPlayer* shooter = world::playerManager->findPlayerByName("shooter");
    world::IPlayer* victim = world::playerManager->findPlayerByName("target");
    const auto bothSpawned = [&] {
        client.takeEvents(heard);
        return shooter && victim && shooter->getVehicle() && victim->getVehicle() && client.ownSoldierId() != 0 &&
               newestOf(client.ghostOf(client.ownSoldierId()));
    };
    if (!client.runUntil(bothSpawned, std::chrono::seconds(60))) {
        std::cerr << "the bot and the client were not both spawned after " << ticks << " ticks: shooter "
                  << (shooter && shooter->getVehicle()) << ", target " << (victim && victim->getVehicle())
                  << ", own soldier " << client.ownSoldierId() << "\n";
        settings->removeInterpreterEntry(0, 0, &entry);
        return false;
    }
    // Settled on the ground first, then the client's soldier stands 40 away from the bot's.
    client.runUntil([] { return false; }, std::chrono::milliseconds(1500));
    Vec3 place;
    if (!levelPointAround(shooter->getVehicle()->getPosition(), place)) failures << "no level ground 40 around\n";
    victim->getVehicle()->setPosition(place);
    targetPlayer = victim;

    bool hurt = false;
    float lowest = 1000.0f;
    const auto killed = [&] {
        client.takeEvents(heard);
        if (const world::VDSoldierRecord* own = newestOf(client.ghostOf(client.ownSoldierId()))) {
            hurt = hurt || (own->hitPoints > 0 && own->hitPoints < 100);
            lowest = std::min(lowest, float(own->hitPoints));
        }
        return killsOf(heard, shooter->getId(), victim->getId()) == 1;
    };
    if (failures.str().empty() && !client.runUntil(killed, std::chrono::seconds(90)))
        failures << "no kill after " << ticks << " ticks: " << entry.steps << " aim steps, " << entry.unarmed
                 << " unarmed, " << entry.solved << " solved, " << plansMade << " plans asked, " << idlePlans
                 << " idle, yaw left " << entry.lastYaw << ", pitch left " << entry.lastPitch << "\n";
    // The log is written as the server goes: it may hold the kill some frames after the client heard it.
    std::string log;
    const auto logged = [&] {
        log = vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path()));
        return loggedKill(log, shooter->getId(), victim->getId());
    };
    if (!client.runUntil(logged, std::chrono::seconds(10)))
        failures << "the event log holds no kill by the bot:\n" << log << "\n";
    if (!hurt) failures << "the client never saw its soldier hurt before its death\n";
    if (entry.solved == 0) failures << "the aim statement never solved\n";
    targetPlayer = nullptr;
    settings->removeInterpreterEntry(0, 0, &entry);
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(BotAimLevelTest, ABotAimsItsRifleAtAJoinedClientsSoldierAndKillsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const hostedlevel::Scripts scripts{"game.serverEventLogging 1\ngame.serverEventLogCompression 0\n",
                                       "game.autoSpawnBots 0\n"
                                       "game.setKit 1 KTAssault sample_assault\n"
                                       "game.setKit 2 KTAssault sample_assault\n"
                                       "game.createUnspawnedAIPlayer shooter 1\n"
                                       "Player.spawnGroup 1\n"
                                       "Player.kit 1\n"
                                       "AI.addUnspawnedBot shooter 1 default Basic\n"
                                       "aiSettings.activateDefaultInterpreter Soldier BAPSTParallel 0\n"
                                       "aiSettings.activateDefaultInterpreter Soldier BAPSTSerial 0\n"
                                       "aiSettings.activateDefaultInterpreter Soldier BAPSTChangeWeapon 0\n"};
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) { return checkTheBotShootsTheClient(*setup.getGameServer()); }, scripts),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace botaimleveltest
