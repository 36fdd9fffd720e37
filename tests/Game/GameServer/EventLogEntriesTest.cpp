// The event log's entries of the game server as clients join, talk and leave a hosted game server: each entry's
// name, the player it names and its parameters in order, and the moments some entries must not be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/JoinedPlayers.h"
#include "Game/GameServer/PlayEventLog.h"
#include "Game/GameServer/SpawnWorld.h"

namespace eventlogentriestest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::NetTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

// An entry as the fake owner records it: "name player param=value ...".
struct Entry {
    std::string name;
    int32_t player = -1;
    std::vector<std::string> params;  // "name=value"
};

Entry parse(const std::string& line) {
    Entry entry;
    std::istringstream in(line);
    in >> entry.name >> entry.player;
    for (std::string word; in >> word;) {
        // A text with spaces runs on in the words after its parameter's.
        if (word.find('=') == std::string::npos && !entry.params.empty())
            entry.params.back() += " " + word;
        else
            entry.params.push_back(word);
    }
    return entry;
}

class EventLogEntriesTest : public vdtest::JoinedPlayersTest {
protected:
    void SetUp() override {
        JoinedPlayersTest::SetUp();
        if (HasFatalFailure()) return;
        m_savedGame = vd::game;
        vd::game = static_cast<vd::IGame*>(m_game);
        m_scores = static_cast<orn2::world::ScoreManager*>(static_cast<orn2::world::IScoreManager*>(
            orn2::createObject<orn2::world::ScoreManager>(orn2::world::IID_IScoreManager, 0)));
        m_savedScores = orn2::world::scoreManager;
        orn2::world::scoreManager = m_scores;
    }
    void TearDown() override {
        vd::game = m_savedGame;
        m_spawns.reset();
        JoinedPlayersTest::TearDown();
        orn2::world::scoreManager = m_savedScores;
        if (m_scores) m_scores->release();
    }

    std::vector<std::string> logged(const std::string& name) const {
        std::vector<std::string> found;
        for (const std::string& e : m_owner.events)
            if (e.rfind(name + " ", 0) == 0) found.push_back(e);
        return found;
    }
    // The events of the log after the first `from`, by name only.
    std::vector<std::string> namesSince(size_t from) const {
        std::vector<std::string> names;
        for (size_t i = from; i < m_owner.events.size(); ++i) names.push_back(parse(m_owner.events[i]).name);
        return names;
    }
    // Frames run with every client talking until an entry of that name is one more than before.
    bool awaitEntry(GameTestClient& client, const std::string& name) {
        const size_t before = logged(name).size();
        return client.runUntil([&] { return logged(name).size() > before; }, c_deadline);
    }

    orn2::IBase* m_savedGame = nullptr;
    // The spawn's world, once a row spawns.
    std::unique_ptr<vdtest::SpawnWorld> m_spawns;
    orn2::world::ScoreManager* m_scores = nullptr;
    orn2::world::IScoreManager* m_savedScores = nullptr;
};

