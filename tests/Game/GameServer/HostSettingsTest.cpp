// The network server's settings, before hosting and on a game server hosting on loopback with real clients.
#include <gtest/gtest.h>

#include <string>

#include "Game/GameServer/HostSettings.h"
#include "Game/GameServer/HostedGameServer.h"

namespace hostsettingstest {
namespace {

using namespace kesk;

using vdtest::NetTestClient;
using Outcome = NetTestClient::ConnectOutcome;

class HostSettingsTest : public vdtest::HostedGameServerTest {
protected:
    vd::HostSettings& host() { return m_game->getHostSettings(); }

    Outcome connectWith(NetTestClient& client, const std::string& password) {
        client.setPump([this] { frame(); });
        if (!client.open(m_port)) return Outcome::NoAnswer;
        NetTestClient::ConnectRequest request;
        request.password = password;
        return client.connect(request);
    }
};

// Once hosting stops nothing reaches a network server: the password and the address read empty, the port stays
// the last start's, and reserved slots asked for meanwhile are not held for the next start; the reconnect slots
// are the game's own and kept all the same.
TEST_F(HostSettingsTest, AfterHostingNothingReachesANetworkServerButTheSlotsAreKept) {
    host().setServerPassword("sesame");
    EXPECT_EQ(host().getServerPassword(), "sesame");
    m_game->disconnect();
    EXPECT_EQ(host().getServerPassword(), "");
    host().setServerPassword("sesame");
    host().setReservedSlots("vip", 2);
    EXPECT_EQ(host().getServerPassword(), "");
    EXPECT_EQ(host().getLocalAddress(), "");
    EXPECT_EQ(host().getServerAddressText(), "");
    EXPECT_EQ(host().getPort(), m_port);
    host().setReconnectSlots(3);
    EXPECT_EQ(host().getReconnectSlots(), 3);

    // Hosting again for two players: both places are open to anyone.
    m_game->setMaxNrOfPlayers(2);
    m_port = vdtest::hostOnLoopback(*m_game);
    ASSERT_NE(m_port, 0);
    EXPECT_EQ(host().getPort(), m_port);
    NetTestClient first, second;
    EXPECT_EQ(connectWith(first, ""), Outcome::Accepted);
    EXPECT_EQ(connectWith(second, ""), Outcome::Accepted);
}

// Hosting, the port and address are the start's, and the reserved slot keeps its place for its own password.
TEST_F(HostSettingsTest, TheReservedSlotsReachTheNetworkServerThatHosts) {
    EXPECT_EQ(host().getPort(), m_port);
    EXPECT_EQ(host().getLocalAddress(), "127.0.0.1");
    host().setServerPassword("pw");
    host().setReservedSlots("vip", 1);
    m_game->setMaxNrOfPlayers(2);
    NetTestClient first, second, third;
    EXPECT_EQ(connectWith(first, "pw"), Outcome::Accepted);
    EXPECT_EQ(connectWith(second, "pw"), Outcome::Refused) << "only the reserved slot is left";
    EXPECT_EQ(connectWith(third, "vip"), Outcome::Accepted);
}

}  // namespace
}  // namespace hostsettingstest
