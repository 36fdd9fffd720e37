#pragma once
// A loopback port for a server the test is about to start, and the wait for a fixed one.
#include <chrono>
#include <cstdint>
#include <thread>

namespace vdtest {

// A port that a socket of the type (SOCK_DGRAM, SOCK_STREAM) could bind on every address when asked; 0 when none
// could be found. It lies below the system's ephemeral range, so that neither another test's outgoing connection
// nor its port-0 bind takes it before the server binds it.
// It is none of the ports the servers of other tests bind on their own, without a claim: the list services' query
// ranges. A UDP port comes with the port 123 above it free and claimed too, which the second Internet list
// service of a server hosting on it takes.
uint16_t freeLoopbackPort(int socketType);
// Whether a draw could hand out the port now: in the range drawn from, bindable, unclaimed and none of those.
bool drawable(int socketType, uint16_t port);

// Tries `bind` until it succeeds or the deadline passes; its last answer. CTest's lock keeps the cases of one run
// that use a fixed port apart, but the tests of another checkout on the same machine may hold it a while.
template <typename Bind>
bool awaitFixedPort(Bind bind, std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!bind()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

}  // namespace vdtest
