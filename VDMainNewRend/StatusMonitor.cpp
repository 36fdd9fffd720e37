/*
 * Draws the server's state and the main console on a terminal through curses, and feeds typed keys
 * to that console. An update starts with the back end's poll, which reads one key and decides
 * whether to draw. Only then are the values gathered into a plain record, composed into positioned
 * texts and printed, with the console's lines below. Composing and key handling touch no curses
 * window, so they work with another back end too. What was drawn reaches the terminal at the next
 * poll, so polling has to go on.
 */
#include "VDMainNewRend/StatusMonitor.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

// The curses macros `clear`, `refresh` and friends would rewrite the back end's own operations.
#define NCURSES_NOMACROS
#include <curses.h>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/Players/VDPlayer.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/SetupServerReport.h"

namespace kesk::vd {

namespace {

// The compiler's "Mmm dd yyyy" and "hh:mm:ss" as "Www, dd Mmm yyyy hh:mm:ss".
std::string buildDateText() {
    static constexpr const char* c_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr const char* c_weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const std::string date = __DATE__;
    unsigned month = 0;
    while (month < 12 && date.compare(0, 3, c_months[month]) != 0) ++month;
    // In "Mar  5 2024" the day starts at offset 4 and the year at offset 7. A day below ten is
    // padded with a blank, which atoi skips.
    const int day = std::atoi(date.c_str() + 4);
    const int year = std::atoi(date.c_str() + 7);
    const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month + 1),
                                          std::chrono::day(static_cast<unsigned>(day))};
    // The compiler's date has no weekday, so it is worked out from the calendar date. The encoding
    // counts from Sunday as 0, which is the order of the table above.
    const std::chrono::weekday weekday{std::chrono::sys_days(ymd)};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %s", c_weekdays[weekday.c_encoding()], day,
                  c_months[month % 12], year, __TIME__);
    return text;
}

const std::string c_buildInfo = "VD2740 (Ver: " + buildDateText() + "/vd2740-build)";
const std::string c_separator(79, '-');

constexpr int c_noKey = -1;
// The header promises -1 for "no key". This ties it to the value wgetch returns, so that poll can
// pass the result on unchanged.
static_assert(c_noKey == ERR);
// Callers of mapStatusKey may pass these codes as plain numbers; a curses library that numbers its
// keys differently stops the build here.
static_assert(KEY_UP == 259 && KEY_DOWN == 258 && KEY_ENTER == 343 && KEY_BACKSPACE == 263 && KEY_PPAGE == 339 &&
              KEY_NPAGE == 338 && KEY_RESIZE == 410);

// Rows 0 to 9 belong to the status block, with the separator in the last of them. Adding a row to
// the block means raising this too, or the console's lines are drawn over it.
constexpr int c_statusRows = 10;
constexpr double c_redrawInterval = 0.5;

// Numbers on the screen do not follow the process's locale.
std::ostringstream rowStream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

const char* gamePlayModeText(int32_t mode) {
    switch (mode) {
        case GPM_CTF: return "CTF";
        case GPM_CQ: return "CQ";
        case GPM_TDM: return "TDM";
        case GPM_COOP: return "COOP";
        case GPM_OBJECTIVEMODE: return "OBJM";
        default: return "????";
    }
}

// Status 0, which the values hold while there is no game server, falls to "[unknown]".
const char* gameStatusText(int32_t status) {
    switch (status) {
        case 1: return "[playing]";
        case 2: return "[endgame]";
        case 3: return "[pregame]";
        case 4: return "[paused]";
        case 5: return "[restart]";
        default: return "[unknown]";
    }
}

// Tickets are the default for every mode except TDM and CTF, so an unknown mode shows them as
// well. With 120 and 95 tickets the text is "Tickets: Axis 120, Allies 95".
std::string teamValuesText(const StatusValues& v) {
    const char* label = "Tickets: Axis ";
    int32_t axis = v.teams[0].tickets;
    int32_t allies = v.teams[1].tickets;
    if (v.gamePlayMode == GPM_TDM) {
        label = "Score: Axis ";
        axis = v.teams[0].score;
        allies = v.teams[1].score;
    } else if (v.gamePlayMode == GPM_CTF) {
        label = "Captures: Axis ";
        axis = v.teams[0].flagCaptures;
        allies = v.teams[1].flagCaptures;
    }
    std::ostringstream out = rowStream();
    out << label << axis << ", Allies " << allies;
    return out.str();
}

}  // namespace

