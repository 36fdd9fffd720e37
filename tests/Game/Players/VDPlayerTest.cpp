/*
 * Drives a VDPlayer through its setters and checks what comes back from its getters, its
 * replicated state, its log lines and its script output. For replication the path runs from a
 * setter to takeSnapshot, which stores the newest record and reports changed fields in a mask,
 * then to writeState, which sends the masked fields of that record, and to readState on a second
 * player. The seat tests put the player into fake vehicles that write to a shared log, so the
 * order of the calls can be compared. Tests that need a player manager swap the global one and
 * must put the saved pointer back before they end.
 */
#include "Game/Players/VDPlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Player.h"
#include "Engine/World/PlayerManager.h"
#include "Game/Players/PlayerFakes.h"
#include "support/LogCapture.h"

namespace kesk::vd {
namespace vdplayertest {
namespace {

using namespace playertest;
namespace world = orn2::world;

using orn2::RefPtr;
using orn2::io::BitStream;

// A new player is born with one reference, and adopt takes that one over instead of adding a
// second. The interface test relies on this: one addRef brings the count to exactly 2.
RefPtr<VDPlayer> newPlayer() { return RefPtr<VDPlayer>::adopt(new VDPlayer()); }

// Writes the newest record under the mask and reads it into the receiver; answers the bits the write took.
uint32_t replicate(VDPlayer& sender, VDPlayer& receiver, uint32_t mask) {
    BitStream stream(64);
    EXPECT_TRUE(sender.writeState(stream, mask));
    // The size is taken while the stream is still being written. Switching to read mode also goes
    // back to the first bit, so readState can follow without any seek.
    const uint32_t bits = stream.getSizeInBits();
    stream.setMode(BitStream::ModeRead);
    receiver.readState(stream, 1.0f, false);
    // The reader must consume no more than the writer produced; a field read with a different
    // width would run off the end and raise this flag.
    EXPECT_FALSE(stream.m_errorFlag);
    return bits;
}

// The value -1 stands for "not set yet" in the id, team, connection time and priority. setId takes
// effect just while the id is still -1, so the later 9 is dropped and 7 stays.
TEST(VDPlayerTest, StartsWithoutIdOrTeamAndKeepsItsFirstId) {
    RefPtr<VDPlayer> player = newPlayer();
    EXPECT_EQ(player->getId(), -1);
    EXPECT_EQ(player->getTeam(), -1);
    EXPECT_EQ(player->getConnectionTime(), -1.0);
    EXPECT_EQ(player->getBasePriority(), -1.0f);
    EXPECT_EQ(player->getClassId(), CID_VDPlayer);
    player->setId(7);
    player->setId(9);
    EXPECT_EQ(player->getId(), 7);
}

TEST(VDPlayerTest, AnswersItsInterfacesWithOneCount) {
    RefPtr<VDPlayer> player = newPlayer();
    // The player reaches IBase by two routes, through IPlayer and through its networkable part,
    // and a cast has to name the route. IID_IBase must give the IPlayer route, so that comparing
    // IBase pointers identifies the object.
    orn2::IBase* self = static_cast<world::IPlayer*>(player.get());
    orn2::IBase* networkable = static_cast<world::INetworkable*>(player->getNetworkable());
    const struct {
        uint32_t id;
        orn2::IBase* expected;
    } cases[] = {
        {orn2::IID_IBase, self},
        {world::IID_IPlayer, self},
        {world::IID_INetworkable, networkable},
        {world::IID_IConsoleSaveable, nullptr},
        {world::IID_IObject, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(player->queryInterface(c.id), c.expected) << c.id;

    // Three of the lookups above returned an object, yet one addRef makes the count 2:
    // queryInterface adds no reference, and its callers must not release what they get. The
    // reference is added through the networkable part and released through IPlayer, which shows
    // that both work on one count.
    networkable->addRef();
    EXPECT_EQ(player->refCount(), 2u);
    EXPECT_EQ(static_cast<world::IPlayer*>(player.get())->release(), 1u);
    EXPECT_EQ(player->getGameState(), static_cast<world::IPlayerGameState*>(player.get()));
}

TEST(VDPlayerTest, TheNetworkManagerNumbersItsNetworkablePart) {
    RefPtr<VDPlayer> player = newPlayer();
    player->setId(7);
    orn2::io::NetworkManager manager;
    // The number that registerObject returns, the id stored in the networkable part and the key of
    // the descriptor have to be the same value, as the manager finds the object by it later.
    EXPECT_EQ(manager.registerObject(player.get()), 15);
    EXPECT_EQ(player->getNetworkable()->getNetworkId(), 15);
    ASSERT_NE(manager.getDescriptor(15), nullptr);
    // The descriptor holds the address of the networkable part, not that of the player, so the
    // comparison needs the cast to INetworkable.
    EXPECT_EQ(manager.getDescriptor(15)->first(), static_cast<world::INetworkable*>(player->getNetworkable()));
    EXPECT_EQ(player->getNetworkable()->minimumBits(), 48u);
    // All 32 bits are set for a full update, although a state record carries a mask of just 24
    // bits on the wire.
    EXPECT_EQ(player->getNetworkable()->fullUpdateMask(), 0xFFFFFFFFu);
}

// The conversion gives back the same object from either interface, and null for a plain engine
// player, so callers can use it as a type test. Null goes in and comes out as null, also for a
// bare nullptr, which has no interface type to choose an overload by.
TEST(VDPlayerTest, ToVDPlayerFindsOnlyTheGamesPlayers) {
    RefPtr<VDPlayer> player = newPlayer();
    RefPtr<world::Player> engine = RefPtr<world::Player>::adopt(new world::Player());
    EXPECT_EQ(toVDPlayer(static_cast<world::IPlayer*>(player.get())), player.get());
    EXPECT_EQ(toVDPlayer(static_cast<IPlayer*>(player.get())), player.get());
    EXPECT_EQ(toVDPlayer(static_cast<world::IPlayer*>(engine.get())), nullptr);
    EXPECT_EQ(toVDPlayer(static_cast<world::IPlayer*>(nullptr)), nullptr);
    EXPECT_EQ(toVDPlayer(nullptr), nullptr);
}

// The spawn group belongs to a team: going from team 1 to 2 turns group 3 into 0, while setting
// team 1 again keeps group 3. Leaving the "no team" value -1 counts as a change too.
TEST(VDPlayerTest, ANewTeamClearsTheSpawnGroup) {
    const struct {
        int32_t from;
        int32_t to;
        int32_t group;
    } cases[] = {{1, 2, 0}, {1, 1, 3}, {-1, 1, 0}};
    for (const auto& c : cases) {
        RefPtr<VDPlayer> player = newPlayer();
        player->setTeam(c.from);
        // The group is set after the first team, as that first setTeam is itself a change and
        // would wipe it.
        player->setSpawnGroup(3);
        player->setTeam(c.to);
        EXPECT_EQ(player->getTeam(), c.to);
        EXPECT_EQ(player->getSpawnGroup(), c.group) << c.from << " -> " << c.to;
    }
}

// Bytes below 0x20 and the byte 0x7F are taken out of a name and the rest closes up, so
// "line\nbreak\r" becomes "linebreak". Bytes from 0x80 up stay, which keeps the two-byte UTF-8
// letter in the last case whole. A name made of control bytes alone ends up empty.
TEST(VDPlayerTest, NamesLoseControlBytesAndCannotTakeAnotherPlayersName) {
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"plain", "plain"},
        {"bell\x07", "bell"},
        {"line\nbreak\r", "linebreak"},
        {"del\x7F", "del"},
        {"\x1F\x01", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        RefPtr<VDPlayer> player = newPlayer();
        player->setName(c.given);
        EXPECT_EQ(player->getName(), c.stored);
    }

    // The uniqueness check needs a manager that knows the other players, so a private one takes
    // the global place. It is held by a raw pointer with its first reference, which the release at
    // the end gives back.
    world::PlayerManager* manager = new world::PlayerManager();
    world::IPlayerManager* saved = world::playerManager;
    world::playerManager = manager;
    RefPtr<VDPlayer> alice = newPlayer();
    RefPtr<VDPlayer> bob = newPlayer();
    alice->setName("alice");
    alice->setId(1);
    bob->setName("bob");
    bob->setId(2);
    manager->addPlayer(alice.get());
    manager->addPlayer(bob.get());
    // A refused name leaves the old one in place; setName reports nothing, so the getter is the
    // way to find out.
    bob->setName("ALICE");
    EXPECT_EQ(bob->getName(), "bob") << "taken, in another letter case";
    bob->setName("carol");
    EXPECT_EQ(bob->getName(), "carol");
    EXPECT_EQ(manager->findPlayerByName("Carol"), bob.get()) << "re-filed under the new name";
    EXPECT_EQ(manager->findPlayerByName("bob"), nullptr);
    // Both players leave while the manager is still alive and installed. The global pointer is
    // restored before the release, so it never names a manager that may be gone.
    manager->removePlayer(alice.get());
    manager->removePlayer(bob.get());
    world::playerManager = saved;
    manager->release();
}

// The script begins with a create line made of the registered class name and the player's name,
// and adds one line for each flag that is set. A name with a space is put in quotes, as it would
// otherwise read as two arguments.
TEST(VDPlayerTest, SaveAsScriptWritesTheCreateLineAndTheSetFlags) {
    world::PlayerManager* manager = new world::PlayerManager();
    world::IPlayerManager* saved = world::playerManager;
    world::playerManager = manager;
    // The create line names the class by text while the player knows just its class id, so the
    // manager must have the pair registered before anything is saved.
    manager->registerPlayerClass(CID_VDPlayer, c_vdPlayerClassName);
    const struct {
        const char* name;
        bool ai;
        bool network;
        const char* script;
    } cases[] = {
        {"Charlie", true, false, "VDPlayer.create kesk.vd.VDPlayer Charlie\nVDPlayer.isAi 1\n"},
        {"Dora", false, true, "VDPlayer.create kesk.vd.VDPlayer Dora\nVDPlayer.isNetwork 1\n"},
        {"two words", false, false, "VDPlayer.create kesk.vd.VDPlayer \"two words\"\n"},
    };
    for (const auto& c : cases) {
        RefPtr<VDPlayer> player = newPlayer();
        player->setName(c.name);
        if (c.ai) player->setFlags(world::playerFlagAi);
        if (c.network) player->setFlags(world::playerFlagNetwork);
        player->setAi(!c.ai);  // the bytes are not the flags the script writes
        worldtest::RecordingStream out;
        EXPECT_TRUE(player->saveAsScript(&out));
        std::string written;
        // The pieces are joined before comparing, so the test fixes the text and not the number of
        // writes it is made of.
        for (const std::string& w : out.writes) written += w;
        EXPECT_EQ(written, c.script);
    }
    // A missing stream is answered with false instead of being written to.
    EXPECT_FALSE(newPlayer()->saveAsScript(nullptr));
    world::playerManager = saved;
    manager->release();
}

// Holds one fresh player and a snapshot helper. The helper starts from an empty mask each time, so
// the bits it returns come from that one snapshot.
class PlayerStateTest : public ::testing::Test {
protected:
    uint32_t snapshot() {
        uint32_t mask = 0;
        m_player->takeSnapshot(mask);
        return mask;
    }

    RefPtr<VDPlayer> m_player = newPlayer();
};

// A new player's values match its initial record, so even the first snapshot finds nothing to
// send.
TEST_F(PlayerStateTest, AnUnchangedPlayerAddsNoBits) {
    EXPECT_EQ(snapshot(), 0u);
    EXPECT_EQ(snapshot(), 0u);
}

// The mask must equal the one expected bit, which proves both that the change is seen and that no
// neighbouring field reacts. The second snapshot must be empty because the first one made the new
// value the record to compare with.
TEST_F(PlayerStateTest, EachFieldSetsItsOwnBit) {
    FakeCamera camera;
    const struct {
        const char* name;
        std::function<void(VDPlayer&)> change;
        uint32_t bit;
    } cases[] = {
        {"spawn group", [](VDPlayer& p) { p.setSpawnGroup(4); }, VPSpawnGroup},
        {"flag carrier", [](VDPlayer& p) { p.setFlagCarrier(true); }, VPFlagCarrier},
        {"deaths", [](VDPlayer& p) { p.getRoundStats()[world::SCDeaths] = 1; }, VPDeaths},
        {"team kills", [](VDPlayer& p) { p.getRoundStats()[world::SCTKs] = 2; }, VPTKs},
        {"score", [](VDPlayer& p) { p.getRoundStats()[world::SCScore] = -5; }, VPScore},
        {"third byte", [](VDPlayer& p) { p.setReplicatedBytes(false, false, true); }, VPThirdByte},
        {"respawn", [](VDPlayer& p) { p.setRespawnCountdown(4.6f); }, VPRespawn},
        {"fire", [](VDPlayer& p) { p.setFireHeld(true); }, VPFirstByte},
        {"alt fire", [](VDPlayer& p) { p.setAltFireHeld(true); }, VPSecondByte},
        {"value", [](VDPlayer& p) { p.setReplicatedValue(9); }, VPValue16},
        {"out of area", [](VDPlayer& p) { p.setOutOfAreaTime(2.4f); }, VPOutOfArea},
        {"second places", [](VDPlayer& p) { p.setPlaceCount(1, 1); }, VPSecondPlaces},
        {"kit", [](VDPlayer& p) { p.setKit(3); }, VPKit},
        {"view mode", [&camera](VDPlayer& p) { camera.viewMode = 2; p.setCamera(&camera); }, VPViewMode},
    };
    for (const auto& c : cases) {
        // Each case gets its own player; with a shared one, a field left over from an earlier case
        // could hide or add a bit.
        RefPtr<VDPlayer> player = newPlayer();
        c.change(*player);
        uint32_t mask = 0;
        player->takeSnapshot(mask);
        EXPECT_EQ(mask, c.bit) << c.name;
        mask = 0;
        player->takeSnapshot(mask);
        EXPECT_EQ(mask, 0u) << c.name << ": no change the second time";
    }
}

// The camera byte is stored in the record but has no mask bit to call for sending. It travels
// together with the view mode, so a change in it alone waits until the view mode is sent.
TEST_F(PlayerStateTest, TheCameraByteAloneIsNoChange) {
    FakeCamera camera;
    m_player->setCamera(&camera);
    camera.hudOffset = true;
    EXPECT_EQ(snapshot(), 0u);
    EXPECT_EQ(m_player->getNewestRecord().cameraByte, 1);
}

// Most values stop at the end of their range: 300 kills become 255, a score of -40000 becomes
// -32767, a value of 0x12345 becomes 1023. Two keep their low byte instead: kit 0x105 becomes 5,
// and an out-of-area time of 1e30 is first held at 2000000000, whose low byte is 0. Seconds are
// rounded, so 2.5 becomes 3, and NaN becomes 0.
TEST_F(PlayerStateTest, ValuesAreBroughtIntoTheirWireRange) {
    const struct {
        const char* name;
        std::function<void(VDPlayer&)> change;
        int32_t VDPlayerRecord::* field;
        int32_t sent;
    } cases[] = {
        {"kills above 255", [](VDPlayer& p) { p.getRoundStats()[world::SCKills] = 300; }, &VDPlayerRecord::kills, 255},
        {"negative deaths", [](VDPlayer& p) { p.getRoundStats()[world::SCDeaths] = -4; }, &VDPlayerRecord::deaths, 0},
        {"score below", [](VDPlayer& p) { p.getRoundStats()[world::SCScore] = -40000; }, &VDPlayerRecord::score,
         -32767},
        {"score above", [](VDPlayer& p) { p.getRoundStats()[world::SCScore] = 40000; }, &VDPlayerRecord::score, 32767},
        {"long respawn", [](VDPlayer& p) { p.setRespawnCountdown(500.0f); }, &VDPlayerRecord::respawnSeconds, 127},
        {"NaN respawn", [](VDPlayer& p) { p.setRespawnCountdown(NAN); }, &VDPlayerRecord::respawnSeconds, 0},
        {"respawn rounds", [](VDPlayer& p) { p.setRespawnCountdown(2.5f); }, &VDPlayerRecord::respawnSeconds, 3},
        {"huge out of area", [](VDPlayer& p) { p.setOutOfAreaTime(1e30f); }, &VDPlayerRecord::outOfAreaSeconds,
         2000000000 & 0xFF},
        {"value past 1023", [](VDPlayer& p) { p.setReplicatedValue(0x12345); }, &VDPlayerRecord::value16, 1023},
        {"kit low byte", [](VDPlayer& p) { p.setKit(0x105); }, &VDPlayerRecord::kit, 5},
        {"places", [](VDPlayer& p) { p.setPlaceCount(2, 999); }, &VDPlayerRecord::thirdPlaces, 255},
    };
    for (const auto& c : cases) {
        RefPtr<VDPlayer> player = newPlayer();
        c.change(*player);
        uint32_t mask = 0;
        player->takeSnapshot(mask);
        // The pointer to member lets one loop check a different record field in each case.
        EXPECT_EQ(player->getNewestRecord().*c.field, c.sent) << c.name;
        BitStream out(64);
        EXPECT_TRUE(player->writeState(out, 0xFFFFFF)) << c.name << ": the state still goes out";
        mask = 0;
        // The comparison has to use the value after clamping. If it compared the player's 300 with
        // the stored 255, the kills would be sent again at every snapshot.
        player->takeSnapshot(mask);
        EXPECT_EQ(mask, 0u) << c.name << ": a clamped value is no new change";
    }
}

// This differs from the clamped values: the record holds 0 while the player keeps group 200, and
// the bit comes back at each of the three snapshots instead of settling after the first.
TEST_F(PlayerStateTest, ASpawnGroupBeyondTheWireGoesAsNoneAndKeepsItsBit) {
    m_player->setSpawnGroup(200);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(snapshot(), VPSpawnGroup);
        EXPECT_EQ(m_player->getNewestRecord().spawnGroup, 0);
    }
    // A negative group is treated in the same way as one that is too high.
    m_player->setSpawnGroup(-1);
    EXPECT_EQ(snapshot(), VPSpawnGroup);
}

TEST_F(PlayerStateTest, AStreamTooShortFailsTheWriteAndLeavesItClean) {
    // Two bytes are 16 bits, less than the 24-bit mask alone needs. writeState has to return false
    // and also reset the stream's error flag and code, so that the caller learns of the failure
    // from the result and not from the stream.
    uint8_t buffer[2] = {};
    BitStream out(buffer, sizeof(buffer));
    EXPECT_FALSE(m_player->writeState(out, 0xFFFFFF));
    EXPECT_FALSE(out.m_errorFlag);
    EXPECT_EQ(out.m_errorCode, BitStream::ErrorNone);
}

TEST_F(PlayerStateTest, RoundTripCarriesTheMaskedFieldsOnly) {
    FakeCamera sent;
    FakeCamera shown;
    VDPlayer& p = *m_player;
    p.setSpawnGroup(12);
    p.setFlagCarrier(true);
    p.getRoundStats()[world::SCKills] = 17;
    p.getRoundStats()[world::SCDeaths] = 4;
    p.getRoundStats()[world::SCScore] = -5;
    p.setFireHeld(true);
    p.setReplicatedValue(700);
    p.setRespawnCountdown(6.2f);
    sent.viewMode = 18;
    sent.hudOffset = true;
    p.setCamera(&sent);
    p.setOutOfAreaTime(9.0f);
    p.setPlaceCount(0, 2);
    p.setKit(200);
    p.setJoined(true);
    // The snapshot has to come after the last setter, since writeState sends the stored record and
    // not the player's current values.
    const uint32_t mask = snapshot();

    RefPtr<VDPlayer> receiver = newPlayer();
    // The view mode and the camera byte are applied to the camera the receiver has, so it needs
    // one of its own to show that they arrived.
    receiver->setCamera(&shown);
    // A value the sender does not have, in a field left out of the mask: if readState touched that
    // field, the 99 would be lost.
    receiver->getRoundStats()[world::SCDeaths] = 99;
    // The counter is static and shared by all players, so just its growth during this test says
    // something.
    const uint64_t before = VDPlayer::getReceivedBits();
    const uint32_t bits = replicate(p, *receiver, mask & ~uint32_t(VPDeaths));
    // The mask, then 8 + 1 + 9 + 16 + 1 + 11 + 8 + (5 + 1) + 9 + 9 + 9, then the joined bit.
    EXPECT_EQ(bits, 24u + 87u + 1u);
    EXPECT_EQ(VDPlayer::getReceivedBits() - before, bits);
    EXPECT_EQ(receiver->getSpawnGroup(), 12);
    EXPECT_TRUE(receiver->isFlagCarrier());
    EXPECT_EQ(receiver->getRoundStats()[world::SCKills], 17);
    EXPECT_EQ(receiver->getRoundStats()[world::SCDeaths], 99) << "not in the mask";
    EXPECT_EQ(receiver->getRoundStats()[world::SCScore], -5);
    EXPECT_TRUE(receiver->isFireHeld());
    EXPECT_EQ(receiver->getReplicatedValue(), 700);
    // The countdown travels in whole seconds, so 6.2 arrives as 6.
    EXPECT_EQ(receiver->getRespawnCountdown(), 6.0f);
    EXPECT_EQ(shown.viewMode, 18);
    EXPECT_TRUE(shown.hudOffset);
    EXPECT_EQ(receiver->getOutOfAreaTime(), 9.0f);
    EXPECT_EQ(receiver->getPlaceCount(0), 2);
    EXPECT_EQ(receiver->getKit(), 200);
    // The joined state has no mask bit. Its one bit follows the masked fields in every record, and
    // that is the last 1 in the bit count above.
    EXPECT_TRUE(receiver->isJoined());
    EXPECT_EQ(receiver->getConnectionTime(), -1.0) << "read in directly, without a time of its own";
}

TEST_F(PlayerStateTest, TheScoreGoesAsSignAndMagnitude) {
    m_player->getRoundStats()[world::SCScore] = -5;
    ASSERT_EQ(snapshot(), VPScore);
    BitStream stream(16);
    ASSERT_TRUE(m_player->writeState(stream, VPScore));
    // 24 bits of mask, 16 of score and the joined bit make 41. A sign bit with 15 bits of
    // magnitude reaches from -32767 to 32767, which is why the snapshot clamps the score to
    // exactly that range.
    EXPECT_EQ(stream.getSizeInBits(), 24u + 16u + 1u);
    stream.setMode(BitStream::ModeRead);
    EXPECT_EQ(stream.readBits(24), uint32_t(VPScore));
    EXPECT_TRUE(stream.readBool()) << "sign";
    EXPECT_EQ(stream.readBits(15), 5u);
}

// Nine bits can hold up to 511, so 300 arrives intact and must be refused by a range check. The
// second record has valid kills of 255, but its mask promises a score that is not there. Its kills
// must not be applied either, so the record has to be read to its end before the player is
// changed.
TEST_F(PlayerStateTest, ABadRecordIsReportedAndNotApplied) {
    vdtest::LogCapture log;
    m_player->getRoundStats()[world::SCKills] = 3;
    const uint32_t written[] = {300, 255};  // beyond 0..255; a record cut short
    for (uint32_t kills : written) {
        BitStream stream(8);
        stream.writeBits(VPKills | VPScore, 24);
        stream.writeBits(kills, 9);
        stream.setMode(BitStream::ModeRead);
        m_player->readState(stream, 2.0f, false);
        // The reader resets the flag after a bad record, so the stream does not stay in its failed
        // state for whoever uses it next.
        EXPECT_FALSE(stream.m_errorFlag);
        EXPECT_EQ(m_player->getRoundStats()[world::SCKills], 3) << kills;
    }
    EXPECT_EQ(log.count(orn2::c_DTWarning), 2u);
    EXPECT_EQ(log.count(orn2::c_DTError), 0u) << "a peer's record must not end the server";
}

// Seats two vehicles with one shared camera for a player with id 7. The seats write lines of name,
// event number and player id to m_log. The player is the last member and so the first to be
// destroyed, while the seats, cameras and templates it may point to still exist.
class SeatTest : public ::testing::Test {
protected:
    SeatTest() {
        m_player->setId(7);
        m_jeep.cameras = {&m_camera};
        m_tank.cameras = {&m_camera};
    }

