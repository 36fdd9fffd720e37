/*
 * Exchanges UDP datagrams over one bound IPv4 socket per peer. The constructor records the bound
 * port, receive takes one datagram within a time limit, and collect and askUdp loop over receive
 * until they have enough or run out of rounds or time.
 */
#include "support/UdpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace vdtest {

UdpPeer::UdpPeer(const std::string& address, uint16_t port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    socklen_t length = sizeof(local);
    // getsockname overwrites local, which turns a requested port 0 into the port the system chose.
    // If a step fails, m_port stays 0, which ok() reports.
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        m_port = ntohs(local.sin_port);
}

UdpPeer::~UdpPeer() {
    if (m_fd >= 0) ::close(m_fd);
}

void UdpPeer::sendTo(uint16_t port, const std::string& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

std::optional<UdpDatagram> UdpPeer::receive(int timeoutMs) const {
    pollfd entry{m_fd, POLLIN, 0};
    if (m_fd < 0 || ::poll(&entry, 1, timeoutMs) <= 0) return std::nullopt;
    // Large enough for any UDP datagram, so nothing is ever cut.
    static thread_local char buffer[65536];
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t n = ::recvfrom(m_fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Zero is an empty datagram and is returned as such; only a negative count means failure.
    if (n < 0) return std::nullopt;
    return UdpDatagram{std::string(buffer, static_cast<size_t>(n)), ntohs(from.sin_port)};
}

std::vector<std::string> UdpPeer::collect(const std::function<void()>& pump, int rounds, const Enough& enough) const {
    std::vector<std::string> got;
    for (int round = 0; round < rounds; ++round) {
        pump();
        // Drains until 5 ms pass in silence, then pumps again: 30 silent rounds wait about 150 ms
        // in all, besides the pump's own time.
        while (auto datagram = receive(5)) {
            got.push_back(std::move(datagram->text));
            if (enough && enough(got)) return got;
        }
    }
    return got;
}

std::string askUdp(uint16_t port, const std::string& query, std::chrono::milliseconds timeout) {
    const UdpPeer peer;
    if (!peer.ok()) return std::string();
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (answer.empty() && std::chrono::steady_clock::now() < deadline) {
        peer.sendTo(port, query);
        // Silence of 250 ms before any answer sends the query again; once text has come, 100 ms of
        // silence ends the answer.
        while (const auto datagram = peer.receive(answer.empty() ? 250 : 100)) {
            if (datagram->text.empty()) break;
            answer += datagram->text;
        }
    }
    return answer;
}

}  // namespace vdtest
