/*
 * Writes the event log of a game as nested XML: a log holds rounds, and a round holds the server
 * settings, events with their parameters, and statistics. The caller opens the file, then begins
 * log, round and event in that order and ends them in reverse; flags remember what is still open
 * so that ending an outer element can close the inner ones first. All text goes through writeLine,
 * which passes it to the file as it is or through zlib. Event and parameter lines are built in the
 * shared m_line, so each must be written before the next is begun. Without an open file the
 * writing calls do nothing.
 */
#include "VDMainNewRend/EventLogWriter.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/System.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Game/Players/VDPlayer.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

namespace {

// The log element is left open here; endLog writes its end tag.
constexpr const char* c_logStart =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<vd:log version=\"1.1\" xmlns:vd=\"http://www.valdrun.example/xmlns/vd/1.1\">\n";

// The numbers are appended in place: an event is several lines, and each is built without a temporary.
void appendInt(std::string& out, int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and its error code needs no check. to_chars adds no terminating zero, hence the append
    // up to result.ptr.
    char text[16];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    out.append(text, result.ptr);
}

// Six significant digits as %g writes them, whatever locale the process runs in.
void appendReal(std::string& out, float value) {
    // 0.5 is written "0.5" and 1234567 becomes "1.23457e+06"; no float needs more than 32
    // characters in this form.
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::general, 6);
    out.append(text, result.ptr);
}

// The time is cut to six significant digits like other reals: 12345.678 is written "12345.7".
void appendTimeStamp(std::string& out) { appendReal(out, static_cast<float>(orn2::io::getSystemTime())); }

std::string formatInt(int32_t value) {
    std::string text;
    appendInt(text, value);
    return text;
}
std::string formatFlag(bool value) { return value ? "1" : "0"; }
std::string formatReal(float value) {
    std::string text;
    appendReal(text, value);
    return text;
}

std::string escaped(const std::string& text) {
    std::string out;
    EventLogWriter::writeEscaped(text, out);
    return out;
}

std::string timeStamp() {
    std::string text;
    appendTimeStamp(text);
    return text;
}

// Any value outside the five modes is written "unknown" (the shared names would report it as an error).
std::string gamePlayModeName(GamePlayMode mode) {
    // The range test needs the modes to be numbered without gaps between these two; a mode added
    // outside them is written "unknown" until the bounds are moved.
    return mode >= GPM_CTF && mode <= GPM_OBJECTIVEMODE ? getGamePlayModeName(mode) : std::string("unknown");
}

// What the server block reads, taken together when the round starts.
struct RoundSource {
    // These are copies, so the rows of one server block agree with each other even if the setup
    // changes later.
    ServerSettings settings;
    std::string modName;
    std::string mapId;
    std::string map;
    int32_t contentCheck = 0;
};

RoundSource readRoundSource() {
    RoundSource source;
    // Without a setup the block is still written with all its rows, filled from default values.
    if (!setup) return source;
    source.settings = setup->getServerSettings();
    source.modName = setup->getCurrentModName();
    source.mapId = setup->getMapId();
    source.map = setup->getCurrentLevel().level;
    source.contentCheck = setup->getServerContentCheck();
    return source;
}

// One line of the server block: its name and a function that returns the finished text. beginRound
// inserts that text unchanged, so a row whose value is free text has to escape it itself.
struct SettingRow {
    const char* name;
    std::string (*value)(const RoundSource&);
};

