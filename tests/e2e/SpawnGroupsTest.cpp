// The spawn groups of the sample level end to end: what a joined client decodes of them, what the level's spawn
// points list, the ticket bleed of a team left without a group, and a level whose spawn point names none.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/ScoreManager.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

namespace spawngroupstest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::vd::VDSpawnPointManager;

const std::string c_maps = "mods/vd2740/settings/maplist.con";

class SpawnGroupsTest : public vdtest::HostedServerTest {
protected:
    // Joins a client and answers the ids of the spawn point manager and the score manager it was told of.
    bool joinClient(vdtest::GameTestClient& client, const vdtest::GameTestClient::JoinRequest& request,
                    uint16_t& spawnsId, uint16_t& scoresId) {
        if (!client.open(gamePort) || client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted)
            return false;
        Events received;
        if (!client.join(request, received)) return false;
        for (const auto& e : received)
            if (e->getType() == kesk::vd::GEDatabaseComplete) {
                const auto& complete = static_cast<const kesk::vd::DataBaseCompleteEvent&>(*e);
                spawnsId = complete.m_spawnPointManagerId;
                scoresId = complete.m_scoreManagerId;
            }
        return spawnsId != 0 && scoresId != 0;
    }

#ifdef VD_OKRPACK
    // Replaces the mod's global spawn group script, which the level load finds only inside the game's archive.
    void packGlobalSpawnGroups(const std::string& script) {
        install.write("stage/game/globalspawngroups.con", script);
        const std::string pack = std::string(VD_OKRPACK) + " -z '" +
                                 (install.root() / "mods/vd2740/archives").string() + "' vd2740/game.okr '" +
                                 (install.root() / "stage/game").string() + "' > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
    }
#endif
};

// The two bases' points average to 205/200 and 815/820, a byte each of the 1024 world; group 3 has no point yet.
TEST_F(SpawnGroupsTest, AJoinedClientDecodesTheSampleLevelsGroups) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::GameTestClient client;
    uint16_t spawnsId = 0, scoresId = 0;
    ASSERT_TRUE(joinClient(client, {}, spawnsId, scoresId)) << server.err();
    EXPECT_LT(spawnsId, scoresId) << "the spawn point manager takes its id first";

    auto* spawns = dynamic_cast<VDSpawnPointManager*>(client.ghostOf(spawnsId));
    ASSERT_NE(spawns, nullptr);
    EXPECT_TRUE(client.runUntil([&] { return spawns->getRingCount() > 0; }, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    const VDSpawnPointManager::Snapshot* groups = spawns->getSnapshot(spawns->getNewestIndex());
    ASSERT_NE(groups, nullptr);
    struct Expected {
        uint32_t team;
        uint8_t open, x, z;
    };
    const Expected expected[] = {{1, 1, 51, 49}, {2, 1, 202, 204}, {15, 0, 0, 0}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*groups)[i].team, expected[i].team);
        EXPECT_EQ((*groups)[i].open, expected[i].open);
        EXPECT_EQ((*groups)[i].x, expected[i].x);
        EXPECT_EQ((*groups)[i].z, expected[i].z);
    }
    EXPECT_EQ(spawns->findGroup(2)->team, 2) << "taken by a group the client's scripts left changeable";
    EXPECT_EQ(spawns->findGroup(3)->team, 15) << "no owner travels as 15 in four bits";
    EXPECT_TRUE(spawns->findGroup(2)->active);
    EXPECT_FALSE(spawns->findGroup(3)->active);
    EXPECT_TRUE(server.running()) << server.err();
}

