/*
 * Exercises the stream layer from seek arithmetic up to files opened by name. Memory-stream tests
 * write through the free functions, compare the raw bytes, rewind and read back; one family of
 * functions reports byte counts, the checked family reports success. The holder tests then work on
 * real files in a temporary folder, found through the global file manager that their fixture
 * installs and later puts back. Checksum tests close the set, over files and over buffers in
 * memory. Within a test the stream position carries over from call to call, so the order of reads
 * and writes matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/Crc32.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/MemStream.h"
#include "Engine/Io/File/StreamHelpers.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace streamhelperstest {
namespace {

namespace fs = std::filesystem;
using namespace kesk::orn2;
using namespace kesk::orn2::io;

// Copies the buffer from its start up to size(), whatever the current position is, so it can be
// called right after a write without a rewind.
std::vector<uint8_t> bytesOf(MemStream* s) { return std::vector<uint8_t>(s->getData(), s->getData() + s->size()); }

// A memory stream as the free functions see it.
class StreamHelpersTest : public ::testing::Test {
protected:
    vdtest::LogCapture m_log{c_DTWarning};
    void TearDown() override {
        m_mem->release();
    }
    // The conversion to IStream goes by way of IMemStream, so the helpers receive the interface
    // that lies under that base.
    IStream* stream() { return static_cast<IMemStream*>(m_mem); }
    void rewind() { m_mem->seek(SOBegin, 0); }
    // Replaces the stream's content. Writing leaves the position behind the last byte, so without
    // the rewind a reader would find nothing left.
    void load(const std::vector<uint8_t>& bytes) {
        m_mem->clear();
        m_mem->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        rewind();
    }
    MemStream* m_mem = new MemStream();
};

// A target may equal the size, which is the end position, but may not pass it or fall below 0.
// From the end, -10 in 100 bytes gives 90; from position 5, 95 gives 100 and 96 fails. An origin
// of 3 is refused.
TEST(SeekPosition, TargetsMustLieWithinTheStream) {
    struct Case {
        uint32_t origin;
        int32_t offset;
        uint32_t size, position;
        bool ok;
        uint32_t result;
    } cases[] = {
        {SOEnd, -10, 100, 7, true, 90},  {SOEnd, 0, 100, 7, true, 100},   {SOEnd, -101, 100, 7, false, 7},
        {SOEnd, 1, 100, 7, false, 7},    {SOEnd, -100, 100, 7, true, 0},   {SOCurrent, -6, 100, 5, false, 5},
        {SOCurrent, 95, 100, 5, true, 100}, {SOCurrent, 96, 100, 5, false, 5}, {SOCurrent, -5, 100, 5, true, 0},
        {SOBegin, 0, 0, 0, true, 0},     {SOBegin, 100, 100, 3, true, 100}, {SOBegin, 101, 100, 3, false, 3},
        {SOBegin, -1, 100, 3, false, 3}, {3, 0, 100, 3, false, 3},
        {SOCurrent, INT32_MAX, 0xFFFFFFFF, 0x10000000, true, 0x8FFFFFFF},  // no 32-bit wrap
    };
    for (const Case& c : cases) {
        // The argument goes in as the current position and comes out as the target, so it needs a
        // fresh copy for each case. After a refusal it must still hold the old position.
        uint32_t position = c.position;
        EXPECT_EQ(computeSeekPosition(c.origin, c.offset, c.size, position), c.ok)
            << c.origin << " " << c.offset << " " << c.size << " " << c.position;
        EXPECT_EQ(position, c.result) << c.origin << " " << c.offset;
    }
}

// The unchecked functions return the number of bytes moved, which equals the size of the type. The
// widths written here add up to 43, the total that the reads must report again.
TEST_F(StreamHelpersTest, ValuesAreTheirBytesInMemory) {
    EXPECT_EQ(writeValue(stream(), true), 1u);
    EXPECT_EQ(writeValue(stream(), 'c'), 1u);
    EXPECT_EQ(writeValue(stream(), static_cast<uint8_t>(0xFE)), 1u);
    EXPECT_EQ(writeValue(stream(), static_cast<int16_t>(-2)), 2u);
    EXPECT_EQ(writeValue(stream(), static_cast<uint16_t>(0x1234)), 2u);
    EXPECT_EQ(writeValue(stream(), static_cast<int32_t>(-3)), 4u);
    EXPECT_EQ(writeValue(stream(), 0x89ABCDEFu), 4u);
    EXPECT_EQ(writeValue(stream(), 1.5f), 4u);
    EXPECT_EQ(writeValue(stream(), static_cast<int64_t>(-4)), 8u);
    EXPECT_EQ(writeValue(stream(), static_cast<uint64_t>(0x0102030405060708ull)), 8u);
    EXPECT_EQ(writeValue(stream(), 2.25), 8u);
    EXPECT_EQ(m_mem->size(), 1u + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8 + 8 + 8);
    const std::vector<uint8_t> bytes = bytesOf(m_mem);
    // Offsets follow from the widths before them: 1 + 1 + 1 + 2 puts the uint16 at 5, and 2 + 4
    // more put the uint32 at 11. The low byte comes first in both.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 7), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 11, bytes.begin() + 15),
              (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x89}));

    rewind();
    bool b = false;
    char c = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    double d = 0;
    EXPECT_EQ(readValue(stream(), &b) + readValue(stream(), &c) + readValue(stream(), &u8) +
                  readValue(stream(), &i16) + readValue(stream(), &u16) + readValue(stream(), &i32) +
                  readValue(stream(), &u32) + readValue(stream(), &f) + readValue(stream(), &i64) +
                  readValue(stream(), &u64) + readValue(stream(), &d),
              43u);
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(u8, 0xFE);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i32, -3);
    EXPECT_EQ(u32, 0x89ABCDEFu);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(i64, -4);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(d, 2.25);
    EXPECT_EQ(readValue(stream(), &u32), 0u) << "the byte count, not a check";
}

// The returned count covers the text without its 4-byte length word, so "hello" reports 5 while 9
// bytes lie in the stream.
TEST_F(StreamHelpersTest, StringsCarryALengthPrefix) {
    EXPECT_EQ(writeString(stream(), "hello"), 5u);
    EXPECT_EQ(bytesOf(m_mem), (std::vector<uint8_t>{0x05, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));
    rewind();
    std::string text = "old";
    EXPECT_EQ(readString(stream(), text), 5u);
    EXPECT_EQ(text, "hello");

    m_mem->clear();
    // For wide text the length word counts characters and the return value counts bytes. Two
    // 4-byte characters give a stored 2, a result of 8 and a stream of 12 bytes. U+1F600 takes one
    // character, stored as 0x0001F600 with the low byte first.
    EXPECT_EQ(writeWString(stream(), L"\u00e9\U0001F600"), 8u);
    EXPECT_EQ(m_mem->size(), 12u);
    EXPECT_EQ(bytesOf(m_mem), (std::vector<uint8_t>{2, 0, 0, 0, 0xE9, 0, 0, 0, 0x00, 0xF6, 0x01, 0}));
    rewind();
    std::wstring wide = L"old";
    EXPECT_EQ(readWString(stream(), wide), 8u);
    EXPECT_EQ(wide, L"\u00e9\U0001F600");

    m_mem->clear();
    writeString(stream(), "");
    std::ostringstream built;
    built << "n=" << 42;
    writeStringStreamText(stream(), built);
    rewind();
    // The text still holds "hello" from the earlier read, so this shows that a stored empty string
    // clears it instead of leaving it alone.
    EXPECT_EQ(readString(stream(), text), 0u);
    EXPECT_EQ(text, "");
    EXPECT_EQ(readString(stream(), text), 4u);
    EXPECT_EQ(text, "n=42");
    EXPECT_EQ(readString(stream(), text), 0u) << "at the end the length reads as 0";
    EXPECT_EQ(text, "");
}

// These unchecked readers empty the text when they refuse a length, and the stream stays just
// behind the length word. With 3 stored and two bytes present, the position is 4 and neither byte
// is consumed.
TEST_F(StreamHelpersTest, StoredLengthsBeyondTheStreamAreRefused) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t result;
        const char* text;
        uint32_t positionAfter;
    } cases[] = {
        {{0, 0, 0, 0, 'x'}, 0, "", 4},
        {{0xFF, 0xFF, 0xFF, 0xFF, 'x'}, 0, "", 4},  // negative as a signed length
        {{0xFF, 0xFF, 0xFF, 0x7F, 'x'}, 0, "", 4},  // 2 GiB with one byte behind it
        {{3, 0, 0, 0, 'a', 'b'}, 0, "", 4},
        {{2, 0, 0, 0, 'a', 'b'}, 2, "ab", 6},
        {{1, 0}, 0, "", 2},  // a cut length word reads as 1, with nothing behind it
    };
    for (const Case& c : cases) {
        load(c.bytes);
        std::string text = "old";
        EXPECT_EQ(readString(stream(), text), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(m_mem->tell(), c.positionAfter);
    }
    // The capture has been running for the whole loop. Counting here, before the wide cases below,
    // keeps anything they log out of the total.
    EXPECT_EQ(m_log.texts().size(), 3u) << "one for each length that passes the stream's end";

    load({2, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0});
    std::wstring wide = L"old";
    EXPECT_EQ(readWString(stream(), wide), 0u) << "two characters need 8 bytes, 7 are left";
    EXPECT_EQ(wide, L"");
    // 0x40000000 characters of 4 bytes make 2^32, which is 0 when cut to 32 bits. A check on the
    // cut product would let this length through.
    load({0x00, 0x00, 0x00, 0x40, 'a', 0, 0, 0});
    EXPECT_EQ(readWString(stream(), wide), 0u) << "4 x length passes 32 bits";
    load({1, 0, 0, 0, 'a', 0, 0, 0});
    EXPECT_EQ(readWString(stream(), wide), 4u);
    EXPECT_EQ(wide, L"a");
}

// The three raw bytes in front put the box at an odd offset, and it must still be written as plain
// floats, min before max, without padding.
TEST_F(StreamHelpersTest, BytesAndBoundingBoxes) {
    EXPECT_EQ(writeBytes(stream(), "raw", 3), 3u);
    BoundingBox box;
    box.min = Vec3(-1, -2, -3);
    box.max = Vec3(1, 2, 5);
    EXPECT_EQ(writeBoundingBox(stream(), box), 24u);
    EXPECT_EQ(m_mem->size(), 27u);
    float corners[6];
    // The floats start at offset 3 and are therefore not aligned, so they are copied out instead
    // of being read through a float pointer.
    std::memcpy(corners, m_mem->getData() + 3, 24);
    EXPECT_EQ(std::vector<float>(corners, corners + 6), (std::vector<float>{-1, -2, -3, 1, 2, 5}));

    rewind();
    char raw[3];
    EXPECT_EQ(readBytes(stream(), raw, 3), 3u);
    EXPECT_EQ(std::string(raw, 3), "raw");
    BoundingBox back;
    // The 24 stored bytes are the two corners and nothing else, so reading has to work out both
    // radii itself. Setting the flag first proves that reading clears it.
    back.stale = true;
    readBoundingBox(stream(), back);
    EXPECT_EQ(back.min, box.min);
    EXPECT_EQ(back.max, box.max);
    EXPECT_FALSE(back.stale);
    // The corner farthest from the origin takes the larger magnitude on each axis: 1, 2 and 5,
    // since 5 beats 3 on z. The other radius uses half the extents, 2, 4 and 8 halved to 1, 2 and
    // 4.
    EXPECT_FLOAT_EQ(back.radius, std::sqrt(1.0f + 4.0f + 25.0f)) << "the farthest corner from the origin";
    EXPECT_FLOAT_EQ(back.centerRadius, std::sqrt(1.0f + 4.0f + 16.0f)) << "half the diagonal";
}

// ---- checked values and length-prefixed strings ----

using Bytes = std::vector<uint8_t>;

// The checked writer and reader of a value's width, picked by its type so that every overload is reached.
template <typename T>
bool writeChecked(IStream* s, T value) {
    // Branches that are not taken are not instantiated, so a type needs an overload only for its
    // own width. A float goes through the 32-bit pair and a double through the 64-bit pair. A type
    // of any width other than 1, 2 or 4 lands in the last branch.
    if constexpr (sizeof(T) == 1) return writeUInt8(s, value);
    else if constexpr (sizeof(T) == 2) return writeUInt16(s, value);
    else if constexpr (sizeof(T) == 4) return writeUInt32(s, value);
    else return writeUInt64(s, value);
}
template <typename T>
bool readChecked(IStream* s, T& value) {
    if constexpr (sizeof(T) == 1) return readUInt8(s, value);
    else if constexpr (sizeof(T) == 2) return readUInt16(s, value);
    else if constexpr (sizeof(T) == 4) return readUInt32(s, value);
    else return readUInt64(s, value);
}

// Ties a write call to the exact bytes it must produce and to the read call that takes them back.
// The std::function members hide the value's type, so integers, floats and strings can share one
// table and one loop.
struct CheckedCase {
    std::string what;
    std::function<bool(IStream*)> write;
    Bytes bytes;
    // True when the reader reports the whole value and it equals what was written.
    std::function<bool(IStream*)> readBack;
};

template <typename T>
CheckedCase valueCase(const std::string& what, T value, Bytes bytes) {
    // Both lambdas copy the value, because the parameter is gone by the time the test runs them.
    // The variable read into starts at zero, so a case needs a nonzero value to show that the
    // reader stored something.
    return {what, [value](IStream* s) { return writeChecked(s, value); }, std::move(bytes), [value](IStream* s) {
                T back{};
                return readChecked(s, back) && back == value;
            }};
}

CheckedCase stringCase(const std::string& what, const std::string& text, Bytes bytes) {
    return {what, [text](IStream* s) { return writeLengthString(s, text); }, std::move(bytes), [text](IStream* s) {
                // Starting from "old" makes the empty string a real check: a reader that reported
                // success but left the text alone would fail the comparison.
                std::string back = "old";
                return readLengthString(s, back) && back == text;
            }};
}

TEST_F(StreamHelpersTest, CheckedWritersLayOutLittleEndianBytesThatTheReadersTakeBack) {
    std::ostringstream built;
    built << "n=" << 42;
    const std::wstring wide = L"a\u00e9\U0001F600";
    // The stream and the wide text are captured by reference, which works because they are
    // declared before the table and outlive it. Expected bytes are written out by hand: 1.5f is
    // 0x3FC00000 and appears as 00 00 C0 3F.
    const CheckedCase cases[] = {
        valueCase("uint8", uint8_t{0xAB}, {0xAB}),
        valueCase("int8", int8_t{-2}, {0xFE}),
        valueCase("char", 'a', {0x61}),
        valueCase("uint16", uint16_t{0x1234}, {0x34, 0x12}),
        valueCase("int16", int16_t{-2}, {0xFE, 0xFF}),
        valueCase("uint32", uint32_t{0x12345678}, {0x78, 0x56, 0x34, 0x12}),
        valueCase("int32", int32_t{-3}, {0xFD, 0xFF, 0xFF, 0xFF}),
        valueCase("float", 1.5f, {0x00, 0x00, 0xC0, 0x3F}),
        valueCase("uint64", uint64_t{0x0102030405060708}, {8, 7, 6, 5, 4, 3, 2, 1}),
        valueCase("int64", int64_t{-4}, {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        valueCase("double", 2.25, {0, 0, 0, 0, 0, 0, 0x02, 0x40}),
        stringCase("string", "abc", {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}),
        stringCase("empty string", "", {0, 0, 0, 0}),
        {"stream text", [&built](IStream* s) { return writeStreamText(s, built); }, {4, 0, 0, 0, 'n', '=', '4', '2'},
         [](IStream* s) {
             std::string back;
             return readLengthString(s, back) && back == "n=42";
         }},
        {"wide string", [&wide](IStream* s) { return writeLengthWString(s, wide); },
         {3, 0, 0, 0, 0x61, 0, 0, 0, 0xE9, 0, 0, 0, 0x00, 0xF6, 0x01, 0x00},
         [&wide](IStream* s) {
             std::wstring back = L"old";
             return readLengthWString(s, back) && back == wide;
         }},
        {"raw", [](IStream* s) { return writeRaw(s, "xyz", 3); }, {'x', 'y', 'z'},
         [](IStream* s) {
             char back[3] = {};
             return readRaw(s, back, 3) && std::string(back, 3) == "xyz";
         }},
    };
    for (const CheckedCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_mem->clear();
        ASSERT_TRUE(c.write(stream()));
        EXPECT_EQ(bytesOf(m_mem), c.bytes);
        rewind();
        EXPECT_TRUE(c.readBack(stream()));
        // Reader and writer must agree on the width exactly; a reader that stopped early would
        // still have bytes left here.
        EXPECT_EQ(m_mem->bytesLeft(), 0u);

        // One byte short, the reader reports failure.
        load(Bytes(c.bytes.begin(), c.bytes.end() - 1));
        // What is missing depends on the case: for the empty string it is the last byte of the
        // length word, for a one-byte value the whole value.
        EXPECT_FALSE(c.readBack(stream()));

        // A stream that cannot take the whole value makes the writer fail.
        m_mem->clear();
        // The filler byte takes one place of a limit equal to the value's size. A uint32 then has
        // 3 bytes of room for its 4, and the writer has to report false.
        m_mem->write("x", 1);
        m_mem->setMaxSize(static_cast<uint32_t>(c.bytes.size()));
        EXPECT_FALSE(c.write(stream()));
        // A maximum of 0 lifts the limit again; the next case could not be loaded in full
        // otherwise.
        m_mem->setMaxSize(0);
    }
    // A short read leaves the value as it was.
    load({1, 2, 3});
    uint32_t value = 7;
    EXPECT_FALSE(readUInt32(stream(), value));
    EXPECT_EQ(value, 7u);
}

// Two kinds of failure look different afterwards. A length at or over the bound is refused before
// the text is touched, so position 4 and "old" remain. A length under the bound with too few bytes
// behind it has already resized the text and used up what was there: 5 stored with 4 present ends
// at position 8 with size 5.
TEST_F(StreamHelpersTest, LengthStringReadersRefuseStoredLengthsOverTheirBound) {
    struct Case {
        const char* what;
        bool wide;
        Bytes length;       // the stored length word as it lies in the stream
        uint32_t present;   // bytes after it
        bool ok;
        uint32_t position;  // where the stream stands afterwards
        size_t size;        // of the text afterwards; "old" has 3
    };
    // Each bound is tested from both sides: 999,999 bytes pass and 1,000,000 do not, 499,999 wide
    // characters pass and 500,000 do not. The refused cases have their full data present, so the
    // bound alone decides.
    const Case cases[] = {
        {"999,999 bytes", false, {0x3F, 0x42, 0x0F, 0x00}, 999999, true, 4 + 999999, 999999},
        {"1,000,000 bytes", false, {0x40, 0x42, 0x0F, 0x00}, 1000000, false, 4, 3},
        {"2^32 - 1 bytes", false, {0xFF, 0xFF, 0xFF, 0xFF}, 16, false, 4, 3},
        {"no bytes", false, {0, 0, 0, 0}, 2, true, 4, 0},
        {"5 bytes, 4 there", false, {5, 0, 0, 0}, 4, false, 8, 5},
        {"3 bytes of a length", false, {3, 0, 0}, 0, false, 3, 3},
        {"499,999 characters", true, {0x1F, 0xA1, 0x07, 0x00}, 499999 * 4, true, 4 + 499999 * 4, 499999},
        {"500,000 characters", true, {0x20, 0xA1, 0x07, 0x00}, 500000 * 4, false, 4, 3},
        {"2 characters, 7 bytes there", true, {2, 0, 0, 0}, 7, false, 4 + 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.length;
        // Appends the filler behind the length word. Its value, 'n' or 0x6E, makes the expected
        // text easy to build: four of them read as one wide character give 0x6E6E6E6E.
        bytes.resize(bytes.size() + c.present, 'n');
        load(bytes);
        if (c.wide) {
            std::wstring text = L"old";
            EXPECT_EQ(readLengthWString(stream(), text), c.ok);
            EXPECT_EQ(text.size(), c.size);
            if (c.ok) {
                EXPECT_EQ(text, std::wstring(c.size, static_cast<wchar_t>(0x6E6E6E6E)));
            } else if (c.size == 3) {
                // Size 3 marks the cases where the text was not touched. In the other failures the
                // text was resized and then partly filled, so only its size is checked.
                EXPECT_EQ(text, L"old");
            }
        } else {
            std::string text = "old";
            EXPECT_EQ(readLengthString(stream(), text), c.ok);
            EXPECT_EQ(text.size(), c.size);
            if (c.ok) {
                EXPECT_EQ(text, std::string(c.size, 'n'));
            } else if (c.size == 3) {
                EXPECT_EQ(text, "old");
            }
        }
        EXPECT_EQ(m_mem->tell(), c.position);
    }
}

// Files opened by name through a file manager installed as the process's one.
class StreamHolderTest : public ::testing::Test {
protected:
    // File names in the tests are relative, so the working directory moves into the temporary
    // folder after the old one is saved. The fixture gives up its own reference to the file system
    // once the manager has it, and saves the global manager before replacing it.
    void SetUp() override {
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
        m_manager = new FileManager();
        UnixFileSystem* unixFs = new UnixFileSystem();
        m_manager->setFileSystem(unixFs);
        unixFs->release();
        m_saved = fileManager;
        fileManager = m_manager;
    }
    // The global is put back before the manager is released, so it does not point at a released
    // object. Releasing through m_manager also works when a test has set the global to null. The
    // directory is left while m_dir still exists.
    void TearDown() override {
        fileManager = m_saved;
        m_manager->release();
        fs::current_path(m_previous);
    }
    void write(const std::string& name, const std::string& content) { m_dir.write(name, content); }

    vdtest::TempDir m_dir;
    fs::path m_previous;
    FileManager* m_manager = nullptr;
    IFileManager* m_saved = nullptr;
};

TEST_F(StreamHolderTest, OpensByNameAndPositions) {
    write("data.bin", "0123456789");
    StreamHolder holder("data.bin", FDOpenExisting, FARead, 0);
    ASSERT_TRUE(holder.isOpen());
    EXPECT_EQ(holder.size(), 10u);
    // Four bytes back from the end of ten is position 6, which leaves exactly the four bytes that
    // the uint32 read below needs.
    EXPECT_TRUE(holder.seek(SOEnd, -4));
    EXPECT_EQ(holder.tell(), 6u);
    EXPECT_EQ(holder.bytesLeft(), 4u);
    uint32_t value = 0;
    EXPECT_TRUE(holder.readValue(&value));
    EXPECT_EQ(std::memcmp(&value, "6789", 4), 0);
    EXPECT_FALSE(holder.readValue(&value)) << "nothing left";
    EXPECT_NE(holder.get(), nullptr);

    EXPECT_FALSE(holder.open("missing.bin", FDOpenExisting, FARead, 0));
    EXPECT_FALSE(holder.isOpen()) << "the old stream went even though the new open failed";
    EXPECT_EQ(holder.get(), nullptr);
    // A holder without a stream stays usable: reads give 0 bytes and writes give false.
    EXPECT_EQ(holder.read(&value, 4), 0u);
    EXPECT_FALSE(holder.writeText("x"));
}

TEST_F(StreamHolderTest, WritesTextAndValuesWithoutFraming) {
    {
        // The inner block destroys the holder before the file is read back. Nothing here makes the
        // "out" folder first, so creating the file has to take care of it.
        StreamHolder out("out/text.txt", FDCreateAlways, FAWrite, 0);
        ASSERT_TRUE(out.isOpen());
        EXPECT_TRUE(out.writeText(""));
        EXPECT_TRUE(out.writeText("line one\n"));
        // The low byte 0x41 goes out first, so the value shows up in the file as "AB".
        EXPECT_TRUE(out.writeValue(static_cast<uint16_t>(0x4241)));
        std::ostringstream built;
        built << " and " << 7;
        EXPECT_EQ(out.writeStringStream(built), 6u);
        EXPECT_TRUE(out.writeWideText(L"W"));
    }
    // Text carries no length word and no terminator: 9 + 2 + 6 bytes, then 4 for the wide
    // character, make 21. The explicit length is needed because the literal contains zero bytes.
    EXPECT_EQ(m_dir.read("out/text.txt"), std::string("line one\nAB and 7W\0\0\0", 21));

    write("ro.txt", "read only");
    StreamHolder readOnly("ro.txt", FDOpenExisting, FARead, 1);
    EXPECT_FALSE(readOnly.writeText("x")) << "a short transfer is false";
    EXPECT_TRUE(readOnly.writeText("")) << "nothing asked, nothing written";
    EXPECT_FALSE(readOnly.writeValue(1.0f));
}

TEST_F(StreamHolderTest, ReadsLinesUpToTheDelimiter) {
    write("lines.txt", std::string("ab\n\ncd\r\nlast", 12));
    StreamHolder holder("lines.txt", FDOpenExisting, FARead, 0);
    std::string line = "old";
    EXPECT_TRUE(holder.readUntil(line, '\n'));
    EXPECT_EQ(line, "ab");
    // The delimiter is consumed even though the result is false and the text keeps its old value,
    // so the next call goes on with "cd". A loop that stops at the first false would therefore
    // stop at a blank line.
    EXPECT_FALSE(holder.readUntil(line, '\n')) << "an empty line reads like the end";
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(holder.readUntil(line, '\n'));
    EXPECT_EQ(line, "cd\r");
    EXPECT_TRUE(holder.readUntil(line, '\n'));
    // Text at the end of the file counts as a line without a delimiter behind it. The call after
    // it finds nothing and leaves the text as it was.
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(holder.readUntil(line, '\n'));
    EXPECT_EQ(line, "last");

    // Longer than any line buffer: read whole. A zero byte ends the text, not the line.
    const std::string longLine(10000, 'x');
    write("long.txt", longLine + "\n" + std::string("ab\0cd\nnext\n", 11));
    ASSERT_TRUE(holder.open("long.txt", FDOpenExisting, FARead, 0));
    EXPECT_TRUE(holder.readUntil(line, '\n'));
    EXPECT_EQ(line, longLine);
    // The line holds "ab", a zero byte and "cd". The part after the zero is dropped but still
    // consumed up to the delimiter, so the following read gives "next".
    EXPECT_TRUE(holder.readUntil(line, '\n'));
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(holder.readUntil(line, '\n'));
    EXPECT_EQ(line, "next");
}

TEST_F(StreamHolderTest, ReadsWideLinesUpToTheTerminator) {
    {
        StreamHolder out("wide.txt", FDCreateAlways, FAWrite, 0);
        ASSERT_TRUE(out.writeWideText(std::wstring(5000, L'w') + L";\u00e9;;z"));
    }
    StreamHolder holder("wide.txt", FDOpenExisting, FARead, 0);
    std::wstring line = L"old";
    EXPECT_TRUE(holder.readWideUntil(line, ';'));
    EXPECT_EQ(line, std::wstring(5000, L'w'));
    EXPECT_TRUE(holder.readWideUntil(line, ';'));
    EXPECT_EQ(line, L"\u00e9");
    // The two adjacent terminators enclose an empty piece, which reads as false without changing
    // the text. The call still moves past the terminator, and "z" follows.
    EXPECT_FALSE(holder.readWideUntil(line, ';'));
    EXPECT_TRUE(holder.readWideUntil(line, ';'));
    EXPECT_EQ(line, L"z");
}

TEST_F(StreamHolderTest, WithoutAFileManagerNothingOpens) {
    // The file exists, so the missing manager is the one reason for the open to fail.
    write("x.txt", "x");
    fileManager = nullptr;
    StreamHolder holder;
    EXPECT_FALSE(holder.open("x.txt", FDOpenExisting, FARead, 0));
}

// A length of 0 means up to the end of the file, and a range that runs past the end is cut there.
// From offset 7 of nine bytes, 100 requested bytes cover just "89".
TEST_F(StreamHolderTest, FileChecksums) {
    write("digits.txt", "123456789");
    write("abc.txt", "abc");
    write("empty.txt", "");
    struct Case {
        const char* name;
        uint16_t offset, length;
        uint32_t crc;
    } cases[] = {
        {"digits.txt", 0, 0, 0xFC891918},  // the standard check value
        {"digits.txt", 2, 4, 0x0DF77C56},  // "3456"
        {"digits.txt", 7, 100, 0xB309E87A},  // "89": the range ends with the file
        {"abc.txt", 0, 0, 0x648CBB73},
        {"empty.txt", 0, 0, 0},
        {"abc.txt", 10, 2, 0},             // a seek past the end reads nothing
    };
    for (const Case& c : cases) {
        // The starting value shows that the result replaces the variable instead of continuing
        // from it, unlike updateCrc32. When the file cannot be opened, the variable keeps its
        // value.
        uint32_t crc = 12345;
        EXPECT_TRUE(computeFileCrc32(c.name, crc, c.offset, c.length)) << c.name;
        EXPECT_EQ(crc, c.crc) << c.name << " " << c.offset << " " << c.length;
    }
    uint32_t untouched = 77;
    EXPECT_FALSE(computeFileCrc32("missing.txt", untouched, 0, 0));
    EXPECT_EQ(untouched, 77u);
}

// Start a running checksum at 0 and pass the same variable on; "a" followed by "bc" gives the
// checksum of "abc". The count is signed, and 0 or a negative count leaves the value unchanged.
TEST(Crc32, RunningChecksumsContinueAcrossBuffers) {
    uint32_t whole = 0;
    EXPECT_EQ(updateCrc32(whole, "abc", 3), 0x648CBB73u);
    EXPECT_EQ(whole, 0x648CBB73u);
    uint32_t pieces = 0;
    updateCrc32(pieces, "a", 1);
    updateCrc32(pieces, "bc", 2);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(updateCrc32(pieces, "zz", 0), whole);
    EXPECT_EQ(updateCrc32(pieces, "zz", -1), whole);

    EXPECT_EQ(computeValueCrc32(1, 2), 0x7140B0B5u) << "01 00 00 00 02 00 00 00";
    releaseCrc32Table();
    EXPECT_EQ(crc32Table, nullptr);
    uint32_t again = 0;
    EXPECT_EQ(updateCrc32(again, "abc", 3), 0x648CBB73u) << "the table is built again on use";
    // The table is read directly below, so it has to exist first. Entry 1 is the CRC-32 polynomial
    // with its highest bit first, which tells this table from one of the reflected kind.
    buildCrc32Table();
    EXPECT_EQ(crc32Table[1], 0x04C11DB7u);
    EXPECT_EQ(crc32Table[128], 0x690CE0EEu);
}

}  // namespace
}  // namespace streamhelperstest
