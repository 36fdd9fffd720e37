/*
 * Plays the master's side of two list services over one UDP socket on the loopback address. `open`
 * must succeed before anything can be sent or taken in, and datagrams reach the record only while
 * `poll` runs. `verifyAnswer` and `receivedStartingWith` then search that record, while
 * `checkValidate` judges a text the caller passes in, against the key set beforehand. Queries
 * leave from the same socket, so a reply to their sender comes back into the record.
 */
#include "Platform/MasterStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace kesk::vd {

namespace {

// Datagrams of the services are well below this.
constexpr size_t c_maxDatagram = 8192;
// A master takes a few hundred at most from one test; more are dropped rather than kept.
constexpr size_t c_maxKept = 4096;

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The service's variant of RC4: the key schedule as usual, and each step adds the plain byte (plus one) to x.
std::string encipher(std::string_view key, std::string_view challenge) {
    uint8_t state[256];
    for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // A short key repeats over the 256 steps; the test for an empty key keeps the modulo from
        // dividing by zero.
        const uint8_t k = key.empty() ? 0 : static_cast<uint8_t>(key[static_cast<size_t>(i) % key.size()]);
        j = static_cast<uint8_t>(j + state[i] + k);
        std::swap(state[i], state[j]);
    }
    std::string out(challenge);
    uint8_t x = 0;
    uint8_t y = 0;
    for (char& c : out) {
        const uint8_t plain = static_cast<uint8_t>(c);
        // The plain byte moves x, so the key stream depends on the text itself. It has to be read
        // before `c` is overwritten, and a second pass need not give the text back.
        x = static_cast<uint8_t>(x + plain + 1);
        y = static_cast<uint8_t>(y + state[x]);
        std::swap(state[x], state[y]);
        c = static_cast<char>(plain ^ state[static_cast<uint8_t>(state[x] + state[y])]);
    }
    return out;
}

// Standard alphabet, the last group filled with zero bytes, no padding characters.
std::string base64(std::string_view data) {
    static constexpr char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (i + k < data.size() ? static_cast<uint8_t>(data[i + k]) : 0u);
        // Each started group gives four characters: the single byte 0x41 becomes "QQAA", where
        // padded base64 would end in "==".
        for (int shift = 18; shift >= 0; shift -= 6) out += c_alphabet[group >> shift & 63];
    }
    return out;
}

}  // namespace

MasterStandIn::~MasterStandIn() { close(); }

bool MasterStandIn::open(uint16_t port) {
    // Opening again drops the old socket first; datagrams already recorded stay until
    // `clearReceived`.
    close();
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return false;
    const sockaddr_in local = loopback(port);
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        close();
        return false;
    }
    // Read back from the socket, because with port 0 the system picks the number.
    m_port = ntohs(bound.sin_port);
    return true;
}

void MasterStandIn::close() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    m_port = 0;
}

size_t MasterStandIn::poll(int timeoutMs) {
    size_t taken = 0;
    while (m_socket >= 0) {
        pollfd waiting{m_socket, POLLIN, 0};
        // Only the wait for the first datagram may last; after it the loop just empties the queue.
        if (::poll(&waiting, 1, taken == 0 ? timeoutMs : 0) <= 0) break;
        char buffer[c_maxDatagram];
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        // Readiness can turn out false, so the read must not block. A length of 0 is an empty
        // datagram, not an end of stream, and counts as taken.
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) break;
        ++taken;
        // Past the cap a datagram is still removed from the socket and counted, but not recorded.
        if (m_received.size() < c_maxKept)
            m_received.push_back({std::string(buffer, static_cast<size_t>(n)), ntohs(from.sin_port)});
    }
    return taken;
}

std::vector<std::string> MasterStandIn::receivedStartingWith(std::string_view prefix) const {
    std::vector<std::string> texts;
    for (const Datagram& datagram : m_received)
        if (std::string_view(datagram.bytes).substr(0, prefix.size()) == prefix) texts.push_back(datagram.bytes);
    return texts;
}

bool MasterStandIn::sendSecure(uint16_t queryPort, std::string_view challenge) {
    std::string text = "\\secure\\";
    text += challenge;
    return sendTo(queryPort, text);
}

bool MasterStandIn::checkValidate(std::string_view answer, std::string_view challenge) const {
    constexpr std::string_view c_marker = "\\validate\\";
    const size_t at = answer.find(c_marker);
    if (at == std::string_view::npos) return false;
    std::string_view value = answer.substr(at + c_marker.size());
    // Without a further backslash the rest of the text is the value. The base64 alphabet has no
    // backslash, so this cut cannot shorten a proper value.
    value = value.substr(0, value.find('\\'));
    return value == expectedValidation(m_secretKey, challenge);
}

std::string MasterStandIn::expectedValidation(std::string_view key, std::string_view challenge) {
    return base64(encipher(key, challenge));
}

bool MasterStandIn::sendVerify(uint16_t queryPort, const std::array<uint8_t, 8>& bytes) {
    std::string datagram = "v";
    // The length is passed along because the bytes may include zeros.
    datagram.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return sendTo(queryPort, datagram);
}

std::optional<uint32_t> MasterStandIn::verifyAnswer() const {
    // The first match wins, so an older answer hides a newer one until `clearReceived`.
    for (const Datagram& datagram : m_received) {
        if (datagram.bytes.size() != 5 || datagram.bytes[0] != 'V') continue;
        uint32_t value = 0;
        // Goes from the last byte down to the first after the 'V': 78 56 34 12 in hex gives
        // 0x12345678.
        for (int i = 4; i >= 1; --i) value = value << 8 | static_cast<uint8_t>(datagram.bytes[static_cast<size_t>(i)]);
        return value;
    }
    return std::nullopt;
}

bool MasterStandIn::sendTo(uint16_t port, std::string_view bytes) const {
    if (m_socket < 0) return false;
    const sockaddr_in to = loopback(port);
    return ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(bytes.size());
}

}  // namespace kesk::vd
