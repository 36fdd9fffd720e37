/*
 * Speaks the client side of a remote console protocol over loopback TCP. The rcon functions
 * convert between text and length-prefixed bytes, and the client moves those bytes through its
 * socket. A login opens its own connection, reads a ten-byte challenge, sends user and password
 * combined with it and reads a one-byte verdict; ask then uses the same connection. Received bytes
 * collect in m_inbox, which fill alone extends, and each reader removes just the part it has
 * understood.
 */
#include "support/RemoteConsoleWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "Engine/Core/LittleEndian.h"
#include "support/FreePort.h"

namespace vdtest {

namespace rcon {

// Four bytes, lowest first, whatever the host's byte order: 258 becomes 2, 1, 0, 0.
std::string word(uint32_t value) {
    std::string out(4, '\0');
    kesk::orn2::storeLE32(out.data(), value);
    return out;
}

// Does not check the length: the caller must make sure that four bytes exist from the given
// offset.
uint32_t readWord(const std::string& bytes, size_t at) {
    return kesk::orn2::loadLE32(bytes.data() + at);
}

// The challenge needs at least ten characters, since it repeats every ten: character 10 of the
// text meets challenge byte 0 again. The closing zero is added after the XOR and so travels
// unchanged.
std::string encodeLoginText(const std::string& text, const std::string& challenge) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ challenge[i % 10]);
    out += '\0';
    return out;
}

std::string loginField(const std::string& text, const std::string& challenge) {
    const std::string bytes = encodeLoginText(text, challenge);
    // The length includes the closing zero, so a text of five characters is announced as 6.
    return word(static_cast<uint32_t>(bytes.size())) + bytes;
}

std::string loginBytes(const std::string& user, const std::string& password, const std::string& challenge) {
    return loginField(user, challenge) + loginField(password, challenge);
}

// The leading count includes the header, and each length includes the string's zero byte. Header
// "x 0" with the single line "ab" gives count 2, then length 4 and "x 0", then length 3 and "ab".
std::string requestBytes(const std::string& header, const Lines& lines) {
    std::string out = word(static_cast<uint32_t>(lines.size() + 1));
    const auto add = [&out](const std::string& s) { out += word(static_cast<uint32_t>(s.size() + 1)) + s + '\0'; };
    add(header);
    for (const std::string& line : lines) add(line);
    return out;
}

// Until a whole response has arrived, this returns false with inbox and lines untouched, so the
// caller can append more bytes and parse again from the start.
bool takeResponse(std::string& inbox, Lines& lines) {
    if (inbox.size() < 4) return false;
    Lines taken;
    size_t at = 4;
    for (uint32_t count = readWord(inbox); count > 0; --count) {
        if (inbox.size() < at + 4) return false;
        const uint32_t size = readWord(inbox, at);
        at += 4;
        if (inbox.size() < at + size) return false;
        // The line's own bytes, without the zero byte that ends each one.
        taken.push_back(inbox.substr(at, size > 0 && inbox[at + size - 1] == '\0' ? size - 1 : size));
        at += size;
    }
    // Bytes beyond this response stay for the next call.
    inbox.erase(0, at);
    lines = std::move(taken);
    return true;
}

}  // namespace rcon

RemoteConsoleTestClient::~RemoteConsoleTestClient() { close(); }

void RemoteConsoleTestClient::close() {
    if (m_socket >= 0) ::close(m_socket);
    // Marks the socket as gone, so closing again does nothing.
    m_socket = -1;
}

// Retries a failed connection every 50 ms, which gives a server time to start listening. At least
// one attempt is made even with a zero timeout, while a failure to create or bind the socket gives
// up at once.
bool RemoteConsoleTestClient::connect(uint16_t port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Leftovers of an earlier connection would otherwise be read as the new challenge.
    m_inbox.clear();
    m_peerClosed = false;
    for (;;) {
        // Each attempt needs a fresh socket, because a socket's state is unspecified after a
        // failed connect.
        close();
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0) return false;
        const int on = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // A nonzero m_source, in host byte order, fixes the local address; the port stays zero so
        // that the system picks one.
        if (m_source != 0) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(m_source);
            if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
                close();
                return false;
            }
        }
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            close();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// With m_piece at 0 the rest goes out in one call; otherwise ten bytes with a piece of 4 go as 4,
// 4 and 2, with a pause before the second and third.
bool RemoteConsoleTestClient::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (m_piece != 0 && done != 0) std::this_thread::sleep_for(m_gap);
        const size_t size = m_piece == 0 ? bytes.size() - done : std::min(m_piece, bytes.size() - done);
        // The call may take fewer bytes than offered, so the loop resumes from done. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE that would end the test
        // process.
        const ssize_t n = ::send(m_socket, bytes.data() + done, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The size is the total the inbox must hold, not an amount to add, so bytes already there count
// and may satisfy the call without a read.
bool RemoteConsoleTestClient::fill(size_t size, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    while (m_inbox.size() < size && !m_peerClosed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_socket, POLLIN, 0};
        // A timeout or an interrupted poll returns to the loop, where the deadline is checked
        // again.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_inbox.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            m_peerClosed = true;
        }
    }
    return m_inbox.size() >= size;
}

namespace {

// A character equal to its challenge byte would XOR to zero and look like the end of the text.
bool encodable(const std::string& text, const std::string& challenge) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == challenge[i % 10]) return false;
    return true;
}

}  // namespace

RemoteConsoleTestClient::Login RemoteConsoleTestClient::login(uint16_t port, const std::string& user, const std::string& password,
                                                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string challenge;
    for (;;) {
        // Computed anew each round, so that all the retries share one deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        m_inbox.clear();
        m_peerClosed = false;
        if (left.count() <= 0 || !connect(port, left) || !fill(10, deadline)) return Login::NoAnswer;
        challenge = m_inbox.substr(0, 10);
        m_inbox.erase(0, 10);
        // On a clash, the loop drops the connection and connects again for another challenge.
        if (encodable(user, challenge) && encodable(password, challenge)) break;
        close();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!send(rcon::loginBytes(user, password, challenge)) || !fill(1, deadline)) return Login::NoAnswer;
    const bool accepted = m_inbox[0] == '\1';
    // The verdict must leave the inbox, or ask would read it as the start of a response.
    m_inbox.erase(0, 1);
    return accepted ? Login::Accepted : Login::Refused;
}

bool RemoteConsoleTestClient::ask(const std::string& service, const rcon::Lines& lines, rcon::Lines& response,
                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!send(rcon::requestBytes(service + " 0", lines))) return false;
    // The full length is unknown until parsed, so each round waits for at least one more byte and
    // tries again.
    while (!rcon::takeResponse(m_inbox, response))
        if (!fill(m_inbox.size() + 1, deadline)) return false;
    return true;
}

bool RemoteConsoleTestClient::closedByPeer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Asking for one byte more than is held keeps reading until the peer closes or time runs out;
    // data that arrives meanwhile stays in the inbox.
    while (!m_peerClosed && fill(m_inbox.size() + 1, deadline)) {
    }
    return m_peerClosed;
}

bool RemoteConsoleTestClient::receivesChallenge(std::chrono::milliseconds timeout) {
    // The challenge is left in the inbox, not consumed.
    return fill(10, std::chrono::steady_clock::now() + timeout);
}

uint16_t freeLoopbackTcpPort() { return freeLoopbackPort(SOCK_STREAM); }

}  // namespace vdtest
