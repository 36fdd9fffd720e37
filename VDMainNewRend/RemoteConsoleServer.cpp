/*
 * Serves a password-protected text console over TCP from the caller's own loop: each server update
 * opens the listening socket if needed, accepts at most one connection, closes logins that are
 * overdue and then lets every connection's state machine advance. A connection sends a challenge,
 * reads a user name and password combined with it and answers with one byte. After that it reads
 * requests, hands them to the service they name and sends back the response together with the
 * services' pending lines. The connections share the server's services and its table of refused
 * logins, which is kept by address.
 */
#include "VDMainNewRend/RemoteConsoleServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/System.h"
#include "Engine/Core/LittleEndian.h"
#include "VDMainNewRend/ServerServices.h"

namespace kesk::vd {

// Reads `errno`, so ask straight after the failed call, before another call can overwrite it.
bool socketWouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

namespace {

// Least significant byte first, whatever the host's own order: 258 goes out as 02 01 00 00.
void appendLittleEndian(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    orn2::storeLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// The text of a received string ends at its first zero byte.
std::string textUpToZero(const char* data, size_t size) {
    // Without a zero byte `find` gives the end of the range and the whole of it is kept.
    const char* end = std::find(data, data + size, '\0');
    return std::string(data, end);
}

// Bytes 0 to 254 from the system's random source, drawn anew for every connection; false when the source has
// nothing to give without waiting.
bool drawChallenge(uint8_t* out, size_t size) {
    size_t filled = 0;
    // Interrupted calls and dropped bytes use up draws too, so the loop ends after 16 of them; a
    // challenge still short by then counts as a failure.
    for (int draw = 0; filled < size && draw < 16; ++draw) {
        uint8_t bytes[32];
        const ssize_t n = ::getrandom(bytes, sizeof bytes, GRND_NONBLOCK);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Dropping 255 rather than folding it keeps the other values equally likely.
        for (ssize_t i = 0; i < n && filled < size; ++i)
            if (bytes[i] != 255) out[filled++] = bytes[i];
    }
    return filled == size;
}

// Looks at every byte the configured text could be matched against whatever arrived, so the time taken tells
// nothing about how much of it was right.
bool equalInFixedTime(const std::string& received, const std::string& configured) {
    // Reaching at least to the field limit keeps the length of a short configured text from
    // showing in the time taken.
    const size_t span = std::max<size_t>(configured.size(), c_remoteConsoleMaxLoginField);
    // Bytes past the end read as zero below, so "abc" and "abc" followed by a zero byte differ in
    // their length alone.
    uint32_t difference = received.size() == configured.size() ? 0 : 1;
    for (size_t i = 0; i < span; ++i) {
        const uint8_t a = i < received.size() ? static_cast<uint8_t>(received[i]) : 0;
        const uint8_t b = i < configured.size() ? static_cast<uint8_t>(configured[i]) : 0;
        difference |= static_cast<uint32_t>(a ^ b);
    }
    return difference == 0;
}

std::string addressText(uint32_t address) {
    in_addr in{};
    in.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &in, text, sizeof text) ? std::string(text) : std::string("?");
}

}  // namespace

// ---- connection ----

RemoteConsoleConnection::RemoteConsoleConnection(RemoteConsoleServer* server, int socket, std::string configuredUser,
                                                 std::string configuredPassword, uint32_t peerAddress)
    : m_server(server),
      m_socket(socket),
      m_configuredUser(std::move(configuredUser)),
      m_configuredPassword(std::move(configuredPassword)),
      m_peerAddress(peerAddress),
      m_acceptTime(orn2::io::getSystemTime()) {}

RemoteConsoleConnection::~RemoteConsoleConnection() { close(); }

// Closes the socket but leaves the object in place; the server erases closed connections at the
// end of its update. The flag keeps the descriptor from being closed twice, when its number may
// already belong to another socket.
void RemoteConsoleConnection::close() {
    if (m_closed) return;
    ::close(m_socket);
    m_closed = true;
}

bool RemoteConsoleConnection::checkLogin() const {
    // Both are compared whatever the first gives.
    const bool user = equalInFixedTime(m_receivedUser, m_configuredUser);
    const bool password = equalInFixedTime(m_receivedPassword, m_configuredPassword);
    return user & password;
}

// Makes a single read that may bring fewer bytes than asked, so callers loop and keep their own
// count. On IORClosed the connection has already been closed.
RemoteConsoleConnection::IoResult RemoteConsoleConnection::receive(void* buffer, size_t size, size_t& received) {
    received = 0;
    // A spent budget reads as a socket with nothing more: the rest waits for the next update.
    size = std::min(size, m_receiveBudget);
    // Also keeps `recv` from being called for zero bytes, whose result of 0 would be taken below
    // for a peer that has closed.
    if (size == 0) return IORWouldBlock;
    const ssize_t n = ::recv(m_socket, buffer, size, 0);
    if (n > 0) {
        received = static_cast<size_t>(n);
        m_receiveBudget -= received;
        return IORDone;
    }
    if (n < 0 && socketWouldBlock()) return IORWouldBlock;
    // An error, or the peer has closed its side.
    close();
    return IORClosed;
}

// Replaces the whole send buffer, so the earlier bytes must have gone out; the states see to that
// by flushing before they move on.
void RemoteConsoleConnection::queue(const uint8_t* data, size_t size) {
    m_sendBuffer.assign(data, data + size);
    m_sent = 0;
}

// Sends from `m_sent` on and keeps that offset when the socket is full: if 4 of 10 bytes went out,
// the next call starts at byte 4. The buffer is emptied once all is sent.
RemoteConsoleConnection::IoResult RemoteConsoleConnection::flush() {
    while (m_sent < m_sendBuffer.size()) {
        // MSG_NOSIGNAL: a peer that has gone must fail the send, never raise SIGPIPE.
        const ssize_t n =
            ::send(m_socket, m_sendBuffer.data() + m_sent, m_sendBuffer.size() - m_sent, MSG_NOSIGNAL);
        if (n < 0 && socketWouldBlock()) return IORWouldBlock;
        if (n <= 0) {
            close();
            return IORClosed;
        }
        m_sent += static_cast<uint32_t>(n);
    }
    m_sendBuffer.clear();
    m_sent = 0;
    return IORDone;
}

// The four bytes may arrive over several updates; `m_wordReceived` remembers how many are in
// `m_word`. `value` is written only when the word is complete, so callers may pass a member
// directly.
RemoteConsoleConnection::IoResult RemoteConsoleConnection::receiveWord(uint32_t& value) {
    while (m_wordReceived < m_word.size()) {
        size_t received = 0;
        const IoResult result = receive(m_word.data() + m_wordReceived, m_word.size() - m_wordReceived, received);
        if (result != IORDone) return result;
        m_wordReceived += static_cast<uint32_t>(received);
    }
    // Besides readying the next word, zero tells ReadCount that no part of a count has arrived.
    m_wordReceived = 0;
    value = orn2::loadLE32(m_word.data());
    return IORDone;
}

// Gathers the field in `m_receiveBuffer`, over several updates if need be, and returns false while
// bytes are missing or when the connection has closed. `length` must already be cut to the login
// field limit.
bool RemoteConsoleConnection::receiveLoginField(uint32_t length, std::string& text) {
    // `m_received` counts the field's bytes so far; a zero length is an empty text.
    while (m_received < length) {
        size_t received = 0;
        if (receive(m_receiveBuffer.data() + m_received, length - m_received, received) != IORDone) return false;
        m_received += static_cast<uint32_t>(received);
    }
    m_received = 0;
    const uint8_t* end = std::find(m_receiveBuffer.data(), m_receiveBuffer.data() + length, uint8_t{0});
    const size_t size = static_cast<size_t>(end - m_receiveBuffer.data());
    text.resize(size);
    // Undoes the client's exclusive or with the challenge, which starts over when the text is
    // longer: a received 0x52 against a challenge byte of 0x33 gives 0x61, an 'a'.
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(m_receiveBuffer[i] ^ m_challenge[i % c_remoteConsoleChallengeSize]);
    return true;
}

bool RemoteConsoleConnection::makeChallenge() {
    if (drawChallenge(m_challenge.data(), m_challenge.size())) return true;
    VD_LOG(orn2::c_DTWarning) << "Remote console: the system's random source gave no challenge; closing the connection";
    return false;
}

// Splits the first string into a service name and a flag: "Name 0" asks for a response, "Name 1"
// is one-way. The remaining strings are the service's arguments. The state is set to
// CollectPending before any check, so each early return below still leads to the pending lines
// being sent.
void RemoteConsoleConnection::dispatch() {
    m_response.clear();
    // Tells CollectPending to keep the lines the service is about to write instead of clearing
    // them.
    m_responseFromDispatch = true;
    m_state = CollectPending;
    // A request of no strings has no header: nothing is dispatched and it is answered like an idle connection.
    if (m_request.empty()) return;

    // Taken out of the list so that the service finds only its arguments there.
    const std::string header = std::move(m_request.front());
    m_request.pop_front();
    std::istringstream in(header);
    std::string name;
    int32_t flag = -1;
    in >> name >> flag;
    if (!in || (flag != 0 && flag != 1)) {
        // No service is asked; the client still gets the pending lines, as for an unknown service.
        VD_LOG(orn2::c_DTWarning) << "Remote console: request header without a one-way flag of 0 or 1";
        return;
    }
    ServerService* service = m_server->findService(name);
    if (flag == 1) {
        if (service) service->handleOneWayRequest(m_request);
        // Nothing is sent for a one-way request, even when the service is unknown; the connection
        // goes straight on to the next count.
        m_responseFromDispatch = false;
        m_state = ReadCount;
        return;
    }
    if (service) service->handleRequest(m_request, m_response);
}

// Writes the number of lines, then each line's length and bytes, the length counting the closing
// zero. The single line "ok" becomes 01 00 00 00, 03 00 00 00, 'o', 'k', 0. `m_count` must already
// hold the number of lines.
void RemoteConsoleConnection::encodeResponse() {
    m_sendBuffer.clear();
    appendLittleEndian(m_sendBuffer, m_count);
    for (const std::string& line : m_response) {
        appendLittleEndian(m_sendBuffer, static_cast<uint32_t>(line.size() + 1));
        m_sendBuffer.insert(m_sendBuffer.end(), line.begin(), line.end());
        m_sendBuffer.push_back(0);
    }
    m_sent = 0;
}

// Runs through the states until one has to wait. All progress is kept in members, so the next
// update resumes where this one returned, even in the middle of a word or string.
void RemoteConsoleConnection::update() {
    // Renewed at each update and shared by all its reads, so one busy client cannot hold up the
    // others for long.
    m_receiveBudget = c_remoteConsoleReceiveBudget;
    while (!m_closed) {
        switch (m_state) {
            case SendChallenge:
                // Made once: a send that would block goes on with the same challenge.
                if (m_sendBuffer.empty()) {
                    if (!makeChallenge()) {
                        close();
                        return;
                    }
                    queue(m_challenge.data(), m_challenge.size());
                }
                if (flush() != IORDone) return;
                m_state = ReadUserLength;
                break;

            case ReadUserLength:
            case ReadPasswordLength: {
                // Refers to the member itself, since the length must last through the updates the
                // field may take to arrive.
                uint32_t& length = m_state == ReadUserLength ? m_userLength : m_passwordLength;
                if (receiveWord(length) != IORDone) return;
                // Cut before the field is read, so `receiveLoginField` never gathers more than the
                // limit.
                length = std::min(length, c_remoteConsoleMaxLoginField);
                m_received = 0;
                m_state = m_state == ReadUserLength ? ReadUser : ReadPassword;
                break;
            }

            case ReadUser:
                if (!receiveLoginField(m_userLength, m_receivedUser)) return;
                m_state = ReadPasswordLength;
                // Returns instead of going on: the password's length is read at the next update at
                // the earliest.
                return;

            // Goes through three steps that may each wait: reading the password, judging the
            // login, sending the answer. `m_answerPending` marks the first as done and
            // `m_answerQueued` the second, so resuming a blocked send neither reads the password
            // again nor counts the same refusal twice.
            case ReadPassword: {
                // Once the password is in, nothing more is read until the answer has gone out.
                if (!m_answerPending) {
                    if (!receiveLoginField(m_passwordLength, m_receivedPassword)) return;
                    m_answerPending = true;
                }
                if (!m_answerQueued) {
                    // After refusals from this address the answer is held back, not refused, so a right login
                    // still gets in once the wait is over.
                    if (!m_server->mayAnswerLogin(m_peerAddress)) return;
                    m_loginAccepted = checkLogin();
                    m_server->noteLoginAnswer(m_peerAddress, m_loginAccepted);
                    const uint8_t answer = m_loginAccepted ? 1 : 0;
                    queue(&answer, 1);
                    m_answerQueued = true;
                }
                if (flush() != IORDone) return;
                m_answerPending = false;
                // Closed only after the flush, so that a refused client is still handed its 0.
                if (!m_loginAccepted) {
                    close();
                    return;
                }
                m_loggedIn = true;
                m_state = ReadCount;
                break;
            }

            case ReadCount: {
                // Drops the arguments of the request before; coming back here for the rest of a
                // count finds the list already empty.
                m_request.clear();
                const IoResult result = receiveWord(m_count);
                if (result == IORWouldBlock) {
                    // An idle connection begins its next update by pushing the pending lines; one with part of a
                    // count waits for the rest.
                    if (m_wordReceived == 0) {
                        m_responseFromDispatch = false;
                        m_state = CollectPending;
                    }
                    return;
                }
                if (result != IORDone) return;
                // Checked before any string is read, so the limit bounds how many strings one
                // request can make the server hold.
                if (m_count > c_remoteConsoleMaxStrings) {
                    VD_LOG(orn2::c_DTWarning) << "Remote console: a request of " << m_count
                                              << " strings is over the limit of " << c_remoteConsoleMaxStrings
                                              << "; closing the connection";
                    close();
                    return;
                }
                m_state = ReadLength;
                break;
            }

            // `m_count` is now the number of strings still to come. A request of two passes here
            // three times, the last time going on to Dispatch.
            case ReadLength:
                if (m_count == 0) {
                    m_state = Dispatch;
                    break;
                }
                if (receiveWord(m_stringLength) != IORDone) return;
                if (m_stringLength > c_remoteConsoleMaxStringLength) {
                    VD_LOG(orn2::c_DTWarning) << "Remote console: a request string of " << m_stringLength
                                              << " bytes is over the limit of " << c_remoteConsoleMaxStringLength
                                              << "; closing the connection";
                    close();
                    return;
                }
                m_stringBuffer.clear();
                // The announced length has passed the limit above, so it may decide how much
                // memory is set aside.
                m_stringBuffer.reserve(m_stringLength);
                m_received = 0;
                m_state = ReadString;
                break;

            // Takes the string in pieces no larger than the receive buffer and stays in this state
            // until all of it is in. A length of zero skips the reading and adds an empty string.
            case ReadString: {
                if (m_received < m_stringLength) {
                    const size_t wanted = std::min<size_t>(m_stringLength - m_received, m_receiveBuffer.size());
                    size_t received = 0;
                    if (receive(m_receiveBuffer.data(), wanted, received) != IORDone) return;
                    m_stringBuffer.append(reinterpret_cast<const char*>(m_receiveBuffer.data()), received);
                    m_received += static_cast<uint32_t>(received);
                    if (m_received < m_stringLength) break;
                }
                m_request.push_back(textUpToZero(m_stringBuffer.data(), m_stringBuffer.size()));
                // Swapping with a temporary gives the memory back, where `clear` would keep the
                // room of a long string for as long as the connection lives.
                std::string().swap(m_stringBuffer);
                --m_count;
                m_state = ReadLength;
                break;
            }

            case Dispatch:
                dispatch();
                break;

            // Puts the services' pending lines after those of the response. When there are none of
            // either, nothing goes out, not even a count of zero.
            case CollectPending:
                // Unless a dispatch has just filled it, `m_response` still holds lines that were
                // sent before and must not go out again.
                if (!m_responseFromDispatch) m_response.clear();
                m_responseFromDispatch = false;
                for (const auto& entry : m_server->getServices()) entry.second->collectPending(m_response);
                // From here `m_count` counts the lines to send; ReadCount overwrites it with the
                // next request's number.
                m_count = static_cast<uint32_t>(m_response.size());
                if (m_count == 0) {
                    m_state = ReadCount;
                    break;
                }
                // The count goes out with the lines, so a send that would block resumes this same response.
                encodeResponse();
                m_state = SendResponse;
                break;

            // No further request is read until the response has gone out whole, so a client that
            // does not read holds up only itself.
            case SendResponse:
                if (flush() != IORDone) return;
                m_state = ReadCount;
                break;
        }
    }
}

// ---- server ----

RemoteConsoleServer::RemoteConsoleServer(std::string host, uint32_t port, std::string userName, std::string password)
    : m_host(std::move(host)), m_port(port), m_userName(std::move(userName)), m_password(std::move(password)) {}

RemoteConsoleServer::~RemoteConsoleServer() {
    // The connections point back at this server, so they go first; their destructors close their
    // sockets.
    m_connections.clear();
    if (m_listenSocket >= 0) {
        ::shutdown(m_listenSocket, SHUT_RDWR);
        ::close(m_listenSocket);
        m_listenSocket = -1;
    }
}

// A service of a name already present replaces the earlier one, and the false returned then means
// replaced, not refused. Only the pointer is kept, so the service must outlive the server.
bool RemoteConsoleServer::addService(ServerService* service) {
    if (!service) return false;
    auto [it, added] = m_services.try_emplace(service->getName(), service);
    if (!added) it->second = service;
    return added;
}

ServerService* RemoteConsoleServer::findService(const std::string& name) const {
    const auto it = m_services.find(name);
    return it == m_services.end() ? nullptr : it->second;
}

// Asks the system instead of giving `m_port`: when that is 0 the system picks a port at the bind,
// and only the socket knows it. Returns 0 while not listening.
uint16_t RemoteConsoleServer::getListenPort() const {
    if (!isListening()) return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

// Setting -1 lets this be called again, or the destructor run later, without closing the same
// number twice.
void RemoteConsoleServer::closeListenSocket() {
    if (m_listenSocket < 0) return;
    ::close(m_listenSocket);
    m_listenSocket = -1;
}

// Gives up the port but keeps the connections, so it can be called from inside a connection's
// update. The rest of that server update no longer needs the listening socket, as accepting comes
// first.
void RemoteConsoleServer::stopListening() {
    closeListenSocket();
    m_openState = 0;
}

// Goes from a new socket to a listening one in a single call. A failure at any step closes the
// socket and leaves `m_openState` unchanged, so the next update begins again from nothing.
bool RemoteConsoleServer::open() {
    // Close-on-exec: the server executes itself again at a level change.
    m_listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0) {
        // Copied at once, since building the message could change `errno` before `strerror` reads
        // it.
        const int error = errno;
        refuseOpening("Failed to create socket: " + std::string(std::strerror(error)));
        m_listenSocket = -1;
        return false;
    }
    // Lets the bind succeed while old connections on the port are still winding down, as after a
    // restart of the server.
    const int on = 1;
    if (::setsockopt(m_listenSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        closeListenSocket();
        return false;
    }
    // Accepting runs at every update and must return at once when nobody is waiting.
    if (!setSocketBlocking(m_listenSocket, false)) {
        const int error = errno;
        refuseOpening("Failed to make socket unblockable: " + std::string(std::strerror(error)));
        closeListenSocket();
        return false;
    }
    // An empty host means localhost, not every interface. Only IPv4 is taken, and of several
    // addresses the first.
    const hostent* entry = ::gethostbyname(m_host.empty() ? "localhost" : m_host.c_str());
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0]) {
        closeListenSocket();
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port & 0xFFFF));
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], 4);
    if (::bind(m_listenSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        refuseOpening("Failed to bind socket to port " + std::to_string(m_port & 0xFFFF) + ": " +
                      std::strerror(error));
        closeListenSocket();
        return false;
    }
    if (::listen(m_listenSocket, 1) != 0) {
        closeListenSocket();
        return false;
    }
    m_openState = c_listening;
    // A later run of failures is told afresh.
    m_openingRefused = false;
    return true;
}

