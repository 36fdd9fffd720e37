// The first list service's query socket: the fuzz input arrives as one datagram from a browser on loopback, the
// service answers it, and the answers are read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Matchmaking/QueryReport.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ListingGame.h"
#include "support/NetTestClient.h"
#include "support/UdpPeer.h"

namespace {

std::unique_ptr<kesk::matchmaking::HostMatchmaking> g_host;
vdtest::UdpPeer* g_browser = nullptr;
uint32_t g_now = 1000000;

uint32_t fuzzNow() { return g_now; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace kesk::matchmaking::gamespy;
    vdfuzz::installLogSinks();
    setQueryReportClock(fuzzNow);
    g_host = vdfuzz::makeListedGame();
    // The LAN service: the same query protocol without heartbeats, so no master is needed.
    g_host->addService("lan", "127.0.0.1", vdtest::freeLoopbackUdpPort());
    g_host->startService("lan");
    if (!queryReportIsOpen()) __builtin_trap();
    g_browser = new vdtest::UdpPeer();
    if (!g_browser->ok()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kesk::matchmaking::gamespy;
    // Far enough apart that the flood weight of the last query has gone.
    g_now += 60000;
    g_browser->sendTo(uint16_t(queryReportGetQueryPort()), std::string(reinterpret_cast<const char*>(data), size));
    g_host->think();
    while (g_browser->receive(0)) {
    }
    return 0;
}
