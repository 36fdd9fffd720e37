/*
 * Measures UDP throughput over loopback twice, once through the engine's socket classes and once
 * through plain system calls, so the two results can be compared. Both benchmarks send a batch of
 * 64 datagrams of 1000 bytes from one socket to another on the same thread, then hand `drain` a
 * receive and a wait callable to collect them. Datagrams that do not arrive in time go into a
 * `lost` counter instead of stalling the run.
 */
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Net/SocketManager.h"
#include "Engine/Io/Net/UDPSocket.h"

namespace udpsocketbench {
namespace {

using namespace kesk::network;

constexpr uint32_t c_datagramBytes = 1000;
constexpr uint32_t c_batch = 64;

// Receives up to `want` datagrams, waiting at most 100 ms for each straggler; answers how many came.
template <typename Receive, typename Wait>
uint32_t drain(uint32_t want, Receive receive, Wait wait) {
    uint32_t got = 0;
    // Waits only after a receive that brings nothing, so datagrams already queued are taken
    // without a wait call. A wait that answers zero or less ends the round short: with 60 of 64
    // received it returns 60, and the caller books 4 as lost.
    while (got < want) {
        if (receive() > 0) {
            ++got;
        } else if (wait() <= 0) {
            break;
        }
    }
    return got;
}

// Loopback round of `c_batch` datagrams through `UDPSocket`: send them all, then receive them all.
void BM_UDPSocketLoopback(benchmark::State& state) {
    SocketManager manager;
    std::unique_ptr<ISocket> receiver(manager.createSocket("127.0.0.1:0", false));
    if (!receiver) return state.SkipWithError("no receiver");
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    // Port 0 lets the system choose a free port, so the real one has to be read back from the
    // descriptor before the sender can be aimed at it.
    getsockname(static_cast<UDPSocket*>(receiver.get())->getDescriptor(), reinterpret_cast<sockaddr*>(&bound), &length);
    SocketAddress where;
    where.m_address = bound;
    std::string text;
    receiver->addressToText(where, text);
    std::unique_ptr<ISocket> sender(manager.createSocketTo(text, 0));
    if (!sender) return state.SkipWithError("no sender");

    std::vector<uint8_t> out(c_datagramBytes, 0x5A), in(2048);
    uint64_t lost = 0;
    ISocket* list[1] = {receiver.get()};
    for (auto _ : state) {
        for (uint32_t i = 0; i < c_batch; ++i) sender->send(out.data(), c_datagramBytes);
        // Cannot wrap below zero, because `drain` stops at `c_batch`.
        lost += c_batch - drain(
                              c_batch, [&] { return receiver->receiveFrom(in.data(), uint32_t(in.size())); },
                              [&] { return manager.select(list, 0.1f); });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_batch);
    state.SetBytesProcessed(int64_t(state.iterations()) * c_batch * c_datagramBytes);
    state.counters["lost"] = double(lost);
}
BENCHMARK(BM_UDPSocketLoopback);

// The same rounds through bare sendto/recvfrom on two non-blocking descriptors.
void BM_BareSendtoRecvfrom(benchmark::State& state) {
    const int rx = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const int tx = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The bind asks for port 0; getsockname then overwrites `address` with the assigned port, and
    // the same variable serves as the destination of every sendto.
    if (rx < 0 || tx < 0 || bind(rx, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(rx, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no sockets");
    }
    std::vector<uint8_t> out(c_datagramBytes, 0x5A), in(2048);
    uint64_t lost = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < c_batch; ++i)
            sendto(tx, out.data(), c_datagramBytes, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        lost += c_batch - drain(
                              c_batch,
                              [&] {
                                  sockaddr_in from{};
                                  socklen_t fromLength = sizeof(from);
                                  return recvfrom(rx, in.data(), in.size(), MSG_DONTWAIT,
                                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
                              },
                              [&] {
                                  // select rewrites the set, and on Linux the timeout too, so both
                                  // are built anew for each wait.
                                  fd_set set;
                                  FD_ZERO(&set);
                                  FD_SET(rx, &set);
                                  timeval timeout{0, 100000};
                                  return select(rx + 1, &set, nullptr, nullptr, &timeout);
                              });
    }
    close(rx);
    close(tx);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_batch);
    state.SetBytesProcessed(int64_t(state.iterations()) * c_batch * c_datagramBytes);
    state.counters["lost"] = double(lost);
}
BENCHMARK(BM_BareSendtoRecvfrom);

}  // namespace
}  // namespace udpsocketbench