// Every update tries again (the port may come free), so only the first of a run of failures is told.
void RemoteConsoleServer::refuseOpening(const std::string& why) {
    if (m_openingRefused) return;
    m_openingRefused = true;
    VD_LOG(orn2::c_DTWarning) << "Remote console: " << why << "; trying again at every update";
}

// To be called after each change to `m_connections`, or the services work with an old number. It
// counts connections that have not logged in as well.
void RemoteConsoleServer::tellClientCount() {
    const int32_t count = static_cast<int32_t>(m_connections.size());
    for (const auto& entry : m_services) entry.second->setClientCount(count);
}

// An address without refusals is answered at once; any other waits until its time has come.
bool RemoteConsoleServer::mayAnswerLogin(uint32_t address) const {
    const auto it = m_refusals.find(address);
    return it == m_refusals.end() || orn2::io::getSystemTime() >= it->second.waitUntil;
}

// Refusals are counted by address and not by connection, so connecting again does not shorten the
// wait. One accepted login forgets them all.
void RemoteConsoleServer::noteLoginAnswer(uint32_t address, bool accepted) {
    if (accepted) {
        m_refusals.erase(address);
        for (const auto& entry : m_services) entry.second->loginAccepted();
        return;
    }
    auto it = m_refusals.find(address);
    if (it == m_refusals.end()) {
        // Many addresses must not grow the table without bound: the one closest to being let in again goes.
        if (m_refusals.size() >= c_remoteConsoleMaxRememberedAddresses) {
            m_refusals.erase(std::min_element(m_refusals.begin(), m_refusals.end(), [](const auto& a, const auto& b) {
                return a.second.waitUntil < b.second.waitUntil;
            }));
        }
        it = m_refusals.emplace(address, LoginRefusals{}).first;
    }
    LoginRefusals& refusals = it->second;
    // Past a few dozen the wait is long at its cap; the count stops there so the doubling cannot overflow.
    refusals.count = std::min<uint32_t>(refusals.count + 1, 32);
    // The wait doubles with each refusal up to the cap: if the first were 1 s, the next would be
    // 2, 4 and 8 s.
    const double wait = std::min(std::ldexp(c_remoteConsoleFirstLoginWait, static_cast<int>(refusals.count) - 1),
                                 c_remoteConsoleMaxLoginWait);
    refusals.waitUntil = orn2::io::getSystemTime() + wait;
    VD_LOG(orn2::c_DTLog) << "Remote console: login refused for " << addressText(address) << "; its next answer waits "
                          << wait << " s";
}

