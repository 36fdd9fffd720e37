#pragma once
#include <chrono>
#include <cstdint>
#include <list>
#include <string>

namespace vdtest {

// The remote console's byte stream as a client writes and reads it: little-endian 32-bit words, login fields
// XOR-ed with the 10-byte challenge, requests and responses as counted lists of strings.
namespace rcon {

using Lines = std::list<std::string>;

std::string word(uint32_t value);
uint32_t readWord(const std::string& bytes, size_t at = 0);
// The text XOR-ed with the challenge (its bytes used again after ten), then the zero byte a client adds.
std::string encodeLoginText(const std::string& text, const std::string& challenge);
// The length word and the encoded text.
std::string loginField(const std::string& text, const std::string& challenge);
std::string loginBytes(const std::string& user, const std::string& password, const std::string& challenge);
// The header ("<service> <flag>") and the lines, each sent with its zero byte.
std::string requestBytes(const std::string& header, const Lines& lines = {});
// Takes one whole response off the front of `inbox`; false, with `inbox` unchanged, until all of it is there.
bool takeResponse(std::string& inbox, Lines& lines);

}  // namespace rcon

// A blocking client of a remote console in another process; every wait has a deadline.
class RemoteConsoleTestClient {
public:
    RemoteConsoleTestClient() = default;
    ~RemoteConsoleTestClient();
    RemoteConsoleTestClient(const RemoteConsoleTestClient&) = delete;
    RemoteConsoleTestClient& operator=(const RemoteConsoleTestClient&) = delete;

    // Connects to 127.0.0.1, trying again until the deadline while nothing listens yet.
    bool connect(uint16_t port, std::chrono::milliseconds timeout);
    // Connections from now on come from this loopback address (host order), so the server sees another peer.
    void setSourceAddress(uint32_t address) { m_source = address; }
    enum class Login { NoAnswer, Accepted, Refused };
    // Connects and answers the challenge with the login. A challenge byte equal to a
    // login byte would cut the text short on the wire, so such a challenge is not answered: the client connects
    // again for another challenge.
    Login login(uint16_t port, const std::string& user, const std::string& password,
                std::chrono::milliseconds timeout);
    // Sends a request with the flag 0 and waits for its response.
    bool ask(const std::string& service, const rcon::Lines& lines, rcon::Lines& response,
             std::chrono::milliseconds timeout);
    // Whether the server closed the connection before the deadline.
    bool closedByPeer(std::chrono::milliseconds timeout);
    // After `connect`: whether the 10 challenge bytes came before the deadline.
    bool receivesChallenge(std::chrono::milliseconds timeout);
    // From now on every write goes out in pieces of `bytes`, `gap` apart; 0 sends whole writes.
    void sendInPieces(size_t bytes, std::chrono::milliseconds gap) {
        m_piece = bytes;
        m_gap = gap;
    }
    void close();

private:
    bool send(const std::string& bytes);
    // Reads until the inbox holds `size` bytes or the deadline passes.
    bool fill(size_t size, std::chrono::steady_clock::time_point deadline);

    int m_socket = -1;
    bool m_peerClosed = false;
    std::string m_inbox;
    size_t m_piece = 0;
    std::chrono::milliseconds m_gap{0};
    uint32_t m_source = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on right now; 0 when none could be found.
uint16_t freeLoopbackTcpPort();

}  // namespace vdtest