// The mod, map id and map names come from the command line and the settings files like the server name, so
// they are escaped too: a stray "<" or "&" would otherwise break the document.
const SettingRow c_serverBlock[] = {
    {"server name", [](const RoundSource& r) { return escaped(r.settings.serverName); }},
    {"port", [](const RoundSource& r) { return formatInt(r.settings.serverPort); }},
    {"dedicated", [](const RoundSource& r) { return formatFlag(r.settings.dedicated); }},
    {"modid", [](const RoundSource& r) { return escaped(r.modName); }},
    {"mapid", [](const RoundSource& r) { return escaped(r.mapId); }},
    {"map", [](const RoundSource& r) { return escaped(r.map); }},
    {"game mode", [](const RoundSource& r) { return gamePlayModeName(r.settings.gamePlayMode); }},
    {"gametime", [](const RoundSource& r) { return formatInt(r.settings.gameTime); }},
    {"maxplayers", [](const RoundSource& r) { return formatInt(r.settings.maxPlayers); }},
    {"scorelimit", [](const RoundSource& r) { return formatInt(r.settings.scoreLimit); }},
    {"norounds", [](const RoundSource& r) { return formatInt(r.settings.numberOfRounds); }},
    {"spawntime", [](const RoundSource& r) { return formatInt(r.settings.spawnTime); }},
    {"spawndelay", [](const RoundSource& r) { return formatInt(r.settings.spawnDelay); }},
    {"gamestartdelay", [](const RoundSource& r) { return formatInt(r.settings.gameStartDelay); }},
    {"roundstartdelay", [](const RoundSource& r) { return formatInt(r.settings.gameRoundStartDelay); }},
    {"soldierff", [](const RoundSource& r) { return formatInt(r.settings.soldierFriendlyFire); }},
    {"vehicleff", [](const RoundSource& r) { return formatInt(r.settings.vehicleFriendlyFire); }},
    {"ticketratio", [](const RoundSource& r) { return formatInt(r.settings.ticketRatio); }},
    {"internet", [](const RoundSource& r) { return formatFlag(r.settings.internet); }},
    {"alliedtr", [](const RoundSource& r) { return formatInt(r.settings.alliedTeamRatio); }},
    {"axistr", [](const RoundSource& r) { return formatInt(r.settings.axisTeamRatio); }},
    {"coopskill", [](const RoundSource& r) { return formatInt(r.settings.coopAiSkill); }},
    {"coopcpu", [](const RoundSource& r) { return formatInt(r.settings.coopCpu); }},
    {"reservedslots", [](const RoundSource& r) { return formatInt(r.settings.numReservedSlots); }},
    {"allownosecam", [](const RoundSource& r) { return formatFlag(r.settings.allowNoseCam); }},
    {"freecamera", [](const RoundSource& r) { return formatFlag(r.settings.freeCamera); }},
    {"externalviews", [](const RoundSource& r) { return formatFlag(r.settings.externalViews); }},
    {"autobalance", [](const RoundSource& r) { return formatFlag(r.settings.autoBalanceTeams); }},
    {"tagdistance", [](const RoundSource& r) { return formatInt(r.settings.nameTagDistance); }},
    {"tagdistancescope", [](const RoundSource& r) { return formatInt(r.settings.nameTagDistanceScope); }},
    {"kickback", [](const RoundSource& r) { return formatReal(r.settings.kickBack); }},
    {"kickbacksplash", [](const RoundSource& r) { return formatReal(r.settings.kickBackOnSplash); }},
    {"soldierffonsplash", [](const RoundSource& r) { return formatInt(r.settings.soldierFriendlyFireOnSplash); }},
    {"vehicleffonsplash", [](const RoundSource& r) { return formatInt(r.settings.vehicleFriendlyFireOnSplash); }},
    {"hitindication", [](const RoundSource& r) { return formatFlag(r.settings.hitIndication); }},
    {"tkpunish", [](const RoundSource& r) { return formatFlag(r.settings.tkPunishMode); }},
    {"crosshairpoint", [](const RoundSource& r) { return formatFlag(r.settings.crossHairCenterPoint); }},
    {"deathcamtype", [](const RoundSource& r) { return formatInt(r.settings.deathCameraType); }},
    {"contentcheck", [](const RoundSource& r) { return formatInt(r.contentCheck); }},
};

// Ties a statistic's name to the field it is read from. The pointer to member lets one loop write
// all counters, so a new one needs just a row, provided its field is an int32_t.
struct CounterRow {
    const char* name;
    int32_t EventLogPlayerStats::*value;
};