// Closed connections stay in the list until the update ends but no longer take up a place, so they
// are left out.
size_t RemoteConsoleServer::countNotLoggedIn() const {
    return static_cast<size_t>(std::count_if(m_connections.begin(), m_connections.end(), [](const auto& connection) {
        return !connection->isLoggedIn() && !connection->isClosed();
    }));
}

size_t RemoteConsoleServer::countNotLoggedInFrom(uint32_t address) const {
    return static_cast<size_t>(
        std::count_if(m_connections.begin(), m_connections.end(), [address](const auto& connection) {
            return !connection->isLoggedIn() && !connection->isClosed() && connection->getPeerAddress() == address;
        }));
}

// Tries to free a place by closing the oldest connection not logged in among addresses holding
// more than their share. With 12 places and three addresses, the newcomer's included, the share is
// 4: a newcomer already holding 4 gets nothing, and an address holding 5 can lose one.
bool RemoteConsoleServer::makeRoomFor(uint32_t address) {
    std::map<uint32_t, size_t> held;
    // Entered before counting, so the newcomer has a part in the division even with no connection
    // yet, and the divisor is never zero.
    held[address] = 0;
    for (const auto& connection : m_connections)
        if (!connection->isLoggedIn() && !connection->isClosed()) ++held[connection->getPeerAddress()];
    // An even share of the places for connections not logged in, among the addresses that hold them and the
    // newcomer's.
    const size_t share = c_remoteConsoleMaxLoginsPending / held.size();
    // With more addresses than places the share is 0 and the newcomer is refused here.
    if (held[address] >= share) return false;
    RemoteConsoleConnection* oldest = nullptr;
    for (const auto& connection : m_connections) {
        if (connection->isLoggedIn() || connection->isClosed() || held[connection->getPeerAddress()] <= share)
            continue;
        if (!oldest || connection->getAcceptTime() < oldest->getAcceptTime()) oldest = connection.get();
    }
    // Nobody is over the share, as can happen when logged-in connections fill the list; those are
    // never closed to make room.
    if (!oldest) return false;
    VD_LOG(orn2::c_DTLog) << "Remote console: " << addressText(oldest->getPeerAddress())
                          << " holds more than its share of the connections not logged in; its oldest gives way to "
                          << addressText(address);
    // Only marked as closed, so the list may hold one connection above the maximum until the
    // update erases it.
    oldest->close();
    return true;
}

