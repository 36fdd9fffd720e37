/*
 * Pins down the wire formats of the events that create, destroy and assign objects and players,
 * and the reports that delivered creations make to the game server. A table gives each event its
 * exact bit count and fields, and the shared helper checks writing, reading and writing again.
 * Separate tests cover counts that do not fit their field and received names that are too long or
 * cut short. The last test calls the delivery hooks directly, first without and then with a
 * recording game server.
 */
#include <gtest/gtest.h>

#include <string>

#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameEvents/ObjectEvents.h"

namespace objecteventstest {
namespace {

using namespace kesk::vd;
using namespace vdtest;

using kesk::orn2::Vec3;

class ObjectEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGameEventSystem(); }
};

// A player whose neighbouring fields differ in value, so that two fields swapped on the wire would
// change the bits. The team is a parameter because the table tries values up to and past its 3-bit
// width.
CreatePlayerEvent player(uint8_t team) {
    CreatePlayerEvent p;
    p.m_team = team;
    p.m_spawnGroup = 9;
    p.m_remote = true;
    storeEventText(p.m_name, "Soldier");
    p.m_playerId = 12;
    p.m_playerNetworkId = 1000;
    p.m_soldierNetworkId = 1001;
    p.m_vehicleNetworkId = 1002;
    p.m_linkedNetworkId = 0;
    p.m_isAI = true;
    return p;
}

