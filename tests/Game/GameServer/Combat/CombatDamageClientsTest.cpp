// What the damage and scoring rules tell real clients, and the team killer's kick at its next spawn request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/World/ArmorFakes.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/JoinedPlayers.h"
#include "Game/GameServer/RoundRuleFakes.h"

namespace combatdamageclientstest {
namespace {

using namespace kesk;

using vdtest::ArmouredSeat;
using vdtest::GameTestClient;
using vdtest::NetTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

class CombatDamageClientsTest : public vdtest::JoinedPlayersTest {
protected:
    void SetUp() override {
        JoinedPlayersTest::SetUp();
        if (HasFatalFailure()) return;
        play();
    }
    void TearDown() override {
        moveEveryoneToTheirCameras();
        seats.clear();
        JoinedPlayersTest::TearDown();
    }

    // The player alive in a soldier of its own, with 100 hit points.
    ArmouredSeat& seat(vd::VDPlayer* player) {
        seats.push_back(std::make_unique<ArmouredSeat>(&m_soldierTemplate, "soldier", 100.0f));
        ArmouredSeat& soldier = *seats.back();
        player->setVehicle(&soldier, 0);
        player->setDefaultVehicle(&soldier);
        player->setAlive(true);
        soldier.occupant = player;
        return soldier;
    }
    // Runs the clients until the client has `count` events of the type besides those it had.
    template <typename Event>
    std::vector<Event> receive(GameTestClient& receiver, Events& received, vd::GameEventType type, size_t count) {
        std::vector<Event> found;
        receiver.runUntil(
            [&] {
                receiver.takeEvents(received);
                found.clear();
                for (const auto& event : received)
                    if (event->getType() == type) found.push_back(static_cast<const Event&>(*event));
                return found.size() >= count;
            },
            c_deadline);
        return found;
    }
    std::string addressOf(int32_t id) {
        std::string address;
        m_game->getNetServer()->getAddressText(id, address);
        return address;
    }

    worldtest::ScopedArmorPool armorPool;
    std::vector<std::unique_ptr<ArmouredSeat>> seats;

private:
    vdtest::DamageableTemplate m_soldierTemplate{"soldier", orn2::world::CID_VDSoldierTemplate};
};

// Every admitted client hears of a score event, with the victim, weapon and extra value for a kill; a player that
// is its own victim is heard of by nobody.
TEST_F(CombatDamageClientsTest, ScoreMessagesGoToTheAdmittedClients) {
    const int32_t able = join("able", 1), baker = join("baker", 2);
    ASSERT_TRUE(able >= 0 && baker >= 0);
    Events received[2];
    for (size_t i = 0; i < 2; ++i) client(i).takeEvents(received[i]);
    for (auto& events : received) events.clear();

    m_game->getCombat().handleScoreEvent(player(able), orn2::world::SEKill, player(baker), 12, 3);
    m_game->getCombat().handleScoreEvent(player(baker), orn2::world::SETK, player(baker), 12, 3);
    m_game->getCombat().handleScoreEvent(player(baker), orn2::world::SEDeath, nullptr, -1, -1);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // In order on a reliable channel: once the death is in, the team kill before it would be too.
        const auto messages = receive<vd::ScoreMsgEvent>(client(i), received[i], vd::GEScoreMsg, 2);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].m_kind, 3u);
        EXPECT_EQ(messages[0].m_playerId, able);
        EXPECT_EQ(messages[0].m_victimId, baker);
        EXPECT_EQ(messages[0].m_weaponTemplateId, 12u);
        EXPECT_EQ(messages[0].m_extra, 3u);
        EXPECT_EQ(messages[1].m_kind, 4u);
        EXPECT_EQ(messages[1].m_playerId, baker);
    }
}

// A soldier is its own one position: destroying it kills the player inside, and that death's finishing damage
// destroys its armour. A body that ends with its armour is gone by then, and the destruction stops there rather than
// end it a second time; one that outlives its armour is ended by the destruction. Either way it ends once.
TEST_F(CombatDamageClientsTest, ASoldierDestroyedWithItsPlayerInsideEndsOnce) {
    for (const bool endsWithItsArmour : {true, false}) {
        SCOPED_TRACE(endsWithItsArmour ? "ends with its armour" : "outlives its armour");
        const int32_t id = join(endsWithItsArmour ? "able" : "baker", 1);
        ASSERT_GE(id, 0);
        ArmouredSeat& soldier = seat(player(id));
        soldier.endsWithItsArmour = endsWithItsArmour;

        EXPECT_TRUE(m_game->destroyObject(&soldier));
        EXPECT_FALSE(player(id)->isAlive());
        EXPECT_TRUE(soldier.armor->isDestroyed());
        EXPECT_TRUE(soldier.isKilled());
        EXPECT_EQ(soldier.kills, 1);
        EXPECT_FALSE(m_game->destroyObject(&soldier)) << "gone already";
    }
}

