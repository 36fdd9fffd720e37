/*
 * Tests the player manager, the engine's own player and the module that offers both. The manager
 * keeps players by id and by name without regard to case, and from these tables come its lookups,
 * team choice, score order, counts and saved scripts. Game players are owned by the fixture and
 * handed to addPlayer, while engine players come from createPlayer and are released by the caller.
 * The save tests also swap the global file manager, the global player manager and the working
 * directory, and put them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/MemStream.h"
#include "Engine/World/Player.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/PlayerModule.h"
#include "TestGamePlayer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace playermanagertest {
namespace {

using namespace worldtest;
namespace fs = std::filesystem;

// The class manager of the process knows the engine's player classes once.
void registerPlayerClasses() {
    // The class manager outlives the single tests, so the module is registered by the first caller
    // and later calls return at once.
    static bool done = false;
    if (done) return;
    done = true;
    auto* module = new PlayerModule();
    classManager->registerModule(module);
    // Gives up the reference held since new, now that the module has been handed over.
    module->release();
}

class PlayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerPlayerClasses();
        m_manager = new PlayerManager();
        m_manager->registerPlayerClass(CID_Player, "Player");
    }
    void TearDown() override {
        // The engine players are released before the manager. The game players are members of the
        // fixture and are destroyed after this, so they are still there when the manager goes.
        for (IPlayer* player : m_created) player->release();
        m_manager->release();
    }

    // A game player of the team, added as the game server adds its players.
    TestGamePlayer& join(int32_t id, const std::string& name, int32_t team = 0) {
        // Each player has its own allocation, so the returned reference stays valid when the
        // vector grows with later joins.
        m_gamePlayers.push_back(std::make_unique<TestGamePlayer>(id, name, team));
        m_manager->addPlayer(m_gamePlayers.back().get());
        return *m_gamePlayers.back();
    }
    IPlayer* create(const std::string& name, int32_t id = -1) {
        IPlayer* player = m_manager->createPlayer("Player", name, id);
        // A refused creation returns null and leaves nothing to release; the others are noted for
        // TearDown.
        if (player) m_created.push_back(player);
        return player;
    }
    std::vector<std::string> names(const std::vector<IPlayer*>& players) {
        std::vector<std::string> out;
        for (IPlayer* p : players) out.push_back(p->getName());
        return out;
    }

    PlayerManager* m_manager = nullptr;
    std::vector<std::unique_ptr<TestGamePlayer>> m_gamePlayers;
    std::vector<IPlayer*> m_created;
};

// A manager holding that many game players of teams 1 and 2, and players it does not count: teams 0 and 3 and an
// engine player.
struct TeamFixture {
    TeamFixture(int32_t team1, int32_t team2) : manager(new PlayerManager()) {
        manager->registerPlayerClass(CID_Player, "Player");
        int32_t id = 0;
        // The first team1 ids go to team 1 and the rest to team 2: with 3 and 1, ids 0 to 2 join
        // team 1 and id 3 joins team 2.
        for (int32_t i = 0; i < team1 + team2; ++i) add(id++, i < team1 ? 1 : 2);
        add(id++, 0);
        add(id++, 3);
        engine = manager->createPlayer("Player", "engine", -1);
    }
    // Runs before the members are destroyed, so the manager is released while its game players
    // still exist.
    ~TeamFixture() {
        if (engine) engine->release();
        manager->release();
    }
    void add(int32_t id, int32_t team) {
        players.push_back(std::make_unique<TestGamePlayer>(id, "p" + std::to_string(id), team));
        manager->addPlayer(players.back().get());
    }
    PlayerManager* manager;
    std::vector<std::unique_ptr<TestGamePlayer>> players;
    IPlayer* engine = nullptr;
};

// The team that is short of its share is chosen. With 2/1, team 1 should hold two thirds: 1
// against 0 is above that and gives team 2, and 2 against 2 is below it and gives team 1. At 2
// against 1 the share is met exactly; joining team 1 makes 3/4, off by 0.08, and joining team 2
// makes 1/2, off by 0.17, so team 1 is chosen.
TEST_F(PlayerManagerTest, ChooseTeamBalancesCountsByTheRatios) {
    const struct {
        int32_t team1, team2;
        float ratio1, ratio2;
        int32_t expected;
    } cases[] = {
        {1, 0, 1, 1, 2}, {0, 1, 1, 1, 1}, {3, 1, 1, 1, 2}, {1, 3, 1, 1, 1},
        {0, 0, 2, 1, 1},  // an empty server with 2/1 starts team 1
        {1, 0, 2, 1, 2}, {2, 2, 2, 1, 1},
        {2, 1, 2, 1, 1},  // shares met: the smaller imbalance after joining decides
        {0, 0, 1, 3, 2},
    };
    for (const auto& c : cases) {
        TeamFixture fixture(c.team1, c.team2);
        ASSERT_NE(fixture.engine, nullptr);
        std::srand(7);
        const int first = std::rand();
        // Seeding again rewinds the generator. If chooseTeam had drawn a number, the next rand
        // would give the second value of the sequence and not the first.
        std::srand(7);
        EXPECT_EQ(fixture.manager->chooseTeam(c.ratio1, c.ratio2), c.expected)
            << c.team1 << "/" << c.team2 << " at " << c.ratio1 << "/" << c.ratio2;
        EXPECT_EQ(std::rand(), first) << "the draw is only for a tie";
    }
}

// Without ratios the draw decides even at 3 against 1. Ratios of 5/5 act like 1/1, since what
// counts is their relation.
TEST_F(PlayerManagerTest, ChooseTeamDrawsOnATieOrWithoutRatios) {
    const struct {
        int32_t team1, team2;
        float ratio1, ratio2;
    } cases[] = {{0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {3, 1, 0, 0}, {2, 2, 5, 5}};
    for (const auto& c : cases) {
        TeamFixture fixture(c.team1, c.team2);
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            std::srand(seed);
            // The low bit of one draw picks the team, 0 for team 1 and 1 for team 2. The seed is
            // set again afterwards because this line has used up the first number itself.
            const int32_t expected = (std::rand() & 1) + 1;
            std::srand(seed);
            EXPECT_EQ(fixture.manager->chooseTeam(c.ratio1, c.ratio2), expected) << c.team1 << "/" << c.team2;
        }
    }
}

// withScore takes score, kills, deaths and connection time. Higher score comes first, then more
// kills, then fewer deaths, then the later time; a full tie keeps the order of the ids. Among the
// five with score 5, moreKills leads with 3 kills, fewerDeaths follows with 0 deaths, laterTime
// beats the two ties with 4.0 against 3.0.
TEST_F(PlayerManagerTest, SortedPlayersByScoreKillsDeathsAndLaterConnection) {
    join(0, "low", 1).withScore(1, 9, 0, 5.0);
    join(1, "tieFirst", 1).withScore(5, 2, 1, 3.0);
    join(2, "moreKills", 2).withScore(5, 3, 9, 0.0);
    join(3, "tieSecond", 2).withScore(5, 2, 1, 3.0);
    join(4, "fewerDeaths", 1).withScore(5, 2, 0, 0.0);
    join(5, "laterTime", 2).withScore(5, 2, 1, 4.0);
    join(6, "belowStart", 1).withScore(-1000000, 50, 0, 9.0);
    // A player is listed only if it ranks above a lowest set of values. This one equals that set
    // and is left out, as is the one before with its lower score, while the next gets in by its
    // later time alone.
    join(7, "atStart", 1).withScore(-999999, -999999, 999999, 999999.0);
    join(8, "justAboveStart", 1).withScore(-999999, -999999, 999999, 1000000.0);
    create("engine");  // zero statistics
    const std::vector<std::string> expected = {"moreKills", "fewerDeaths", "laterTime", "tieFirst", "tieSecond",
                                               "low",       "engine",      "justAboveStart"};
    EXPECT_EQ(names(m_manager->getSortedPlayers()), expected);
    // Rebuilt on each call, also after a change of score.
    m_gamePlayers[0]->roundStats[SCScore] = 100;
    // The score was changed on the player directly, without telling the manager, and the new order
    // still shows it.
    EXPECT_EQ(m_manager->getSortedPlayers().front()->getName(), "low");
    EXPECT_EQ(m_manager->getSortedPlayers().size(), expected.size());
}

TEST_F(PlayerManagerTest, SecondPlayerOfANameIsFoundByIdOnlyAndItsRemovalKeepsTheFirst) {
    // The name table holds one player for a name. The second one is still added under its own id,
    // so it counts as a player but a search by name finds the first.
    TestGamePlayer& first = join(1, "bob");
    TestGamePlayer& second = join(2, "BOB");
    EXPECT_EQ(m_manager->findPlayerByName("Bob"), &first);
    EXPECT_EQ(m_manager->getPlayer(2), &second);
    EXPECT_EQ(m_manager->getPlayerCount(), 2);

    // Removal drops a name entry only if it belongs to the player being removed. Otherwise the
    // first bob would be lost to searches and the name would look free.
    m_manager->removePlayer(&second);
    EXPECT_EQ(m_manager->findPlayerByName("bob"), &first);
    EXPECT_EQ(create("bOb"), nullptr) << "the name is still taken";
    EXPECT_EQ(m_manager->getActivePlayer(), nullptr);

    // The same for a second player of an id already taken.
    TestGamePlayer& sameId = join(1, "alice");
    m_manager->removePlayer(&sameId);
    EXPECT_EQ(m_manager->getPlayer(1), &first);
}

TEST_F(PlayerManagerTest, RenameNeedsAFreeNameAndTheOldEntry) {
    TestGamePlayer& bob = join(1, "bob");
    TestGamePlayer& alice = join(2, "alice");
    TestGamePlayer& otherBob = join(3, "Bob");  // not in the name table
    // The new name is compared without case, so ALICE is taken by alice.
    EXPECT_FALSE(m_manager->renamePlayer(&bob, "ALICE"));
    // A rename moves the player's own name entry. The entry for this name belongs to the first
    // bob, so the rename is refused and the name stays as it was.
    EXPECT_FALSE(m_manager->renamePlayer(&otherBob, "carol")) << "its name maps to another player";
    EXPECT_EQ(otherBob.name, "Bob");

    EXPECT_TRUE(m_manager->renamePlayer(&bob, "dave"));
    EXPECT_EQ(bob.name, "dave");
    EXPECT_EQ(m_manager->findPlayerByName("DAVE"), &bob);
    EXPECT_EQ(m_manager->findPlayerByName("bob"), nullptr);
    EXPECT_EQ(m_manager->findPlayerByName("alice"), &alice);
}

TEST_F(PlayerManagerTest, CreateTakesTheLowestFreeIdOrRefusesATakenOne) {
    join(0, "a");
    join(1, "b");
    join(3, "c");
    // Ids 0, 1 and 3 are taken, so the gap at 2 is filled. The new player also becomes the active
    // one.
    IPlayer* made = create("d");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getId(), 2);
    EXPECT_EQ(m_manager->getActivePlayer(), made);
    EXPECT_EQ(m_manager->getPlayer(2), made);

    EXPECT_EQ(create("e", 3), nullptr);
    EXPECT_EQ(m_manager->getActivePlayer(), made) << "a taken id changes nothing";
    // The name is used a second time, which works because the attempt with the taken id did not
    // reserve it.
    IPlayer* withId = create("e", 10);
    ASSERT_NE(withId, nullptr);
    EXPECT_EQ(withId->getId(), 10);
    // The search starts from the bottom again: 0 to 3 are now taken, and the player at 10 does not
    // push the next id to 11.
    EXPECT_EQ(create("f")->getId(), 4);
}

TEST_F(PlayerManagerTest, CreateMatchesTheClassByPrefixWithoutCase) {
    // The class \"pa\" therefore matches by name and still fails when the object is to be made.
    // The empty name is a prefix of every class name and meets this class first, since 50100 is
    // below the id of Player.
    m_manager->registerPlayerClass(50100, "Pawn");  // registered by name, unknown to the class manager
    const struct {
        const char* className;
        bool made;
    } cases[] = {{"pl", true}, {"PLAYER", true}, {"Player", true}, {"Playerx", false}, {"xyz", false},
                 {"pa", false}, {"", false}};
    int32_t n = 0;
    for (const auto& c : cases) {
        // Without this an active player of null after the last case would prove nothing, as there
        // might have been none before it.
        create("keep" + std::to_string(n));  // an active player that a failed creation may clear
        IPlayer* player = m_manager->createPlayer(c.className, "p" + std::to_string(n++), -1);
        EXPECT_EQ(player != nullptr, c.made) << c.className;
        if (!player) continue;
        // This player was made without the create helper, so it has to be noted here to be
        // released in TearDown.
        m_created.push_back(player);
        EXPECT_EQ(player->getClassId(), CID_Player);
        EXPECT_EQ(m_manager->getActivePlayer(), player);
    }
    // The empty class name takes the first class by id, which the class manager cannot make.
    EXPECT_EQ(m_manager->getActivePlayer(), nullptr);
}

TEST_F(PlayerManagerTest, ATakenNameInAnyCaseLeavesNoActivePlayer) {
    IPlayer* bob = create("bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(create("Bob"), nullptr);
    // A taken name clears the active player, unlike a taken id, which leaves it as it was. A
    // caller that goes on to use the active player has to allow for null.
    EXPECT_EQ(m_manager->getActivePlayer(), nullptr);
    EXPECT_EQ(m_manager->getPlayerCount(), 1);
}

TEST_F(PlayerManagerTest, NextPlayerWrapsAndRemovalClearsActiveAndLocal) {
    TestGamePlayer& a = join(2, "a");
    TestGamePlayer& b = join(5, "b");
    TestGamePlayer& c = join(9, "c");
    EXPECT_EQ(m_manager->getNextPlayer(2), &b);
    EXPECT_EQ(m_manager->getNextPlayer(9), &a);
    // Id 4 belongs to nobody. The next higher player is not offered in its place.
    EXPECT_EQ(m_manager->getNextPlayer(4), nullptr);

    m_manager->setLocalPlayerById(5);
    EXPECT_EQ(m_manager->getLocalPlayer(), &b);
    m_manager->setActivePlayer(&c);
    // Player a is neither active nor local, yet its removal clears the active player. The local
    // player is cleared only when that player itself is removed.
    m_manager->removePlayer(&a);
    EXPECT_EQ(m_manager->getActivePlayer(), nullptr);
    EXPECT_EQ(m_manager->getLocalPlayer(), &b);
    m_manager->removePlayer(&c);
    m_manager->removePlayer(&b);
    EXPECT_EQ(m_manager->getLocalPlayer(), nullptr);
    EXPECT_TRUE(m_manager->getPlayers().empty());
}

TEST_F(PlayerManagerTest, DetachAndReattach) {
    TestGamePlayer& human = join(1, "human");
    TestGamePlayer& bot = join(2, "bot");
    bot.ai = true;
    m_manager->setLocalPlayer(&human);

    // Detaching takes the player out of the id table and the count, and out of the local role. It
    // is kept aside so that reattachPlayer can bring it back by id.
    EXPECT_TRUE(m_manager->detachPlayer(1));
    EXPECT_EQ(m_manager->getLocalPlayer(), nullptr);
    EXPECT_EQ(m_manager->getPlayer(1), nullptr);
    EXPECT_EQ(m_manager->getPlayerCount(), 1);
    EXPECT_EQ(m_manager->findPlayerByName("human"), &human) << "the name entry stays";
    EXPECT_FALSE(m_manager->detachPlayer(1));
    EXPECT_FALSE(m_manager->reattachPlayer(7));

    EXPECT_TRUE(m_manager->reattachPlayer(1));
    EXPECT_EQ(m_manager->getPlayer(1), &human);
    // The local role was cleared by the detach and is given back on return, without another call
    // to setLocalPlayer.
    EXPECT_EQ(m_manager->getLocalPlayer(), &human);
    EXPECT_FALSE(m_manager->reattachPlayer(1));

    EXPECT_TRUE(m_manager->detachPlayer(2));
    EXPECT_TRUE(m_manager->reattachPlayer(2));
    EXPECT_EQ(m_manager->getLocalPlayer(), &human) << "a bot never becomes the local player";

    // A detached player that leaves is gone for good.
    EXPECT_TRUE(m_manager->detachPlayer(2));
    m_manager->removePlayer(&bot);
    EXPECT_FALSE(m_manager->reattachPlayer(2));
    EXPECT_EQ(m_manager->getPlayerCount(), 1);
}

// Two of the four game players stand for clients over the network. A network player counts as
// connected by its connected flag; a human that is not a network player counts as connected
// without it.
TEST_F(PlayerManagerTest, CountsTreatEnginePlayersAsTeamZeroHumans) {
    join(0, "t1", 1);
    join(1, "t1bot", 1).ai = true;
    TestGamePlayer& remote = join(2, "t2remote", 2);
    remote.network = true;
    TestGamePlayer& connected = join(3, "t2connected", 2);
    connected.network = true;
    connected.connected = true;
    create("engine");
    EXPECT_EQ(m_manager->countPlayersOfTeam(1), 2);
    EXPECT_EQ(m_manager->countPlayersOfTeam(2), 2);
    EXPECT_EQ(m_manager->countPlayersOfTeam(0), 1);
    // Everyone but the bot: t1, t2remote, t2connected and the engine player.
    EXPECT_EQ(m_manager->countHumanPlayers(), 4);
    EXPECT_EQ(m_manager->countHumanPlayersOfTeam(1), 1);
    EXPECT_EQ(m_manager->countHumanPlayersOfTeam(0), 1);
    // Of these four, t2remote drops out because it is a network player that is not connected.
    EXPECT_EQ(m_manager->countConnectedHumans(), 3);
    EXPECT_EQ(m_manager->countConnectedHumansOfTeam(2), 1);
    EXPECT_EQ(m_manager->countConnectedHumansOfTeam(0), 1);
}

TEST_F(PlayerManagerTest, PlayerClassesInIdOrder) {
    m_manager->registerPlayerClass(50154, "VDPlayer");
    m_manager->registerPlayerClass(50100, "Early");
    // Registering an id again replaces its name, so Early does not appear in the list. The list is
    // sorted by id, whatever the order of registration.
    m_manager->registerPlayerClass(50100, "Pawn");
    std::vector<std::pair<uint32_t, std::string>> classes;
    m_manager->getPlayerClasses(classes);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {50100, "Pawn"}, {50151, "Player"}, {50154, "VDPlayer"}};
    EXPECT_EQ(classes, expected);
    // An unknown id answers with a fixed name and not with an empty one.
    EXPECT_EQ(m_manager->getPlayerClassName(1), "UnknownPlayerClass");
}

TEST(PlayerTest, SaveAsScriptWritesCreateAndFlagLines) {
    registerPlayerClasses();
    PlayerManager* manager = new PlayerManager();
    manager->registerPlayerClass(CID_Player, "Player");
    IPlayerManager* saved = playerManager;
    // While the players are saved, the global points at a manager that knows the class name
    // Player. The previous one is put back before this manager is released.
    playerManager = manager;
    const struct {
        const char* name;
        uint32_t flags;
        const char* text;
    } cases[] = {
        {"bob", playerFlagAi.set, "Player.create Player bob\nPlayer.isAi 1\n"},
        {"net", playerFlagNetwork.set, "Player.create Player net\nPlayer.isNetwork 1\n"},
        {"both", playerFlagAi.set | playerFlagNetwork.set,
         "Player.create Player both\nPlayer.isAi 1\nPlayer.isNetwork 1\n"},
        {"bob smith", 0, "Player.create Player \"bob smith\"\n"},
        {"", 0, "Player.create Player \"\"\n"},
    };
    for (const auto& c : cases) {
        Player* player = newPlayer();
        player->setName(c.name);
        // The first value holds the flags to set and the second the flags to clear. In the
        // expected texts a flag that is not set writes no line, and a name that is empty or has a
        // space is put in quotes.
        player->setFlags({c.flags, 0});
        auto* stream = new io::MemStream();
        EXPECT_TRUE(player->saveAsScript(static_cast<io::IMemStream*>(stream)));
        std::string text(stream->size(), '\0');
        // Writing has left the position at the end of the stream, so it goes back to the start
        // before the read.
        stream->seek(io::SOBegin, 0);
        stream->read(text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_EQ(text, c.text);
        stream->release();
        player->release();
    }
    playerManager = saved;
    manager->release();
}

TEST(PlayerTest, FlagsIdAndInterfaces) {
    Player* player = newPlayer();
    EXPECT_EQ(player->setFlags({0x5, 0}), 0x5u);
    // 0x5 with 0x2 set and 0x4 cleared gives 0x3, and the call returns the new flags.
    EXPECT_EQ(player->setFlags({0x2, 0x4}), 0x3u);
    // The first value must be fully set and the second fully clear. With flags 0x3 the next check
    // fails, because 0x2 is set where it was asked to be clear.
    EXPECT_TRUE(player->hasFlags({0x3, 0x4}));
    EXPECT_FALSE(player->hasFlags({0x1, 0x2}));
    player->setId(4);
    player->setId(6);
    EXPECT_EQ(player->getId(), 4) << "an id is set once";
    EXPECT_NE(player->queryInterface(IID_IConsoleSaveable), nullptr);
    EXPECT_EQ(player->queryInterface(IID_IPlayerManager), nullptr);
    EXPECT_EQ(player->getGameState(), nullptr);
    EXPECT_FALSE(player->setVehicle(nullptr, -1));
    player->release();
}

TEST(PlayerModuleTest, OffersTheManagerThenThePlayerAndNamesPlayer) {
    auto* module = new PlayerModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].classId, 50036u);
    EXPECT_EQ(classes[0].className, "kesk.orn2.world.PlayerManager.Standard");
    EXPECT_EQ(classes[1].classId, 50151u);
    EXPECT_EQ(classes[1].className, "kesk.orn2.world.Player.Standard");
    // A second argument other than 0 is refused, even for an interface the class offers.
    EXPECT_EQ(classes[0].factory(IID_IPlayerManager, 1), nullptr);
    EXPECT_EQ(classes[1].factory(IID_IPlayerManager, 0), nullptr) << "a player is no manager";

    IBase* made = classes[0].factory(IID_IPlayerManager, 0);
    ASSERT_NE(made, nullptr);
    IPlayerManager* saved = playerManager;
    // init registers the class name Player with the global manager, so the global has to be set
    // before it is called.
    playerManager = static_cast<IPlayerManager*>(made);
    EXPECT_TRUE(module->init());
    EXPECT_EQ(playerManager->getPlayerClassName(50151), "Player");
    EXPECT_TRUE(module->shutdown());
    // The global is put back before the manager is released, so that it is not left pointing at an
    // object that is gone.
    playerManager = saved;
    made->release();
    module->release();
}

// Saving through the file manager and the two console commands.
class PlayerSaveTest : public PlayerManagerTest {
protected:
    void SetUp() override {
        PlayerManagerTest::SetUp();
        // The console registry outlives the single tests, so the static makes the registration
        // happen once, at the first SetUp.
        static const bool registered = consoleRegistry.registerConsoleObjects(playerConsoleObjects());
        (void)registered;
        m_previous = fs::current_path();
        // Relative paths such as out/players.con now fall inside the temporary directory of the
        // test.
        fs::current_path(m_dir.path());
        m_files = new io::FileManager();
        auto* unixFs = new io::UnixFileSystem();
        m_files->setFileSystem(unixFs);
        unixFs->release();
        m_savedFiles = io::fileManager;
        io::fileManager = m_files;
        m_savedManager = playerManager;
        playerManager = m_manager;
    }
    void TearDown() override {
        // The globals are put back before the objects behind them are released, and the working
        // directory is left before m_dir is destroyed with the fixture. The base comes last, as it
        // releases the manager that was in the global.
        playerManager = m_savedManager;
        io::fileManager = m_savedFiles;
        m_files->release();
        fs::current_path(m_previous);
        PlayerManagerTest::TearDown();
    }
    std::string line(const std::string& text) {
        std::string result;
        io::mainConsole.interpretLine(text, result, c_totalAccess);
        return result;
    }

    vdtest::LogCapture m_log{c_DTWarning};
    vdtest::TempDir m_dir;
    fs::path m_previous;
    io::FileManager* m_files = nullptr;
    io::IFileManager* m_savedFiles = nullptr;
    IPlayerManager* m_savedManager = nullptr;
};

TEST_F(PlayerSaveTest, SaveAllSkipsUnsafeNamesAndPlayersThatCannotSave) {
    create("bob")->setFlags(playerFlagAi);
    join(5, "game player");  // not saveable
    // Written to a script as it is, this name would close its quotes and end the line, leaving
    // quit as a command of its own.
    create("evil\"\nquit");
    create("bell\x07");
    create("del\x7F");
    create("bob smith");
    EXPECT_TRUE(m_manager->saveAll("out/players.con"));
    EXPECT_EQ(m_dir.read("out/players.con"),
              "Player.create Player bob\nPlayer.isAi 1\nPlayer.create Player \"bob smith\"\n");
    // One warning for each of the three skipped names. The game player that cannot be saved is
    // passed over without one.
    EXPECT_EQ(m_log.count(c_DTWarning), 3u);
    // A plain file now stands where the path needs a directory, so the script below it cannot be
    // opened.
    m_dir.write("plain", "x");
    EXPECT_FALSE(m_manager->saveAll("plain/players.con")) << "a file that cannot be opened";
}

TEST_F(PlayerSaveTest, CommandsCreateAndSave) {
    EXPECT_EQ(line("Player.create pl alice"), "alice");
    EXPECT_EQ(line("Player.create zz carol"), "NoPlayer");
    // The class matches, but alice already holds the name without regard to case.
    EXPECT_EQ(line("Player.create Player ALICE"), "NoPlayer");
    EXPECT_EQ(line("Player.create Player \"two words\""), "two words");
    // The console command does not release what it creates, so both players are noted here for
    // TearDown.
    for (IPlayer* p : m_manager->getPlayers()) m_created.push_back(p);

    // Without an argument the script goes to level/players.con.
    EXPECT_EQ(line("Player.saveAll"), "1");
    const std::string saved = "Player.create Player alice\nPlayer.create Player \"two words\"\n";
    EXPECT_EQ(m_dir.read("level/players.con"), saved);
    EXPECT_EQ(line("player.saveAll other.con"), "1");
    EXPECT_EQ(m_dir.read("other.con"), saved);

    // No warning so far, so the two counted below belong to the two refused paths.
    EXPECT_TRUE(m_log.empty());
    // A path that climbs out of the working directory and an absolute path both answer 0, and
    // neither is opened for writing.
    EXPECT_EQ(line("Player.saveAll ../escape.con"), "0");
    EXPECT_EQ(line("Player.saveAll /tmp/escape.con"), "0");
    EXPECT_EQ(m_log.count(c_DTWarning), 2u);
    EXPECT_FALSE(fs::exists(m_dir.path().parent_path() / "escape.con"));
}

}  // namespace
}  // namespace playermanagertest
