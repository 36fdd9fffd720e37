/*
 * Sends console lines to the registered commands and checks both the text answered and the state
 * left behind. A line takes one of two routes: ask(), inherited from the settings fixture, runs it
 * on the main console at full access, and remote() runs it on the remote console at the lower
 * level. Many commands need the game server, so a test that uses them calls startNetwork() first;
 * the others show what answers without it. Several commands write process-wide values such as the
 * network manager pointer, the ghost baseline count and the frustum grid switch, so the fixture or
 * the test itself puts these back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/AnimationTweaking.h"
#include "Engine/World/BObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/GridFakes.h"
#include "Engine/World/TestGamePlayer.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/Players/VDPlayer.h"
#include "HostingSettingsFixture.h"
#include "VDMainNewRend/GameCommands.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"

namespace kesk::vd::testing {
namespace gamecommandstest {
namespace {

using worldtest::GridTemplate;

// The network start on the test's class registry, with a world that holds players and the network manager the
// replication commands reach; lines run on the main console as a settings script does, and on the remote console
// as its users do.
class GameCommandsTest : public HostingSettingsTest {
protected:
    // Hides the base function of the same name, so the base has to be called by hand or its
    // commands would not be registered. The function-local static keeps registerGameCommands() to
    // one call per process, even when the suite is set up again.
    static void SetUpTestSuite() {
        HostingSettingsTest::SetUpTestSuite();
        static const bool registered = registerGameCommands();
        (void)registered;
    }
    // The base set-up comes first because it makes the installation and fills the same server
    // settings with address and port. The global then points at a member of this fixture, so it is
    // good only while the fixture lives.
    void SetUp() override {
        HostingSettingsTest::SetUp();
        s().serverSettings().internet = false;
        m_world = std::make_unique<vdtest::PlayerWorld>(false);
        orn2::io::networkManager = &m_networkManager;
    }
    // The base tear-down shuts the game server down while the player world still exists; only then
    // is the world dropped. The count of 5 is restored because tests leave 3 or 2147483647 behind,
    // and the command table expects to read 5 at its start.
    void TearDown() override {
        HostingSettingsTest::TearDown();
        m_world.reset();
        GhostManager::setNumDeltasPerBaseLine(5);
    }
    // Differs from ask() in the console object and in the last flag, false here and true there.
    // This is how a line comes to be answered with "Unauthorised method!".
    std::string remote(const std::string& line) {
        std::string result;
        orn2::io::remoteConsole.executeString(line + "\n", result, false, false, false, true, false);
        return result;
    }

    // Declared ahead of the other members so that it reads the old pointer before SetUp() replaces
    // it. It also lets a test set the global to null without restoring it.
    vdtest::RestoreGlobal<orn2::io::NetworkManager*> m_keepNetworkManager{orn2::io::networkManager};
    orn2::io::NetworkManager m_networkManager;
    std::unique_ptr<vdtest::PlayerWorld> m_world;
};

// Selects the route of a table row: Script goes through ask(), RemoteUser through remote().
enum Caller { Script, RemoteUser };

// One row of the command table. The answer is compared exactly, so "" means that the command ran
// and had nothing to say.
struct Line {
    Caller caller;
    const char* line;
    const char* answer;
};

// startNetwork() is deliberately not called: commands bound to the running game server are then
// unknown, while those of the set-up and the process already take values.
TEST_F(GameCommandsTest, BeforeTheNetworkStartOnlyTheSetUpAndProcessCommandsAnswer) {
    for (const char* line : {"game.listMaps", "game.voteMap 0", "game.suicide", "game.gameModeTest",
                             "debug.setDebugFreeCameraEnter 1", "game.killPlayer 1", "game.getRandomNameForTeam 1",
                             "game.packetDropRatio", "game.connectionType", "admin.restartMap"})
        EXPECT_EQ(ask(line), "Unknown object or method!") << line;
    // Setters answer with an empty text, which alone would not prove that they acted; the two
    // reads below confirm it for the team (2) and the baseline count (3).
    for (const char* line : {"game.team 2", "game.useHud 1", "Game.showVersion", "menu.setIntroMoviePath K A",
                             "admin.runNextLevel", "Game.numDeltasPerBaseLine 3"})
        EXPECT_EQ(ask(line), "") << line;
    EXPECT_EQ(ask("game.team"), "2");
    EXPECT_EQ(ask("Game.numDeltasPerBaseLine"), "3");
    // The manager object still exists as a member; clearing the global alone is enough to make its
    // commands unknown.
    orn2::io::networkManager = nullptr;
    EXPECT_EQ(ask("game.interpolationTime"), "Unknown object or method!") << "without the network manager";
}

// The server settings script runs before there is a game server: its lines of the running game server's commands
// are refused, each with a warning that names the script it belongs in; the settings lines act, and neither an
// unknown word nor the same line typed later warns.
TEST_F(GameCommandsTest, TheSettingsScriptWarnsOfTheGameServersCommandsItCannotRunYet) {
    // Of these four lines the first acts, the second and third each give a warning and the unknown
    // word gives none, hence the count of 2 below.
    write(c_serverSettingsFile, "game.serverMaxPlayers 20\ngame.autoSpawnBots 0\ngame.killPlayer 1\nnothing.here 1\n");
    // Has to exist before the script is loaded, since the warnings are raised during the load.
    vdtest::LogCapture log({orn2::c_DTWarning});
    s().loadServerSettings();
    EXPECT_EQ(s().getServerSettings().maxPlayers, 20);
    EXPECT_EQ(log.count(orn2::c_DTWarning), 2u) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(log.contains({"game.autoSpawnBots", "cannot act before the game server runs",
                              "settings/serverautoexec.con"}))
        << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(log.contains({"game.killPlayer", "settings/serverautoexec.con"}));
    // The same line typed after the load is still refused, but the warning count stays at 2: the
    // hint belongs to the settings script alone.
    EXPECT_EQ(ask("game.autoSpawnBots 0"), "Unknown object or method!");
    EXPECT_EQ(log.count(orn2::c_DTWarning), 2u);
}

// Each line at its caller's level: the end-user commands answer on both consoles, every other command only in a
// script; then what each line changed.
TEST_F(GameCommandsTest, LinesAnswerAtTheirCallersLevelAndReachTheirValues) {
    // Asserted rather than expected, because most rows below would fail for want of a game server.
    ASSERT_TRUE(s().startNetwork());
    const char* unauthorised = "Unauthorised method!";
    // Rows run from top to bottom on one shared state, so a read depends on the writes above it
    // and rows cannot be reordered freely. The packet drop ratio is held between 0 and 1: 1.5
    // reads back as 1, -1 as 0, and "lots" is refused and leaves 0.25. The first path stored for
    // "intro" wins over the second. Some setters accept a value that the getter does not show:
    // worldBorderFog 1 still reads 0, and the connection type still reads CTLanT1.
    const Line lines[] = {
        // Debug, full access.
        {Script, "Debug.animationTweakingEnabled 1", ""},
        {Script, "Debug.useFrustumGrid 1", ""},
        {Script, "Debug.speak 2 hello there", ""},
        {Script, "debug.setDebugFreeCameraEnter 1", ""},
        {RemoteUser, "Debug.speak 2 hello there", unauthorised},
        {RemoteUser, "debug.setDebugFreeCameraEnter 0", unauthorised},
        // In play, end-user access: the dedicated server has no player of its own to vote, forgive, punish or die.
        {Script, "game.addLevel sample GPM_CQ vd2740", ""},
        {Script, "game.addLevel other GPM_CTF extra", ""},
        {RemoteUser, "game.listMaps", "Map:0 'sample' Mod:vd2740 GPM:GPM_CQ\nMap:1 'other' Mod:extra GPM:GPM_CTF\n"},
        {RemoteUser, "game.voteMap 0", "0"},
        {Script, "game.voteMap 1", "0"},
        {RemoteUser, "game.voteKickPlayer 3", "0"},
        {RemoteUser, "game.voteKickTeamPlayer 3", "0"},
        {RemoteUser, "game.TKForgive", ""},
        {RemoteUser, "game.TKPunish", ""},
        {RemoteUser, "game.suicide", ""},
        {RemoteUser, "game.changePlayerName somebody", "1"},
        {RemoteUser, "game.sayAll hello", ""},
        {RemoteUser, "game.dumpNetworkDebugStats", "0"},
        {RemoteUser, "game.dumpNetworkDebugStats 1", ""},
        {Script, "game.dumpNetworkDebugStats", "1"},
        {RemoteUser, "game.useHud 1", ""},
        {RemoteUser, "game.useHud", "1"},
        {RemoteUser, "game.gameModeTest 1", ""},
        {Script, "game.gameModeTest", "1"},
        // Client-side values: stored and read back, at full access only.
        {Script, "Game.showVersion", ""},
        {Script, "game.joinServer 10.1.2.3 1", ""},
        {Script, "game.hostServer 1", ""},
        {Script, "game.continueCampaign 1 veteran 3 0", ""},
        {Script, "game.continueSkirmish 1", ""},
        {Script, "game.goToInterface 4", ""},
        {Script, "game.team", "0"},
        {Script, "game.team 2", ""},
        {Script, "game.team", "2"},
        {Script, "game.menuMain main.con", ""},
        {Script, "game.menuInGame ingame.con", ""},
        {Script, "game.menuMap", ""},
        {Script, "game.menuMain", "main.con"},
        {Script, "game.menuInGame", "ingame.con"},
        {Script, "game.showAIStats 1", ""},
        {Script, "game.showAIStats", "1"},
        {Script, "game.worldBorderFog 1", ""},
        {Script, "game.worldBorderFog", "0"},
        {Script, "game.reconnect", ""},
        {Script, "console.debugOutputOnlyToFile 1", ""},
        {Script, "console.debugOutputOnlyToFile", "1"},
        {Script, "menu.setIntroMoviePath intro first.bik", ""},
        {Script, "menu.setIntroMoviePath intro second.bik", ""},
        {Script, "menu.getIntroMoviePath intro", "first.bik"},
        {Script, "menu.getIntroMoviePath outro", ""},
        {RemoteUser, "game.team", unauthorised},
        {RemoteUser, "game.joinServer 10.1.2.3 1", unauthorised},
        {RemoteUser, "console.debugOutputOnlyToFile", unauthorised},
        {RemoteUser, "menu.getIntroMoviePath intro", unauthorised},
        // The game's tables and switches.
        {Script, "game.setTeamSkin 1 FirstSkin", ""},
        {Script, "game.setTeamSkin 1 SecondSkin", ""},
        {Script, "game.setKit 1 KTMedic FirstMedic", ""},
        {Script, "game.setKit 1 Medic SecondMedic", ""},
        {Script, "game.setKit 2 medic Unnamed", ""},
        {Script, "game.randomNames 1", ""},
        {Script, "game.randomNames", "1"},
        {Script, "game.randomNames 0", ""},
        {Script, "game.randomNames", "0"},
        {Script, "game.autoSpawnBots", "1"},
        {Script, "game.spawnAtCameraPosition 1", ""},
        {Script, "game.spawnAtCameraPosition", "1"},
        {Script, "game.debugDamage 1", ""},
        {Script, "game.debugDamage", "1"},
        {Script, "game.drawDebug 1", ""},
        {Script, "game.drawDebug", "1"},
        {Script, "game.clearDebugLines", ""},
        {Script, "game.setGodMode 1", ""},
        {Script, "game.setTeam 2", ""},
        {RemoteUser, "game.setKit 1 KTAT Remote", unauthorised},
        {RemoteUser, "game.drawDebug", unauthorised},
        {RemoteUser, "game.setGodMode 0", unauthorised},
        // Replication and the network.
        {Script, "Game.numDeltasPerBaseLine", "5"},
        {Script, "Game.numDeltasPerBaseLine 0", ""},
        {Script, "Game.numDeltasPerBaseLine", "0"},
        {Script, "Game.numDeltasPerBaseLine 4294967295", ""},
        {Script, "Game.numDeltasPerBaseLine", "2147483647"},
        {Script, "game.interpolationTime", "100"},
        {Script, "game.extrapolationTime", "1200"},
        {Script, "game.interpolationTime 250", ""},
        {Script, "game.extrapolationTime 900", ""},
        {Script, "Game.useAutoPingAdjust", "1"},
        {Script, "Game.useAutoPingAdjust 0", ""},
        {Script, "Game.useAutoPingAdjust", "0"},
        {Script, "Game.enableConFileCache", "1"},
        {Script, "game.connectionType CTModem56Kbps", ""},
        {Script, "game.connectionType", "CTLanT1"},
        {Script, "game.packetDropRatio", "0"},
        {Script, "game.packetDropRatio 1.5", ""},
        {Script, "game.packetDropRatio", "1"},
        {Script, "game.packetDropRatio -1", ""},
        {Script, "game.packetDropRatio", "0"},
        {Script, "game.packetDropRatio 0.25", ""},
        {Script, "game.packetDropRatio", "0.25"},
        {Script, "game.packetDropRatio lots", "Argument 1 is not a valid float!"},
        {Script, "game.packetDropRatio", "0.25"},
        {RemoteUser, "game.packetDropRatio 1", unauthorised},
        {RemoteUser, "Game.numDeltasPerBaseLine 9", unauthorised},
        {RemoteUser, "game.interpolationTime", unauthorised},
        // Players and bots by id: nobody has these ids.
        {Script, "game.spawnPlayer 5", ""},
        {Script, "game.killPlayer 5", ""},
        {Script, "game.spawnTemplateName 5 Nobody", ""},
        {Script, "game.getRandomNameForTeam 1", "Player"},
        {RemoteUser, "game.getRandomNameForTeam 1", unauthorised},
        {RemoteUser, "game.killPlayer 5", unauthorised},
        {RemoteUser, "game.createAIPlayer bot 1 KTScout", unauthorised},
    };
    for (const Line& l : lines) {
        const std::string answer = l.caller == Script ? ask(l.line) : remote(l.line);
        // The message names the console as well as the line, because the same command can stand in
        // the table for both callers.
        EXPECT_EQ(answer, l.answer) << (l.caller == Script ? "script: " : "remote: ") << l.line;
    }

    GameServer& g = *server();
    const ClientSettings& client = s().getClientSettings();
    EXPECT_TRUE(orn2::world::animationTweakingEnabled);
    // These switches are process-wide and outlive the fixture, so each is put back by hand after
    // its check. useAutoPingAdjust is set to true because the table switched it off.
    orn2::world::animationTweakingEnabled = false;
    EXPECT_TRUE(useFrustumGrid);
    useFrustumGrid = false;
    useAutoPingAdjust = true;
    // Still on, although a remote row asked for 0 later: a refused line changes nothing. The same
    // holds for god mode below.
    EXPECT_TRUE(g.getDebugFreeCameraEnter());
    EXPECT_TRUE(g.getRules().godMode);
    EXPECT_TRUE(s().isHostServer());
    EXPECT_EQ(client.getJoinAddress(), "10.1.2.3");
    EXPECT_TRUE(client.isJoinRequested());
    EXPECT_TRUE(client.isJoinInternet());
    // "game.continueCampaign 1 veteran 3 0" supplies the next four values in order: continue,
    // profile, campaign number and new campaign.
    EXPECT_TRUE(client.isContinueCampaign());
    EXPECT_EQ(client.getCampaignProfile(), "veteran");
    EXPECT_EQ(client.getCampaignNumber(), 3);
    EXPECT_FALSE(client.isNewCampaign());
    EXPECT_TRUE(client.isContinueSkirmish());
    EXPECT_EQ(client.getInterfaceToOpen(), 4);
    // The first entry of a key stays; a kit name the reader does not know is kit 6.
    EXPECT_EQ(g.getTeamSkin(1), "FirstSkin");
    // Kits are keyed by team * 256 + kit. "KTMedic" and "Medic" both read as KTMedic, so the
    // second line hit the same key and "SecondMedic" was not stored.
    EXPECT_EQ(g.getKitTemplates().at(1 * 256 + KTMedic), "FirstMedic");
    // Kit names are case-sensitive: "medic" is not recognised and falls to KTNumTypes, which gives
    // the key 2 * 256 + 6 = 518.
    EXPECT_EQ(g.getKitTemplates().at(2 * 256 + KTNumTypes), "Unnamed");
    // The table sent 4294967295, which does not fit the signed count and is held at the largest
    // 32-bit value.
    EXPECT_EQ(GhostManager::getNumDeltasPerBaseLine(), 2147483647);
    EXPECT_EQ(m_networkManager.getInterpolationTime(), 250u);
    EXPECT_EQ(m_networkManager.getExtrapolationTime(), 900u);
    EXPECT_TRUE(m_networkManager.getDumpNetworkDebugStats());
}

// A bot by name, team, kit and place: at the origin without a place, its name cleaned as every player's is, and
// nothing made, nor any other player touched, when no id is free.
TEST_F(GameCommandsTest, BotsAreMadeWithTheirKitAtTheirPlace) {
    ASSERT_TRUE(s().startNetwork());
    // The network start empties the templates; a level's scripts make the spectator camera again.
    m_world->templates->createTemplateByTypeName("FreeCamera", "MultiPlayerFreeCamera");
    // Not named again: it is here for what its construction and destruction do, and it lives until
    // the test ends.
    ai::AIMain ai;
    orn2::world::PlayerManager& players = *m_world->players;
    // The quotes keep the blank inside one argument. The escape ends at 01 because p is not a
    // hexadecimal digit, so the name carries one control byte, which is gone when the player is
    // looked up as "Alpha Bravo".
    run("game.createAIPlayer \"Al\x01pha Bravo\" 2 KTMedic");
    // The place is one argument, x/y/z divided by slashes, and the kit is given without its KT
    // prefix.
    run("game.createAIPlayer Charlie 1 Engineer 10/20/30");
    VDPlayer* first = toVDPlayer(players.findPlayerByName("Alpha Bravo"));
    VDPlayer* second = toVDPlayer(players.findPlayerByName("Charlie"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isAi());
    EXPECT_EQ(first->getTeam(), 2);
    EXPECT_EQ(first->getKit(), KTMedic);
    EXPECT_EQ(second->getKit(), KTEngineer);
    // Both vehicles are dereferenced next, so a missing one has to stop the test here.
    ASSERT_NE(first->getVehicle(), nullptr);
    ASSERT_NE(second->getVehicle(), nullptr);
    const orn2::Vec3 origin = first->getVehicle()->getPosition();
    const orn2::Vec3 placed = second->getVehicle()->getPosition();
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.z, 0.0f);
    EXPECT_EQ(placed.x, 10.0f);
    EXPECT_EQ(placed.y, 20.0f);
    EXPECT_EQ(placed.z, 30.0f);
    // A bot is a network player without a connection.
    EXPECT_NE(ask("game.listPlayers").find(" - Alpha Bravo is remote  is an AI bot.\n"), std::string::npos);

    // Every id taken: the line makes nobody and answers nothing.
    for (int32_t id = 0; id < 256; ++id)
        if (!players.getPlayer(id)) players.createPlayerOfClass(CID_VDPlayer, "taken" + std::to_string(id), id);
    // Counted after ids 0 to 255 are filled, so a difference afterwards can only come from the
    // refused line.
    const int32_t before = players.getPlayerCount();
    EXPECT_EQ(ask("game.createAIPlayer Delta 1 KTScout"), "");
    EXPECT_EQ(players.getPlayerCount(), before);
    EXPECT_EQ(players.findPlayerByName("Delta"), nullptr);
}

// The bot names through the console: the player manager's names are taken in any letter case.
TEST_F(GameCommandsTest, ARandomNameAvoidsThePlayersNamesInAnyCase) {
    ASSERT_TRUE(s().startNetwork());
    // With a single first and a single second name for team 1 there is one combination, which
    // makes the random pick predictable.
    run("game.addFirstNameOnTeam 1 Alpha");
    run("game.addSecondNameOnTeam 1 Bravo");
    // A team number out of range is accepted without an error, but its name is not handed out: the
    // last question, for the same number, gets the fallback name.
    run("game.addFirstNameOnTeam 4294967295 Ignored");
    EXPECT_EQ(ask("game.getRandomNameForTeam 1"), "Alpha Bravo");
    // "ALPHA bravo" occupies "Alpha Bravo" despite the different case, so the next answer has a
    // number added.
    m_world->players->createPlayerOfClass(CID_VDPlayer, "ALPHA bravo", 7);
    EXPECT_EQ(ask("game.getRandomNameForTeam 1"), "Alpha Bravo1");
    // Team 2 has no names of its own and falls back to "Player", which "player" already occupies.
    // Asking does not reserve the name, so both questions below get "Player2".
    m_world->players->createPlayerOfClass(CID_VDPlayer, "player", 8);
    EXPECT_EQ(ask("game.getRandomNameForTeam 2"), "Player2");
    EXPECT_EQ(ask("game.getRandomNameForTeam 4294967295"), "Player2");
}

// A soldier that records the hand signs it is asked for.
class SigningSoldier final : public orn2::world::BObject<orn2::world::IObject>, public orn2::world::IGameSoldier {
public:
    explicit SigningSoldier(orn2::world::IObjectTemplate* objectTemplate)
        : orn2::world::BObject<orn2::world::IObject>(objectTemplate) {}
    // The counts are constants because the soldiers are locals of the test: no release can reach
    // zero and delete one.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // The IBase and IObject ids give the same IObject pointer; other ids give null, so the
    // hand-sign interface cannot be obtained this way.
    orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == orn2::IID_IBase || iid == orn2::world::IID_IObject
                   ? orn2::interfaceOf<orn2::world::IObject>(this)
                   : nullptr;
    }
    // Does nothing, since the object belongs to the test's stack and must not delete itself.
    void releaseSelf() override {}
    orn2::world::IObject* getFirstChild() override { return child; }
    void removeChild(orn2::world::IObject*) override {}
    // Stores sign and text as one string: sign 9 with "hi" becomes "9 hi".
    void playHandSign(int32_t sign, const std::string& text) override {
        signs.push_back(std::to_string(sign) + " " + text);
    }

    // Not owned. The test hangs one object below this one, and getFirstChild() hands it out.
    orn2::world::IObject* child = nullptr;
    std::vector<std::string> signs;
};

// A player whose vehicle the test sets directly; null stands for a player without one.
class RidingPlayer final : public worldtest::TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    orn2::world::IObject* getVehicle() override { return vehicle; }
    orn2::world::IObject* vehicle = nullptr;
};

// "Debug.speak" signs with the soldier of player 255: the vehicle itself or the soldier found below it, and only
// on a machine with players of its own.
TEST_F(GameCommandsTest, SpeakSignsWithTheSoldierOfPlayer255) {
    GridTemplate soldierTemplate{orn2::world::CID_VDSoldierTemplate};
    // Any class id other than the soldier template's would serve: it makes the object a vehicle
    // that has to be searched for a soldier.
    GridTemplate vehicleTemplate{50370};
    // The vehicle is a recording object too, so a sign sent to it by mistake would be noticed.
    SigningSoldier onFoot(&soldierTemplate), riding(&soldierTemplate), vehicle(&vehicleTemplate);
    // Both directions are linked by hand, because no world code attaches the soldier here.
    vehicle.child = &riding;
    riding.m_parent = &vehicle;
    RidingPlayer player(255, "speaker");
    m_world->players->addPlayer(&player);
    struct Case {
        const char* what;
        bool localPlayers;
        orn2::world::IObject* vehicle;
        SigningSoldier* signer;
    };
    // The dedicated-server case must stay first: the local player id added for the later cases is
    // not taken away again. A null signer means that nobody may sign.
    const Case cases[] = {
        {"a dedicated server has no players of its own", false, &onFoot, nullptr},
        {"no vehicle", true, nullptr, nullptr},
        {"on foot", true, &onFoot, &onFoot},
        {"the soldier below the vehicle", true, &vehicle, &riding},
    };
    for (const Case& c : cases) {
        if (c.localPlayers && s().getClientSettings().getLocalPlayerIds().empty())
            s().getClientSettings().addLocalPlayerId(255);
        player.vehicle = c.vehicle;
        // The records accumulate, so they are emptied before each line.
        for (SigningSoldier* soldier : {&onFoot, &riding, &vehicle}) soldier->signs.clear();
        // Sign and text are the first two arguments; the extra word "unused" is accepted and does
        // not reach the soldier.
        EXPECT_EQ(ask("Debug.speak 9 hi unused"), "") << c.what;
        for (SigningSoldier* soldier : {&onFoot, &riding, &vehicle})
            EXPECT_EQ(soldier->signs, soldier == c.signer ? std::vector<std::string>{"9 hi"} : std::vector<std::string>{})
                << c.what;
    }
    // The player is a local, so it must leave the world before the test returns; the world itself
    // is dropped later, in TearDown().
    m_world->players->removePlayer(&player);
}

// The twins of the round commands reach the game server's own operations at the end-user level.
TEST_F(GameCommandsTest, TheAdminTwinsRestartTheMapAndEndTheRound) {
    ASSERT_TRUE(s().startNetwork());
    GameServer& g = *server();
    // Put into play so that the change of status made by the command can be seen.
    g.setGameStatus(GameServer::c_statusPlaying);
    EXPECT_EQ(remote("admin.restartMap"), "");
    EXPECT_EQ(g.getGameStatus(), GameServer::c_statusPreGame);
    // Restarting the map stays on the same level: the round returns to the pre-game state without
    // asking for the next one.
    EXPECT_FALSE(g.getRoundFlow().isRunNextLevel());
    // Back in play, so the second command starts from the same state as the first and not from the
    // pre-game state.
    g.setGameStatus(GameServer::c_statusPlaying);
    EXPECT_EQ(remote("admin.runNextLevel"), "");
    EXPECT_TRUE(g.getRoundFlow().isRunNextLevel());
    EXPECT_EQ(g.getGameStatus(), GameServer::c_statusRoundOver);
}

}  // namespace
}  // namespace gamecommandstest
}  // namespace kesk::vd::testing
