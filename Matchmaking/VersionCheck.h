#pragma once
#include <cstdint>

namespace kesk::vd {

// The version-check service is a local stand-in: it listens on the loopback address at this port.
constexpr uint16_t c_versionCheckPort = 2023;

// Sends the one version-check request of this build ("+checkForPatch") and does not wait for an answer.
bool requestVersionCheck();

}  // namespace kesk::vd
