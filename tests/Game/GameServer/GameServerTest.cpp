#include "Game/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/IGameServerOwner.h"

namespace kesk::vd {
namespace {

// Records what the game server tells its owner, one line per notice.
struct RecordingOwner : IGameServerOwner {
    std::vector<std::string> heard;
    void onGameInitialised() override { heard.push_back("initialised"); }
    void onMaxNameTagDistanceChanged() override { heard.push_back("nameTags"); }
    void onRemoteAdminChanged(bool enabled, const std::string& password) override {
        heard.push_back(std::string(enabled ? "admin on " : "admin off ") + password);
    }
    void onBanListChanged(orn2::io::INetServer*) override { heard.push_back("banList"); }
    void onMessageToAll(const std::string& text) override { heard.push_back("message " + text); }
};

class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override { m_server->setOwner(&m_owner); }

    RecordingOwner m_owner;
    orn2::RefPtr<GameServer> m_server = orn2::RefPtr<GameServer>::adopt(new GameServer());
};

TEST_F(GameServerTest, TellsItsOwnerOfEachChange) {
    EXPECT_TRUE(m_server->init());
    EXPECT_EQ(m_server->getGameStatus(), 3) << "waits before the first round";
    m_server->setMaxNameTagDistance(50.0f, 200.0f);
    EXPECT_TRUE(m_server->enableRemoteAdmin("pass8chr"));
    m_server->disableRemoteAdmin();
    m_server->sayAll(-1, "hello", 0, 0);
    const std::vector<std::string> expected = {"initialised", "nameTags", "admin on pass8chr", "admin off pass8chr",
                                               "message hello"};
    EXPECT_EQ(m_owner.heard, expected);
}

TEST_F(GameServerTest, ARefusedPasswordOrAMissingNetworkServerTellsNothing) {
    EXPECT_FALSE(m_server->enableRemoteAdmin("ninechars"));
    EXPECT_FALSE(m_server->isRemoteAdminEnabled());
    // Without a network server there are no ban lists to change or save.
    m_server->addAddressToBanList("10.0.0.1", "");
    m_server->addKeyToBanList("abcdef", "");
    m_server->removeAddressFromBanList("10.0.0.1");
    m_server->removeKeyFromBanList("abcdef");
    m_server->clearBanList();
    EXPECT_TRUE(m_owner.heard.empty());
    EXPECT_EQ(m_server->listBannedAddresses(), "");
}

TEST_F(GameServerTest, WithoutAnOwnerNothingIsTold) {
    m_server->setOwner(nullptr);
    EXPECT_TRUE(m_server->init());
    EXPECT_TRUE(m_server->enableRemoteAdmin("pw"));
    m_server->sayAll(-1, "nobody", 0, 0);
    EXPECT_TRUE(m_owner.heard.empty());
}

TEST_F(GameServerTest, AnswersTheGameInterfacesAndTheEventsOne) {
    GameServer* server = m_server.get();
    struct Case {
        uint32_t id;
        bool answered;
    };
    const Case cases[] = {{orn2::IID_IBase, true}, {IID_IGame, true}, {IID_IGameNetworked, true},
                          {IID_IGameServer, true}, {IID_IGame + 7, false}};
    for (const Case& c : cases) EXPECT_EQ(server->queryInterface(c.id) != nullptr, c.answered) << c.id;
    // The events reach the same object through their interface.
    auto* events = orn2::queryAs<IGameServer>(server, IID_IGameServer);
    EXPECT_EQ(static_cast<IGameServer*>(server), events);
    EXPECT_EQ(orn2::queryAs<GameServer>(server, IID_IGameNetworked), server);
}

}  // namespace
}  // namespace kesk::vd
