// Kicks and bans of connected players as Bans carries them out, and the ban listings; beside them the password,
// the map changes of administrators and the tagged player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "Engine/Io/Net/INetServer.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/JoinedPlayers.h"

namespace banstest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::NetTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

constexpr uint32_t c_kicked = 21;
constexpr uint32_t c_keyBanned = 22;

class BansTest : public vdtest::JoinedPlayersTest {
protected:
    // The reason and the text the client was disconnected with; reason 0 when it was not.
    std::pair<uint32_t, std::string> dropOf(GameTestClient& dropped) {
        dropped.runUntil([&] { return dropped.transport().countOfType(NetTestClient::c_disconnect) > 0; }, c_deadline);
        const auto disconnect = dropped.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
        if (!disconnect || disconnect->bytes.size() < 12) return {0, std::string()};
        const auto* text = reinterpret_cast<const char*>(disconnect->bytes.data() + 12);
        return {disconnect->u32(8), std::string(text, strnlen(text, disconnect->bytes.size() - 12))};
    }
    std::string addressOf(int32_t id) {
        std::string address;
        m_game->getNetServer()->getAddressText(id, address);
        return address;
    }
    // The exits and the player removals the client hears, in order, up to the first removal.
    std::vector<std::string> leavesHeard(GameTestClient& receiver, Events& received) {
        std::vector<std::string> heard;
        receiver.runUntil(
            [&] {
                receiver.takeEvents(received);
                heard.clear();
                for (const auto& event : received)
                    if (event->getType() == vd::GEExitVehicle) {
                        const auto& exit = static_cast<const vd::ExitVehicleEvent&>(*event);
                        heard.push_back("exit " + std::to_string(int(exit.m_flag)) + " " +
                                        std::to_string(exit.m_playerId));
                    } else if (event->getType() == vd::GEDestroyPlayer) {
                        heard.push_back("destroy " + std::to_string(
                                                         static_cast<const vd::DestroyPlayerEvent&>(*event).m_playerId));
                        return true;
                    }
                return false;
            },
            c_deadline);
        return heard;
    }
    size_t heardCount(const std::string& line) {
        return size_t(std::count(m_owner.heard.begin(), m_owner.heard.end(), line));
    }
};

