/*
 * Answers server queries on one UDP socket and sends heartbeats to at most two master servers.
 * aseInit binds the socket, shuffles the verification table and resolves the masters; aseProcess
 * must then be called regularly to handle waiting datagrams and send a heartbeat when one is due.
 * Queries are received into the same global buffer in which replies are built, and ASEHost's
 * callbacks extend a status reply through the aseWrite functions. All state is file-wide and has
 * no locking, so the calls belong on one thread.
 */
#include "Matchmaking/ASEProtocol.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Engine/Core/LittleEndian.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Net/UDPSocket.h"
#include "Matchmaking/ASEHost.h"
#include "Matchmaking/SourceLimiter.h"

namespace kesk::matchmaking::ase {

namespace {

using orn2::loadLE32;
using orn2::storeLE32;

constexpr int c_socketAttempts = 8;
constexpr int c_bindAttempts = 64;
// Failures on a specific address before binding falls back to any address.
constexpr int c_bindFailuresOnAddress = 33;
constexpr int c_blockingAttempts = 8;
constexpr size_t c_pingMaxLength = 19;
constexpr size_t c_verifyQueryLength = 9;
// The split may append one zero byte after the reply.
constexpr size_t c_replyCapacity = c_aseBufferSize - 1;
constexpr size_t c_gameNameCapacity = 8;

AseMasterServers g_masters;

bool g_initialised = false;
int g_socket = -1;
int32_t g_gamePort = 0;
int32_t g_queryPort = 0;
bool g_useMaster = false;
bool g_pollingMode = false;
sockaddr_in g_primary{};
bool g_hasPrimary = false;
sockaddr_in g_secondary{};
bool g_hasSecondary = false;
bool g_fallback = false;
uint32_t g_heartbeatInterval = c_aseFirstHeartbeatInterval;
// Zero means that no heartbeat has been scheduled yet.
uint32_t g_nextHeartbeat = 0;
uint32_t g_replyId = 0;
const char* g_error = "";
char g_gameName[c_gameNameCapacity] = "vd2740";
AseVerificationTable g_verifyTable;
uint32_t g_generator = c_aseShuffleSeed;
uint8_t g_buffer[c_aseBufferSize];
SourceLimiter g_statusSources({10, 10 * c_aseStatusPerSecond, 10 * c_aseStatusBurst});

// The status reply being built in `g_buffer`.
bool g_building = false;
size_t g_replyLength = 0;

// One step of a linear congruential generator. The result uses bits 16 to 30, giving 0 to 32767,
// because the low bits of such generators repeat after short periods.
uint32_t nextRandom(uint32_t& generator) {
    generator = generator * c_aseShuffleMultiplier + c_aseShuffleAddend;
    return (generator >> 16) & 0x7FFF;
}

// The fraction is dropped before scaling, so the clock moves in steps of 1000: 12.9 seconds gives
// 12000. The value wraps at 32 bits, so times must be compared by their signed difference.
uint32_t nowMilliseconds() {
    const double seconds = orn2::io::getSystemTime();
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds) * 1000u);
}

void closeSocket() {
    if (g_socket >= 0) ::close(g_socket);
    g_socket = -1;
}

bool createSocket() {
    for (int attempt = 0; attempt < c_socketAttempts; ++attempt) {
        g_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (g_socket >= 0) return true;
    }
    g_socket = -1;
    return false;
}

