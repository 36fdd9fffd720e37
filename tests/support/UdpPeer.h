#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vdtest {

// One datagram as it arrived, with the port it came from.
struct UdpDatagram {
    std::string text;
    uint16_t port = 0;
};

// A UDP socket bound to a loopback address that plays a browser, a querying client or a master server in tests.
// Everything it sends goes to 127.0.0.1.
class UdpPeer {
public:
    // Port 0 takes any free one; an address that is no dotted IPv4 text or cannot be bound leaves the peer not ok().
    explicit UdpPeer(const std::string& address = "127.0.0.1", uint16_t port = 0);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool ok() const { return m_port != 0; }
    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }

    void sendTo(uint16_t port, const std::string& bytes) const;
    // The next datagram, waiting at most `timeoutMs`.
    std::optional<UdpDatagram> receive(int timeoutMs) const;

    using Enough = std::function<bool(const std::vector<std::string>&)>;
    // Runs `pump` and gathers what arrives, at most `rounds` times, until `enough` holds for what came.
    std::vector<std::string> collect(const std::function<void()>& pump, int rounds = 30,
                                     const Enough& enough = {}) const;

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Sends the query to 127.0.0.1:port until an answer comes or the deadline passes; the answer's datagrams joined.
// A LAN query is answered from the frame loop, so an answer shows the start-up is over and the server serves.
std::string askUdp(uint16_t port, const std::string& query, std::chrono::milliseconds timeout);

}  // namespace vdtest
