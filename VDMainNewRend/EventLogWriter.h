#pragma once
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd {

// What an event tells of the player it names. The game server fills it from its player: the id, and the absolute
// position of the object the player controls, none while he controls nothing.
struct EventLogPlayer {
    int32_t id = 0;
    std::optional<orn2::Vec3> location;
};

// The player element of a game player: a player sitting in its own free camera (before its first spawn, or dead)
// controls nothing the log can place.
EventLogPlayer eventLogPlayerOf(orn2::world::IPlayer& player);

// One player's counters since they were last reset, as the round statistics list them.
struct EventLogPlayerStats {
    int32_t id = 0;
    std::string name;
    bool isAi = false;
    int32_t team = 0;
    int32_t score = 0;
    int32_t kills = 0;
    int32_t deaths = 0;
    int32_t tks = 0;
    int32_t captures = 0;
    int32_t attacks = 0;
    int32_t defences = 0;
    int32_t objectives = 0;
    int32_t objectiveTks = 0;
};

// The end of a round as the score manager and the player manager see it; players in the manager's list order.
struct EventLogRoundStats {
    uint8_t winningTeam = 0;
    uint8_t victoryType = 0;
    int32_t tickets[2] = {0, 0};  // team 1, team 2
    std::vector<EventLogPlayerStats> players;
};

// The XML event log of one server process. Each element goes to the file, plain or through one zlib stream, as
// soon as it is complete; nothing of the document is kept. The set-up owns the only writer, and the game checks
// the set-up's pointer before every use.
class EventLogWriter {
public:
    // Takes the compression setting of the set-up's record now; later changes do not reach this writer.
    EventLogWriter();
    // Closes whatever is still open, so the document ends whole even without `endLog`.
    ~EventLogWriter();
    EventLogWriter(const EventLogWriter&) = delete;
    EventLogWriter& operator=(const EventLogWriter&) = delete;

    // Creates or empties the file through the file manager, or with `exclusive` only creates it; false when it
    // cannot be opened (or exists, when exclusive), or when a file is already held.
    bool open(const std::string& path, bool exclusive = false);
    // Finishes the compressed stream and lets go of the file; open elements are closed first.
    void close();
    bool isOpen() const { return m_stream.isOpen(); }
    bool isCompressed() const { return m_compressed; }

    void beginLog();
    void endLog();
    // Opens a round with the server settings of this moment; a round still open is closed first.
    void beginRound();
    void endRound();
    // A null player: the event names nobody.
    void beginEvent(const std::string& name, const EventLogPlayer* player);
    void endEvent();
    void addStringParam(const std::string& name, const std::string& value);
    void addIntParam(const std::string& name, int32_t value);
    void addVec3Param(const std::string& name, const orn2::Vec3& value);
    void writeRoundStats(const EventLogRoundStats& stats);

    // Appends the text with "<", ">" and "&" as entities and every byte outside printable ASCII as its number
    // in a "vd:nonprint" element.
    static void writeEscaped(const std::string& text, std::string& out);

private:
    static constexpr uint32_t c_outputBufferSize = 1024;

    void writeLine(std::string_view text);
    // A parameter line is its opening, the value the caller appends to the returned text, and its closing,
    // which writes it.
    std::string& beginParamLine(std::string_view type, std::string_view name);
    void endParamLine();
    // Runs deflate without input in `mode` (a sync flush or the finish) until it has handed over all it holds.
    void flushDeflater(int mode);
    void endDeflater();

    orn2::io::StreamHolder m_stream;
    z_stream m_deflater{};
    // The deflater holds zlib's state from its init to its end, whether or not the file opened.
    bool m_deflaterActive = false;
    std::vector<unsigned char> m_outputBuffer;
    bool m_compressed = false;
    bool m_roundOpen = false;
    bool m_eventOpen = false;
    bool m_logOpen = false;
    // The line being built, kept so that its room is reused from line to line.
    std::string m_line;
};

}  // namespace kesk::vd