TEST_F(ObjectEventsTest, EveryFormatHasItsExactBitsAndReadsBack) {
    // Longer than a name may be. It is cut to 32 characters and a zero, so the length byte says 33
    // and the text takes 33 * 8 = 264 bits. The closing zero counts for short names too: "Bob" is
    // sent with length 4.
    const std::string name40(40, 'n');
    const WireCase cases[] = {
        {"create multiple objects, 15 of them",
         [] {
             return with<CreateMultipleObjectsEvent>([](auto& e) {
                 e.m_templateId = 0x01020304;
                 e.m_firstNetworkId = 600;
                 // 15 is the largest count that 4 bits can hold.
                 e.m_count = 15;
             });
         },
         7 + 32 + 16 + 4, [](Wire& w) { w.bits(0x01020304, 32).bits(600, 16).bits(0b1111, 4); }},
        {"destroy object", [] { return with<DestroyObjectEvent>([](auto& e) { e.m_networkId = 777; }); }, 7 + 16,
         [](Wire& w) { w.bits(777, 16); }},
        {"create object without transform",
         [] {
             return with<CreateObjectEvent>([](auto& e) {
                 e.m_templateId = 42;
                 e.m_networkId = 513;
                 e.m_hasTransform = false;
                 // Set although the transform flag is off: the position is not sent, and the copy
                 // must read back as zero.
                 e.m_position = Vec3(1, 2, 3);
             });
         },
         7 + 32 + 16 + 1, [](Wire& w) { w.bits(42, 32).bits(513, 16).bits(0, 1); },
         [](const StreamableEvent& e) { EXPECT_EQ(as<CreateObjectEvent>(e).m_position, Vec3(0, 0, 0)); }},
        {"create object with transform",
         [] {
             return with<CreateObjectEvent>([](auto& e) {
                 e.m_templateId = 42;
                 e.m_networkId = 513;
                 e.m_hasTransform = true;
                 // With the flag on, position and rotation follow as six 32-bit floats, 192 bits
                 // in all.
                 e.m_position = Vec3(1.5f, -2, 300);
                 e.m_rotation = Vec3(0.25f, 0, -1);
             });
         },
         7 + 32 + 16 + 1 + 192,
         [](Wire& w) {
             w.bits(42, 32).bits(513, 16).bits(1, 1);
             w.f32(1.5f).f32(-2).f32(300).f32(0.25f).f32(0).f32(-1);
         },
         [](const StreamableEvent& e) { EXPECT_EQ(as<CreateObjectEvent>(e).m_rotation, Vec3(0.25f, 0, -1)); }},
        {"create player", [] { return EventPtr(std::make_unique<CreatePlayerEvent>(player(5))); },
         7 + 3 + 4 + 1 + 8 + 64 + 1 + 256,
         [](Wire& w) {
             w.bits(5, 3).bits(9, 4).bits(1, 1).bits(12, 8);
             // The name takes 32 bytes whatever its length, padded with zeros, which makes the
             // whole event 344 bits.
             w.bits(1000, 16).bits(1001, 16).bits(1002, 16).bits(0, 16).bits(1, 1).text("Soldier", 32);
         },
         [](const StreamableEvent& e) { EXPECT_EQ(as<CreatePlayerEvent>(e).getName(), "Soldier"); }},
        {"create player with team 8 loses the high bit",
         [] { return EventPtr(std::make_unique<CreatePlayerEvent>(player(8))); }, 7 + 3 + 4 + 1 + 8 + 64 + 1 + 256,
         [](Wire& w) {
             // Team 8 is 0b1000, and the 3-bit field keeps the low bits 000. The write still
             // succeeds, so the receiver silently gets team 0.
             w.bits(0, 3).bits(9, 4).bits(1, 1).bits(12, 8);
             w.bits(1000, 16).bits(1001, 16).bits(1002, 16).bits(0, 16).bits(1, 1).text("Soldier", 32);
         },
         [](const StreamableEvent& e) { EXPECT_EQ(as<CreatePlayerEvent>(e).m_team, 0); }},
        {"create player with team 7 and spawn group 15",
         [] {
             // The largest values of both fields, 7 in 3 bits and 15 in 4 bits, arrive unchanged.
             CreatePlayerEvent p = player(7);
             p.m_spawnGroup = 15;
             return EventPtr(std::make_unique<CreatePlayerEvent>(p));
         },
         7 + 3 + 4 + 1 + 8 + 64 + 1 + 256,
         [](Wire& w) {
             w.bits(7, 3).bits(15, 4).bits(1, 1).bits(12, 8);
             w.bits(1000, 16).bits(1001, 16).bits(1002, 16).bits(0, 16).bits(1, 1).text("Soldier", 32);
         }},
        {"set default vehicle",
         [] {
             return with<SetDefaultVehicleEvent>([](auto& e) {
                 e.m_playerId = 3;
                 e.m_networkId = 4000;
             });
         },
         7 + 8 + 16, [](Wire& w) { w.bits(3, 8).bits(4000, 16); }},
        {"set vehicle",
         [] {
             return with<SetVehicleEvent>([](auto& e) {
                 e.m_playerId = 4;
                 // The largest network id that the 16-bit field can carry.
                 e.m_networkId = 65535;
             });
         },
         7 + 8 + 16, [](Wire& w) { w.bits(4, 8).bits(65535, 16); }},
        {"exit vehicle puts the flag first",
         [] {
             return with<ExitVehicleEvent>([](auto& e) {
                 e.m_playerId = 7;
                 e.m_flag = true;
             });
         },
         7 + 1 + 8, [](Wire& w) { w.bits(1, 1).bits(7, 8); }},
        {"destroy player", [] { return with<DestroyPlayerEvent>([](auto& e) { e.m_playerId = 9; }); }, 7 + 8,
         [](Wire& w) { w.bits(9, 8); }},
        {"set player name", [] { return EventPtr(std::make_unique<SetPlayerNameEvent>(uint8_t(4), "Bob")); },
         7 + 8 + 32 + 8, [](Wire& w) { w.bits(4, 8).text("Bob", 4).bits(4, 8); },
         [](const StreamableEvent& e) { EXPECT_EQ(as<SetPlayerNameEvent>(e).getName(), "Bob"); }},
        {"set player name of 40 characters sends 32 and a zero",
         [&] { return EventPtr(std::make_unique<SetPlayerNameEvent>(uint8_t(250), name40)); }, 7 + 8 + 264 + 8,
         [&](Wire& w) { w.bits(33, 8).text(name40.substr(0, 32), 33).bits(250, 8); },
         [&](const StreamableEvent& e) { EXPECT_EQ(as<SetPlayerNameEvent>(e).getName(), name40.substr(0, 32)); }},
        {"set temporary camera", [] { return with<SetTempCameraEvent>([](auto& e) { e.m_networkId = 2; }); }, 7 + 16,
         [](Wire& w) { w.bits(2, 16); }},
        {"create player ack", [] { return with<CreatePlayerAckEvent>([](auto& e) { e.m_playerId = 200; }); }, 7 + 8,
         [](Wire& w) { w.bits(200, 8); }},
        {"scout camera request",
         [] {
             return with<ReqScoutCameraEvent>([](auto& e) {
                 e.m_request = 2;
                 e.m_networkId = 300;
             });
         },
         7 + 8 + 16, [](Wire& w) { w.bits(2, 8).bits(300, 16); }},
        {"spawn request",
         [] {
             return with<SpawnRequestEvent>([](auto& e) {
                 e.m_spawnGroup = 3;
                 e.m_kit = 1;
             });
         },
         7 + 8 + 8, [](Wire& w) { w.bits(3, 8).bits(1, 8); }},
        {"set team puts the team before the player id",
         [] {
             return with<SetTeamEvent>([](auto& e) {
                 // Player and team differ, so the expected bytes, 2 and then 6, show that the team
                 // goes first.
                 e.m_playerId = 6;
                 e.m_team = 2;
             });
         },
         7 + 8 + 8, [](Wire& w) { w.bits(2, 8).bits(6, 8); }},
        {"change kit", [] { return with<ChangeKitEvent>([](auto& e) { e.m_kit = 4; }); }, 7 + 8,
         [](Wire& w) { w.bits(4, 8); }},
    };
    for (const WireCase& c : cases) expectWireCase(c);
}

