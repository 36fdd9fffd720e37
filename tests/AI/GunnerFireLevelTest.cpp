// A bot seated as the gunner of the jeep that the hosted AI sample level's spawner makes at team 1's base fires the
// jeep's gun at a joined team-2 client's soldier standing in the open 40 ahead of the jeep, by the level's own
// behaviours for the gunner's seat: the client sees the rounds of the gun's belt fall on its replica of the jeep, and
// while they fall the bot runs the seat's fire behaviour with the client's soldier as its target. Seated while the
// soldier still stands at team 2's base, far out of sight, he holds his fire.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/BBFire.h"
#include "AI/BotMain.h"
#include "AI/IAISettings.h"
#include "AI/VDEnvironment.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "ReplicaClasses.h"
#include "support/GameTestClient.h"
#include "support/SpawnRequests.h"
#include "support/VehicleReplicas.h"

namespace gunnerfireleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace world = kesk::orn2::world;

constexpr float c_tick = 1.0f / 30.0f;
// How far ahead of the jeep the client's soldier stands, and how many of the belt's rounds the client must see go.
constexpr float c_ahead = 40.0f;
constexpr int32_t c_roundsSeenFired = 10;

// The level's one jeep, the spawner's at team 1's base (the other base vehicles off), and a bot of team 1 the game
// spawns on foot there.
const std::string c_script =
    "game.autoSpawnBots 0\nAI.saiEnable 0\n"
    "Object.active base1_tank\nObject.setActive 0\n"
    "Object.active base2_jeep\nObject.setActive 0\nObject.active base2_tank\nObject.setActive 0\n"
    "game.createUnspawnedAIPlayer gunner 1\nPlayer.spawnGroup 1\nPlayer.kit 1\n"
    "AI.addUnspawnedBot gunner 1 default Basic\n";

// The jeep as the server made it; null before the spawner made one.
world::IObject* theJeep() {
    for (const auto& [id, object] : world::objectManager->getAllObjects())
        if (!object->m_parent && object->m_template && object->m_template->getName() == "jeep") return object;
    return nullptr;
}

float hitPointsOf(world::IObject* soldier) {
    auto* armor = soldier ? static_cast<world::IArmor*>(soldier->getComponent(world::IID_IArmor, world::IID_IArmor))
                          : nullptr;
    return armor ? armor->getHitPoints() : -1.0f;
}

