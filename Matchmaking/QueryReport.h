#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kesk::matchmaking::gamespy {

// The server side of the first list service's UDP protocol: one query socket, heartbeats to the service's master
// and backslash-separated key/value answers to the master's and the browsers' queries. There is one record for
// the whole process; a second start replaces the first. Main thread only.

// Produces one chunk of a category's answer into `out` (cleared by the caller, `size` bytes with the NUL); the
// protocol calls again until a call leaves `out` empty.
using QueryReportCallback = void (*)(char* out, int32_t size, void* user);

constexpr uint16_t c_queryReportMasterPort = 27900;
// The longest datagram read from the query socket; longer ones are cut.
constexpr size_t c_queryReportMaxQuery = 255;
constexpr int32_t c_queryReportBufferSize = 1400;
// Replies go out as soon as they gather this many characters (plus the query id suffix).
constexpr size_t c_queryReportFlushLength = 1350;
constexpr size_t c_queryReportMaxChallenge = 128;
constexpr size_t c_queryReportMaxEcho = 50;
// The socket's flood score: 10 per answer, this much a second off, and nobody is answered while it is at the
// limit. It bounds the answers of all senders together (about 240 a second for ever) far above what a few busy
// senders get through their own guard, so that a handful of them cannot take the server off every browser.
constexpr uint32_t c_queryReportFloodWeight = 2501;
constexpr uint32_t c_queryReportFloodDecayPerSecond = 2400;
// The same score per sender address (10 per answer, 150 a second off): about 15 queries a second are answered
// for ever, and one sender's burst ends far below the socket's limit. This guard does the refusing.
constexpr uint32_t c_queryReportSourceWeight = 1000;
constexpr uint32_t c_queryReportSourceDecayPerSecond = 150;
// Ports tried from the base port on: the base port and the next 99.
constexpr int32_t c_queryReportPortTries = 100;

// The master server: a host name or dotted address, and its UDP port. Empty by default, and then heartbeats are
// dropped without any name lookup. Read by the next `queryReportInit`; tests aim it at a loopback socket.
void setQueryReportMasterHost(const std::string& host, uint16_t port = c_queryReportMasterPort);
const std::string& getQueryReportMasterHost();
uint16_t getQueryReportMasterPort();

// Milliseconds, 32 bits, allowed to wrap. Null restores the system clock (seconds x 1000 + microseconds / 1000).
using QueryReportClock = uint32_t (*)();
void setQueryReportClock(QueryReportClock clock);
uint32_t queryReportNow();

// 0 on success, 1 when no socket could be created, 2 when no port from `port` to `port` + 99 could be bound. An
// empty address binds to any address.
int32_t queryReportInit(const char* address, int32_t port, const char* gameName, const char* secretKey,
                        QueryReportCallback basic, QueryReportCallback info, QueryReportCallback rules,
                        QueryReportCallback players, void* user);
// Heartbeat timing, then every waiting datagram.
void queryReportProcess();
// Every waiting datagram, no heartbeats (the LAN).
void queryReportProcessNoHeartbeat();
void queryReportSendStateChanged();
void queryReportSendExiting();
void queryReportShutdown();

// What the record holds, for the service and for tests.
bool queryReportIsOpen();
int32_t queryReportGetQueryPort();
int32_t queryReportGetQueryId();
uint32_t queryReportGetWeight();

// The pieces of the validation answer. `queryReportEncipher` enciphers `data` in place with the key text (an
// empty key counts as one zero byte); `queryReportBase64` appends four characters per three bytes, the last group
// filled with zero bytes, without "=".
void queryReportEncipher(uint8_t* data, size_t length, std::string_view key);
void queryReportBase64(const uint8_t* data, size_t length, std::string& out);
// The value after "\\key\\" up to the next backslash or the end; false when the key does not occur.
bool queryReportFindKey(std::string_view text, std::string_view key, std::string_view& value);

}  // namespace kesk::matchmaking::gamespy
