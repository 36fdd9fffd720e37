#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The second list service's query protocol: one query socket at the game port + 123 that answers status queries,
// pings and the master's verification query, and sends heartbeats to the master servers with a growing interval.
// The state is process-wide, so only one such service exists at a time.
namespace kesk::matchmaking::ase {

constexpr int32_t c_aseQueryPortOffset = 123;
constexpr uint16_t c_aseMasterPort = 27900;
constexpr size_t c_aseBufferSize = 6144;
constexpr size_t c_aseMaxQuery = 4096;
// Longest reply sent as one datagram; longer ones go out in parts of 1,360 bytes plus a 4-byte reply id, each
// part starting 1,356 bytes after the previous one (its header overwrites bytes that part already carried).
constexpr size_t c_aseSingleReplyMax = 1363;
constexpr size_t c_asePartBytes = 1360;
constexpr size_t c_asePartStep = 1356;
// A text field holds at most this many characters after its length byte.
constexpr size_t c_aseMaxFieldText = 254;
// One call's work when queries keep arriving: the rest wait for the next frame, and the frame goes on.
constexpr int32_t c_aseMaxDatagramsPerProcess = 256;
// A status query of one byte draws kilobytes: each sender address gets this many at once, then this many a
// second.
constexpr uint32_t c_aseStatusBurst = 10;
constexpr uint32_t c_aseStatusPerSecond = 2;

constexpr uint32_t c_aseFirstHeartbeatInterval = 15000;
constexpr uint32_t c_aseMaxHeartbeatInterval = 1800000;
// With the fallback master the heartbeat that leaves this interval behind is followed by a day's pause.
constexpr uint32_t c_aseFallbackPauseInterval = 120000;
constexpr uint32_t c_aseFallbackPause = 86400000;

// Flags of a player record: which fields follow, in this order.
constexpr uint8_t c_asePlayerName = 1, c_asePlayerTeam = 2, c_asePlayerSkin = 4, c_asePlayerScore = 8,
                  c_asePlayerPing = 16, c_asePlayerTime = 32;

// Verification constants the master checks against.
constexpr uint32_t c_aseShuffleSeed = 0x2F6B1D35u;
constexpr uint32_t c_aseShuffleMultiplier = 1103515245u;
constexpr uint32_t c_aseShuffleAddend = 12345u;
constexpr uint32_t c_aseVerifyStart1 = 0x6D2B79F5u;
constexpr uint32_t c_aseVerifyStart2 = 0x1B873593u;
constexpr uint32_t c_aseVerifyAddend1 = 0x9E3779B9u;
constexpr uint32_t c_aseVerifyAddend2 = 0x7F4A7C15u;

struct AseMaster {
    std::string host;  // resolved when the service starts; empty: no such master (and no name lookup)
    uint16_t port = c_aseMasterPort;
};

struct AseMasterServers {
    AseMaster primary;
    AseMaster secondary;
    // Dotted IPv4 address used, at the primary's port, when the primary's name does not resolve; empty: none.
    std::string primaryFallback;
};

// Where heartbeats go. Empty by default: without masters nothing is resolved and no heartbeat is sent.
// Takes effect at the next start of the service.
void setAseMasterServers(const AseMasterServers& masters);
const AseMasterServers& getAseMasterServers();
// The name the service lists the server under, at most 7 characters ("vd2740" by default).
void setAseGameName(std::string_view name);
const char* getAseGameName();

// Opens and binds the query socket; false with the error text set on failure.
bool aseInit(int32_t gamePort, bool useMaster, const std::string& address);
// Answers every waiting query and sends a heartbeat when one is due: 0 when not initialised, else 1.
int32_t aseProcess();
// -999 when not initialised or without a socket, 0 when it is not yet time (or there is no master), else the
// result of the send to the primary master.
int32_t aseSendHeartbeat(int socket, int32_t queryPort, const char* gameName);
// False only when asked to create the missing socket and that fails.
bool aseResolveMaster(bool createSocket);
void aseShutdown();

bool aseIsInitialised();
// The last error: "socket failed", "bind failed" or "not initialized".
const char* aseGetError();
// The bound query port; 0 before the first successful start.
int32_t aseGetQueryPort();
// When the next heartbeat is due, in milliseconds of the program clock; 0 before the first one.
uint32_t aseGetNextHeartbeat();
// One row of the verification table (8 bytes).
const uint8_t* aseVerificationRow(uint8_t row);
// The answer to a verification query for its 8 bytes after the 'v'.
uint32_t aseVerificationValue(const uint8_t* bytes);

// 256 rows of 8 bytes; each column is a permutation of 0 to 255.
using AseVerificationTable = uint8_t[256][8];
// Refills the table from the identity and shuffles it with `generator`, which keeps its state for the next time.
void aseShuffleVerificationTable(AseVerificationTable& table, uint32_t& generator);
// The verification value of 8 bytes under `table`.
uint32_t aseVerificationValue(const AseVerificationTable& table, const uint8_t* bytes);

// Reply writers: append one record to the status reply being built. A record that does not fit whole is left
// out and the writer answers false, so a reply is always well formed; outside a status reply they do nothing.
bool aseWriteStatus(std::string_view hostName, std::string_view gameType, std::string_view mapName,
                    std::string_view version, bool password, int32_t numPlayers, int32_t maxPlayers);
bool aseWriteRule(std::string_view name, std::string_view value);
// Writes the fields whose flag is set in `flags`.
bool aseWritePlayer(uint8_t flags, std::string_view name, std::string_view team, std::string_view skin,
                    std::string_view score, std::string_view ping, std::string_view time);

}  // namespace kesk::matchmaking::ase