// The counters after "player_name" and "is_ai", in their order.
const CounterRow c_playerCounters[] = {
    {"team", &EventLogPlayerStats::team},
    {"score", &EventLogPlayerStats::score},
    {"kills", &EventLogPlayerStats::kills},
    {"deaths", &EventLogPlayerStats::deaths},
    {"tks", &EventLogPlayerStats::tks},
    {"captures", &EventLogPlayerStats::captures},
    {"attacks", &EventLogPlayerStats::attacks},
    {"defences", &EventLogPlayerStats::defences},
    {"objectives", &EventLogPlayerStats::objectives},
    {"objectivetks", &EventLogPlayerStats::objectiveTks},
};

// The value is inserted as it stands; a caller passing free text must escape it first, as is done
// for the player name.
std::string statParam(const char* name, const std::string& value) {
    return std::string("    <vd:statparam name=\"") + name + "\">" + value + "</vd:statparam>\n";
}

}  // namespace

// Gathers what beginEvent writes about a player. The location stays unset when the player has no
// vehicle or when that vehicle is the player's own free camera, whose position says nothing about
// where the player is; the event then shows "(unknown)". If toVDPlayer yields null there is no
// camera to compare with, and any vehicle counts.
EventLogPlayer eventLogPlayerOf(orn2::world::IPlayer& player) {
    EventLogPlayer named;
    named.id = player.getId();
    orn2::world::IObject* vehicle = player.getVehicle();
    const VDPlayer* own = toVDPlayer(&player);
    if (vehicle && !(own && vehicle == own->getFreeCamera())) named.location = orn2::world::worldPositionOf(vehicle);
    return named;
}

// Compression is chosen here from the settings at this moment, and open goes by that choice. The
// setup must therefore exist and be filled before the writer is made; without one the log is plain
// text.
EventLogWriter::EventLogWriter()
    : m_outputBuffer(c_outputBufferSize), m_compressed(setup && setup->getServerSettings().eventLogCompression) {}

// A writer destroyed in the middle of a round still writes the end tags that are due, through
// close.
EventLogWriter::~EventLogWriter() { close(); }

// Returns false if a file is already open, if zlib cannot start or if the file cannot be opened.
// The deflater is prepared before the file, so a zlib failure does not leave an empty file behind.
bool EventLogWriter::open(const std::string& path, bool exclusive) {
    if (m_stream.isOpen()) return false;
    // Frees any zlib state still held before the next line overwrites the structure that points to
    // it.
    endDeflater();
    m_deflater = z_stream{};
    if (m_compressed) {
        // The zeroed z_stream above matters: deflateInit reads its allocator fields, and null
        // there selects zlib's own. Level 9 is the strongest compression.
        if (deflateInit(&m_deflater, 9) != Z_OK) {
            VD_LOG_FATAL << "Couldn't initialize compressed stream.";
            return false;
        }
        m_deflaterActive = true;
    }
    if (!m_stream.open(path, exclusive ? orn2::io::FDCreateNew : orn2::io::FDCreateAlways, orn2::io::FAWrite, 0)) {
        // Nothing will finish this stream; its state goes now rather than with the writer.
        endDeflater();
        return false;
    }
    return true;
}

// The order is fixed: end tags go in first, from the inside out, then the deflater is finished so
// that its remaining bytes reach the file, and only then are the zlib state and the file given up.
void EventLogWriter::close() {
    if (m_roundOpen) endRound();
    if (m_logOpen) endLog();
    if (m_stream.isOpen() && m_deflaterActive) flushDeflater(Z_FINISH);
    endDeflater();
    m_stream.close();
}

// Pushes out what zlib still holds, without new input. Z_SYNC_FLUSH makes everything written so
// far readable and lets the stream go on; Z_FINISH ends it, after which nothing more can be added.
void EventLogWriter::flushDeflater(int mode) {
    int result;
    do {
        m_deflater.next_in = nullptr;
        m_deflater.avail_in = 0;
        m_deflater.next_out = m_outputBuffer.data();
        m_deflater.avail_out = c_outputBufferSize;
        result = deflate(&m_deflater, mode);
        // Z_BUF_ERROR means zlib could make no progress. It can come up after a flush that filled
        // the buffer exactly, when the extra round finds nothing left, so stopping here loses no
        // output.
        if (result == Z_STREAM_ERROR || result == Z_BUF_ERROR) break;
        // avail_out counts the bytes left unused, so the difference is what this round produced.
        m_stream.write(m_outputBuffer.data(), c_outputBufferSize - m_deflater.avail_out);
        // A sync flush is complete once deflate leaves room in the window; a finish once the stream has ended.
    } while (mode == Z_FINISH ? result != Z_STREAM_END : m_deflater.avail_out == 0);
}