// With a limit of 2 team kills the second kills the killer; when it asks to spawn again it is kicked, and with the
// ban on team-kill kicks its address is banned for good. The victim's client is told where the hit came from.
TEST_F(CombatDamageClientsTest, TheTeamKillerIsKickedAtItsNextSpawnRequest) {
    m_game->setRule<&kesk::vd::GameRules::nrOfTKToKick>(2.0f);
    // Off first: a ban refuses every later client of this host.
    for (const bool ban : {false, true}) {
        SCOPED_TRACE(ban ? "banned" : "kicked");
        m_game->setRule<&kesk::vd::GameRules::banPlayerOnTKKick>(ban);
        const size_t first = m_clients.size();
        const int32_t killer = join(ban ? "killer2" : "killer", 1), victim = join(ban ? "victim2" : "victim", 1);
        ASSERT_TRUE(killer >= 0 && victim >= 0);
        vd::VDPlayer* other =
            m_game->createRemotePlayer(ban ? "other2" : "other", 1, 100 + int32_t(ban), {}, {}, false);
        ASSERT_NE(other, nullptr);
        seat(player(killer));
        Events received;
        client(first + 1).takeEvents(received);
        received.clear();

        m_game->getCombat().damageObject(&seat(player(victim)), 1000.0f, killer, 1, -1, orn2::Vec3(), -1, false, true);
        EXPECT_TRUE(player(killer)->isAlive()) << "one team kill";
        m_game->getCombat().damageObject(&seat(other), 1000.0f, killer, 1, -1, orn2::Vec3(), -1, false, true);
        EXPECT_FALSE(player(killer)->isAlive()) << "the second";
        EXPECT_EQ(player(killer)->getTotalTeamKills(), 2);
        // Three tenths of the hit reach a team-mate's soldier, still three quarters of it and more.
        const auto hits = receive<vd::HitFromPosEvent>(client(first + 1), received, vd::GEHitFromPos, 1);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].m_direction, 0);
        EXPECT_EQ(hits[0].m_value, 191);
        // Each death takes its player out of its soldier, told as a dead player's exit; the killer dies of its
        // second team kill before that kill's victim does.
        const auto exits = receive<vd::ExitVehicleEvent>(client(first + 1), received, vd::GEExitVehicle, 3);
        std::vector<std::string> told;
        for (const auto& exit : exits)
            told.push_back(std::to_string(int(exit.m_flag)) + " " + std::to_string(exit.m_playerId));
        EXPECT_EQ(told, (std::vector<std::string>{"1 " + std::to_string(victim), "1 " + std::to_string(killer),
                                                  "1 " + std::to_string(other->getId())}));

        const std::string address = addressOf(killer);
        player(killer)->setSpawnGroup(1);
        player(killer)->setRespawnCountdown(0.0f);
        // A spawn pass every third tick.
        for (int i = 0; i < 3 && find(killer); ++i) frame(1);
        EXPECT_EQ(find(killer), nullptr);
        EXPECT_EQ(player(killer), nullptr);
        // The kicked killer leaves its camera, told as a living player's exit would be.
        const auto left = receive<vd::ExitVehicleEvent>(client(first + 1), received, vd::GEExitVehicle, 4);
        ASSERT_EQ(left.size(), 4u);
        EXPECT_FALSE(left[3].m_flag);
        EXPECT_EQ(left[3].m_playerId, killer);
        EXPECT_NE(find(victim), nullptr);
        EXPECT_EQ(m_game->getGameStatus(), vd::GameServer::c_statusPlaying);
        client(first).runUntil([&] { return client(first).transport().countOfType(NetTestClient::c_disconnect) > 0; },
                               c_deadline);
        EXPECT_GT(client(first).transport().countOfType(NetTestClient::c_disconnect), 0u);
        EXPECT_EQ(m_game->getBans().listBannedAddresses(), ban ? "IP: " + address + " (host 127.0.0.1) Perm\n" : "");
    }
}

}  // namespace
}  // namespace combatdamageclientstest
