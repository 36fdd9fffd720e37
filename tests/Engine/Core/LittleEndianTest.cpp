/*
 * Checks that words are loaded, stored and appended low byte first, whatever the byte order of the
 * machine. Byte lists are compared with the values they spell, and filler bytes around the targets
 * reveal writes that go too far.
 */
#include "Engine/Core/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace littleendiantest {
namespace {

using namespace kesk::orn2;

// Bytes as they lie in a file or datagram, and the word they spell.
TEST(LittleEndian, WordsReadAndWriteLowByteFirst) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t value;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0u},
        {{0x01, 0x00, 0x00, 0x00}, 1u},
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678u},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
        {{0x00, 0x00, 0x00, 0x80}, 0x80000000u},  // the top bit stays unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(loadLE32(c.bytes.data()), c.value);
        EXPECT_EQ(loadLE32(reinterpret_cast<const char*>(c.bytes.data())), c.value) << "from signed characters";
        // Only the first two bytes count: 78 56 34 12 gives 0x5678.
        EXPECT_EQ(loadLE16(c.bytes.data()), uint16_t(c.value));
        // The word goes in the middle, leaving one filler byte on each side as a guard.
        uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        storeLE32(out + 1, c.value);
        EXPECT_EQ(std::vector<uint8_t>(out + 1, out + 5), c.bytes);
        EXPECT_EQ(out[0], 0xAA);
        EXPECT_EQ(out[5], 0xAA) << "nothing past the word";
        // Starts non-empty, so the word must land after the existing byte.
        std::vector<uint8_t> appended{0x11};
        appendLE32(appended, c.value);
        EXPECT_EQ(std::vector<uint8_t>(appended.begin() + 1, appended.end()), c.bytes);
        std::string text;
        appendLE32(text, c.value);
        EXPECT_EQ(loadLE32(text.data()), c.value);
    }
}

TEST(LittleEndian, ShortFormsTouchOnlyTheirBytes) {
    const uint8_t bytes[4] = {0x21, 0x43, 0x65, 0x87};
    // Indexed by width: two bytes, 21 43, give 0x4321, and a width of 0 gives 0.
    const uint32_t expected[5] = {0u, 0x21u, 0x4321u, 0x654321u, 0x87654321u};
    for (uint32_t n = 0; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(loadLE(bytes, n), expected[n]);
        uint8_t out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        storeLE(out, 0x87654321u, n);
        for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(out[i], i < n ? bytes[i] : 0xEE) << i;
    }
    // A width past a word is held to the word.
    uint8_t out[6] = {0, 0, 0, 0, 0xEE, 0xEE};
    // Asking for 6 bytes writes 4, so the filler at index 4 survives; the load below is held to 4
    // as well.
    storeLE(out, 0x87654321u, 6);
    EXPECT_EQ(out[4], 0xEE);
    EXPECT_EQ(loadLE(out, 6), 0x87654321u);

    uint8_t half[3] = {0xEE, 0xEE, 0xEE};
    // The upper half is dropped, leaving 0x5678 stored as 78 56.
    storeLE16(half, 0x12345678u);
    EXPECT_EQ(half[0], 0x78);
    EXPECT_EQ(half[1], 0x56);
    EXPECT_EQ(half[2], 0xEE) << "a 16-bit store keeps to its two bytes";
    std::string text;
    appendLE16(text, 0xBEEFu);
    EXPECT_EQ(text, std::string("\xEF\xBE"));
}

}  // namespace
}  // namespace littleendiantest