// The flag lets this be called from open, from its failure path and from close without ending the
// same zlib state twice.
void EventLogWriter::endDeflater() {
    if (m_deflaterActive) deflateEnd(&m_deflater);
    m_deflaterActive = false;
}

void EventLogWriter::beginLog() {
    if (!m_stream.isOpen()) return;
    m_logOpen = true;
    writeLine(c_logStart);
}

void EventLogWriter::endLog() {
    if (!m_stream.isOpen()) return;
    // endRound closes an open event itself, so the check after it matters only for an event begun
    // outside a round.
    if (m_roundOpen) endRound();
    if (m_eventOpen) endEvent();
    m_logOpen = false;
    writeLine("</vd:log>\n");
}

// Starts a round, ending one that is still running, and writes the server block with it. The
// settings are read once per round, so a change made during the round shows up only in the next
// block.
void EventLogWriter::beginRound() {
    if (!m_stream.isOpen()) return;
    if (m_roundOpen) endRound();
    m_roundOpen = true;
    const RoundSource source = readRoundSource();
    std::string text = "<vd:round timestamp=\"" + timeStamp() + "\">\n<vd:server>\n";
    for (const SettingRow& row : c_serverBlock)
        text += std::string("  <vd:setting name=\"") + row.name + "\">" + row.value(source) + "</vd:setting>\n";
    text += "</vd:server>\n";
    writeLine(text);
}

void EventLogWriter::endRound() {
    if (!m_stream.isOpen()) return;
    // An event cut short by the end of the process is closed with its round.
    if (m_eventOpen) endEvent();
    // Cleared so that close, endLog or the next beginRound does not end the same round again.
    m_roundOpen = false;
    writeLine("</vd:round>\n");
    // Whatever ends the process later, the file then holds every round closed so far.
    if (m_deflaterActive) flushDeflater(Z_SYNC_FLUSH);
}

// The name goes into the attribute unescaped, so it must be free of quotes and markup characters.
// The player may be null; the event then has no player parameters. Further parameters are added by
// the add calls until endEvent.
void EventLogWriter::beginEvent(const std::string& name, const EventLogPlayer* player) {
    if (!m_stream.isOpen()) return;
    m_line.assign("<vd:event name=\"").append(name).append("\" timestamp=\"");
    appendTimeStamp(m_line);
    m_line.append("\">\n");
    // The start tag has to be written out now, because the parameter calls below reuse m_line for
    // their own text.
    writeLine(m_line);
    m_eventOpen = true;
    if (!player) return;
    addIntParam("player_id", player->id);
    if (player->location)
        addVec3Param("player_location", *player->location);
    else
        addStringParam("player_location", "(unknown)");
}

void EventLogWriter::endEvent() {
    if (!m_stream.isOpen()) return;
    m_eventOpen = false;
    writeLine("</vd:event>\n");
}

// Replaces the content of m_line with a parameter's start tag and returns m_line, so the caller
// appends the value in place and then calls endParamLine. Neither argument may point into m_line,
// and both are written unescaped.
std::string& EventLogWriter::beginParamLine(std::string_view type, std::string_view name) {
    return m_line.assign("    <vd:param type=\"").append(type).append("\" name=\"").append(name).append("\">");
}

void EventLogWriter::endParamLine() {
    m_line.append("</vd:param>\n");
    writeLine(m_line);
}

// The value is escaped straight into the shared line, so it may hold any bytes; the name may not.
void EventLogWriter::addStringParam(const std::string& name, const std::string& value) {
    if (!m_stream.isOpen()) return;
    writeEscaped(value, beginParamLine("string", name));
    endParamLine();
}

