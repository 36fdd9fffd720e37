#pragma once
#include <cstdint>

namespace kesk::vd {

// Our stand-in for the list service kit's version check: the request goes to a local service on the loopback
// address at this port; nothing here reaches outside the machine.
constexpr uint16_t c_versionCheckPort = 2023;

// Sends the one version-check request of this build ("+checkForPatch") and does not wait for an answer.
bool requestVersionCheck();

}  // namespace kesk::vd
