/*
 * Checks the SHA-256 function against known digests at lengths that exercise its padding, and the
 * shortened text form derived from it.
 */
#include "Matchmaking/KeyHash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace keyhashtest {
namespace {

using namespace kesk::matchmaking;

TEST(KeyHash, Sha256KnownVectorsAndTheShortDigest) {
    // Two digits with a leading zero for each byte keep the text at 64 characters; the third array
    // element holds the terminator.
    const auto hex = [](const std::array<uint8_t, 32>& digest) {
        std::string text;
        char two[3];
        for (uint8_t b : digest) {
            std::snprintf(two, sizeof(two), "%02x", b);
            text += two;
        }
        return text;
    };
    EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first tail block.
    EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 1000 bytes are 15 whole blocks of 64 and a tail of 40.
    EXPECT_EQ(hex(sha256(std::string(1000, 'a'))),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    // The short form is the first 16 bytes as 32 hex digits. Empty input gives empty text, not a
    // shortened digest.
    EXPECT_EQ(keyHashDigest("abc"), "ba7816bf8f01cfea414140de5dae2223");
    EXPECT_EQ(keyHashDigest(""), "");
}

}  // namespace
}  // namespace keyhashtest
