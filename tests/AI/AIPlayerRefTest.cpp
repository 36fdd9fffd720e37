// A bot's hold on its game player, and the damage the AI deals in the player's name, in a playing round of a real
// game server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/GameEvents/IGameServer.h"
#include "AI/AIPlayingRound.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "support/NeutralWeapon.h"
#include "support/RestoreGlobal.h"

namespace aiplayerreftest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::vd::VDPlayer;

// Compares all four rows, the translation in row 3 included, and stops at the first that differs,
// so a rotated or moved view both fail.
bool isIdentity(const Mat4& m) {
    const Mat4 identity = Mat4::identity();
    for (int row = 0; row < 4; ++row)
        if (!(m.row(row) == identity.row(row))) return false;
    return true;
}

// Adds an AI-carrying seat to the round. Bots come from the base fixture's bot(), which makes them
// unspawned, so the tests below put them in a vehicle or mark them alive by hand.
class AIPlayerRefTest : public vdtest::AIPlayingRound {
protected:
    // A seat carrying an AI object, with a player of the team in it.
    AIObject* seatedAI(int32_t team, vdtest::ArmouredSeat** seatOut = nullptr) {
        vdtest::ArmouredSeat* seat = nullptr;
        seated(team, &seat, false);
        // The AI object is attached before aiObjectOf() looks it up below. "seatAI" has to be the
        // template name that the fixture's SetUp registers.
        m_main->attachAIData(seat, "seatAI");
        if (seatOut) *seatOut = seat;
        return aiObjectOf(seat);
    }
};

// The getters run first, then the setters on the same empty reference, so a call that went on to
// use the absent player would fail here. The neutral values differ by getter: the spawn group is
// 0, while the ids and the kit are -1.
TEST_F(AIPlayerRefTest, AnEmptyReferenceAnswersNeutrallyAndChangesNothing) {
    AIPlayerRef empty;
    EXPECT_EQ(empty.getName(), "");
    EXPECT_EQ(empty.getPlayerId(), -1);
    EXPECT_EQ(empty.getVehicleInputId(), -1);
    EXPECT_EQ(empty.getVehicleAIObject(), nullptr);
    EXPECT_FALSE(empty.isAlive());
    EXPECT_EQ(empty.getSpawnGroup(), 0);
    EXPECT_EQ(empty.getKit(), -1);
    EXPECT_TRUE(isIdentity(empty.getViewMatrix()));
    // Counted just before the calls that could change the game, so removeFromGame() on an empty
    // reference is shown to take nobody out.
    const int32_t players = game->getPlayerCount();
    empty.setName("x");
    empty.setTeam(2);
    empty.setSpawnGroup(3);
    empty.setKit(1);
    empty.submitInput(kesk::vd::PlayerInput());
    empty.removeFromGame();
    EXPECT_EQ(game->getPlayerCount(), players);
}

TEST_F(AIPlayerRefTest, TheFireCounterIsTheWeaponsShotsWhileThereIsAPlayer) {
    testsupport::NeutralWeapon rifle;
    // The largest 16-bit count: passed through a signed 16-bit value it would come back as -1.
    rifle.shots = 65535;
    AIPlayerRef ref(bot(1));
    EXPECT_EQ(ref.getFireCounter(&rifle), 65535);
    EXPECT_EQ(ref.getFireCounter(nullptr), 0);
    // The rifle keeps its 65535 shots, so the 0 that follows comes from the missing player and not
    // from the weapon.
    ref.setPlayer(nullptr);
    EXPECT_EQ(ref.getFireCounter(&rifle), 0);
}

TEST_F(AIPlayerRefTest, TheReferenceReadsAndSetsItsPlayer) {
    VDPlayer* player = bot(1);
    ASSERT_NE(player, nullptr);
    AIPlayerRef ref(player);
    EXPECT_EQ(ref.getPlayer(), player);
    EXPECT_EQ(ref.getName(), player->getName());
    EXPECT_EQ(ref.getPlayerId(), player->getId());
    EXPECT_EQ(ref.getVehicleInputId(), player->getVehicleInputId());
    EXPECT_FALSE(ref.isAlive()) << "not spawned";
    // From here each setter is checked on the player itself, which shows that the reference writes
    // through to it. Each new value differs from what bot(1) was made with where that is known, as
    // team 2 against team 1.
    ref.setName("renamed");
    EXPECT_EQ(player->getName(), "renamed");
    ref.setTeam(2);
    EXPECT_EQ(player->getTeam(), 2);
    ref.setSpawnGroup(3);
    EXPECT_EQ(ref.getSpawnGroup(), 3);
    EXPECT_EQ(player->getSpawnGroup(), 3);
    ref.setKit(2);
    EXPECT_EQ(ref.getKit(), 2);
    EXPECT_EQ(player->getKit(), 2);
    // Set on the player behind the reference's back, so isAlive() has to ask the player at the
    // time of the call.
    player->setAlive(true);
    EXPECT_TRUE(ref.isAlive());
    ref.setViewDistance(250.0f);
    EXPECT_EQ(ref.getViewDistance(), 250.0f);

    // Sat in a seat with an AI object, the bot's vehicle is that object.
    EXPECT_EQ(ref.getVehicleAIObject(), nullptr) << "the spectator camera has no AI object";
    vdtest::ArmouredSeat* seat = nullptr;
    AIObject* seatAI = seatedAI(1, &seat);
    ASSERT_NE(seatAI, nullptr);
    // The same reference answered null a moment ago; the vehicle is looked up on each call and not
    // kept from construction.
    player->setVehicle(seat, 0);
    EXPECT_EQ(ref.getVehicleAIObject(), seatAI);
}

