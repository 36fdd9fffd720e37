#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

// A local daemon may raise the server's scheduling priority. It listens for one datagram per message on the
// loopback address: 'l' when the server starts, 'p' when it asks for the change, followed by the process id in
// decimal digits, nothing else.
constexpr uint16_t c_priorityDaemonPort = 2022;

std::string buildPriorityDaemonDatagram(bool start, int64_t processId);
// Sends the datagram for this process to 127.0.0.1 at `port`. Fails silently: the daemon is optional.
void sendPriorityDaemonDatagram(bool start, uint16_t port = c_priorityDaemonPort);

}  // namespace kesk::vd
