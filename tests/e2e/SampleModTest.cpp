// The sample mod as scripts/run lays it out, played end to end: game modes of the map list play a round on their
// levels to the end their own rules give, which the event log holds. (That no level's script has a line the
// console refuses is tests/VDMainNewRend/ShippedLevelsTest.cpp's.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"

namespace samplemodtest {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;

kesk::vd::PlayerInput pressing(uint32_t id, float value = 1.0f) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = value;
    return input;
}

// A joined client of the test: what it heard and its player's connection id.
struct Player {
    vdtest::GameTestClient client;
    Events heard;
    int32_t id = -1;
};

class SampleModTest : public vdtest::HostedServerTest {
protected:
    // The test's clients; each one that runs keeps the others talking.
    std::deque<Player> players;

    void startLogged(const std::string& autoexec) {
        install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                                             "game.serverEventLogCompression 0\n");
        install.write(c_autoexec, autoexec);
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
        io::initSystemTimer();
    }

    // Joins a client to the team; null when it could not join.
    Player* joinPlayer(const std::string& name, uint8_t team) {
        Player& p = players.emplace_back();
        for (Player& other : players)
            if (&other != &p) other.client.setPump([this, &other] { pumpAllBut(&other); });
        p.client.setPump([this, &p] { pumpAllBut(&p); });
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.team = team;
        p.id = join(p.client, request, p.heard);
        return p.id >= 0 ? &p : nullptr;
    }
    void pumpAllBut(Player* running) {
        for (Player& other : players)
            if (&other != running && other.id >= 0) {
                other.client.sendPacket();
                other.client.poll();
                other.client.takeEvents(other.heard);
            }
    }
    // Asks to spawn in the group with the kit and waits for the spawn and for the soldier's first state.
    bool spawn(Player& p, uint8_t team, uint8_t group, uint8_t kit) {
        vdtest::askToSpawn(p.client, team, group, kit);
        if (!vdtest::awaitScores(p.client, p.heard, vdtest::c_scoreSpawned, p.id, 1)) return false;
        return p.client.runUntil([&] { return newestOf(p) != nullptr; }, 10s);
    }
    static const world::VDSoldierRecord* newestOf(Player& p) {
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(p.client.ghostOf(p.client.ownSoldierId()));
        if (!soldier || soldier->getRingCount() == 0) return nullptr;
        return soldier->getRingEntry(soldier->getNewestIndex());
    }
    std::string eventLog() const { return vdtest::fileBytes(vdtest::eventLogOf(install.root())); }
};

// The rounds of the modes end by their own rules; each test hosts the shipped map list at the mode's entry, plays
// its round to the end and reads the end from the event log, which the round's statistics reach once the server
// moves on to the next level.
class SampleModRoundsTest : public SampleModTest {
protected:
    void startAt(const std::string& level, const std::string& mode, const std::string& settings,
                 const std::string& autoexec) {
        const std::string maps = "mods/vd2740/settings/maplist.con";
        const std::string shipped = install.read(maps);
        const std::string current = "game.setCurrentLevel sample GPM_CQ vd2740\n";
        ASSERT_NE(shipped.find(current), std::string::npos) << shipped;
        install.write(maps, shipped.substr(0, shipped.find(current)) + "game.setCurrentLevel " + level + " " + mode +
                                " vd2740\n");
        install.write(c_settings, install.read(c_settings) + settings);
        startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n" + autoexec);
    }
    // The round's end as the event log gives it: its winning team and victory type, once written.
    bool roundEndLogged(Player& p, int32_t winner) {
        const std::string team = "<vd:winningteam>" + std::to_string(winner) + "</vd:winningteam>";
        return p.client.runUntil([&] { return eventLog().find(team) != std::string::npos; }, 90s);
    }
    void suicide(Player& p) {
        kesk::vd::SuicideEvent event;
        vdtest::sendNow(p.client, event);
    }
};

struct TicketModeCase {
    const char* level;
    const char* mode;
};
class SampleModTicketRoundsTest : public SampleModRoundsTest, public ::testing::WithParamInterface<TicketModeCase> {};

// Conquest on the sample level and the cooperative mode on the AI level (humans alone until the AI plays), with one
// ticket for team 1 (the administrator's start-up script sets it): the death of team 1's soldier ends the round,
// team 2's.
TEST_P(SampleModTicketRoundsTest, TheRoundEndsWhenATeamsTicketsRunOut) {
    startAt(GetParam().level, GetParam().mode, "", "game.setNumberOfTickets 1 1\n");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* soldier = joinPlayer("Soldier", 1);
    ASSERT_NE(soldier, nullptr) << server.err();
    ASSERT_TRUE(spawn(*soldier, 1, 1, kesk::vd::KTAssault)) << server.err();
    suicide(*soldier);
    EXPECT_TRUE(roundEndLogged(*soldier, 2)) << eventLog() << server.err();
    EXPECT_FALSE(soldier->client.readFailed()) << server.err();
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleModTicketRoundsTest,
                         ::testing::Values(TicketModeCase{"sample", "GPM_CQ"}, TicketModeCase{"ai_sample", "GPM_COOP"}),
                         [](const ::testing::TestParamInfo<TicketModeCase>& item) {
                             return std::string(item.param.mode + 4);
                         });

// Capture the flag on the skirmish field with a score limit of one capture: team 1's soldier walks forward past his
// own base to the enemy's, takes its flag (the event log's "pickupFlag") and walks back to his base, where the
// capture wins team 1 the round.
TEST_F(SampleModRoundsTest, CaptureTheFlagEndsAtTheScoreLimitsCaptures) {
    startAt("skirmish", "GPM_CTF", "game.serverScoreLimit 1\n", "");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* runner = joinPlayer("Runner", 1);
    ASSERT_NE(runner, nullptr) << server.err();
    ASSERT_TRUE(spawn(*runner, 1, 1, kesk::vd::KTAssault)) << server.err();
    const auto holdsFlag = [&](bool pickedUp) {
        runner->client.takeEvents(runner->heard);
        for (const auto& e : runner->heard)
            if (e->getType() == kesk::vd::GEFlagHolder) {
                const auto& holder = static_cast<const kesk::vd::FlagHolderEvent&>(*e);
                if (holder.m_pickedUp == pickedUp && holder.m_playerId == runner->id) return true;
            }
        return false;
    };
    runner->client.holdInput(pressing(io::c_PIThrottle));
    ASSERT_TRUE(runner->client.runUntil([&] { return holdsFlag(true); }, 30s))
        << "the enemy's flag taken\n" << server.err();
    runner->client.holdInput(pressing(io::c_PIThrottle, -1.0f));
    EXPECT_TRUE(runner->client.runUntil([&] { return holdsFlag(false); }, 30s))
        << "the flag let go at the capture\n" << server.err();
    runner->client.holdInput(kesk::vd::PlayerInput());
    EXPECT_TRUE(roundEndLogged(*runner, 1)) << eventLog() << server.err();
    EXPECT_NE(eventLog().find("pickupFlag"), std::string::npos);
    EXPECT_FALSE(runner->client.readFailed()) << server.err();
}

}  // namespace
}  // namespace samplemodtest