TEST_F(ObjectEventsTest, MoreObjectsThanTheCountHoldsCannotBeWritten) {
    // 16 is the first count past the 4-bit field. Cut to 4 bits it would become 0, so the write is
    // refused instead of sending a wrong number; -1 covers the negative side.
    for (int32_t count : {16, 100, -1}) {
        SCOPED_TRACE(count);
        CreateMultipleObjectsEvent e;
        e.m_templateId = 1;
        e.m_firstNetworkId = 2;
        e.m_count = count;
        // A valid event ends at 7 + 32 + 16 + 4 = 59 bits, so lack of room is not what makes these
        // writes fail.
        kesk::orn2::io::BitStream out(64);
        EXPECT_FALSE(e.write(out));
        EXPECT_FALSE(out.m_errorFlag);
        // The 55 bits already written stay in the stream after the refusal, so a caller that wants
        // to go on using it has to roll them back itself.
        EXPECT_EQ(out.getSizeInBits(), 7u + 32 + 16) << "writing stops after the first network id";
    }
}

TEST_F(ObjectEventsTest, ReceivedNameCountBeyondItsArrayFailsTheRead) {
    // 33 is 32 characters and the closing zero, the most that is accepted. Lengths 34 and 255 come
    // with all their bytes, so it is the length that fails them and not a lack of data.
    EXPECT_TRUE(readsBack(GESetPlayerName, [](Wire& w) { w.bits(33, 8).text("", 33).bits(1, 8); }));
    EXPECT_FALSE(readsBack(GESetPlayerName, [](Wire& w) { w.bits(34, 8).text("", 34).bits(1, 8); }));
    EXPECT_FALSE(readsBack(GESetPlayerName, [](Wire& w) { w.bits(255, 8).text("", 255).bits(1, 8); }));
    // The leading 16 bits stand for team, spawn group, flag and player id, followed by four
    // network ids and the AI flag. With 31 of the 32 name bytes the input is exactly 336 bits, 42
    // whole bytes, so no padding can make up for the missing one.
    EXPECT_FALSE(readsBack(GECreatePlayer, [](Wire& w) { w.bits(0, 16).bits(0, 32).bits(0, 32).bits(0, 1).text("", 31); }))
        << "cut short inside the name";
}

TEST_F(ObjectEventsTest, DeliveredCreationsAreReportedToTheGameServer) {
    CreateMultipleObjectsEvent many;
    many.m_firstNetworkId = 600;
    many.m_count = 15;
    CreateObjectEvent one;
    one.m_networkId = 513;

    // These two calls must stay ahead of the server below, whose constructor publishes it as the
    // current game.
    many.onDelivered(2);  // no game server: nothing happens
    one.onDelivered(2);

    // Unpublishes itself when the test ends, so later tests again find no game server.
    RecordingGameServer server;
    many.onDelivered(4);
    one.onDelivered(5);
    // The multiple creation is reported once per object, with ids counting up from the first: 600
    // to 614 for connection 4. The single creation adds the sixteenth entry, for connection 5.
    ASSERT_EQ(server.m_created.size(), 16u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(server.m_created[i], std::make_pair(4, 600 + i));
    EXPECT_EQ(server.m_created[15], std::make_pair(5, 513));
    // Creations must not be mistaken for a delivered map reset, which the server records
    // separately.
    EXPECT_TRUE(server.m_resets.empty());
}

}  // namespace
}  // namespace objecteventstest
