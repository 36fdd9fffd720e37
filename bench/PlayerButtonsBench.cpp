/*
 * Times the game server's handling of one set of inputs for up to 64 players, next to a bare loop
 * that only reads the same records. Both benchmarks take their records from one builder and count
 * a player as an item, so their rates can be compared directly. The server's run needs its own
 * class manager and a world of seated players, which it builds before the timed loop and takes
 * down in a fixed order after it.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/ArmorFakes.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"
#include "Game/GameServer/RoundRuleFakes.h"

namespace playerbuttonsbench {
namespace {

using namespace kesk;
using namespace kesk::orn2;
namespace io = kesk::orn2::io;

constexpr int c_players = 64;

// The buttons the game server reads of an action.
constexpr std::array<uint32_t, 21> c_buttons = {
    io::c_PIUse,           io::c_PIFire,           io::c_PIAltFire,        io::c_PIDrop,
    io::c_PIReload,        io::c_PIShowScoreBoard, io::c_PIMenuSelect1,    io::c_PIMenuSelect1 + 1,
    io::c_PIMenuSelect1 + 2, io::c_PIMenuSelect1 + 3, io::c_PIMenuSelect1 + 4, io::c_PIMenuSelect1 + 5,
    io::c_PIMenuSelect1 + 6, io::c_PIMenuSelect1 + 7, io::c_PIMenuSelect1 + 8, io::c_PIToggleCamera,
    io::c_PIToggleCameraMode, io::c_PICameraMode1, io::c_PICameraMode2,   io::c_PICameraMode3,
    io::c_PICameraMode4,
};

// Busy players: firing, some with the other buttons too, item keys, the scoreboard and a view key; every one
// with its steering axes present.
std::vector<vd::PlayerInput> busyInputs() {
    std::vector<vd::PlayerInput> inputs(c_players);
    for (int i = 0; i < c_players; ++i) {
        vd::PlayerInput& in = inputs[static_cast<size_t>(i)];
        // Marks the input present even when its value is 0, so a released button differs from one
        // missing from the record: player 0 has fire present at 0.0, player 1 at 1.0.
        const auto hold = [&](uint32_t id, float value) {
            in.setPresent(id, true);
            in.m_values[id] = value;
        };
        hold(io::c_PIThrottle, 1.0f);
        hold(io::c_PIYaw, 0.3f);
        hold(io::c_PIFire, i % 2 ? 1.0f : 0.0f);
        hold(io::c_PIAltFire, i % 5 == 0 ? 1.0f : 0.0f);
        hold(io::c_PIReload, i % 7 == 0 ? 1.0f : 0.0f);
        hold(io::c_PIDrop, i % 9 == 0 ? 1.0f : 0.0f);
        hold(io::c_PIShowScoreBoard, i % 4 == 0 ? 1.0f : 0.0f);
        // The key follows i % 9 but is down only when i is a multiple of 3, so just the first,
        // fourth and seventh keys are ever pressed: player 6 holds key + 6 at 1.0, player 7 has
        // key + 7 present at 0.0.
        hold(io::c_PIMenuSelect1 + static_cast<uint32_t>(i % 9), i % 3 == 0 ? 1.0f : 0.0f);
        hold(io::c_PICameraMode2, i % 11 == 0 ? 1.0f : 0.0f);
    }
    return inputs;
}

// 64 living players on foot in their soldiers, each one's action of one tick through the game server's buttons.
void BM_PlayerActions64Players(benchmark::State& state) {
    IClassManager* saved = classManager;
    classManager = static_cast<IClassManager*>(new ClassManager());
    {
        // Everything in this block ends before the class manager it was built under is released.
        // The seat template and the armor pool are declared ahead of the soldiers, so they outlive
        // them.
        auto world = std::make_unique<vdtest::PlayerWorld>();
        worldtest::ScopedArmorPool armorPool;
        playertest::ClassTemplate seatTemplate{"soldier", 37999};
        std::vector<std::unique_ptr<vdtest::ArmouredSeat>> soldiers;
        std::vector<vd::VDPlayer*> players;
        auto* game = new vd::GameServer();
        game->init();
        game->setMaxNrOfPlayers(c_players);
        game->setGameStatus(1);
        for (int i = 0; i < c_players; ++i) {
            vd::VDPlayer* player = game->createRemotePlayer("player", 1 + i % 2, i + 1, Vec3(), Vec3(), false);
            // A refused player gets no soldier either, so soldiers.back() below belongs to the
            // player at hand. The list may then be shorter than 64, which is why the counters use
            // its real size.
            if (!player) continue;
            soldiers.push_back(std::make_unique<vdtest::ArmouredSeat>(&seatTemplate, "soldier", 100.0f));
            player->setVehicle(soldiers.back().get(), 0);
            player->setDefaultVehicle(soldiers.back().get());
            player->setAlive(true);
            players.push_back(player);
        }
        const std::vector<vd::PlayerInput> inputs = busyInputs();
        // The records stay the same from one iteration to the next, so a button that is down stays
        // down for the whole run. There are 64 of them, at least as many as players, which keeps
        // inputs[i] in range.
        for (auto _ : state)
            for (size_t i = 0; i < players.size(); ++i) game->handlePlayerActions(players[i], inputs[i]);
        state.counters["players"] = static_cast<double>(players.size());
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(players.size()));
        for (vd::VDPlayer* player : players) {
            // Moves each player to its free camera while the seats still exist, so none is left in
            // a soldier when the game is released and the soldiers are destroyed.
            player->setVehicle(player->getFreeCamera(), -1);
            player->setDefaultVehicle(player->getFreeCamera());
        }
        game->release();
        soldiers.clear();
    }
    classManager->release();
    classManager = saved;
}
BENCHMARK(BM_PlayerActions64Players)->Unit(benchmark::kMicrosecond);

// The floor: the same input records' mask bits and values read in line, every button of the list tested for a press.
void BM_BareButtonRead64Players(benchmark::State& state) {
    const std::vector<vd::PlayerInput> inputs = busyInputs();
    for (auto _ : state) {
        uint32_t pressed = 0;
        for (const vd::PlayerInput& in : inputs) {
            // Letting the record's address escape makes the compiler read it from memory again in
            // each pass; otherwise it could work out the sum once and leave the loop empty.
            benchmark::DoNotOptimize(&in);
            // A press needs both the present bit and a value above 0.5, so a button held at 0.0
            // adds nothing. Throttle and yaw are in the records but not in this list.
            for (const uint32_t id : c_buttons)
                pressed += ((in.m_presentMask >> id) & 1u) != 0 && in.m_values[id] > 0.5f;
        }
        benchmark::DoNotOptimize(pressed);
    }
    state.SetItemsProcessed(state.iterations() * c_players);
}
BENCHMARK(BM_BareButtonRead64Players)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace playerbuttonsbench
