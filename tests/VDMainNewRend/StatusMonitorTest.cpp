/*
 * Tests the text status screen of the dedicated server in three layers: composing the ten-row
 * block from plain values, reading those values from the running server's state, and handling
 * terminal keys and redraw timing. A fake back end records the calls and texts that the monitor's
 * update sends it, so drawing can be checked without a terminal. Below the block come the main
 * console's latest lines, with the input line on the last row. The main console, the player
 * manager and the score manager are process-wide, so tests that change them put them back or clear
 * the input line. The last test runs the real back end where no terminal is attached.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "VDMainNewRend/Setup.h"
#include "Engine/Core/RefPtr.h"
#include "VDMainNewRend/StatusMonitor.h"

namespace kesk::vd {
namespace statusmonitortest {
namespace {

namespace io = ::kesk::orn2::io;

using SetupObject = ::kesk::vd::Setup;

// What a back end was asked to do, in order.
struct ScreenLog {
    // Returned by poll, so a test decides with it whether an update goes on to draw.
    bool drawNow = true;
    int columns = 80;
    int rows = 24;
    std::vector<std::string> calls;
    std::vector<StatusText> prints;
};

// Writes into a log it does not own, which must outlive it because even the destructor adds an
// entry. That last entry lets a test see that the monitor destroys the back end it was given.
class FakeScreen : public StatusMonitorImpl {
public:
    explicit FakeScreen(ScreenLog& log) : m_log(log) {}
    ~FakeScreen() override { m_log.calls.push_back("destroyed"); }
    bool poll() override {
        m_log.calls.push_back("poll");
        return m_log.drawNow;
    }
    void clear() override { m_log.calls.push_back("clear"); }
    void getSize(int& columns, int& rows) override {
        m_log.calls.push_back("getSize");
        columns = m_log.columns;
        rows = m_log.rows;
    }
    void print(int column, int row, const std::string& text) override {
        m_log.calls.push_back("print");
        m_log.prints.push_back(StatusText{column, row, text});
    }
    void refresh() override { m_log.calls.push_back("refresh"); }

private:
    ScreenLog& m_log;
};

// The text written at a place, or "<none>".
std::string textAt(const std::vector<StatusText>& texts, int column, int row) {
    // The first match wins. After two drawings the older text would hide the newer one, which is
    // why tests clear the recorded prints before they update again.
    for (const StatusText& t : texts)
        if (t.column == column && t.row == row) return t.text;
    return "<none>";
}

const std::string c_separator(79, '-');

// ---- the ten-row block ----

TEST(StatusBlock, WritesEveryTextInItsPlaceAndOrder) {
    StatusValues v;
    // Without a networked game the round text at column 21 of row 5 is left out, so this flag is
    // needed to get all sixteen places. Row 6 stays blank either way.
    v.networkedGame = true;
    const std::vector<StatusText> block = composeStatusBlock(v);
    const std::vector<std::pair<int, int>> expected = {{0, 0},  {0, 1},  {0, 2},  {41, 2}, {0, 3},  {41, 3},
                                                       {0, 4},  {21, 4}, {41, 4}, {0, 5},  {21, 5}, {41, 5},
                                                       {0, 7},  {0, 8},  {41, 8}, {0, 9}};
    std::vector<std::pair<int, int>> places;
    for (const StatusText& t : block) places.emplace_back(t.column, t.row);
    EXPECT_EQ(places, expected);
    EXPECT_EQ(textAt(block, 0, 0), "Valdrun 2740 Dedicated Server v1.6");
    // The build's date and time as a mail date without its zone, then who built it.
    EXPECT_TRUE(std::regex_match(textAt(block, 0, 1),
                                 std::regex(R"(VD2740 \(Ver: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d [A-Z][a-z][a-z] \d{4} )"
                                            R"(\d\d:\d\d:\d\d/[^)]+\))")))
        << textAt(block, 0, 1);
    EXPECT_EQ(textAt(block, 0, 9), c_separator);
}

TEST(StatusBlock, ComposesTheRowsFromTheValues) {
    struct Case {
        const char* name;
        void (*fill)(StatusValues&);
        std::vector<StatusText> expected;  // "<none>": nothing written there
    };
    const Case cases[] = {
        {"InternetCtfWithoutGame",
         [](StatusValues& v) {
             v.serverName = "My server";
             v.serverIP = "10.0.0.1";
             v.serverPort = 14567;
             v.internet = true;
             v.gamePlayMode = GPM_CTF;
             v.teams[0].flagCaptures = 2;
             v.teams[1].flagCaptures = 7;
             // Ticket counts are set as a decoy: in this mode the row must show the captures
             // instead.
             v.teams[0].tickets = 99;
             // The rate is cut, not rounded, and padded to four characters: 59.99 becomes "  59".
             // A larger number widens the field, as 12345.7 does further down, giving "12345".
             v.averageFps = 59.99f;
             // Has no visible effect here, since the load figures appear only with a networked
             // game; without one the status name stands alone.
             v.utilisation = 0.5;
         },
         {{0, 2, "\"My server\""},
          {41, 2, "Average FPS:  59"},
          {0, 3, "IP: 10.0.0.1 Port: 14567 "},
          {0, 4, "GPM: CTF"},
          {21, 5, "<none>"},
          {41, 5, "Captures: Axis 2, Allies 7"},
          {0, 7, "XML Log: disabled"},
          {41, 8, " [unknown]"}}},
        {"LanTdmUncompressedPregame",
         [](StatusValues& v) {
             // An empty address leaves two blanks between "IP:" and "Port:". The "(LAN)" mark
             // comes from the internet flag and not from the address.
             v.serverIP = "";
             v.serverPort = 2000;
             v.internet = false;
             v.levelName = "sample";
             v.modName = "vd2740";
             v.mapId = "mp01";
             v.gamePlayMode = GPM_TDM;
             v.humans = 2;
             v.maxPlayers = 32;
             v.reservedSlots = 2;
             v.networkedGame = true;
             v.numberOfRounds = 5;
             // The round shown is the total minus the rounds left plus one: 5 - 5 + 1 gives "1/5"
             // here, and 3 - 1 + 1 gives "3/3" in the next case.
             v.roundsLeft = 5;
             v.teams[0].score = 3;
             v.teams[1].score = 5;
             v.eventLogging = true;
             v.contentCheck = 2;
             // Shown as a percentage with two decimals, padded to six characters: 0.125 becomes "
             // 12.50" and 1.5 becomes "150.00". Values above 1 are not capped.
             v.utilisation = 0.125;
             v.gameStatus = 3;
             v.averageFps = 1234.0f;
         },
         {{41, 2, "Average FPS:1234"},
          {0, 3, "IP:  Port: 2000 (LAN)"},
          {41, 3, "Map: sample"},
          {0, 4, "GPM: TDM"},
          {21, 4, "Mod: vd2740"},
          {41, 4, "Map mod: mp01"},
          {0, 5, "Players: 2/32(2)"},
          {21, 5, "Round: 1/5"},
          {41, 5, "Score: Axis 3, Allies 5"},
          {0, 7, "XML Log: uncompressed"},
          {0, 8, "Pure: 2"},
          {41, 8, "OS:0 SK:0 Util%: 12.50 [pregame]"}}},
        {"UndefinedModeCompressedOverloaded",
         [](StatusValues& v) {
             // An undefined mode shows question marks and falls back to the ticket counts, so the
             // score of 9 set below must not appear.
             v.gamePlayMode = GPM_UNDEFINED;
             v.teams[0].tickets = 40;
             v.teams[1].tickets = 0;
             v.teams[0].score = 9;
             v.eventLogging = true;
             v.eventLogCompression = true;
             v.networkedGame = true;
             v.numberOfRounds = 3;
             v.roundsLeft = 1;
             v.utilisation = 1.5;
             v.gameStatus = 1;
             v.averageFps = 12345.7f;
         },
         {{41, 2, "Average FPS:12345"},
          {0, 4, "GPM: ????"},
          {21, 5, "Round: 3/3"},
          {41, 5, "Tickets: Axis 40, Allies 0"},
          {0, 7, "XML Log: compressed"},
          {41, 8, "OS:0 SK:0 Util%:150.00 [playing]"}}},
        {"ModeAndStatusAboveTheNamedOnes",
         [](StatusValues& v) {
             v.gamePlayMode = 6;
             v.gameStatus = 6;
             v.networkedGame = true;
             v.averageFps = 7.0f;
         },
         {{41, 2, "Average FPS:   7"},
          {0, 4, "GPM: ????"},
          {41, 5, "Tickets: Axis 0, Allies 0"},
          {41, 8, "OS:0 SK:0 Util%:  0.00 [unknown]"}}},
    };
    for (const Case& c : cases) {
        StatusValues v;
        c.fill(v);
        const std::vector<StatusText> block = composeStatusBlock(v);
        for (const StatusText& e : c.expected)
            EXPECT_EQ(textAt(block, e.column, e.row), e.text) << c.name << " at " << e.column << "," << e.row;
    }
}

TEST(StatusBlock, NamesEveryGameStatus) {
    // No networked game is set, so the text is the status name alone. Both 0 and a negative number
    // count as unknown.
    const std::pair<int32_t, const char*> cases[] = {{0, " [unknown]"}, {1, " [playing]"}, {2, " [endgame]"},
                                                     {3, " [pregame]"}, {4, " [paused]"},  {5, " [restart]"},
                                                     {-1, " [unknown]"}};
    for (const auto& [status, text] : cases) {
        StatusValues v;
        v.gameStatus = status;
        EXPECT_EQ(textAt(composeStatusBlock(v), 41, 8), text) << status;
    }
}

// ---- drawing from the server's state ----

// Two humans and three bots in the player manager's list, and the two teams' records of the score manager.
class PlayersAndScores {
public:
    PlayersAndScores() {
        namespace world = orn2::world;
        m_savedPlayers = world::playerManager;
        m_savedScores = world::scoreManager;
        m_players = new world::PlayerManager();
        world::playerManager = m_players;
        m_scores = static_cast<world::IScoreManager*>(
            orn2::createObject<world::ScoreManager>(world::IID_IScoreManager, 0));
        world::scoreManager = m_scores;
        // Ids 1 and 3 are the humans. Bots are in the majority so that counting the wrong kind
        // would give 3 instead of 2.
        const bool ai[] = {true, false, true, false, true};
        for (int32_t id = 0; id < 5; ++id) {
            m_listed.push_back(orn2::RefPtr<VDPlayer>::adopt(new VDPlayer()));
            m_listed.back()->setId(id);
            m_listed.back()->setName("player" + std::to_string(id));
            m_listed.back()->setAi(ai[id]);
            m_players->addPlayer(m_listed.back().get());
        }
        const struct {
            // Team 1 is shown as Axis and team 2 as Allies. The numbers all differ, so a swapped
            // team or counter would show up in the text.
            int32_t team, score, captures, tickets;
        } teams[] = {{1, 3, 1, 150}, {2, 5, 4, 120}};
        for (const auto& t : teams) {
            world::TeamScore& record = m_scores->getTeamScore(t.team);
            record.counters[world::SCScore] = t.score;
            record.counters[world::SCCaptures] = t.captures;
            // Neither is read for the screen.
            record.counters[world::SCKills] = 77;
            record.setTickets(t.tickets);
        }
    }
    ~PlayersAndScores() {
        // The order matters: players leave the manager while it still exists, and the globals
        // point back to the former managers before these two are released, so no global is left
        // pointing at a released object.
        for (auto& player : m_listed) m_players->removePlayer(player.get());
        orn2::world::playerManager = m_savedPlayers;
        orn2::world::scoreManager = m_savedScores;
        m_players->release();
        m_scores->release();
    }
    // A copy would release both managers a second time and restore the globals twice.
    PlayersAndScores(const PlayersAndScores&) = delete;
    PlayersAndScores& operator=(const PlayersAndScores&) = delete;

private:
    orn2::world::PlayerManager* m_players = nullptr;
    orn2::world::IScoreManager* m_scores = nullptr;
    std::vector<orn2::RefPtr<VDPlayer>> m_listed;
    orn2::world::IPlayerManager* m_savedPlayers = nullptr;
    orn2::world::IScoreManager* m_savedScores = nullptr;
};

// Prepares a set-up with known settings, one selected level and a monitor on the fake screen, but
// no game server. Tests that need rounds, a game status or load figures call startGameServer
// first.
class StatusMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServerSettings& settings = m_setup.serverSettings();
        settings.serverName = "Test server";
        settings.serverIP = "127.0.0.1";
        settings.serverPort = 14600;
        settings.internet = false;
        settings.maxPlayers = 32;
        settings.numReservedSlots = 2;
        settings.numberOfRounds = 5;
        settings.eventLogging = true;
        settings.eventLogCompression = true;
        settings.contentCheck = 1;
        m_setup.setGamePlayMode(GPM_TDM);
        m_setup.setCurrentLevelEntry(MapListEntry{"sample", GPM_TDM, "vd2740"});
        m_levels.addLevel(menu::LevelRecord{"vd2740/levels/sample", "sample", "mp7"});
        m_levels.selectLevel("sample");
        m_monitor = std::make_unique<StatusMonitor>(std::make_unique<FakeScreen>(m_log));
    }
    void TearDown() override {
        // The monitor goes first, while the log and the set-up still exist. The input line is then
        // emptied because the main console outlives the test.
        m_monitor.reset();
        m_setup.setGame(nullptr);
        io::mainConsole.setInputLine(std::string());
        io::mainConsole.handleInputChar(0);  // back to the newest output
    }
    void startGameServer(int32_t roundsLeft, int32_t status) {
        m_server = new GameServer();
        // The server's round rule carries the rounds left, while the total comes from the
        // settings. With 4 left of 5 the screen shows 5 - 4 + 1, that is "2/5".
        m_server->setRule<&GameRules::nrOfRounds>(roundsLeft);
        m_server->setGameStatus(status);
        m_setup.setGame(orn2::RefPtr<GameServer>::adopt(m_server));
    }
    // The texts of the last drawing after the ten-row block.
    std::vector<StatusText> consoleArea() const {
        // The length of the block is not fixed, since the round text comes and goes with the game
        // server, so it is composed again from the current state. The result is right only if that
        // state has not changed since the drawing and the log holds a single drawing.
        const size_t blockSize = composeStatusBlock(readStatusValues()).size();
        return std::vector<StatusText>(m_log.prints.begin() + static_cast<std::ptrdiff_t>(blockSize),
                                       m_log.prints.end());
    }

    SetupObject m_setup;
    menu::LevelListScanner m_levels;
    // Declared before the monitor so that it is destroyed after it; the fake screen refers to it
    // up to its destructor.
    ScreenLog m_log;
    std::unique_ptr<StatusMonitor> m_monitor;
    // Owned by the set-up.
    GameServer* m_server = nullptr;
};

TEST_F(StatusMonitorTest, DrawsOnlyWhenThePollSaysSo) {
    m_log.drawNow = false;
    m_monitor->update();
    // A refused poll ends the update at once: not even the size is asked for.
    EXPECT_EQ(m_log.calls, std::vector<std::string>{"poll"});

    m_log.drawNow = true;
    m_log.calls.clear();
    m_monitor->update();
    // Four is the minimum of poll, getSize, clear and refresh, and it keeps the fixed indexes
    // below valid. The loop then requires everything between clear and refresh to be a print.
    ASSERT_GE(m_log.calls.size(), 4u);
    EXPECT_EQ(m_log.calls[0], "poll");
    EXPECT_EQ(m_log.calls[1], "getSize");
    EXPECT_EQ(m_log.calls[2], "clear");
    EXPECT_EQ(m_log.calls.back(), "refresh");
    for (size_t i = 3; i + 1 < m_log.calls.size(); ++i) EXPECT_EQ(m_log.calls[i], "print") << i;

    m_monitor.reset();
    EXPECT_EQ(m_log.calls.back(), "destroyed");
}

TEST_F(StatusMonitorTest, ReadsTheSettingsWithoutGameOrPlayers) {
    m_monitor->update();
    const std::vector<StatusText>& p = m_log.prints;
    EXPECT_EQ(textAt(p, 0, 2), "\"Test server\"");
    EXPECT_EQ(textAt(p, 41, 2), "Average FPS:   0") << "no frame has run";
    EXPECT_EQ(textAt(p, 0, 3), "IP: 127.0.0.1 Port: 14600 (LAN)");
    EXPECT_EQ(textAt(p, 41, 3), "Map: sample");
    EXPECT_EQ(textAt(p, 0, 4), "GPM: TDM");
    EXPECT_EQ(textAt(p, 21, 4), "Mod: " + m_setup.getCurrentModName());
    EXPECT_EQ(textAt(p, 41, 4), "Map mod: mp7");
    EXPECT_EQ(textAt(p, 0, 5), "Players: 0/32(2)");
    EXPECT_EQ(textAt(p, 21, 5), "<none>") << "rounds only with a game server";
    EXPECT_EQ(textAt(p, 41, 5), "Score: Axis 0, Allies 0");
    EXPECT_EQ(textAt(p, 0, 7), "XML Log: compressed");
    EXPECT_EQ(textAt(p, 0, 8), "Pure: 1");
    EXPECT_EQ(textAt(p, 41, 8), " [unknown]");

    // The running mod listed as unpure drops the check level.
    m_setup.setServerUnpureMods(m_setup.getCurrentModName());
    m_log.prints.clear();
    m_monitor->update();
    EXPECT_EQ(textAt(m_log.prints, 0, 8), "Pure: 0");
}

TEST_F(StatusMonitorTest, ReadsTheGameServerPlayersAndScores) {
    startGameServer(4, 3);
    // Lives until the end of the test body, so the former managers are back before TearDown runs.
    const PlayersAndScores world;
    m_monitor->update();
    const std::vector<StatusText>& p = m_log.prints;
    EXPECT_EQ(textAt(p, 0, 5), "Players: 2/32(2)");
    EXPECT_EQ(textAt(p, 21, 5), "Round: 2/5");
    EXPECT_EQ(textAt(p, 41, 5), "Score: Axis 3, Allies 5");
    EXPECT_EQ(textAt(p, 41, 8), "OS:0 SK:0 Util%:  0.00 [pregame]");

    const std::pair<GamePlayMode, const char*> modes[] = {{GPM_CTF, "Captures: Axis 1, Allies 4"},
                                                          {GPM_CQ, "Tickets: Axis 150, Allies 120"}};
    for (const auto& [mode, text] : modes) {
        // The server and the team records stay the same and the mode alone changes, so the text
        // shows which counter each mode picks.
        m_setup.setGamePlayMode(mode);
        m_log.prints.clear();
        m_monitor->update();
        EXPECT_EQ(textAt(m_log.prints, 41, 5), text);
    }
}

// ---- the console area ----

TEST_F(StatusMonitorTest, ConsoleLinesEndWithTheInputLineOnTheLastRow) {
    io::mainConsole.setInputLine(std::string());
    // Twenty lines are more than the largest case can show, so output left by earlier tests cannot
    // enter the expected rows.
    for (int i = 1; i <= 20; ++i) io::mainConsole.print("status line " + std::to_string(i) + "\n");
    io::mainConsole.handleInputChar('a');
    io::mainConsole.handleInputChar('b');
    struct Case {
        int rows;
        std::vector<StatusText> expected;
    };
    const Case cases[] = {
        {14,
         {{0, 10, "status line 18"}, {0, 11, "status line 19"}, {0, 12, "status line 20"}, {0, 13, "> ab"}}},
        {12, {{0, 10, "status line 20"}, {0, 11, "> ab"}}},
        {11, {{0, 10, "> ab"}}},
        // The block fills the window: the input line is written over its last row.
        {10, {{0, 9, "> ab"}}},
        {4, {{0, 3, "> ab"}}},
    };
    for (const Case& c : cases) {
        m_log.rows = c.rows;
        m_log.prints.clear();
        m_monitor->update();
        const std::vector<StatusText> area = consoleArea();
        // Stops the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(area.size(), c.expected.size()) << c.rows << " rows";
        for (size_t i = 0; i < area.size(); ++i) {
            EXPECT_EQ(area[i].row, c.expected[i].row) << c.rows << " rows, line " << i;
            EXPECT_EQ(area[i].column, 0);
            EXPECT_EQ(area[i].text, c.expected[i].text) << c.rows << " rows, line " << i;
        }
    }
}

TEST_F(StatusMonitorTest, PageUpOnTheTerminalShowsTheScrollMarkAboveTheInputLine) {
    io::mainConsole.setInputLine(std::string());
    for (int i = 1; i <= 20; ++i) io::mainConsole.print("scroll line " + std::to_string(i) + "\n");
    double last = 0.0;
    // 339 is page up, which reaches the main console as key 2 and scrolls its output back. The
    // mark then takes the row directly above the input line, 18 of rows 0 to 19.
    ASSERT_TRUE(handlePolledKey(339, 1.0, last));
    m_log.rows = 20;
    m_monitor->update();
    const std::vector<StatusText> area = consoleArea();
    ASSERT_GE(area.size(), 2u);
    EXPECT_EQ(area[area.size() - 2].text, std::string(60, '+'));
    EXPECT_EQ(area[area.size() - 2].row, 18);
    EXPECT_EQ(area.back().text, "> ");
    EXPECT_EQ(area.back().row, 19);
    EXPECT_NE(area[area.size() - 3].text, "scroll line 20") << "the view moved back";
}

// ---- keys and timing ----

TEST(StatusKeys, MapsCursesKeysToConsoleKeys) {
    // Codes above 255 without a meaning of their own keep their low eight bits: 260 is 256 + 4 and
    // becomes 4. Resize has to be listed separately, since 410 would otherwise become 154 and
    // reach the console as a character.
    const std::pair<int, int> cases[] = {
        {10, 13},  {13, 13},  {343, 13},            // enter
        {8, 8},    {127, 8},  {263, 8},             // backspace and delete
        {259, 16}, {258, 14}, {339, 2},  {338, 6},  // arrows and pages
        {410, 0},  {0, 0},                          // resize, no character
        {1, 1},    {2, 2},    {6, 6},    {14, 14},  {16, 16}, {'a', 'a'}, {'~', '~'}, {224, 224}, {255, 255},
        {260, 4},  {265, 9},  {512, 0},  {0x1FF, 0xFF},  // unnamed codes above 255: the low 8 bits
    };
    for (const auto& [key, code] : cases) EXPECT_EQ(mapStatusKey(key), code) << key;
}

TEST(StatusKeys, RedrawsOnAKeyOrAfterHalfASecond) {
    struct Step {
        int key;
        double now;
        bool draw;
        double lastAfter;
    };
    // A key of -1 means none was pressed. Each redraw moves the reference time to now, and the
    // steps build on each other: after the redraw at 0.61, time 1.0 is 0.39 later and draws
    // nothing, while 1.2 is 0.59 later and does.
    const Step steps[] = {
        {-1, 0.0, true, 0.0},          // the first poll draws
        {-1, 0.25, false, 0.0},
        {-1, 0.5, false, 0.0},         // exactly half a second is not enough
        {-1, 0.5000001, true, 0.5000001},
        {410, 0.6, true, 0.6},         // a resize draws at once
        {0, 0.61, true, 0.61},         // so does a key that is not passed on
        {-1, 1.0, false, 0.61},
        {-1, 1.2, true, 1.2},
    };
    // This starting value makes the first poll draw even at time 0, when no half second can have
    // passed.
    double last = c_statusNeverRedrawn;
    for (const Step& s : steps) {
        EXPECT_EQ(handlePolledKey(s.key, s.now, last), s.draw) << s.key << " at " << s.now;
        EXPECT_DOUBLE_EQ(last, s.lastAfter) << s.key << " at " << s.now;
    }
}

TEST(StatusKeys, TypedKeysEditTheMainConsoleInputLine) {
    io::mainConsole.setInputLine(std::string());
    double last = 0.0;
    for (int key : {int{'s'}, int{'t'}, int{'x'}, 127}) EXPECT_TRUE(handlePolledKey(key, 1.0, last));
    EXPECT_EQ(io::mainConsole.getInputLine(), "st") << "delete removes one character";
    // 263 is a backspace and removes the "t". The other two map to 0, which leaves the line as it
    // is, so one character goes and not three.
    for (int key : {263, 410, 0}) handlePolledKey(key, 2.0, last);
    EXPECT_EQ(io::mainConsole.getInputLine(), "s");
    io::mainConsole.setInputLine(std::string());
}

// ---- the curses back end without a terminal ----

TEST(StatusMonitorPosix, WithoutATerminalDrawsNothingAndReadsNoKey) {
    const char* terminal = std::getenv("TERM");
    // With a terminal on both ends and TERM set, the back end would start drawing on the
    // developer's own screen, so the test steps aside.
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && terminal && *terminal)
        GTEST_SKIP() << "a real terminal would be taken over";
    std::unique_ptr<StatusMonitorImpl> impl(StatusMonitorImpl::create());
    EXPECT_FALSE(impl->poll());
    // Start at 0 so that the -1 expected below must have been written by getSize.
    int columns = 0;
    int rows = 0;
    impl->getSize(columns, rows);
    EXPECT_EQ(columns, -1);
    EXPECT_EQ(rows, -1);
    // Nothing to compare here: these calls just have to return without a screen to work on.
    impl->clear();
    impl->print(0, 0, "nothing");
    impl->refresh();

    StatusMonitor monitor;
    monitor.update();  // the poll says no: nothing is read or drawn
}

}  // namespace
}  // namespace statusmonitortest
}  // namespace kesk::vd