bool checkTheGunnerFiresAtTheClientsSoldier(kesk::vd::GameServer& game) {
    using namespace std::chrono_literals;
    std::ostringstream failures;
    vdtest::JeepReplicas jeeps;
    vdtest::GameTestClient client;
    int ticks = 0;
    client.setPump([&] {
        game.update(1, c_tick);
        world::objectManager->frameUpdateObjects(c_tick);
        ++ticks;
    });
    vdtest::GameTestClient::JoinRequest request;
    request.name = "target";
    request.team = 2;
    jeeps.ask(client, request);
    // The client holds the jeep and the soldiers of the objects the server makes at run time.
    request.runTimeClassOf = &replicaclasses::jeepOrSoldierClassOf;
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    if (!hostedaisamplelevel::joinGame(client, request, heard)) return false;
    vdtest::askToSpawn(client, 2, 2, kesk::vd::KTAssault);
    world::IPlayer* target = world::playerManager->findPlayerByName("target");
    kesk::vd::VDPlayer* gunner = nullptr;
    BotMain* bot = nullptr;
    const auto ready = [&] {
        client.takeEvents(heard);
        bot = hostedaisamplelevel::firstBot();
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        gunner = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
        return gunner && ref->isAlive() && world::gameSoldierOf(gunner->getVehicle()) && target &&
               target->getVehicle() && client.ownSoldierId() != 0 && jeeps.size() == 1 &&
               jeeps.only().rounds() == vdtest::JeepReplica::c_beltRounds;
    };
    if (!client.runUntil(ready, 60s)) {
        std::cerr << "after " << ticks << " ticks: the bot " << (gunner ? "spawned" : "did not spawn")
                  << ", the client's soldier " << (target && target->getVehicle() ? "spawned" : "did not spawn")
                  << ", the client holds " << jeeps.size() << " jeeps\n";
        return false;
    }
    world::IObject* jeep = theJeep();
    world::IObject* seat = hostedaisamplelevel::partOf(jeep, "jeep_gunner");
    world::IObject* soldier = target->getVehicle();
    if (!seat || !aiObjectOf(seat) || !aiObjectOf(soldier)) {
        std::cerr << "no jeep with a gunner's seat the AI knows, or no soldier of the client's it knows\n";
        return false;
    }
    // The bot sits down as the gunner as soon as he spawned, as a player does, through the game's seats: left on
    // foot, his change behaviour takes him to the jeep's wheel within seconds.
    if (!game.enterVehicle(gunner, seat, false, false) || gunner->getVehicle() != seat) {
        std::cerr << "the bot did not sit down in the gunner's seat\n";
        return false;
    }
    // With nobody in sight the gunner holds his fire.
    client.runUntil([] { return false; }, 1500ms);
    if (jeeps.only().rounds() != vdtest::JeepReplica::c_beltRounds)
        failures << "the gun fired down to " << jeeps.only().rounds() << " with no enemy in sight\n";

    // The client's soldier stands on the ground ahead of the jeep, in the gun's line, as high above it as he stood.
    const Vec3 from = soldier->getPosition();
    const float standing = from.y - vdEnvironment->getHeight(from.x, from.z);
    const Vec3 forward = jeep->getTransform().row(2);
    const Vec3 jeepAt = jeep->getPosition();
    const float x = jeepAt.x + c_ahead * forward.x, z = jeepAt.z + c_ahead * forward.z;
    soldier->setPosition(Vec3(x, vdEnvironment->getHeight(x, z) + standing, z));
    const float hitPointsBefore = hitPointsOf(soldier);
    const int placedAt = ticks;

    const int32_t gunnerKind = aiSettings ? aiSettings->getVehicleType("JeepGunner") : -1;
    const uint32_t soldierHandle = aiObjectOf(soldier)->getInformationHandle(int32_t(bot->getSide()));
    // Each frame: whether the bot's running behaviour is the seat's fire behaviour, aimed at the client's soldier;
    // and whether it was so in every frame in which the client saw the belt fall.
    int firingFrames = 0, otherFrames = 0, fallsSeen = 0, fallsWhileFiring = 0;
    const vdtest::JeepReplica& seen = jeeps.only();
    int32_t lastSeen = seen.rounds();
    const auto firing = [&] {
        BotBehaviour* running = bot->getCurrentBehaviour();
        const bool fire = gunnerKind >= 0 && running && dynamic_cast<BBFire*>(running) &&
                          running == aiSettings->getVehicleBehaviour(uint32_t(gunnerKind), running->getId()) &&
                          uint32_t(bot->getFireTarget()) == soldierHandle;
        ++(fire ? firingFrames : otherFrames);
        if (seen.rounds() < lastSeen) {
            ++fallsSeen;
            fallsWhileFiring += fire;
        }
        lastSeen = seen.rounds();
    };
    const bool fell = client.runUntil([&] {
        firing();
        return seen.rounds() >= 0 && seen.rounds() <= vdtest::JeepReplica::c_beltRounds - c_roundsSeenFired;
    }, 60s);
    const float seconds = float(ticks - placedAt) * c_tick;
    if (!fell)
        failures << "the client's replica of the gun holds " << seen.rounds() << " rounds " << seconds
                 << " s after its soldier stood ahead\n";
    if (gunner->getVehicle() != seat) failures << "the bot left the gunner's seat\n";
    if (firingFrames == 0) failures << "the bot never ran the seat's fire behaviour at the client's soldier\n";
    if (fallsWhileFiring != fallsSeen)
        failures << "of " << fallsSeen << " falls of the belt the client saw, " << fallsWhileFiring
                 << " came while the bot fired at its soldier\n";
    if (client.readFailed()) failures << "the client could not read a packet the server sent it\n";
    std::cerr << "the belt fell to " << seen.rounds() << " in " << seconds
              << " s after the client's soldier stood ahead, " << firingFrames
              << " frames firing at the client's soldier and " << otherFrames
              << " otherwise; the soldier's hit points " << hitPointsBefore << " then "
              << hitPointsOf(target->getVehicle()) << "\n";
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(GunnerFireLevelTest, ABotInTheJeepsGunSeatFiresAtAClientsSoldierAheadAsTheClientSeesItsRoundsFall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheGunnerFiresAtTheClientsSoldier, c_script),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace gunnerfireleveltest
