/*
 * Asks the version-check service over plain TCP whether a newer version exists and hands the
 * outcome to a callback. `requestVersionCheck` drives it all in the calling thread: connect, send
 * the request, read until the peer closes, then pick the values out of the body. Connecting has
 * its own time limit, while sending and receiving share one deadline. Whichever step fails, the
 * callback still runs, with the values that mean no new version.
 */
#include "Platform/VersionCheck.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Engine/Core/LogMessage.h"

namespace kesk::vd {

namespace {

// Read anew by each request, so a changed port counts from the next one on.
uint16_t g_port = c_versionCheckPort;

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Held at 0 because `poll` takes a negative timeout as a wait without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

// A non-blocking connect bounded by the connect time; the socket stays non-blocking.
int connectTo(const char* host, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // Takes a dotted address only; no name is looked up, so a host name fails here.
    if (::inet_pton(AF_INET, host, &to.sin_addr) != 1) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        // The socket also turns writable when the connect has failed, so a successful `poll`
        // proves nothing alone; SO_ERROR tells the two apart.
        if (errno != EINPROGRESS || ::poll(&waiting, 1, c_versionCheckConnectMs) <= 0 ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

bool sendAll(int fd, std::string_view text, Clock::time_point deadline) {
    while (!text.empty()) {
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n > 0) {
            text.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        // A full send buffer or an interrupted call is no failure: wait for room, but only for the
        // time left.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd waiting{fd, POLLOUT, 0};
        if (::poll(&waiting, 1, millisecondsLeft(deadline)) <= 0) return false;
    }
    return true;
}

// Everything up to the peer's close, within the read time and the size limit.
bool receiveAll(int fd, std::string& answer, Clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // The peer's close is what marks the end; no content length is looked at. The request is
        // HTTP/1.0 for this reason: the connection is not expected to stay open.
        if (n == 0) return true;
        if (n > 0) {
            // Tested before appending, so the text never grows past the limit; an answer of
            // exactly that size still passes.
            if (answer.size() + static_cast<size_t>(n) > c_versionCheckMaxAnswer) return false;
            answer.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (errno != EAGAIN && errno != EINTR) return false;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, millisecondsLeft(deadline)) <= 0) return false;
    }
}

// The value after "\key\" up to the next backslash or the end; false when the key is absent.
bool findKey(std::string_view body, std::string_view key, std::string_view& value) {
    // Both backslashes belong to the marker, so looking for "newver" does not stop at
    // "\newvername\". In "\newver\1\newvername\1.2" the value for "newver" is "1".
    std::string marker = "\\";
    marker += key;
    marker += '\\';
    const size_t at = body.find(marker);
    if (at == std::string_view::npos) return false;
    value = body.substr(at + marker.size());
    value = value.substr(0, value.find('\\'));
    return true;
}

// The leading decimal number, as the kit reads it; 0 when there is none. Held to the int range.
int32_t readNumber(std::string_view text) {
    // `strtol` needs a terminated text, which a view does not promise. "12abc" gives 12.
    const std::string copy(text.substr(0, 16));
    const long value = std::strtol(copy.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

struct Answer {
    bool newVersion = false;
    bool mandatory = false;
    std::string name;
    int32_t fileId = 0;
    std::string url;
};

// The body of an "HTTP/1.x 200" answer into the five values; false for anything else.
bool readAnswer(std::string_view response, Answer& answer) {
    // "HTTP/1.x 200", with or without a reason after it.
    const std::string_view status = response.substr(0, response.find("\r\n"));
    if (status.substr(0, 7) != "HTTP/1." || status.substr(8, 4) != " 200" ||
        (status.size() > 12 && status[12] != ' '))
        return false;
    const size_t bodyAt = response.find("\r\n\r\n");
    if (bodyAt == std::string_view::npos) return false;
    const std::string_view body = response.substr(bodyAt + 4);
    std::string_view value;
    // A missing or zero "newver" is still a valid answer: the other keys are not read and the
    // defaults stand for no new version.
    if (!findKey(body, "newver", value) || readNumber(value) == 0) return true;
    answer.newVersion = true;
    if (findKey(body, "lockout", value)) answer.mandatory = readNumber(value) != 0;
    if (findKey(body, "newvername", value)) answer.name.assign(value.substr(0, c_versionCheckMaxName));
    if (findKey(body, "fpfileid", value)) answer.fileId = readNumber(value);
    if (findKey(body, "dlurl", value)) answer.url.assign(value.substr(0, c_versionCheckMaxUrl));
    return true;
}

}  // namespace

void setVersionCheckPort(uint16_t port) { g_port = port != 0 ? port : c_versionCheckPort; }

std::string buildVersionCheckQuery(int32_t productId, const std::string& versionId, int32_t distributionId) {
    static constexpr char c_hex[] = "0123456789ABCDEF";
    std::string encoded;
    // The bytes are taken as unsigned, so that one above 127 gives a table index from 0 to 15 in
    // both halves. A space (0x20) becomes "%20" and '+' (0x2B) becomes "%2B".
    for (unsigned char c : versionId) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += c_hex[c >> 4];
            encoded += c_hex[c & 15];
        }
    }
    return "productid=" + std::to_string(productId) + "&versionuniqueid=" + encoded +
           "&distid=" + std::to_string(distributionId);
}

bool requestVersionCheck(int32_t productId, const char* versionId, int32_t distributionId,
                         VersionCheckCallback callback, bool, void* param) {
    if (!versionId || !callback) return false;
    Answer answer;
    const int fd = connectTo(c_versionCheckHost, g_port);
    bool ok = false;
    if (fd >= 0) {
        const std::string request = std::string("GET ") + c_versionCheckPath + "?" +
                                    buildVersionCheckQuery(productId, versionId, distributionId) +
                                    " HTTP/1.0\r\nHost: " + c_versionCheckHost + "\r\n\r\n";
        // Starts after the connect, so a slow connect takes nothing from the time for the
        // exchange.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(c_versionCheckReadMs);
        std::string response;
        ok = sendAll(fd, request, deadline) && receiveAll(fd, response, deadline) && readAnswer(response, answer);
        ::close(fd);
    }
    if (!ok) {
        VD_LOG(orn2::c_DTInfo) << "version check: no answer from " << c_versionCheckHost << ":" << g_port;
        answer = Answer();
    }
    // The text pointers lead into the local `answer`, so a callback that wants to keep the texts
    // must copy them. The result is true even when the service gave no answer.
    callback(answer.newVersion, answer.mandatory, answer.name.c_str(), answer.fileId, answer.url.c_str(), param);
    return true;
}

}  // namespace kesk::vd
