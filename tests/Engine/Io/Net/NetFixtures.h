/*
 * Stands in for the time source and the socket beneath the network code, so tests control both
 * without waiting or real traffic. FakeClock installs a function that reads a shared millisecond
 * counter, which moves only through advance; as the counter and the source are global, just one
 * clock may live at a time. RecordingSocket copies what is sent for the test to inspect, or
 * refuses it on request.
 */
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Net/ISocket.h"
#include "Engine/Io/Net/NetTime.h"
#include "support/LogCapture.h"

namespace nettest {

// A transport clock the test steps by hand. Installed for the fixture's life.
class FakeClock {
public:
    static constexpr int64_t c_epochBase = 1700000000;

    FakeClock() {
        // The counter is static and keeps the last test's time, so each new clock starts it again
        // from zero.
        s_ms.store(0);
        kesk::orn2::io::setTimeOfDaySource(&now);
    }
    ~FakeClock() { kesk::orn2::io::setTimeOfDaySource(nullptr); }
    // A copy's destructor would remove the time source while the first clock is still in use.
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void advance(int64_t ms) { s_ms.fetch_add(ms); }
    int64_t epochSeconds() const { return c_epochBase + s_ms.load() / 1000; }

private:
    static kesk::orn2::io::TimeOfDay now() {
        // Read once, so seconds and microseconds belong to the same moment: 1234 ms gives the base
        // plus 1 and 234000.
        const int64_t ms = s_ms.load();
        return {c_epochBase + ms / 1000, (ms % 1000) * 1000};
    }
    // Static because the installed source is a plain function without an object; atomic so another
    // thread may read it during advance.
    static inline std::atomic<int64_t> s_ms{0};
};

// Everything logged at any level while it lives.
using vdtest::LogCapture;

// A socket that keeps what is sent through it.
class RecordingSocket : public kesk::network::ISocket {
public:
    std::vector<std::vector<uint8_t>> sent;
    // Runs parallel to sent: entry i is the destination in force when datagram i went out. A
    // refused send adds to neither.
    std::vector<kesk::network::SocketAddress> destinations;
    kesk::network::SocketAddress destination;
    bool refuse = false;

    void close() override {}
    bool send(const void* data, uint32_t n) override {
        if (refuse) return false;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        sent.emplace_back(p, p + n);
        destinations.push_back(destination);
        return true;
    }
    int32_t receiveFrom(void*, uint32_t) override { return 0; }
    int32_t receive(void*, uint32_t) override { return 0; }
    bool setBroadcast(uint16_t) override { return false; }
    void setDestination(const kesk::network::SocketAddress& address) override { destination = address; }
    kesk::network::SocketAddress getPeerAddress() const override { return destination; }
    uint32_t getAddressValue(const kesk::network::SocketAddress&) const override { return 0; }
    bool splitHostPort(const std::string&, std::string&, uint16_t&) const override { return false; }
    int32_t resolve(const std::string&, kesk::network::SocketAddress&, void*) override { return ResolveNotFound; }
    bool addressToText(const kesk::network::SocketAddress&, std::string&) const override { return false; }
    // False even for equal addresses, so code that matches peers by address finds no match through
    // this socket.
    bool sameAddress(const kesk::network::SocketAddress&, const kesk::network::SocketAddress&) const override {
        return false;
    }
    bool sameAddressAndPort(const kesk::network::SocketAddress&,
                            const kesk::network::SocketAddress&) const override {
        return false;
    }
    bool getLimits(uint32_t values[3]) const override {
        values[0] = values[1] = values[2] = 0;
        return true;
    }
    bool isBlocking() const override { return false; }
    bool setBlocking(bool) override { return true; }
};

}  // namespace nettest
