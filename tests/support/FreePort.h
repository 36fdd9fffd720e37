#pragma once
// A loopback port for a server the test is about to start.
#include <cstdint>

namespace vdtest {

// A port that a socket of the type (SOCK_DGRAM, SOCK_STREAM) could bind on every address when asked; 0 when none
// could be found. It lies below the system's ephemeral range, so that neither another test's outgoing connection
// nor its port-0 bind takes it before the server binds it.
uint16_t freeLoopbackPort(int socketType);

}  // namespace vdtest