// ---- the curses back end ----

class StatusMonitorImpl_posix : public StatusMonitorImpl {
public:
    StatusMonitorImpl_posix();
    ~StatusMonitorImpl_posix() override;
    StatusMonitorImpl_posix(const StatusMonitorImpl_posix&) = delete;
    StatusMonitorImpl_posix& operator=(const StatusMonitorImpl_posix&) = delete;

    bool poll() override;
    void clear() override;
    void getSize(int& columns, int& rows) override;
    void print(int column, int row, const std::string& text) override;
    void refresh() override;

private:
    double m_lastRedrawTime = c_statusNeverRedrawn;
    // Once the constructor is done, window and screen are either both set or both null. The other
    // operations therefore test the window alone.
    WINDOW* m_window = nullptr;
    SCREEN* m_screen = nullptr;
};

StatusMonitorImpl_posix::StatusMonitorImpl_posix() {
    // Drawing into a pipe or a log file would only fill it with control sequences.
    const char* terminal = std::getenv("TERM");
    // Both directions must be a terminal, since keys come from one and the drawing goes to the
    // other. Returning here leaves the window null, which turns the whole back end off.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || !terminal || !*terminal) {
        VD_LOG(orn2::c_DTWarning) << "StatusMonitor: no terminal, the status screen stays off";
        return;
    }
    // Not initscr: that ends the process when the terminal cannot be used.
    m_screen = newterm(nullptr, stdout, stdin);
    if (!m_screen) {
        VD_LOG(orn2::c_DTWarning) << "StatusMonitor: curses could not start on terminal " << terminal;
        return;
    }
    // Keys arrive one at a time without waiting for Enter, and the terminal does not echo them, as
    // that would write into the drawing. With nonl the return key comes in as 13 instead of 10;
    // the key mapping takes both.
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Zero rows and columns make the window fill the whole screen.
    m_window = newwin(0, 0, 0, 0);
    if (!m_window) {
        VD_LOG(orn2::c_DTWarning) << "StatusMonitor: the window could not be made";
        // The terminal is given back at once rather than left in curses mode with nothing drawn.
        endwin();
        // The destructor returns early without a window, so the screen has to be freed on this
        // path.
        delscreen(m_screen);
        m_screen = nullptr;
        return;
    }
    // The poll runs in the server's frame, so a read that waited for a key would hold up the game.
    // The keypad mode delivers arrow and page keys as single KEY_ codes instead of escape
    // sequences.
    nodelay(m_window, TRUE);
    keypad(m_window, TRUE);
}

StatusMonitorImpl_posix::~StatusMonitorImpl_posix() {
    if (!m_window) return;
    // The window goes before the screen it belongs to, and endwin restores the terminal while that
    // screen still exists.
    delwin(m_window);
    endwin();
    delscreen(m_screen);
}

bool StatusMonitorImpl_posix::poll() {
    if (!m_window) return false;
    const double now = orn2::io::getSystemTime();
    // Also brings the last drawing to the terminal.
    const int key = wgetch(m_window);
    return handlePolledKey(key, now, m_lastRedrawTime);
}

void StatusMonitorImpl_posix::clear() {
    // Only the window's buffer is blanked. Curses compares the finished drawing with what the
    // terminal shows and sends the differences, so a redraw does not flicker.
    if (m_window) werase(m_window);
}

void StatusMonitorImpl_posix::getSize(int& columns, int& rows) {
    if (!m_window) {
        columns = -1;
        rows = -1;
        return;
    }
    columns = getmaxx(m_window);
    rows = getmaxy(m_window);
}

void StatusMonitorImpl_posix::print(int column, int row, const std::string& text) {
    if (!m_window) return;
    // A failed move drops the text. Without this check it would land wherever the cursor was left,
    // for example when the window has fewer than ten rows.
    if (wmove(m_window, row, column) == ERR) return;
    waddnstr(m_window, text.c_str(), -1);
}

// The next poll's key read shows the drawing.
void StatusMonitorImpl_posix::refresh() {}

StatusMonitorImpl::~StatusMonitorImpl() = default;

