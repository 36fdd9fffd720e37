/*
 * Answers status queries on one UDP socket and announces the server to a master with heartbeats.
 * queryReportInit binds the socket and fills the one process-wide record; queryReportProcess,
 * called regularly, sends a heartbeat when due and then reads the waiting datagrams. A query
 * passes the flood checks, its keys select category callbacks, and their text gathers in a Reply
 * that is sent in datagrams cut between pairs. The exit heartbeat must be sent before
 * queryReportShutdown, which closes the socket. Nothing here locks the record, so its calls belong
 * on one thread.
 */
#include "Matchmaking/QueryReport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Engine/Core/LogMessage.h"
#include "Matchmaking/SourceLimiter.h"

namespace kesk::matchmaking::gamespy {

namespace {

struct QueryReportRecord {
    int querySocket = -1;
    int heartbeatSocket = -1;
    char gameName[64] = {};
    char secretKey[128] = {};
    QueryReportCallback basic = nullptr;
    QueryReportCallback info = nullptr;
    QueryReportCallback rules = nullptr;
    QueryReportCallback players = nullptr;
    // 0 stands for none sent yet and makes the next check send one at once.
    uint32_t lastHeartbeat = 0;
    // Raised before each answer, so the first query after a start is answered as number 2.
    int32_t queryId = 1;
    int32_t packetNumber = 0;
    // 0 marks a record that is shut down; the receive loop and the closing of the socket both test
    // it.
    int32_t queryPort = 0;
    // 0 when the quick phase is off, else the number of the next quick heartbeat, from 1 to 10.
    int8_t quickHeartbeats = 0;
    sockaddr_in masterAddress{};
    bool masterKnown = false;
    // Time of the last query that passed the flood checks; refused ones do not move it.
    uint32_t lastQueryTime = 0;
    uint32_t weight = 0;
    void* user = nullptr;
};

QueryReportRecord g_record;
SourceLimiter g_sources({10, c_queryReportSourceDecayPerSecond, c_queryReportSourceWeight});
// Read only by queryReportInit, so a change does not reach a record that is already open.
std::string g_masterHost;
uint16_t g_masterPort = c_queryReportMasterPort;
QueryReportClock g_clock = nullptr;

// Bounds one frame's work when datagrams keep arriving faster than they are answered; the rest wait a frame.
constexpr int32_t c_maxDatagramsPerCall = 256;

// Both intervals are in milliseconds: five minutes, and 30 seconds during the quick phase.
constexpr uint32_t c_heartbeatInterval = 300000;
constexpr uint32_t c_quickHeartbeatInterval = 30000;
constexpr int8_t c_quickHeartbeatCount = 10;

// The reply being gathered for one query and where it goes.
struct Reply {
    std::string text;
    sockaddr_in to{};
};

uint32_t systemMilliseconds() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    // Cut to 32 bits, the count wraps about every 49.7 days, so times are compared by unsigned
    // difference.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u);
}

// Cuts a long text and always ends it with a NUL: the 64-byte game name keeps 63 characters. A
// null source gives an empty text.
void copyText(char* destination, size_t size, const char* source) {
    std::snprintf(destination, size, "%s", source ? source : "");
}

// A dotted address first; only a text that is not one is looked up as a host name.
bool resolveIPv4(const std::string& host, in_addr& out) {
    if (::inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // This lookup can block, so it belongs in the start and not in the per-frame calls.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    // The first address found is taken; the others are not tried.
    out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

void sendText(int socket, const std::string& text, const sockaddr_in& to) {
    if (socket < 0) return;
    // Send errors are not the sender's concern: the peer asks again.
    (void)::sendto(socket, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void closeRecordSockets() {
    // Needs the port number still in place, so queryReportShutdown clears it only afterwards.
    if (g_record.queryPort != 0 && g_record.querySocket >= 0) ::close(g_record.querySocket);
    // After a start both members hold the same descriptor. Closing it twice could hit a descriptor
    // opened elsewhere in between.
    if (g_record.heartbeatSocket >= 0 && g_record.heartbeatSocket != g_record.querySocket)
        ::close(g_record.heartbeatSocket);
    g_record.querySocket = -1;
    g_record.heartbeatSocket = -1;
}

void queryReportSendHeartbeat(int32_t stateChanged) {
    if (g_record.heartbeatSocket < 0) return;
    std::string text = "\\heartbeat\\" + std::to_string(g_record.queryPort) + "\\gamename\\" + g_record.gameName;
    // 0 is a plain heartbeat, 1 a changed state and 2 the exit; a 2 on port 28900 gives
    // "\heartbeat\28900\gamename\<name>\statechanged\2".
    if (stateChanged != 0) text += "\\statechanged\\" + std::to_string(stateChanged);
    if (g_record.masterKnown) sendText(g_record.heartbeatSocket, text, g_record.masterAddress);
    // Stamped even when no master is known; otherwise the time would stay 0 and every check would
    // build the text again.
    g_record.lastHeartbeat = queryReportNow();
}

void queryReportCheckHeartbeat() {
    if (g_record.heartbeatSocket < 0) return;
    const uint32_t now = queryReportNow();
    const uint32_t elapsed = now - g_record.lastHeartbeat;
    // With the last heartbeat at 1,000, one goes out from 301,001 on. A clock reading below the
    // last time also sends at once, which sets the stamp to the new clock.
    if (elapsed > c_heartbeatInterval || g_record.lastHeartbeat == 0 || now < g_record.lastHeartbeat) {
        queryReportSendHeartbeat(0);
    } else if (g_record.quickHeartbeats > 0 && elapsed > c_quickHeartbeatInterval) {
        queryReportSendHeartbeat(0);
        // The counter starts at 1, so the tenth quick heartbeat takes it to 11 and ends the phase;
        // after that only the long interval counts.
        ++g_record.quickHeartbeats;
        if (g_record.quickHeartbeats > c_quickHeartbeatCount) g_record.quickHeartbeats = 0;
    }
}

void queryReportFlush(Reply& reply) {
    // An empty reply uses up no packet number.
    if (reply.text.empty()) return;
    ++g_record.packetNumber;
    // The second datagram of query 5 ends in "\queryid\5.2", which lets the receiver put the parts
    // in order. This trailer comes on top of the flush length.
    reply.text += "\\queryid\\" + std::to_string(g_record.queryId) + "." + std::to_string(g_record.packetNumber);
    sendText(g_record.querySocket, reply.text, reply.to);
    reply.text.clear();
}

void queryReportAppend(Reply& reply, std::string_view piece) {
    while (!piece.empty()) {
        if (reply.text.size() + piece.size() < c_queryReportFlushLength) {
            reply.text += piece;
            return;
        }
        // Fits a datagram of its own, so what has gathered is sent and this piece starts the next
        // one.
        if (piece.size() < c_queryReportFlushLength + 1) {
            queryReportFlush(reply);
            reply.text.assign(piece);
            return;
        }
        // Too long for one datagram: cut before the last key that starts within the limit, so that no datagram
        // splits a pair.
        size_t cut = std::string_view::npos;
        size_t backslashes = 0;
        for (size_t i = 0; i < c_queryReportFlushLength; ++i) {
            if (piece[i] != '\\') continue;
            // Backslashes alternate between starting a key and starting a value: in "\a\1\b\2"
            // those at 0 and 4 start keys. This holds only if the piece begins with a key and no
            // value contains a backslash, which is why GameSpyHost writes '/' instead.
            if (backslashes % 2 == 0) cut = i;
            ++backslashes;
        }
        // No later key starts within the limit, so there is no place to cut between pairs, and the
        // rest of the piece is dropped.
        if (cut == std::string_view::npos || cut == 0) return;
        // The front part is shorter than the limit, so this call takes one of the two branches
        // above and goes no deeper.
        queryReportAppend(reply, piece.substr(0, cut));
        piece.remove_prefix(cut);
    }
}

void queryReportCallCategory(Reply& reply, QueryReportCallback callback) {
    if (!callback) return;
    char buffer[c_queryReportBufferSize];
    for (;;) {
        // The callbacks append to what they find, so each round must begin with an empty text.
        buffer[0] = '\0';
        callback(buffer, c_queryReportBufferSize, g_record.user);
        buffer[c_queryReportBufferSize - 1] = '\0';
        const size_t length = std::strlen(buffer);
        // The only way out of the loop: a callback has to answer empty once its category has been
        // sent.
        if (length == 0) return;
        queryReportAppend(reply, std::string_view(buffer, length));
    }
}

void queryReportAnswerEcho(Reply& reply, std::string_view value) {
    if (value.size() > c_queryReportMaxEcho) return;
    std::string piece = "\\echoresponse\\";
    piece += value;
    queryReportAppend(reply, piece);
}

// The closing datagram; a challenge too long to answer ends the reply without it.
void queryReportAnswerValidate(Reply& reply, const std::string_view* challenge) {
    // A null pointer means that no challenge came, which differs from a challenge with an empty
    // value.
    if (challenge) {
        if (challenge->size() > c_queryReportMaxChallenge) return;
        uint8_t data[c_queryReportMaxChallenge];
        // Enciphers a copy, since the challenge is a view into the received datagram.
        std::memcpy(data, challenge->data(), challenge->size());
        queryReportEncipher(data, challenge->size(), g_record.secretKey);
        std::string piece = "\\validate\\";
        queryReportBase64(data, challenge->size(), piece);
        // The weight already includes the 10 added for this query.
        piece += "\\weight\\" + std::to_string(g_record.weight);
        queryReportAppend(reply, piece);
    }
    queryReportAppend(reply, "\\final\\");
    queryReportFlush(reply);
}

void queryReportParseQuery(std::string_view text, const sockaddr_in& sender) {
    // Such a datagram is dropped before anything is counted or answered.
    if (!text.empty() && text.front() == ';') return;
    ++g_record.queryId;
    g_record.packetNumber = 0;
    // Any query that gets this far ends the quick phase, even one that is refused below.
    if (g_record.quickHeartbeats > 0) g_record.quickHeartbeats = 0;

    // A reply of another server: answering it, even with a refusal, would have two servers answer each other.
    std::string_view value;
    if (queryReportFindKey(text, "queryid", value)) return;

    const uint32_t now = queryReportNow();
    g_record.weight =
        SourceLimiter::decayed(g_record.weight, now - g_record.lastQueryTime, c_queryReportFloodDecayPerSecond);
    // Two limits apply, one for all senders together and one per source address. Once the overall
    // one is reached, the source is not looked at. The refusal is a few bytes long and calls no
    // callback.
    if (g_record.weight >= c_queryReportFloodWeight || !g_sources.admit(sender.sin_addr.s_addr, now)) {
        sendText(g_record.querySocket, "\\f\\", sender);
        return;
    }
    g_record.lastQueryTime = now;
    g_record.weight += 10;

    Reply reply;
    reply.text.reserve(c_queryReportBufferSize);
    reply.to = sender;
    // Keys are acted on in this order, whatever their order in the query, and at most four of them.
    static constexpr std::string_view c_keys[] = {"echo", "status", "basic", "info", "rules", "players", "secure"};
    const QueryReportCallback categories[] = {g_record.basic, g_record.info, g_record.rules, g_record.players};
    int32_t found = 0;
    std::string_view challenge;
    bool haveChallenge = false;
    for (std::string_view key : c_keys) {
        // With echo, basic, info and rules in one query, players and secure are no longer looked
        // at.
        if (found >= 4) break;
        if (!queryReportFindKey(text, key, value)) continue;
        ++found;
        if (key == "echo") {
            queryReportAnswerEcho(reply, value);
        } else if (key == "status") {
            for (QueryReportCallback category : categories) queryReportCallCategory(reply, category);
            // With its own count this makes at least four, so the loop ends and the categories are
            // not sent a second time.
            found += 3;
        } else if (key == "basic") {
            queryReportCallCategory(reply, g_record.basic);
        } else if (key == "info") {
            queryReportCallCategory(reply, g_record.info);
        } else if (key == "rules") {
            queryReportCallCategory(reply, g_record.rules);
        } else if (key == "players") {
            queryReportCallCategory(reply, g_record.players);
        } else {
            // Kept for the end, because the validation belongs to the closing text, after all
            // categories.
            challenge = value;
            haveChallenge = true;
        }
    }
    queryReportAnswerValidate(reply, haveChallenge ? &challenge : nullptr);
}

void queryReportReceive() {
    for (int32_t handled = 0; handled < c_maxDatagramsPerCall; ++handled) {
        // A callback may have shut the record down.
        if (g_record.queryPort == 0 || g_record.querySocket < 0) return;
        pollfd waiting{g_record.querySocket, POLLIN, 0};
        // A timeout of 0 only asks whether something is waiting; the frame never pauses here.
        if (::poll(&waiting, 1, 0) <= 0 || waiting.revents == 0) return;
        char datagram[c_queryReportMaxQuery + 1];
        sockaddr_in sender{};
        socklen_t senderLength = sizeof(sender);
        const ssize_t received = ::recvfrom(g_record.querySocket, datagram, c_queryReportMaxQuery, 0,
                                            reinterpret_cast<sockaddr*>(&sender), &senderLength);
        // A failed receive still uses up one of the rounds, so a lasting socket error cannot hold
        // the loop.
        if (received < 0) continue;
        datagram[received] = '\0';
        // The text ends at the first NUL byte; anything behind it in the datagram is ignored.
        queryReportParseQuery(std::string_view(datagram, std::strlen(datagram)), sender);
    }
}

}  // namespace

void setQueryReportMasterHost(const std::string& host, uint16_t port) {
    g_masterHost = host;
    g_masterPort = port;
}

const std::string& getQueryReportMasterHost() { return g_masterHost; }
uint16_t getQueryReportMasterPort() { return g_masterPort; }

void setQueryReportClock(QueryReportClock clock) { g_clock = clock; }

// Every time in this code comes from here, so a clock that is set governs both heartbeats and
// flood decay. Without one the system time is used.
uint32_t queryReportNow() { return g_clock ? g_clock() : systemMilliseconds(); }

int32_t queryReportInit(const char* address, int32_t port, const char* gameName, const char* secretKey,
                        QueryReportCallback basic, QueryReportCallback info, QueryReportCallback rules,
                        QueryReportCallback players, void* user) {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        VD_LOG(orn2::c_DTWarning) << "query report: no socket: " << std::strerror(errno);
        return 1;
    }
    // Readiness is tested before each receive, but a receive must never stall the frame.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags >= 0) ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    const std::string host = address ? address : "";
    bool addressKnown = true;
    // If the address does not resolve, no port is tried and the start fails with 2.
    if (!host.empty()) addressKnown = resolveIPv4(host, local.sin_addr);

    int32_t boundPort = -1;
    // Takes the first free port from the base upwards: with 28000 busy it goes on to 28001.
    for (int32_t i = 0; addressKnown && i < c_queryReportPortTries && boundPort < 0; ++i) {
        // Added in 64 bits, so a base close to the int32_t limit cannot overflow.
        const int64_t candidate = static_cast<int64_t>(port) + i;
        if (candidate < 0 || candidate > 65535) continue;
        local.sin_port = htons(static_cast<uint16_t>(candidate));
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0)
            boundPort = static_cast<int32_t>(candidate);
    }
    if (boundPort < 0) {
        VD_LOG(orn2::c_DTWarning) << "query report: could not bind " << (host.empty() ? "any address" : host)
                                  << " on ports " << port << " to " << static_cast<int64_t>(port) + 99;
        ::close(socket);
        return 2;
    }
    // Port 0 lets the system choose. The real number is needed for the heartbeat text, and because
    // a stored 0 would mean a closed record.
    if (boundPort == 0) {
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            boundPort = ntohs(bound.sin_port);
    }

    // The old record is given up only now that the new socket is bound, so a failed start leaves a
    // running one untouched.
    closeRecordSockets();
    // Also resets the heartbeat time, so the next check announces the server at once.
    g_record = QueryReportRecord();
    g_record.querySocket = socket;
    g_record.heartbeatSocket = socket;
    copyText(g_record.gameName, sizeof(g_record.gameName), gameName);
    copyText(g_record.secretKey, sizeof(g_record.secretKey), secretKey);
    g_record.basic = basic;
    g_record.info = info;
    g_record.rules = rules;
    g_record.players = players;
    g_record.user = user;
    g_record.queryPort = boundPort;
    g_record.quickHeartbeats = 1;
    g_sources.clear();

    // No master configured: heartbeats are dropped, and nothing is looked up.
    g_record.masterAddress.sin_family = AF_INET;
    g_record.masterAddress.sin_port = htons(g_masterPort);
    // Resolved once per start; if the lookup fails, heartbeats go nowhere until the next start.
    g_record.masterKnown = !g_masterHost.empty() && resolveIPv4(g_masterHost, g_record.masterAddress.sin_addr);
    return 0;
}

void queryReportProcess() {
    queryReportCheckHeartbeat();
    queryReportReceive();
}

void queryReportProcessNoHeartbeat() { queryReportReceive(); }

void queryReportSendStateChanged() { queryReportSendHeartbeat(1); }

void queryReportSendExiting() { queryReportSendHeartbeat(2); }

void queryReportShutdown() {
    closeRecordSockets();
    g_record.lastHeartbeat = 0;
    g_record.queryPort = 0;
    // Clearing the callbacks and the user pointer leaves no reference to the service object, which
    // may be destroyed next.
    g_record.basic = g_record.info = g_record.rules = g_record.players = nullptr;
    g_record.user = nullptr;
}

bool queryReportIsOpen() { return g_record.querySocket >= 0; }
int32_t queryReportGetQueryPort() { return g_record.queryPort; }
int32_t queryReportGetQueryId() { return g_record.queryId; }
uint32_t queryReportGetWeight() { return g_record.weight; }

void queryReportEncipher(uint8_t* data, size_t length, std::string_view key) {
    uint8_t state[256];
    for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (size_t i = 0; i < 256; ++i) {
        // The key repeats over the 256 steps; an empty one is handled apart because the modulo
        // would divide by zero.
        const uint8_t k = key.empty() ? 0 : static_cast<uint8_t>(key[i % key.size()]);
        j = static_cast<uint8_t>(j + state[i] + k);
        std::swap(state[i], state[j]);
    }
    uint8_t x = 0;
    uint8_t y = 0;
    for (size_t n = 0; n < length; ++n) {
        // Unlike plain RC4, the index advances by the text byte plus one, so the byte must be read
        // before it is changed below: a first byte of 65 moves x to 66. The key stream thus
        // depends on the text, and a second pass does not in general restore it.
        x = static_cast<uint8_t>(x + data[n] + 1);
        y = static_cast<uint8_t>(y + state[x]);
        std::swap(state[x], state[y]);
        data[n] ^= state[static_cast<uint8_t>(state[x] + state[y])];
    }
}

void queryReportBase64(const uint8_t* data, size_t length, std::string& out) {
    static constexpr char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < length; i += 3) {
        const uint32_t b0 = data[i];
        // Bytes missing from the last group count as 0 and no '=' is written: the single byte 0x4D
        // gives "TQAA", where standard Base64 gives "TQ==".
        const uint32_t b1 = i + 1 < length ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < length ? data[i + 2] : 0;
        const uint32_t group = b0 << 16 | b1 << 8 | b2;
        out += c_alphabet[group >> 18 & 63];
        out += c_alphabet[group >> 12 & 63];
        out += c_alphabet[group >> 6 & 63];
        out += c_alphabet[group & 63];
    }
}

bool queryReportFindKey(std::string_view text, std::string_view key, std::string_view& value) {
    std::string marker = "\\";
    marker += key;
    marker += '\\';
    // The marker includes the closing backslash, so "\info" at the very end of a query is not
    // found.
    const size_t at = text.find(marker);
    if (at == std::string_view::npos) return false;
    value = text.substr(at + marker.size());
    // The value runs to the next backslash or to the end: "echo" in "\echo\hi\info\" gives "hi".
    // It is a view into `text` and lasts no longer than that.
    value = value.substr(0, value.find('\\'));
    return true;
}

}  // namespace kesk::matchmaking::gamespy