    std::vector<std::string> m_log;
    ClassTemplate m_vehicleTemplate{"jeep", 38017};
    ClassTemplate m_soldierTemplate{"soldier", world::CID_VDSoldierTemplate};
    ClassTemplate m_flagTemplate{"flag", world::CID_FlagTemplate};
    FakeCamera m_camera;
    Seat m_jeep{&m_vehicleTemplate, "jeep", &m_log};
    Seat m_tank{&m_vehicleTemplate, "tank", &m_log};
    RefPtr<VDPlayer> m_player = newPlayer();
};

// An object without cameras cannot be driven. setVehicle still returns true, leaves vehicle and
// camera null and stores the new input id. The log keeps just the two lines from entering the
// jeep, so being moved outside in this way adds no leaving lines.
TEST_F(SeatTest, ASeatWithoutCamerasLeavesThePlayerOutside) {
    Seat bare(&m_vehicleTemplate, "bare", &m_log);
    LoggedObject rock(&m_vehicleTemplate, "rock", &m_log);
    EXPECT_TRUE(m_player->setVehicle(&m_jeep, 1));
    for (IObject* refused : {static_cast<IObject*>(&bare), static_cast<IObject*>(&rock)}) {
        EXPECT_TRUE(m_player->setVehicle(refused, 2));
        EXPECT_EQ(m_player->getVehicle(), nullptr);
        EXPECT_EQ(m_player->getCamera(), nullptr);
        EXPECT_EQ(m_player->getVehicleInputId(), 2);
    }
    EXPECT_EQ(m_log, (std::vector<std::string>{"jeep 2 7", "jeep 4 7"})) << "no seat is told of a refusal";
    EXPECT_TRUE(m_player->setVehicle(nullptr, -1)) << "nothing to leave";
}

// Entering writes events 2 and 4, leaving writes 5 and 3. The jeep's leaving lines must come
// before the tank's first line, so no two seats hold the player at once. Choosing the same seat
// again succeeds without adding a line.
TEST_F(SeatTest, ChangingSeatsTellsTheOldOneFirst) {
    EXPECT_TRUE(m_player->setVehicle(&m_jeep, 1));
    EXPECT_EQ(m_player->getVehicle(), &m_jeep);
    EXPECT_EQ(m_player->getCamera(), &m_camera);
    EXPECT_TRUE(m_player->setVehicle(&m_jeep, 1)) << "the same seat again";
    EXPECT_TRUE(m_player->setVehicle(&m_tank, 3));
    EXPECT_EQ(m_log, (std::vector<std::string>{"jeep 2 7", "jeep 4 7", "jeep 5 7", "jeep 3 7", "tank 2 7",
                                               "tank 4 7"}));
    EXPECT_EQ(m_player->getVehicleInputId(), 3);
}

// The turret has no camera of its own; the search goes up to its parent, the tank, and takes the
// camera there. The player's vehicle remains the turret, as that is what was asked for.
TEST_F(SeatTest, APartBelowTheSeatFindsItsControlObject) {
    LoggedObject turret(&m_vehicleTemplate, "turret", &m_log);
    m_tank.addChild(&turret);
    EXPECT_TRUE(m_player->setVehicle(&turret, 4));
    EXPECT_EQ(m_player->getVehicle(), &turret);
    EXPECT_EQ(m_player->getCamera(), &m_camera);
}

// The seat itself is taken, then its children in the order they were added, if they have a
// networkable part and a soldier or flag template. That leaves out the flag that is a seat, the
// child with a vehicle template, and the soldier that carries no networkable part.
TEST_F(SeatTest, TheSeatsPartsKnowTheirControllingPlayer) {
    FakeNetworkable seatPart, soldierPart, flagPart, seatFlagPart, otherPart;
    LoggedObject soldier(&m_soldierTemplate, "soldier", &m_log);
    LoggedObject flag(&m_flagTemplate, "flag", &m_log);
    Seat flagSeat(&m_flagTemplate, "flagSeat", &m_log);
    LoggedObject other(&m_vehicleTemplate, "other", &m_log);
    LoggedObject bare(&m_soldierTemplate, "bare", &m_log);
    m_jeep.carry(seatPart);
    soldier.carry(soldierPart);
    flag.carry(flagPart);
    flagSeat.carry(seatFlagPart);
    other.carry(otherPart);
    for (LoggedObject* child : std::initializer_list<LoggedObject*>{&soldier, &flag, &flagSeat, &other, &bare})
        m_jeep.addChild(child);

    ASSERT_TRUE(m_player->setVehicle(&m_jeep, 0));
    EXPECT_EQ(m_player->getControlledParts(), (std::vector<IObject*>{&m_jeep, &soldier, &flag}));
    EXPECT_EQ(seatPart.getControllingPlayer(), 7);
    EXPECT_EQ(soldierPart.getControllingPlayer(), 7);
    EXPECT_EQ(flagPart.getControllingPlayer(), 7);
    EXPECT_EQ(seatFlagPart.getControllingPlayer(), -1) << "a flag that is a seat of its own";
    EXPECT_EQ(otherPart.getControllingPlayer(), -1);

    // Leaving has to put each part's controlling player back to -1 and empty the list. It also has
    // to happen before the test ends, because the list holds raw pointers to local objects.
    ASSERT_TRUE(m_player->setVehicle(nullptr, -1));
    EXPECT_TRUE(m_player->getControlledParts().empty());
    for (FakeNetworkable* part : {&seatPart, &soldierPart, &flagPart}) EXPECT_EQ(part->getControllingPlayer(), -1);
}

// When the camera toggles mouse look and the vehicle is not the player's default one, input 11
// decides which group is blanked: above the threshold inputs 0, 1 and 2 become zero, otherwise 4
// and 5. The given 0.75 counts as held and exactly 0.5 as released.
TEST_F(SeatTest, AMouseLookCameraTakesEitherTheLookOrTheSteering) {
    PlayerInput input;
    for (uint32_t id : {0u, 1u, 2u, 4u, 5u, 11u}) {
        input.setPresent(id, true);
        input.m_values[id] = 0.75f;
    }
    PlayerInput lookReleased = input;
    lookReleased.m_values[11] = 0.5f;
    LoggedObject soldier(&m_soldierTemplate, "soldier", &m_log);
    const struct {
        const char* name;
        bool toggleMouseLook;
        bool asDefault;
        const PlayerInput* given;
        std::vector<uint32_t> zeroed;
    } cases[] = {
        {"plain camera", false, false, &input, {}},
        {"own soldier", true, true, &input, {}},
        {"look held", true, false, &input, {0, 1, 2}},
        {"look released", true, false, &lookReleased, {4, 5}},
    };
    for (const auto& c : cases) {
        m_camera.toggleMouseLook = c.toggleMouseLook;
        ASSERT_TRUE(m_player->setVehicle(&m_jeep, 1));
        m_player->setDefaultVehicle(c.asDefault ? &m_jeep : &soldier);
        m_player->handleInput(*c.given);
        for (uint32_t id : {0u, 1u, 2u, 4u, 5u}) {
            const bool zeroed = std::find(c.zeroed.begin(), c.zeroed.end(), id) != c.zeroed.end();
            EXPECT_EQ(m_jeep.lastInput.m_values[id], zeroed ? 0.0f : 0.75f) << c.name << " input " << id;
            // A blanked input keeps its present mark with the value 0, so the seat sees a control
            // at rest and not a missing one.
            EXPECT_TRUE(m_jeep.lastInput.isInputSet(id));
        }
        // Leaving after each case makes the next setVehicle a real entry, not a repeat of the same
        // seat.
        ASSERT_TRUE(m_player->setVehicle(nullptr, -1));
    }
    const int32_t handed = m_jeep.inputs;
    m_player->handleInput(input);
    EXPECT_EQ(m_jeep.inputs, handed) << "no vehicle, no input";
}

// An object that is not a seat is just stored as the free camera, while a seat is stored and
// entered once, with the player as the one entering.
TEST_F(SeatTest, AFreeCameraIsEnteredAsItIsStored) {
    LoggedObject loose(&m_vehicleTemplate, "loose", &m_log);
    m_player->setFreeCamera(&loose);
    EXPECT_EQ(m_player->getFreeCamera(), &loose);
    m_player->setFreeCamera(&m_jeep);
    EXPECT_EQ(m_player->getFreeCamera(), &m_jeep);
    ASSERT_EQ(m_jeep.entered.size(), 1u);
    EXPECT_EQ(m_jeep.entered[0].first, static_cast<world::IPlayer*>(m_player.get()));
    EXPECT_FALSE(m_jeep.entered[0].second) << "not forced";
}

// The answer is -1 both with no vehicle and in a vehicle without armour. Setting 50 while on foot
// has no vehicle to act on, and the value is not kept for the next one.
TEST_F(SeatTest, VehicleHitPointsWithoutArmourAreMinusOne) {
    EXPECT_EQ(m_player->getVehicleHp(), -1.0f);
    m_player->setVehicleHp(50.0f);
    ASSERT_TRUE(m_player->setVehicle(&m_jeep, 1));
    EXPECT_EQ(m_player->getVehicleHp(), -1.0f);
}

// Each count goes to a round tally and a total tally, both keyed by template number. Setting the
// round tally of template 3 to 65535 leaves its total alone, so one more shot gives 65535 for the
// round, where the count stops instead of wrapping to 0, and 1 in total.
TEST(VDPlayerTest, TalliesCountPerTemplateAndTheRoundResetKeepsTheLastingOnes) {
    RefPtr<VDPlayer> player = newPlayer();
    player->countVehicleDestroyed(4);
    player->countVehicleDestroyed(4);
    player->countBulletFired(9);
    player->countBulletGivingDamage(2);
    player->setBulletsFired(3, 65535);
    player->countBulletFired(3);
    EXPECT_EQ(player->getVehiclesDestroyed(), (TemplateTally{{4, 2}}));
    EXPECT_EQ(player->getBulletsFired(), (TemplateTally{{3, 65535}, {9, 1}})) << "a full count stays full";
    EXPECT_EQ(player->getTotalBulletsFired(), (TemplateTally{{3, 1}, {9, 1}}));
    player->getRoundStats()[world::SCKills] = 5;
    player->getTotalStats()[world::SCKills] = 5;
    player->setLastKitPickupTime(10.0);
    player->setLastVehicleUseTime(11.0f);
    player->setOutOfAreaTime(3.0f);

    player->resetRoundStatistics();
    EXPECT_EQ(player->getRoundStats(), world::ScoreCounters{});
    EXPECT_EQ(player->getTotalStats()[world::SCKills], 5);
    EXPECT_TRUE(player->getVehiclesDestroyed().empty());
    EXPECT_TRUE(player->getBulletsFired().empty());
    EXPECT_TRUE(player->getBulletsGivingDamage().empty());
    EXPECT_EQ(player->getTotalVehiclesDestroyed(), (TemplateTally{{4, 2}}));
    EXPECT_EQ(player->getTotalBulletsGivingDamage(), (TemplateTally{{2, 1}}));
    // The two time stamps go back to -99999, while the out-of-area time, being a duration, goes
    // back to 0.
    EXPECT_EQ(player->getLastKitPickupTime(), -99999.0);
    EXPECT_EQ(player->getLastVehicleUseTime(), -99999.0f);
    EXPECT_EQ(player->getOutOfAreaTime(), 0.0f);
}

TEST(VDPlayerTest, TheHitIndicationCountsDownToZeroAndJoiningStampsTheTime) {
    RefPtr<VDPlayer> player = newPlayer();
    player->setHitIndicationTime(1.0f);
    // 1.0 less 0.4 leaves about 0.6, compared with a float tolerance. The next step of 5.0 is more
    // than remains, and the time must stop at 0 instead of going negative.
    player->tickCountdown(0.4f);
    EXPECT_FLOAT_EQ(player->getHitIndicationTime(), 0.6f);
    player->tickCountdown(5.0f);
    EXPECT_EQ(player->getHitIndicationTime(), 0.0f);

    player->setJoined(true);
    EXPECT_TRUE(player->isConnected());
    const double joinedAt = player->getConnectionTime();
    EXPECT_GE(joinedAt, 0.0);
    player->setJoined(false);
    EXPECT_FALSE(player->isJoined());
    EXPECT_EQ(player->getConnectionTime(), joinedAt) << "leaving keeps the time";
}

// The player owns its view through the unique_ptr it is given. The destructor of the local view
// type sets a flag, and the flags are declared before the player so that they still exist when the
// last view goes.
TEST(VDPlayerTest, ThePlayerReleasesItsRenderView) {
    struct WatchedView : orn2::RenderView {
        explicit WatchedView(bool* gone) : m_gone(gone) {}
        ~WatchedView() override { *m_gone = true; }
        bool* m_gone;
    };
    bool firstGone = false;
    bool secondGone = false;
    RefPtr<VDPlayer> player = newPlayer();
    EXPECT_EQ(player->getRenderView(), nullptr);
    player->setRenderView(std::make_unique<WatchedView>(&firstGone));
    player->setRenderView(std::make_unique<WatchedView>(&secondGone));
    EXPECT_TRUE(firstGone) << "a replaced view goes";
    EXPECT_NE(player->getRenderView(), nullptr);
    // This drops the one reference, so the player is destroyed here and takes the second view with
    // it.
    player.reset();
    EXPECT_TRUE(secondGone);
}

}  // namespace
}  // namespace vdplayertest
}  // namespace kesk::vd