// The listing reaches the saved settings through a variable; the password setting keeps no line feeds.
TEST_F(SpawnGroupsTest, TheLevelsFiveSpawnPointsAreListed) {
    install.write(c_autoexec,
                  "SpawnPointManager.listSpawnPoints -> v_list\ngame.serverPassword v_list\n"
                  "SpawnPointManager.group 2\nSpawnPointManager.groupTeam -> v_team\ngame.serverName v_team\n"
                  "game.saveServerSettings\nquit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 60s);
    ASSERT_TRUE(r.finished) << r.err;
    const std::string saved = install.read(c_settings);
    EXPECT_NE(saved.find("game.serverPassword \"id43id44id45id46id60\"\n"), std::string::npos)
        << "the ground's carrier is object 1, the precached soldier and its two parts objects 2 to 4, the kits of "
           "the level's kit table, precached with their weapons and the rounds those hold, objects 5 to 42, and the "
           "lakeside's point is placed last\n"
        << saved << r.err;
    EXPECT_NE(saved.find("game.serverName \"2\"\n"), std::string::npos) << saved;
}

#ifdef VD_OKRPACK
// Both bases' groups belong to team 1: team 2 has none and none to win, and bleeds at the alternate rate, 1000
// tickets a minute, while team 1 keeps its 100.
TEST_F(SpawnGroupsTest, ATeamWithoutAGroupBleedsAtTheAlternateRate) {
    packGlobalSpawnGroups(
        "SpawnPointManager.group 1\nSpawnPointManager.groupTeam 1\nSpawnPointManager.groupEnableToChangeTeam 0\n"
        "SpawnPointManager.group 2\nSpawnPointManager.groupTeam 1\nSpawnPointManager.groupEnableToChangeTeam 0\n");
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::GameTestClient client;
    vdtest::GameTestClient::JoinRequest request;
    // The level's lakeside spawn point makes its group 4 where the scripts made none, on the client as here.
    request.spawnGroups = {1, 2, 4};
    uint16_t spawnsId = 0, scoresId = 0;
    ASSERT_TRUE(joinClient(client, request, spawnsId, scoresId)) << server.err();
    auto* scores = dynamic_cast<kesk::orn2::world::ScoreManager*>(client.ghostOf(scoresId));
    ASSERT_NE(scores, nullptr);
    ASSERT_TRUE(client.runUntil([&] { return scores->getTeamScore(1).tickets == 100; }, 20s))
        << "the round gives the teams their tickets\n" << server.err();
    EXPECT_TRUE(client.runUntil([&] { return scores->getTeamScore(2).tickets < 90; }, 20s))
        << "team 2 still has " << scores->getTeamScore(2).tickets << "\n" << server.err();
    EXPECT_EQ(scores->getTeamScore(1).tickets, 100);
    EXPECT_FALSE(client.readFailed()) << server.err();
}

TEST(SpawnPointLevelTest, ASpawnPointTemplateWithoutAGroupEndsTheServer) {
    vdtest::Installation install;
    install.write("mods/vd2740/settings/serversettings.con",
                  install.read("mods/vd2740/settings/serversettings.con") +
                      "game.serverIP 127.0.0.1\ngame.serverPort " + std::to_string(vdtest::freeLoopbackUdpPort()) +
                      "\ngame.serverInternet 0\n");
    install.write("stage/init.con", "rem A level whose spawn point forgot its group.\n");
    install.write("stage/objects/spawns/spawns.con", "ObjectTemplate.create SpawnPoint lonely\n");
    install.write("stage/staticobjects.con", "Object.create lonely\n");
    const std::string pack = std::string(VD_OKRPACK) + " -z '" + (install.root() / "mods/vd2740/archives").string() +
                             "' vd2740/levels/nogroup.okr '" + (install.root() / "stage").string() + "' > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
    install.write(c_maps, "game.addLevel nogroup GPM_CQ vd2740\ngame.setCurrentLevel nogroup GPM_CQ vd2740\n");
    install.write("mods/vd2740/settings/serverautoexec.con", "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Fatal error: No SpawnGroup set"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("Current confile:vd2740/levels/nogroup/StaticObjects.con"), std::string::npos) << r.err;
}
#endif

}  // namespace
}  // namespace spawngroupstest
