#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesk::vd {

// Our stand-in for a list service's master server, on the loopback address only: it records the heartbeats
// that reach it, sends the first service's "\secure\" challenge and checks the "\validate\" answer with the key
// it was given, and sends the second service's 'v' verification query. Nothing here reaches outside the machine.
class MasterStandIn {
public:
    // One datagram as it arrived, with the loopback port it came from.
    struct Datagram {
        std::string bytes;
        uint16_t fromPort = 0;
    };

    MasterStandIn() = default;
    ~MasterStandIn();
    MasterStandIn(const MasterStandIn&) = delete;
    MasterStandIn& operator=(const MasterStandIn&) = delete;

    // Binds 127.0.0.1 at `port` (0: any free port). False when it cannot.
    bool open(uint16_t port = 0);
    void close();
    bool isOpen() const { return m_socket >= 0; }
    uint16_t port() const { return m_port; }

    // The first service's key, with which validation answers are checked.
    void setSecretKey(std::string_view key) { m_secretKey = key; }

    // Takes what arrived, waiting at most `timeoutMs` for the first datagram; the number taken.
    size_t poll(int timeoutMs);
    const std::vector<Datagram>& received() const { return m_received; }
    // The received texts that begin with `prefix`, in their order.
    std::vector<std::string> receivedStartingWith(std::string_view prefix) const;
    void clearReceived() { m_received.clear(); }

    // Sends "\secure\<challenge>" to a query port on 127.0.0.1.
    bool sendSecure(uint16_t queryPort, std::string_view challenge);
    // Whether `answer` carries "\validate\<value>" with the value the key gives for `challenge`.
    bool checkValidate(std::string_view answer, std::string_view challenge) const;
    // The value a server holding `key` answers to `challenge`.
    static std::string expectedValidation(std::string_view key, std::string_view challenge);

    // Sends 'v' and the 8 bytes to a query port on 127.0.0.1.
    bool sendVerify(uint16_t queryPort, const std::array<uint8_t, 8>& bytes);
    // The 4-byte value of the first 5-byte 'V' answer received (least significant byte first), if one came.
    std::optional<uint32_t> verifyAnswer() const;

private:
    bool sendTo(uint16_t port, std::string_view bytes) const;

    int m_socket = -1;
    uint16_t m_port = 0;
    std::string m_secretKey;
    std::vector<Datagram> m_received;
};

}  // namespace kesk::vd