StatusMonitorImpl* StatusMonitorImpl::create() { return new StatusMonitorImpl_posix(); }

// ---- keys and timing ----

int mapStatusKey(int cursesKey) {
    // Terminals differ in what they send for Enter and Backspace, so the variants of each are
    // folded into one code, 13 and 8.
    switch (cursesKey) {
        case KEY_UP: return 16;
        case KEY_DOWN: return 14;
        case 10:
        case 13:
        case KEY_ENTER: return 13;
        case 8:
        case 127:
        case KEY_BACKSPACE: return 8;
        case KEY_PPAGE: return 2;
        case KEY_NPAGE: return 6;
        // A resize is no input for the console, but handlePolledKey still answers true for it, so
        // the screen is drawn in its new size at once.
        case KEY_RESIZE: return 0;
        default: break;
    }
    if (cursesKey <= 0) return 0;
    // The console takes one character.
    return cursesKey & 0xFF;
}

bool handlePolledKey(int key, double now, double& lastRedrawTime) {
    if (key == c_noKey) {
        // With the last drawing at 10.0, a poll at 10.5 does not draw yet and one at 10.6 does.
        if (!(now - lastRedrawTime > c_redrawInterval)) return false;
        lastRedrawTime = now;
        return true;
    }
    const int code = mapStatusKey(key);
    // A key without a mapping is not handed on, yet it causes a drawing like any other. Each key
    // also restarts the interval, so the timed redraw counts from the last key.
    if (code != 0) orn2::io::mainConsole.handleInputChar(static_cast<char>(static_cast<unsigned char>(code)));
    lastRedrawTime = now;
    return true;
}

// ---- the screen ----

namespace {

int32_t countStatusHumans() {
    int32_t humans = 0;
    // A copy, as everywhere the list is walked.
    for (orn2::world::IPlayer* listed : orn2::world::listPlayers()) {
        const VDPlayer* player = toVDPlayer(listed);
        if (player && !player->isAi()) ++humans;
    }
    return humans;
}

}  // namespace

StatusValues readStatusValues() {
    StatusValues v;
    // Without a set-up the defaults are returned, and they can be composed like any other values.
    if (!setup) return v;
    const ServerSettings& settings = setup->getServerSettings();
    v.serverName = settings.serverName;
    v.averageFps = setup->getAverageFps();
    v.serverIP = settings.serverIP;
    v.serverPort = settings.serverPort;
    v.internet = settings.internet;
    v.levelName = setup->getCurrentLevel().level;
    v.gamePlayMode = static_cast<int32_t>(setup->getGamePlayMode());
    v.modName = setup->getCurrentModName();
    v.mapId = setup->getMapId();
    v.maxPlayers = settings.maxPlayers;
    v.reservedSlots = settings.numReservedSlots;
    v.numberOfRounds = settings.numberOfRounds;
    v.eventLogging = settings.eventLogging;
    v.eventLogCompression = settings.eventLogCompression;
    v.contentCheck = setup->getServerContentCheck();
    v.utilisation = setup->getAverageLoad();

    v.humans = countStatusHumans();
    // The teams are numbered from 1 and the array from 0.
    v.teams[0] = readTeamScore(1);
    v.teams[1] = readTeamScore(2);

    // Without a game server networkedGame stays false, and the block then leaves out the round and
    // the load figures.
    if (const GameServer* server = setup ? setup->getGameServer() : nullptr) {
        v.networkedGame = true;
        v.roundsLeft = server->getRoundFlow().getRoundsLeft();
        v.gameStatus = server->getGameStatus();
        // The game server keeps no status counters: both stay 0.
    }
    return v;
}