// One row per entry the game server writes: the cause, whether the entry names a player and its parameters in
// order. The soldiers' medpack and repair entries come with the soldier (their writer has its own tests).
TEST_F(EventLogEntriesTest, EachEntryNamesItsPlayerAndItsParametersInOrder) {
    const int32_t able = join("able", 1, "able-key");
    const int32_t baker = join("baker", 2, "baker-key");
    ASSERT_GE(able, 0);
    ASSERT_GE(baker, 0);
    GameTestClient& ableClient = client(0);
    // A client acknowledging its player before it is admitted: the join the server marks with its time.
    GameTestClient early;
    ASSERT_NE(connect(early), nullptr);
    early.setPump([this] { pumpAll(); });
    const int32_t earlyId = early.transport().connectionId();
    struct Row {
        const char* name;
        bool namesPlayer;
        std::vector<std::string> params;
        std::function<void()> cause;
    };
    const std::vector<Row> rows = {
        // Written by the joins above; a client admitted before it acknowledges its player logs no connect.
        {"createPlayer", true, {"name=able", "is_ai=0", "team=1"}, nullptr},
        {"playerKeyHash", false, {"player_id=" + std::to_string(able), "keyhash=able-key"}, nullptr},
        {"connectPlayer",
         false,
         {"player_id=" + std::to_string(earlyId)},
         [&] {
             vd::CreatePlayerAckEvent ack;
             ack.m_playerId = uint8_t(earlyId);
             queue(early, ack);
             ASSERT_TRUE(awaitEntry(early, "connectPlayer"));
         }},
        {"spawnEvent",
         true,
         {"team=1"},
         [&] {
             m_game->setGameStatus(1);
             m_spawns = std::make_unique<vdtest::SpawnWorld>(*m_world->templates);
             m_spawns->addPoint(1, orn2::Vec3(10.0f, 0.0f, 10.0f));
             m_spawns->giveKits(*m_game);
             player(able)->setSpawnGroup(1);
             ASSERT_TRUE(m_game->performSpawn(player(able)));
         }},
        {"reSpawnEvent",
         true,
         {"team=1"},
         [&] {
             player(able)->setSpawnGroup(1);
             ASSERT_TRUE(m_game->respawnPlayer(player(able)));
         }},
        // The seats' own tests drive these through a vehicle; the pick-ups have no cause yet. Here: their writer.
        {"enterVehicle",
         true,
         {"vehicle=jeep <2>", "pco_id=3", "is_default=0", "is_fake=1"},
         [&] { vd::PlayEventLog(&m_owner).enteredVehicle(*player(able), "jeep <2>", 3, false, true); }},
        {"exitVehicle",
         true,
         {"vehicle=jeep", "is_fake=0"},
         [&] { vd::PlayEventLog(&m_owner).exitedVehicle(*player(able), "jeep", false); }},
        {"pickupFlag", true, {}, [&] { vd::PlayEventLog(&m_owner).pickedUpFlag(*player(able)); }},
        {"pickupKit", true, {"kit=medic"}, [&] { vd::PlayEventLog(&m_owner).pickedUpKit(*player(able), "medic"); }},
        {"changePlayerName",
         true,
         {"name=charlie"},
         [&] {
             queue(ableClient, vd::SetPlayerNameEvent(0, "charlie"));
             ASSERT_TRUE(awaitEntry(ableClient, "changePlayerName"));
         }},
        {"setTeam",
         true,
         {"team=0"},
         [&] {
             vd::SetTeamEvent team;
             team.m_team = 0;
             queue(ableClient, team);
             ASSERT_TRUE(awaitEntry(ableClient, "setTeam"));
         }},
        {"chat",
         true,
         {"team=0", "text=hello all"},
         [&] {
             queue(ableClient, chatLine("hello all", true));
             ASSERT_TRUE(awaitEntry(ableClient, "chat"));
         }},
        {"radioMessage",
         true,
         {"message=7", "broadcast=1"},
         [&] {
             vd::RadioMessageEvent radio;
             radio.m_message = 7;
             radio.m_broadcast = true;
             radio.m_playerId = uint8_t(baker);
             queue(ableClient, radio);
             ASSERT_TRUE(awaitEntry(ableClient, "radioMessage"));
         }},
        {"scoreEvent",
         true,
         {"score_type=Kill", "victim_id=" + std::to_string(baker), "weapon=(none)"},
         [&] {
             m_game->setGameStatus(1);
             m_game->getCombat().handleScoreEvent(player(able), orn2::world::SEKill, player(baker), -1, 12345);
         }},
        {"restartMap", false, {"tickets_team1=0", "tickets_team2=0"}, [&] { m_game->getRoundFlow().restartMap(); }},
        {"disconnectPlayer",
         true,
         {},
         [&] {
             ableClient.transport().sendDisconnect(0);
             ASSERT_TRUE(awaitEntry(client(1), "disconnectPlayer"));
         }},
        {"destroyPlayer", true, {}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.cause) row.cause();
        const std::vector<std::string> found = logged(row.name);
        ASSERT_FALSE(found.empty());
        // The joins' entries are the first client's first; a caused one is the newest.
        const std::string& line = row.cause ? found.back() : found.front();
        const Entry entry = parse(line);
        EXPECT_EQ(entry.player >= 0, row.namesPlayer) << line;
        if (row.namesPlayer) {
            EXPECT_EQ(entry.player, able) << line;
        }
        EXPECT_EQ(entry.params, row.params) << line;
    }
    // The leaving client's entries come in the order of its removal.
    const std::vector<std::string> names = namesSince(0);
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("disconnectPlayer"), at("destroyPlayer"));
}

// The identity is logged once the server holds both it and the player, whichever came last; a player asked for
// after the client acknowledged its world is no join the log records.
TEST_F(EventLogEntriesTest, TheKeyHashFollowsTheLaterOfAnswerAndPlayer) {
    const int32_t early = join("early", 1, "early-key");
    ASSERT_GE(early, 0);
    const std::vector<std::string> earlyEntries = {"createPlayer", "playerKeyHash"};
    EXPECT_EQ(namesSince(0), earlyEntries) << "the player was asked for before the answer";

    auto late = std::make_unique<GameTestClient>();
    ASSERT_NE(connect(*late), nullptr);
    late->setPump([this] { pumpAll(); });
    GameTestClient::JoinRequest request;
    request.identity = "late-key";
    request.askForPlayer = false;
    Events received;
    ASSERT_TRUE(late->join(request, received));
    const int32_t lateId = late->transport().connectionId();
    EXPECT_EQ(logged("playerKeyHash").size(), 1u) << "no player holds the identity yet";
    const size_t before = m_owner.events.size();
    late->connection().getGameEventManager().sendCreatePlayerByName("late", 2);
    ASSERT_TRUE(late->runUntil([&] { return player(lateId) != nullptr; }, c_deadline));
    EXPECT_EQ(m_owner.events.size(), before + 1) << "no createPlayer once the world was acknowledged";
    EXPECT_EQ(m_owner.events.back(), "playerKeyHash -1 player_id=" + std::to_string(lateId) + " keyhash=late-key");
    EXPECT_EQ(logged("playerKeyHash").size(), 2u);
    late.reset();
}

// Only a connection the network reports dropped is logged as a disconnect; a kicked player is only destroyed.
TEST_F(EventLogEntriesTest, AKickedPlayerIsDestroyedWithoutADisconnect) {
    const int32_t kicked = join("kicked", 1);
    const int32_t leaving = join("leaving", 2);
    ASSERT_GE(kicked, 0);
    ASSERT_GE(leaving, 0);
    m_game->getBans().kickPlayer(kicked);
    frame(1);
    ASSERT_EQ(player(kicked), nullptr);
    EXPECT_EQ(logged("destroyPlayer"), std::vector<std::string>{"destroyPlayer " + std::to_string(kicked)});
    EXPECT_TRUE(logged("disconnectPlayer").empty());

    client(1).transport().sendDisconnect(0);
    ASSERT_TRUE(client(1).runUntil([&] { return player(leaving) == nullptr; }, c_deadline));
    EXPECT_EQ(logged("disconnectPlayer"), std::vector<std::string>{"disconnectPlayer " + std::to_string(leaving)});
}

}  // namespace
}  // namespace eventlogentriestest
