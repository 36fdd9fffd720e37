#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kesk::matchmaking {

// SHA-256 of `data`.
std::array<uint8_t, 32> sha256(std::string_view data);

// What the listing shows for a player's identity text: the first 16 bytes of its SHA-256 in lower-case hex, so
// a browser can tell players apart without ever seeing the text itself. Empty for an empty identity.
std::string keyHashDigest(std::string_view identity);

}  // namespace kesk::matchmaking