std::vector<StatusText> composeStatusBlock(const StatusValues& v) {
    std::vector<StatusText> texts;
    // Texts start at columns 0, 21 or 41, and those sharing a row are added from left to right. A
    // server name of 50 characters thus runs past column 41, where the FPS text added after it
    // covers the excess.
    const auto add = [&texts](int column, int row, const std::ostringstream& out) {
        texts.push_back(StatusText{column, row, out.str()});
    };
    {
        std::ostringstream out = rowStream();
        out << "Valdrun 2740 Dedicated Server " << getVersionText();
        add(0, 0, out);
    }
    texts.push_back(StatusText{0, 1, c_buildInfo});
    {
        std::ostringstream out = rowStream();
        out << '"' << v.serverName << '"';
        add(0, 2, out);
    }
    {
        std::ostringstream out = rowStream();
        // The fraction is cut off, not rounded: 59.9 shows as 59, padded to four places so the
        // digits stay in line.
        out << "Average FPS:" << std::setw(4) << static_cast<int32_t>(v.averageFps);
        add(41, 2, out);
    }
    {
        std::ostringstream out = rowStream();
        out << "IP: " << v.serverIP << " Port: " << v.serverPort << ' ';
        if (!v.internet) out << "(LAN)";
        add(0, 3, out);
    }
    {
        std::ostringstream out = rowStream();
        out << "Map: " << v.levelName;
        add(41, 3, out);
    }
    {
        std::ostringstream out = rowStream();
        out << "GPM: " << gamePlayModeText(v.gamePlayMode);
        add(0, 4, out);
    }
    {
        std::ostringstream out = rowStream();
        out << "Mod: " << v.modName;
        add(21, 4, out);
    }
    {
        std::ostringstream out = rowStream();
        out << "Map mod: " << v.mapId;
        add(41, 4, out);
    }
    {
        std::ostringstream out = rowStream();
        out << "Players: " << v.humans << '/' << v.maxPlayers << '(' << v.reservedSlots << ')';
        add(0, 5, out);
    }
    if (v.networkedGame) {
        std::ostringstream out = rowStream();
        // The current round counts as one of those left: with 3 rounds and 2 left this shows 2/3.
        out << "Round: " << (v.numberOfRounds - v.roundsLeft + 1) << '/' << v.numberOfRounds;
        add(21, 5, out);
    }
    texts.push_back(StatusText{41, 5, teamValuesText(v)});
    {
        std::ostringstream out = rowStream();
        out << "XML Log: "
            << (!v.eventLogging ? "disabled" : !v.eventLogCompression ? "uncompressed" : "compressed");
        add(0, 7, out);
    }
    {
        std::ostringstream out = rowStream();
        out << "Pure: " << v.contentCheck;
        add(0, 8, out);
    }
    {
        std::ostringstream out = rowStream();
        if (v.networkedGame) {
            // The width applies to the load figure alone: a utilisation of 0.25 is written as "
            // 25.00".
            out << "OS:" << v.statusCounters[0] << " SK:" << v.statusCounters[1] << " Util%:" << std::fixed
                << std::setprecision(2) << std::setw(6) << v.utilisation * 100.0f;
        }
        out << ' ' << gameStatusText(v.gameStatus);
        add(41, 8, out);
    }
    texts.push_back(StatusText{0, 9, c_separator});
    return texts;
}

StatusMonitor::StatusMonitor() : m_impl(StatusMonitorImpl::create()) {}

// A null back end is accepted; update then does nothing.
StatusMonitor::StatusMonitor(std::unique_ptr<StatusMonitorImpl> impl) : m_impl(std::move(impl)) {}

// Destroying the back end gives the terminal back, so the monitor's lifetime is the time the
// screen is taken over.
StatusMonitor::~StatusMonitor() = default;

void StatusMonitor::update() {
    // The poll comes first because it also shows the previous drawing. Its answer keeps the work
    // below, including the walk over the players, out of frames that draw nothing, and a back end
    // without a window does not get as far as using its size of -1.
    if (!m_impl || !m_impl->poll()) return;
    int columns = 0;
    int rows = 0;
    m_impl->getSize(columns, rows);
    const std::vector<StatusText> block = composeStatusBlock(readStatusValues());
    m_impl->clear();
    for (const StatusText& text : block) m_impl->print(text.column, text.row, text.text);

    std::vector<std::string> lines;
    // The console gives no line at all for fewer than one row; the input line still takes the window's last row
    // when the status block fills the window.
    orn2::io::mainConsole.getDisplayLines(std::max(rows - c_statusRows, 1), lines);
    const int n = static_cast<int>(lines.size());
    // The lines are aligned to the bottom: in a window of 24 rows, 14 lines fill rows 10 to 23,
    // while 3 lines take rows 21 to 23.
    for (int i = 0; i < n; ++i) m_impl->print(0, rows - n + i, lines[static_cast<size_t>(i)]);
    m_impl->refresh();
}

}  // namespace kesk::vd