void EventLogWriter::addIntParam(const std::string& name, int32_t value) {
    if (!m_stream.isOpen()) return;
    appendInt(beginParamLine("int", name), value);
    endParamLine();
}

// The three parts are joined by slashes: (1.5, 0, -20) becomes "1.5/0/-20".
void EventLogWriter::addVec3Param(const std::string& name, const orn2::Vec3& value) {
    if (!m_stream.isOpen()) return;
    std::string& line = beginParamLine("vec3", name);
    appendReal(line, value.x);
    line += '/';
    appendReal(line, value.y);
    line += '/';
    appendReal(line, value.z);
    endParamLine();
}

// Writes the whole statistics element in one call, so there is no open state to track and no end
// call to make. The victory values are plain numbers, with no check of their range.
void EventLogWriter::writeRoundStats(const EventLogRoundStats& stats) {
    if (!m_stream.isOpen()) return;
    std::string text = "<vd:roundstats timestamp=\"" + timeStamp() + "\">\n";
    text += "  <vd:winningteam>" + std::to_string(stats.winningTeam) + "</vd:winningteam>\n";
    text += "  <vd:victorytype>" + std::to_string(stats.victoryType) + "</vd:victorytype>\n";
    // Teams count from 1 in the log but from 0 in the array: team 1 reads tickets[0] and team 2
    // reads tickets[1].
    for (int32_t team = 1; team <= 2; ++team)
        text += "  <vd:teamtickets team=\"" + formatInt(team) + "\">" + formatInt(stats.tickets[team - 1]) +
                "</vd:teamtickets>\n";
    for (const EventLogPlayerStats& player : stats.players) {
        text += "  <vd:playerstat playerid=\"" + formatInt(player.id) + "\">\n";
        text += statParam("player_name", escaped(player.name));
        text += statParam("is_ai", formatFlag(player.isAi));
        for (const CounterRow& row : c_playerCounters) text += statParam(row.name, formatInt(player.*row.value));
        text += "  </vd:playerstat>\n";
    }
    text += "</vd:roundstats>\n";
    writeLine(text);
}

// Appends the text to out without clearing it, byte by byte: "a<b" becomes "a&lt;b", and a byte
// 0xE9 becomes a nonprint element holding 233. A character of several bytes gives one such element
// per byte. Since quotes are left alone and elements may be inserted, the result fits between tags
// but not inside an attribute.
void EventLogWriter::writeEscaped(const std::string& text, std::string& out) {
    for (const char c : text) {
        // char may be signed; without the cast 0xE9 would be written as -23 instead of 233.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            out += "<vd:nonprint>";
            appendInt(out, byte);
            out += "</vd:nonprint>";
        }
    }
}

// The one way text gets into the file. With compression on, zlib may hold the text back, so it is
// sure to reach the stream only after the flush in endRound or close.
void EventLogWriter::writeLine(std::string_view text) {
    // Lengths are passed on as 32-bit numbers, so a longer text is dropped whole rather than cut
    // by the casts below.
    if (!m_stream.isOpen() || text.size() > UINT32_MAX) return;
    if (!m_deflaterActive) {
        m_stream.write(text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    // zlib only reads the input; its interface just lacks the const.
    m_deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    m_deflater.avail_in = static_cast<uInt>(text.size());
    // A full output buffer means zlib may have more to give, and leftover input means it has not
    // read everything; either one calls for another round. A short text often produces no bytes at
    // all yet.
    do {
        m_deflater.next_out = m_outputBuffer.data();
        m_deflater.avail_out = c_outputBufferSize;
        if (deflate(&m_deflater, Z_NO_FLUSH) != Z_OK) break;
        m_stream.write(m_outputBuffer.data(), c_outputBufferSize - m_deflater.avail_out);
    } while (m_deflater.avail_out == 0 || m_deflater.avail_in > 0);
    // The text belongs to the caller and may be gone by the next deflate call, so no pointer to it
    // is kept.
    m_deflater.next_in = nullptr;
    m_deflater.avail_in = 0;
}

}  // namespace kesk::vd