// The time runs from the accept, not from the last byte received, so a login that trickles in
// gains no extra time.
void RemoteConsoleServer::closeOverdueLogins() {
    const double now = orn2::io::getSystemTime();
    for (const auto& connection : m_connections) {
        if (connection->isClosed() || !connection->isAwaitingLogin()) continue;
        if (now - connection->getAcceptTime() < c_remoteConsoleLoginTimeout) continue;
        VD_LOG(orn2::c_DTLog) << "Remote console: " << addressText(connection->getPeerAddress())
                              << " gave no login within " << c_remoteConsoleLoginTimeout << " s; closing the connection";
        connection->close();
    }
}

// Takes one waiting client per update; others stay in the system's queue for later updates.
void RemoteConsoleServer::acceptOne() {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int socket = ::accept4(m_listenSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (socket < 0) {
        if (!socketWouldBlock()) VD_LOG(orn2::c_DTLog) << "Accept on socket failed";
        return;
    }
    if (length != sizeof peer) {
        VD_LOG(orn2::c_DTWarning) << "Remote console: connection refused: Accept overwrote sockaddr structure";
        ::close(socket);
        return;
    }
    const uint32_t address = ntohl(peer.sin_addr.s_addr);
    std::string refusal;
    const bool allInUse = m_connections.size() >= c_remoteConsoleMaxConnections;
    // The address's own limit is tested first, because `makeRoomFor` may close another client's
    // connection and must not do so for an address that would be refused anyway.
    if (countNotLoggedInFrom(address) >= c_remoteConsoleMaxLoginsPendingPerAddress)
        refusal = std::to_string(c_remoteConsoleMaxLoginsPendingPerAddress) + " connections of " +
                  addressText(address) + " have not logged in yet";
    else if ((allInUse || countNotLoggedIn() >= c_remoteConsoleMaxLoginsPending) && !makeRoomFor(address))
        refusal = allInUse ? "all " + std::to_string(c_remoteConsoleMaxConnections) + " connections are in use"
                           : std::to_string(c_remoteConsoleMaxLoginsPending) + " connections have not logged in yet";
    if (!refusal.empty()) {
        if (!m_refusingConnections)
            VD_LOG(orn2::c_DTWarning) << "Remote console: connection refused: " << refusal
                                      << "; further refusals go untold until one is accepted";
        m_refusingConnections = true;
        ::close(socket);
        return;
    }
    // An accepted socket does not take over the listening socket's non-blocking mode on Linux;
    // left blocking, one silent client would stall the whole update.
    if (!setSocketBlocking(socket, false)) {
        const int error = errno;
        VD_LOG(orn2::c_DTWarning) << "Remote console: connection refused: Failed to make socket unblockable: "
                                  << std::strerror(error);
        ::close(socket);
        return;
    }
    m_refusingConnections = false;
    m_connections.push_back(
        std::make_unique<RemoteConsoleConnection>(this, socket, m_userName, m_password, address));
    tellClientCount();
}

// Returns false, with no connection served, while the listening socket cannot be opened. Overdue
// logins are closed before the connections run, so they get no further turn.
bool RemoteConsoleServer::update() {
    if (m_openState != c_listening && !open()) return false;
    acceptOne();
    closeOverdueLogins();
    for (const auto& connection : m_connections) connection->update();
    // Each connection collects the same pending lines for itself, so they may be cleared only
    // after the last one has run.
    for (const auto& entry : m_services) entry.second->clearPending();
    // Erasing waits until here because connections are closed while the loops above, or their own
    // updates, are still using them.
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if ((*it)->isClosed()) {
            it = m_connections.erase(it);
            tellClientCount();
        } else {
            ++it;
        }
    }
    return true;
}

}  // namespace kesk::vd