TEST_F(AIPlayerRefTest, TheViewIsTheCamerasPlacementOrTheIdentity) {
    VDPlayer* player = bot(1);
    ASSERT_NE(player, nullptr);
    AIPlayerRef ref(player);
    // The camera is asked for its world object interface, since its placement is what the view
    // matrix is read from.
    auto* view = kesk::orn2::queryAs<kesk::orn2::world::IObject>(player->getCamera(), kesk::orn2::world::IID_IObject);
    ASSERT_NE(view, nullptr) << "the bot looks through its spectator camera";
    view->setPosition(Vec3(4, 5, 6));
    EXPECT_EQ(ref.getViewMatrix().row(3), Vec3(4, 5, 6));
    // Compares addresses: the reference hands out the camera's own transform and no copy, so the
    // matrix follows later moves of the camera and must not be held beyond its life.
    EXPECT_EQ(&ref.getViewMatrix(), &view->getTransform());
    // A seat whose camera is no world object gives the identity.
    vdtest::ArmouredSeat* seat = nullptr;
    seatedAI(1, &seat);
    player->setVehicle(seat, 0);
    EXPECT_TRUE(isIdentity(ref.getViewMatrix()));
}

TEST_F(AIPlayerRefTest, SubmittedInputJoinsTheEndOfThePlayersActions) {
    VDPlayer* player = bot(1);
    ASSERT_NE(player, nullptr);
    AIPlayerRef ref(player);
    kesk::vd::ActionBuffer& actions = player->getActionBuffer();
    // The buffer may already hold actions, so the test counts from here and makes no claim that it
    // starts empty.
    const size_t before = actions.getCount();
    kesk::vd::PlayerInput first;
    first.setPresent(kesk::orn2::io::c_PIThrottle, true);
    first.m_values[kesk::orn2::io::c_PIThrottle] = 0.5f;
    kesk::vd::PlayerInput second;
    second.setPresent(kesk::orn2::io::c_PIFire, true);
    second.m_values[kesk::orn2::io::c_PIFire] = 1.0f;
    ref.submitInput(first);
    ref.submitInput(second);
    ASSERT_EQ(actions.getCount(), before + 2);
    kesk::vd::PlayerAction action;
    // Takes the earlier actions off the front, which leaves the two submitted inputs as the next
    // to be popped.
    for (size_t i = 0; i < before; ++i) actions.pop(action);
    // Popping in the order of sending proves the order too: the throttle input has to come out
    // before the fire input.
    for (const kesk::vd::PlayerInput* sent : {&first, &second}) {
        ASSERT_TRUE(actions.pop(action));
        kesk::vd::PackedPlayerInput packed;
        // The buffer holds packed input, so the sent one is packed the same way before comparing.
        // Comparing the floats directly would also measure what packing does to them.
        kesk::vd::packPlayerInput(packed, *sent);
        EXPECT_EQ(action.m_input, packed);
    }
}

TEST_F(AIPlayerRefTest, RemovingFromTheGameDropsThePlayerAndEmptiesTheReference) {
    VDPlayer* player = bot(1);
    ASSERT_NE(player, nullptr);
    // The id is kept now because the player must not be touched through its pointer once it has
    // been removed.
    const int32_t id = player->getId();
    ASSERT_EQ(m_main->getPlayers().size(), 1u);
    AIPlayerRef ref(player);
    ref.removeFromGame();
    EXPECT_EQ(ref.getPlayer(), nullptr);
    EXPECT_EQ(kesk::orn2::world::playerManager->getPlayer(id), nullptr);
    EXPECT_TRUE(m_main->getPlayers().empty());
    // The reference is empty by now, so a second removal has to be harmless.
    ref.removeFromGame();
    EXPECT_EQ(ref.getPlayer(), nullptr);
}

TEST_F(AIPlayerRefTest, DamageFromTheAIIsCreditedToTheAttackersPlayer) {
    vdtest::ArmouredSeat* seat = nullptr;
    AIObject* target = seatedAI(1, &seat);
    ASSERT_NE(target, nullptr);
    VDPlayer* attacker = bot(2);
    ASSERT_NE(attacker, nullptr);
    AIPlayerRef ref(attacker);
    // Damage is aimed at a side's record of the target, so the handle is the one held by side 2,
    // the attacker's, and the handle table turns it into the record.
    Information* known = m_table.resolve(target->getInformationHandle(2));
    ASSERT_NE(known, nullptr);
    ASSERT_NE(vdEnvironment, nullptr);
    EXPECT_TRUE(vdEnvironment->damageObject(known, &ref, 30.0f));
    // The hit of 30 leaves 70 of the seat's 100 points.
    EXPECT_FLOAT_EQ(seat->armor->getHitPoints(), 70.0f);
    EXPECT_EQ(seat->armor->getLastAttacker(), attacker->getId());
    // Without a game nothing is dealt.
    vdtest::RestoreGlobal<kesk::orn2::IBase*> noGame(kesk::vd::game, nullptr);
    // A second hit that got through would leave 40; the check below still finds 70.
    EXPECT_FALSE(vdEnvironment->damageObject(known, &ref, 30.0f));
    EXPECT_FLOAT_EQ(seat->armor->getHitPoints(), 70.0f);
}

}  // namespace
}  // namespace aiplayerreftest