bool bindTo(const in_addr& address, int32_t port) {
    // A game port near the top of the range must not wrap into some other port.
    if (port <= 0 || port > 65535) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = htons(static_cast<uint16_t>(port));
    return ::bind(g_socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
}

// Takes the first IPv4 result and writes to out only on success. The port is set by hand because
// the lookup is given no service name.
bool resolveName(const std::string& host, uint16_t port, sockaddr_in& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    if (found->ai_addrlen >= sizeof(sockaddr_in) && found->ai_addr->sa_family == AF_INET) {
        std::memcpy(&out, found->ai_addr, sizeof(sockaddr_in));
        out.sin_port = htons(port);
        ok = true;
    }
    ::freeaddrinfo(found);
    return ok;
}

// The zero timeout makes this a check that never waits.
bool readable() {
    pollfd entry{};
    entry.fd = g_socket;
    entry.events = POLLIN;
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

// Appends a text field: a length byte (characters + 1), then at most 254 characters.
void putField(std::string_view text) {
    // "abc" is stored as the byte 4 and three characters, an empty text as the single byte 1.
    // Nothing is checked here, so callers must have asked fits first.
    const size_t n = std::min(text.size(), c_aseMaxFieldText);
    g_buffer[g_replyLength++] = static_cast<uint8_t>(n + 1);
    std::memcpy(g_buffer + g_replyLength, text.data(), n);
    g_replyLength += n;
}

// Must cut long texts exactly as putField does, or the room checked would differ from the room
// used.
size_t fieldSize(std::string_view text) { return 1 + std::min(text.size(), c_aseMaxFieldText); }

// Also false while no status reply is being built, which makes the write functions refuse calls at
// other times. The reserve is room that must remain free after the write.
bool fits(size_t bytes, size_t reserve) { return g_building && g_replyLength + bytes + reserve <= c_replyCapacity; }

void sendTo(const sockaddr_in& to, const void* data, size_t n) {
    ::sendto(g_socket, data, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

// Sends a short reply as it is and splits a longer one, with a shared id after the bytes of each
// part. Each later part gets its header written over the last four bytes already sent, which saves
// copying. This needs c_asePartBytes to be c_asePartStep + 4: less would lose reply bytes, more
// would repeat some.
void sendStatusReply(const sockaddr_in& to, size_t n) {
    if (n <= c_aseSingleReplyMax) {
        sendTo(to, g_buffer, n);
        return;
    }
    // The running sum usually changes the id from one split reply to the next, while it stays the
    // same for all parts of one reply.
    g_replyId += 11 + loadLE32(reinterpret_cast<const uint8_t*>(&to.sin_addr)) + g_nextHeartbeat;
    uint8_t id[4];
    storeLE32(id, g_replyId);
    size_t offset = 0;
    size_t remaining = n;
    // After the first part, remaining includes the four header bytes, so four or less means that
    // no reply text is left to send.
    while (remaining > 4) {
        size_t partLength = std::min(remaining, c_asePartBytes);
        iovec pieces[2] = {{g_buffer + offset, partLength}, {id, sizeof(id)}};
        msghdr message{};
        message.msg_name = const_cast<sockaddr_in*>(&to);
        message.msg_namelen = sizeof(to);
        message.msg_iov = pieces;
        message.msg_iovlen = 2;
        ::sendmsg(g_socket, &message, 0);
        if (remaining <= c_asePartStep) break;
        remaining -= c_asePartStep;
        // Read from the header of the part just sent, so the last character counts up from "EYE1"
        // to "EYE2", "EYE3" and so on.
        const uint8_t previous = g_buffer[offset + 3];
        offset += c_asePartStep;
        g_buffer[offset] = 'E';
        g_buffer[offset + 1] = 'Y';
        g_buffer[offset + 2] = 'E';
        g_buffer[offset + 3] = static_cast<uint8_t>(previous + 1);
        if (remaining == 4) {
            // A header alone still goes out, with one zero byte after it.
            g_buffer[offset + 4] = 0;
            // The message still points at pieces, so replacing the first piece is enough to send
            // again with the same id.
            pieces[0] = {g_buffer + offset, 5};
            ::sendmsg(g_socket, &message, 0);
            break;
        }
    }
}

// Builds the reply in a fixed order: header, game name, port, server status, rules, end byte,
// players. The query in g_buffer is overwritten, which is fine because only the sender's address
// is still needed.
void answerStatus(const sockaddr_in& from) {
    g_building = true;
    g_replyLength = 0;
    std::memcpy(g_buffer, "EYE1", 4);
    g_replyLength = 4;
    putField(g_gameName);
    putField(std::to_string(g_gamePort));
    ASEHost::statusCallback();
    ASEHost::rulesCallback();
    // A field's length byte counts itself, so 1 reads as an empty name and ends the rules.
    // aseWriteRule keeps this byte free.
    g_buffer[g_replyLength++] = 1;
    ASEHost::playersCallback();
    g_building = false;
    sendStatusReply(from, g_replyLength);
}

void handleDatagram(size_t n, const sockaddr_in& from) {
    if (n == 0) return;
    switch (g_buffer[0]) {
        case 'p':
            // A ping is echoed with only its first letter changed, so the answer is as long as the
            // query.
            if (n > c_pingMaxLength) return;
            g_buffer[0] = 'P';
            sendTo(from, g_buffer, n);
            return;
        case 's':
            // A status reply can be far larger than its query, so each source address is limited.
            // The port plays no part, so all queries from one address share a limit.
            if (!g_statusSources.admit(from.sin_addr.s_addr, nowMilliseconds())) return;
            answerStatus(from);
            return;
        case 'v': {
            // The query is the letter and eight bytes to be hashed. It is answered only while
            // masters are in use and the primary is known.
            if (n != c_verifyQueryLength || !g_useMaster || !g_hasPrimary) return;
            // Compares three of the four address bytes, so any host in the primary master's /24
            // network gets an answer.
            if (std::memcmp(&from.sin_addr, &g_primary.sin_addr, 3) != 0) return;
            uint8_t answer[5];
            answer[0] = 'V';
            storeLE32(answer + 1, aseVerificationValue(g_buffer + 1));
            sendTo(from, answer, sizeof(answer));
            return;
        }
        default:
            return;
    }
}

}  // namespace

void setAseMasterServers(const AseMasterServers& masters) { g_masters = masters; }

const AseMasterServers& getAseMasterServers() { return g_masters; }

// Keeps at most seven characters and the closing zero: "vd2740demo" becomes "vd2740d".
void setAseGameName(std::string_view name) {
    const size_t n = std::min(name.size(), c_gameNameCapacity - 1);
    std::memcpy(g_gameName, name.data(), n);
    g_gameName[n] = '\0';
}

const char* getAseGameName() { return g_gameName; }

// Can be called again at any time, since it first closes the old socket. After a failure the
// protocol stays uninitialised and aseGetError tells which step failed.
bool aseInit(int32_t gamePort, bool useMaster, const std::string& address) {
    closeSocket();
    g_initialised = false;

    in_addr any{};
    any.s_addr = htonl(INADDR_ANY);
    in_addr bindAddress = any;
    bool specific = ::inet_pton(AF_INET, address.c_str(), &bindAddress) == 1;
    // A text that is not a numeric IPv4 address, an empty one included, means binding to any
    // address.
    if (!specific) bindAddress = any;
    g_gamePort = gamePort;
    // Avoids signed overflow. The value -1 is refused by bindTo and never incremented below, so
    // such a game port ends in "bind failed".
    const int32_t firstPort = gamePort > INT32_MAX - c_aseQueryPortOffset ? -1 : gamePort + c_aseQueryPortOffset;

    // The generator keeps its state between calls, so a second aseInit shuffles differently from
    // the first.
    aseShuffleVerificationTable(g_verifyTable, g_generator);
    g_statusSources.clear();

    if (!createSocket()) {
        g_error = "socket failed";
        return false;
    }

    int32_t port = firstPort;
    bool bound = false;
    int failures = 0;
    // Tries successive ports. With a specific address the first 33 attempts cover firstPort to
    // firstPort + 32; the search then restarts at firstPort on any address with the 31 attempts
    // left.
    for (int attempt = 0; attempt < c_bindAttempts && !bound; ++attempt) {
        if (bindTo(specific ? bindAddress : any, port)) {
            bound = true;
            break;
        }
        ++failures;
        if (specific && failures == c_bindFailuresOnAddress) {
            specific = false;
            port = firstPort;
        } else if (port >= 0) {
            ++port;
        }
    }
    if (!bound) {
        closeSocket();
        g_error = "bind failed";
        return false;
    }
    // May be higher than the first port tried. Heartbeats announce this value, so it has to be the
    // port really bound.
    g_queryPort = port;

    // Polling is assumed until the socket accepts non-blocking mode. If it never does, aseProcess
    // checks readable before each receive.
    g_pollingMode = true;
    for (int attempt = 0; attempt < c_blockingAttempts; ++attempt)
        if (network::setSocketBlocking(g_socket, false)) {
            g_pollingMode = false;
            break;
        }

    // The result can be ignored: with false the call cannot fail, and queries are answered even if
    // no master was found.
    if (useMaster) aseResolveMaster(false);

    g_useMaster = useMaster;
    g_initialised = true;
    return true;
}

// Looks up both masters afresh and restarts the heartbeat interval at its first value. The lookups
// can block, so this does not belong in a regular update. An unresolved master is not an error;
// false is returned only if a requested socket cannot be created.
bool aseResolveMaster(bool createIfMissing) {
    g_hasPrimary = false;
    g_hasSecondary = false;
    g_fallback = false;
    const AseMaster& primary = g_masters.primary;
    if (!primary.host.empty())
        for (int attempt = 0; attempt < 2 && !g_hasPrimary; ++attempt)
            g_hasPrimary = resolveName(primary.host, primary.port, g_primary);
    // After two failed lookups a numeric address stands in for the primary, with the same port.
    // g_fallback records this because it changes the heartbeat timing.
    if (!g_hasPrimary && !g_masters.primaryFallback.empty()) {
        sockaddr_in fallback{};
        fallback.sin_family = AF_INET;
        fallback.sin_port = htons(primary.port);
        if (::inet_pton(AF_INET, g_masters.primaryFallback.c_str(), &fallback.sin_addr) == 1) {
            g_primary = fallback;
            g_hasPrimary = true;
            g_fallback = true;
        }
    }
    const AseMaster& secondary = g_masters.secondary;
    if (!secondary.host.empty()) g_hasSecondary = resolveName(secondary.host, secondary.port, g_secondary);

    if (createIfMissing && g_socket < 0 && !createSocket()) {
        g_error = "socket failed";
        return false;
    }
    g_heartbeatInterval = c_aseFirstHeartbeatInterval;
    return true;
}

int32_t aseProcess() {
    if (!g_initialised) {
        g_error = "not initialized";
        return 0;
    }
    // The limit keeps a steady stream of datagrams from holding the caller here. What is left
    // waits in the socket for the next call.
    for (int32_t handled = 0; handled < c_aseMaxDatagramsPerProcess; ++handled) {
        if (g_pollingMode && !readable()) break;
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t n = ::recvfrom(g_socket, g_buffer, c_aseMaxQuery, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            // An interrupted receive is tried again but uses up one pass. Any other error,
            // including an empty queue, ends the loop.
            if (errno == EINTR) continue;
            break;
        }
        if (fromLength < sizeof(from) || from.sin_family != AF_INET) continue;
        handleDatagram(static_cast<size_t>(n), from);
    }
    if (g_useMaster) aseSendHeartbeat(g_socket, g_queryPort, g_gameName);
    return 1;
}

// Returns -999 when not ready, 0 when no master is known or no heartbeat is due, and otherwise the
// result of the last send. With two masters that is the primary's, so a failure on the secondary
// does not show.
int32_t aseSendHeartbeat(int socket, int32_t queryPort, const char* gameName) {
    if (!g_initialised || socket < 0) return -999;
    if (!g_hasPrimary && !g_hasSecondary) return 0;
    const uint32_t now = nowMilliseconds();
    if (g_nextHeartbeat == 0) g_nextHeartbeat = now;
    // The signed difference stays right when the clock wraps: with 4294967000 scheduled and 704
    // now, it is 1000, so the heartbeat is due.
    if (static_cast<int32_t>(now - g_nextHeartbeat) < 0) return 0;

    // For query port 14690 and the name vd2740 the text is \hb\14690\vd2740.
    const std::string text = "\\hb\\" + std::to_string(queryPort) + "\\" + (gameName ? gameName : "");

    // Scheduled before sending, so a failed send also waits for the next turn. The current
    // interval is used first and doubled afterwards, which spaces heartbeats further apart until
    // the maximum is reached.
    g_nextHeartbeat = now + g_heartbeatInterval;
    if (g_heartbeatInterval < c_aseMaxHeartbeatInterval) g_heartbeatInterval *= 2;
    // On a fallback address, the wait just set is replaced by the pause when the doubled interval
    // equals this value.
    if (g_fallback && g_heartbeatInterval == c_aseFallbackPauseInterval) g_nextHeartbeat = now + c_aseFallbackPause;

    int32_t result = 0;
    if (g_hasSecondary)
        result = static_cast<int32_t>(::sendto(socket, text.data(), text.size(), 0,
                                               reinterpret_cast<const sockaddr*>(&g_secondary), sizeof(g_secondary)));
    if (g_hasPrimary)
        result = static_cast<int32_t>(::sendto(socket, text.data(), text.size(), 0,
                                               reinterpret_cast<const sockaddr*>(&g_primary), sizeof(g_primary)));
    return result;
}

// The heartbeat schedule is kept, so stopping and starting again does not bring the next heartbeat
// forward.
void aseShutdown() {
    if (g_initialised) closeSocket();
    g_initialised = false;
}

bool aseIsInitialised() { return g_initialised; }

const char* aseGetError() { return g_error; }

int32_t aseGetQueryPort() { return g_queryPort; }

uint32_t aseGetNextHeartbeat() { return g_nextHeartbeat; }

const uint8_t* aseVerificationRow(uint8_t row) { return g_verifyTable[row]; }

// Fills each of the eight columns with 0 to 255 and shuffles it on its own, so every column stays
// a permutation. The columns take turns drawing from one generator, so changing the loop order
// would change the table.
void aseShuffleVerificationTable(AseVerificationTable& table, uint32_t& generator) {
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 8; ++c) table[i][c] = static_cast<uint8_t>(i);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 8; ++c) {
            // Picks from the rows not yet settled, i to 255. In the last row the only choice is
            // the row itself, but a number is still drawn.
            const int k = i + static_cast<int>(nextRandom(generator) % static_cast<uint32_t>(256 - i));
            std::swap(table[i][c], table[k][c]);
        }
}

uint32_t aseVerificationValue(const uint8_t* bytes) { return aseVerificationValue(g_verifyTable, bytes); }

// Hashes exactly eight bytes in the manner of a table-driven CRC with two linked 32-bit halves.
// Each input byte, mixed with the low byte of the first half, selects a row whose eight bytes
// supply one word for each half. Sums wrap at 32 bits.
uint32_t aseVerificationValue(const AseVerificationTable& table, const uint8_t* bytes) {
    uint32_t first = c_aseVerifyStart1;
    uint32_t second = c_aseVerifyStart2;
    for (int i = 0; i < 8; ++i) {
        const uint8_t* row = table[(first & 0xFF) ^ bytes[i]];
        // The second half needs the first half's value from before this round, so it is saved
        // before being overwritten.
        const uint32_t old = first;
        first = (first >> 8) ^ loadLE32(row) ^ ((second << 24) + c_aseVerifyAddend1);
        second = (second >> 8) ^ loadLE32(row + 4) ^ ((old << 24) + c_aseVerifyAddend2);
    }
    return first + second;
}

// Writes all seven fields or none. They carry no names, so a reader can tell them apart only by
// their order.
bool aseWriteStatus(std::string_view hostName, std::string_view gameType, std::string_view mapName,
                    std::string_view version, bool password, int32_t numPlayers, int32_t maxPlayers) {
    const std::string players = std::to_string(numPlayers);
    const std::string maximum = std::to_string(maxPlayers);
    const std::string_view fields[] = {hostName, gameType, mapName, version, password ? "1" : "0", players, maximum};
    size_t size = 0;
    for (std::string_view field : fields) size += fieldSize(field);
    if (!fits(size, 0)) return false;
    for (std::string_view field : fields) putField(field);
    return true;
}

bool aseWriteRule(std::string_view name, std::string_view value) {
    // The byte that ends the rules always finds its place.
    if (!fits(fieldSize(name) + fieldSize(value), 1)) return false;
    putField(name);
    putField(value);
    return true;
}

// The flag byte tells the reader which fields follow, with bit i standing for fields[i]. Flags 5
// with the name "Bob" and an empty skin take 1 + 4 + 1 = 6 bytes. A player that does not fit is
// left out whole.
bool aseWritePlayer(uint8_t flags, std::string_view name, std::string_view team, std::string_view skin,
                    std::string_view score, std::string_view ping, std::string_view time) {
    const std::string_view fields[] = {name, team, skin, score, ping, time};
    // Only six fields exist, so higher bits are cleared to keep the flag byte from announcing a
    // field that is not written.
    flags &= 0x3F;
    size_t size = 1;
    for (int i = 0; i < 6; ++i)
        if (flags & (1u << i)) size += fieldSize(fields[i]);
    if (!fits(size, 0)) return false;
    g_buffer[g_replyLength++] = flags;
    for (int i = 0; i < 6; ++i)
        if (flags & (1u << i)) putField(fields[i]);
    return true;
}

}  // namespace kesk::matchmaking::ase
