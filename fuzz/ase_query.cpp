// The second list service's query socket: the fuzz input arrives as one datagram on loopback, the service
// answers it from the game's report table, and the answers are read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Matchmaking/ASEProtocol.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ListingGame.h"
#include "support/FakeClock.h"
#include "support/NetTestClient.h"
#include "support/UdpPeer.h"

namespace {

std::unique_ptr<kesk::matchmaking::HostMatchmaking> g_host;
vdtest::UdpPeer* g_client = nullptr;
double g_seconds = 1000.0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace kesk::matchmaking::ase;
    vdfuzz::installLogSinks();
    // Each input comes a minute after the last, so a sender's status allowance never hides the reply writer.
    vdtest::fakeclock::install();
    vdtest::fakeclock::set(g_seconds);
    g_host = vdfuzz::makeListedGame();
    g_host->setGamePort(uint32_t(vdtest::freeLoopbackUdpPort()) - c_aseQueryPortOffset);
    g_host->addService("ase", "127.0.0.1", 4711);
    g_host->startService("ase");
    if (!aseIsInitialised() || aseGetQueryPort() == 0) __builtin_trap();
    g_client = new vdtest::UdpPeer();
    if (!g_client->ok()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kesk::matchmaking::ase;
    g_seconds += 60.0;
    vdtest::fakeclock::set(g_seconds);
    g_client->sendTo(uint16_t(aseGetQueryPort()), std::string(reinterpret_cast<const char*>(data), size));
    g_host->think();
    while (g_client->receive(0)) {
    }
    return 0;
}