// A kicked player stays for the rest of the step; at its end everybody hears of the kick and the client is
// dropped with the reason it was given, told whether its key is banned.
TEST_F(BansTest, AKickWaitsForTheEndOfTheStepAndDropsWithItsReason) {
    struct Case {
        std::string name;
        std::function<void(int32_t id, const std::string& key)> kick;
        uint32_t reason;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain", [&](int32_t id, const std::string&) { m_game->getBans().kickPlayer(id); }, c_kicked, ""},
        {"told", [&](int32_t id, const std::string&) { m_game->getBans().kickPlayerWithReason(id, "cheating"); }, c_kicked,
         "cheating"},
        {"keyed",
         [&](int32_t id, const std::string& key) {
             m_game->getBans().addKeyToBanList(key, "");
             m_game->getBans().kickPlayer(id);
         },
         c_keyBanned, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string key = "key" + std::to_string(i);
        const int32_t id = join(c.name, 1, key);
        ASSERT_GE(id, 0) << c.name;
        c.kick(id, key);
        frame();
        EXPECT_NE(find(id), nullptr) << c.name << ": no step has ended";
        frame(1);
        EXPECT_EQ(find(id), nullptr) << c.name;
        EXPECT_EQ(player(id), nullptr) << c.name;
        EXPECT_EQ(heardCount("message Player " + c.name + " was kicked from the server.\n"), 1u) << c.name;
        EXPECT_EQ(dropOf(client(i)), std::make_pair(c.reason, c.text)) << c.name;
    }
}

// Requests before the step kick once; a bot, an unknown id or a name that is only the start of one kick nobody.
TEST_F(BansTest, KicksGoOncePerPlayerAndNeverToBotsOrStrangers) {
    vd::ai::AIMain ai;
    const int32_t alpha = join("alpha", 1), bravo = join("bravo", 2);
    ASSERT_TRUE(alpha >= 0 && bravo >= 0);
    const int32_t bot = m_game->createUnspawnedAIPlayer("bot", 1);
    ASSERT_GE(bot, 0);
    m_game->getBans().kickPlayer(alpha);
    m_game->getBans().kickPlayer(alpha);
    m_game->getBans().kickPlayerByName("ALPHA");
    m_game->getBans().kickPlayer(bot);
    m_game->getBans().kickPlayer(99);
    m_game->getBans().kickPlayerByName("brav");
    m_game->getBans().kickPlayerWithReason(98, "nobody");
    m_owner.heard.clear();
    Events received;
    client(1).takeEvents(received);
    received.clear();
    frame(1);
    EXPECT_EQ(m_owner.heard, (std::vector<std::string>{"message Player alpha was kicked from the server.\n"}));
    EXPECT_EQ(find(alpha), nullptr);
    EXPECT_NE(find(bravo), nullptr);
    EXPECT_NE(player(bot), nullptr);
    EXPECT_EQ(dropOf(client(0)).first, c_kicked);
    // The others are told once that the kicked player left what it was in, before it goes.
    EXPECT_EQ(leavesHeard(client(1), received), (std::vector<std::string>{"exit 0 " + std::to_string(alpha),
                                                                        "destroy " + std::to_string(alpha)}));
}

// A ban enters the player's address with its port and kicks the player; a ban time with '-' enters nothing but
// still kicks; a player's host stays refused on any port.
TEST_F(BansTest, ABanEntersTheAddressAndKicks) {
    const int32_t first = join("first", 1), second = join("second", 1), third = join("third", 2);
    ASSERT_TRUE(first >= 0 && second >= 0 && third >= 0);
    m_owner.heard.clear();
    m_game->getBans().banPlayer(99, "");
    EXPECT_TRUE(m_owner.heard.empty()) << "no connection, no ban";

    struct Case {
        int32_t id;
        size_t client;
        std::string time;
        std::string listed;
    };
    const std::string firstAddress = addressOf(first), secondAddress = addressOf(second);
    const std::vector<Case> cases = {
        {first, 0, "-5", ""},
        {second, 1, "round", "IP: " + secondAddress + " (host 127.0.0.1) Round\n"},
    };
    for (const Case& c : cases) {
        m_owner.heard.clear();
        m_game->getBans().banPlayer(c.id, c.time);
        EXPECT_EQ(m_owner.heard, std::vector<std::string>{"banList"}) << c.time << ": the list is saved";
        EXPECT_EQ(m_game->getBans().listBannedAddresses(), c.listed) << c.time;
        frame(1);
        EXPECT_EQ(dropOf(client(c.client)).first, c_kicked) << c.time;
    }
    EXPECT_NE(find(third), nullptr);
    GameTestClient again;
    again.setPump([this] { frame(); });
    ASSERT_TRUE(again.open(m_port));
    EXPECT_EQ(again.connect({}), NetTestClient::ConnectOutcome::Refused);
    EXPECT_EQ(again.transport().refusalReason(), c_keyBanned);
}

// Keys are banned on an internet server only; the kicked player is then told its key is banned.
TEST_F(BansTest, KeyBansAreForInternetServers) {
    const int32_t id = join("keyed", 1, "feedface");
    ASSERT_GE(id, 0);
    m_game->getBans().banPlayerKey(id, "");
    frame(1);
    EXPECT_NE(find(id), nullptr);
    EXPECT_EQ(m_game->getBans().listBannedKeys(), "");
    m_owner.internet = true;
    m_game->getBans().banPlayerKey(id, "");
    EXPECT_EQ(m_game->getBans().listBannedKeys(), "Key: feedface Perm\n");
    frame(1);
    EXPECT_EQ(dropOf(client(0)).first, c_keyBanned);
}

// The password is the network server's: the one the game server answers is what a joining client must give.
TEST_F(BansTest, TheServerPasswordIsTheOneAJoiningClientMustGive) {
    EXPECT_EQ(m_game->getHostSettings().getServerPassword(), "");
    m_game->getHostSettings().setServerPassword("sesame");
    EXPECT_EQ(m_game->getHostSettings().getServerPassword(), "sesame");
    using Outcome = NetTestClient::ConnectOutcome;
    for (const auto& [given, outcome] : {std::pair{std::string("wrong"), Outcome::Refused},
                                         std::pair{m_game->getHostSettings().getServerPassword(), Outcome::Accepted}}) {
        GameTestClient client;
        client.setPump([this] { frame(); });
        ASSERT_TRUE(client.open(m_port));
        NetTestClient::ConnectRequest request;
        request.password = given;
        EXPECT_EQ(client.connect(request), outcome) << given;
    }
}

// An address listing names the host each entry refuses, whose numbers read in reverse of the entry's; a text
// that is no dotted address is shown as given, and key lines are left alone.
TEST_F(BansTest, AddressListingsNameTheHostEachEntryRefuses) {
    struct Case {
        std::string address;
        std::string time;
    };
    for (const Case& c : {Case{"127.0.0.1", ""}, Case{"4.3.2.1:14567", "round"}, Case{"localhost", ""}})
        m_game->getBans().addAddressToBanList(c.address, c.time);
    m_game->getBans().addKeyToBanList("1.2.3.4", "");
    EXPECT_EQ(m_game->getBans().listBannedAddresses(),
              "IP: 127.0.0.1 (host 1.0.0.127) Perm\nIP: 4.3.2.1:14567 (host 1.2.3.4) Round\nIP: localhost Perm\n");
    EXPECT_EQ(m_game->getBans().listBannedKeys(), "Key: 1.2.3.4 Perm\n");
}

// One player at a time carries the tag; the id is kept whoever has it.
TEST_F(BansTest, TheTagMarksOnePlayerAtATime) {
    const int32_t a = join("a", 1), b = join("b", 2);
    ASSERT_TRUE(a >= 0 && b >= 0);
    struct Case {
        int32_t tag;
        bool aCarries;
        bool bCarries;
    };
    for (const Case& c : {Case{a, true, false}, Case{b, false, true}, Case{-1, false, false}, Case{99, false, false}}) {
        m_game->setTagPlayerId(c.tag);
        EXPECT_EQ(m_game->getTagPlayerId(), c.tag);
        EXPECT_EQ(player(a)->isFlagCarrier(), c.aCarries) << c.tag;
        EXPECT_EQ(player(b)->isFlagCarrier(), c.bCarries) << c.tag;
    }
}

}  // namespace
}  // namespace banstest
