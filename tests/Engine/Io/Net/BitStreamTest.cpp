/*
 * Pins down the bit stream's wire format, its error handling and its position rules. Writers are
 * compared with exact bytes and bit lengths, then a second stream loads those bytes and must read
 * the same values in the same order. A stream keeps a sticky error flag with a code, a length in
 * bits and a position for writing and for reading; rollback, seek and reset act on these. The
 * relative compression switch is shared by all streams, so the fixture restores it around each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Net/BitStream.h"
#include "support/LogCapture.h"

namespace bitstreamtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

class BitStreamTest : public ::testing::Test {
protected:
    // Collects error messages, so that tests can tell misuse that is logged from failures that set
    // the stream's error flag.
    vdtest::LogCapture m_log{c_DTError};
    void SetUp() override {
        BitStream::setRelativeCompressionEnabled(true);
    }
    void TearDown() override {
        BitStream::setRelativeCompressionEnabled(true);
    }

    // Copies whole bytes up to the written length; buffer contents beyond it do not count as
    // output.
    static std::vector<uint8_t> written(const BitStream& s) {
        return std::vector<uint8_t>(s.getBuffer(), s.getBuffer() + s.getSizeInBytes());
    }

    // Loads what `out` wrote into `in` the way a receiver does.
    static void receive(const BitStream& out, BitStream& in) {
        // Clears old state and lifts any size limit before loading, as either could affect what
        // the stream accepts. Data arrives in whole bytes, so the receiver's length is rounded up:
        // 38 written bits become 40 readable ones.
        in.reset();
        in.setMaxSize(0);
        ASSERT_TRUE(in.setData(out.getBuffer(), out.getSizeInBytes()));
        in.seek(0);
        in.setMode(BitStream::ModeRead);
    }
};

// The bit count is kept apart from the bytes because the last byte may be partly padding: 0x0D
// alone does not tell 4 bits from 8.
struct EncodingCase {
    const char* name;
    std::function<void(BitStream&)> write;
    std::vector<uint8_t> bytes;
    uint32_t bits;
};

// Bits fill each byte from the lowest upwards: 5 in three bits is 101, and the bool lands in bit
// 3, giving 0x0D. A signed value puts its sign first and its magnitude above it, so -5 in 8 bits
// is 1 + (5 << 1) = 0x0B. These bytes are the format two peers share, so a change here breaks
// their agreement.
TEST_F(BitStreamTest, EncodingsAreExactBytesAndBitLengths) {
    const Vec3 zero(0, 0, 0);
    const Vec3 ref(100, 200, 300);
    // A ranged field is as wide as the number max - min + 1: 0..7 needs the 4 bits of 8, while
    // 0..6 fits the 3 bits of 7. Unit floats are scaled by 2^n - 1 and truncated, so 0.5 in 8 bits
    // is 127.5, stored as 0x7F. Signed units are first mapped from -1..1 to 0..1. A direction is
    // two signed units, the angle around z and then the angle from +z, each divided by pi: +x
    // gives 0 and 0.5, stored as 0x7F and 0xBF.
    const EncodingCase cases[] = {
        {"bits 5/3 then bool", [](BitStream& s) { s.writeBits(5, 3), s.writeBool(true); }, {0x0D}, 4},
        {"32 bits after one bit", [](BitStream& s) { s.writeBool(true), s.writeBits(0xFFFFFFFF, 32); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 33},
        {"only the low n bits of the value",
         [](BitStream& s) { s.writeBits(0xFFFFFFF5, 4); }, {0x05}, 4},
        {"byte run after one bit",
         [](BitStream& s) {
             const uint8_t run[2] = {0xAB, 0xCD};
             s.writeBool(true);
             // The run is shifted up by the leading bit: 0xAB becomes 0x57 with a carry of 1, 0xCD
             // becomes 0x9B with a carry of 1, and the last carry fills the third byte.
             s.writeBitsFrom(run, 16);
         },
         {0x57, 0x9B, 0x01}, 17},
        {"partial byte run drops the source bits beyond n",
         [](BitStream& s) {
             const uint8_t run[2] = {0xFF, 0xFF};
             s.writeBitsFrom(run, 12);
         },
         {0xFF, 0x0F}, 12},
        {"ranged 0..7 takes 4 bits", [](BitStream& s) { s.writeRanged(7, 0, 7); }, {0x07}, 4},
        {"ranged 0..14 takes 4 bits", [](BitStream& s) { s.writeRanged(14, 0, 14); }, {0x0E}, 4},
        {"ranged 0..3 takes 3 bits", [](BitStream& s) { s.writeRanged(2, 0, 3); }, {0x02}, 3},
        {"ranged 0..6 takes 3 bits", [](BitStream& s) { s.writeRanged(6, 0, 6); }, {0x06}, 3},
        {"ranged min = max takes 1 bit", [](BitStream& s) { s.writeRanged(3, 3, 3); }, {0x00}, 1},
        {"ranged writes value - min", [](BitStream& s) { s.writeRanged(12, 10, 13); }, {0x02}, 3},
        {"ranged 0..256 takes 9 bits", [](BitStream& s) { s.writeRanged(256, 0, 256); }, {0x00, 0x01}, 9},
        {"signed -5 in 8", [](BitStream& s) { s.writeSignedInt(-5, 8); }, {0x0B}, 8},
        {"signed 5 in 8", [](BitStream& s) { s.writeSignedInt(5, 8); }, {0x0A}, 8},
        {"signed drops magnitude bits above n - 1", [](BitStream& s) { s.writeSignedInt(-9, 4); }, {0x03}, 4},
        {"signed 32 keeps 31 magnitude bits", [](BitStream& s) { s.writeSignedInt(-2147483647, 32); },
         {0xFF, 0xFF, 0xFF, 0xFF}, 32},
        {"unit 1.0 in 8", [](BitStream& s) { s.writeUnitFloat(1.0f, 8); }, {0xFF}, 8},
        {"unit 0.5 in 8", [](BitStream& s) { s.writeUnitFloat(0.5f, 8); }, {0x7F}, 8},
        {"unit below 0 is written as its low bits", [](BitStream& s) { s.writeUnitFloat(-0.5f, 8); }, {0x81}, 8},
        {"unit 1.0 in 32", [](BitStream& s) { s.writeUnitFloat(1.0f, 32); }, {0xFF, 0xFF, 0xFF, 0xFF}, 32},
        {"unit 0.5 in 32 uses 4294967295", [](BitStream& s) { s.writeUnitFloat(0.5f, 32); },
         {0xFF, 0xFF, 0xFF, 0x7F}, 32},
        {"signed unit 0 in 8", [](BitStream& s) { s.writeSignedUnitFloat(0.0f, 8); }, {0x7F}, 8},
        {"signed unit -1 and 1", [](BitStream& s) { s.writeSignedUnitFloat(-1.0f, 4), s.writeSignedUnitFloat(1.0f, 4); },
         {0xF0}, 8},
        {"scaled 5 of 10", [](BitStream& s) { s.writeScaledFloat(5.0f, 8, 10.0f); }, {0xBF}, 8},
        {"unsigned scaled 2.5 of 10", [](BitStream& s) { s.writeUnsignedScaledFloat(2.5f, 8, 10.0f); }, {0x3F}, 8},
        {"direction +x", [](BitStream& s) { s.writeDirection(Vec3(1, 0, 0), 8); }, {0x7F, 0xBF}, 16},
        {"direction +y", [](BitStream& s) { s.writeDirection(Vec3(0, 1, 0), 8); }, {0xBF, 0xBF}, 16},
        {"direction -x", [](BitStream& s) { s.writeDirection(Vec3(-1, 0, 0), 8); }, {0xFF, 0xBF}, 16},
        {"direction -z", [](BitStream& s) { s.writeDirection(Vec3(0, 0, -1), 8); }, {0x7F, 0xFF}, 16},
        {"direction z clamped", [](BitStream& s) { s.writeDirection(Vec3(0, 0, 1.5f), 8); }, {0x7F, 0x7F}, 16},
        {"quaternion sign then x y z", [](BitStream& s) { s.writeQuaternion(Quat(0, 0, 0, -1), 8); },
         {0xFF, 0xFE, 0xFE, 0x00}, 25},
        {"raw vec3 after a class field", [](BitStream& s) { s.writeVec3(Vec3(1, 2, 3), 0.01f); },
         {0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01}, 98},
        {"raw vec3", [](BitStream& s) { s.writeRawVec3(Vec3(1, 2, 3)); },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}, 96},
        {"delta class 3", [zero](BitStream& s) { s.writeDeltaVec3(Vec3(1, -2, 3), zero, 1.0f); },
         {0x0B, 0x40, 0x01, 0x18, 0x00}, 38},
        {"delta class 2 against a reference",
         [ref](BitStream& s) { s.writeDeltaVec3(Vec3(100 - 512, 200, 300.25f), ref, 0.25f); },
         {0x06, 0x40, 0x00, 0x00, 0x08, 0x00, 0x00}, 50},
        {"delta class 1", [zero](BitStream& s) { s.writeDeltaVec3(Vec3(32768, -7, 0), zero, 1.0f); },
         {0x01, 0x00, 0xC4, 0x03, 0x00, 0x00, 0x00, 0x00}, 62},
        {"small delta class 3", [zero](BitStream& s) { s.writeSmallDeltaVec3(Vec3(-1, 0, 127), zero, 1.0f); },
         {0x0F, 0x00, 0xF8, 0x03}, 26},
        {"vec3 against the stream's reference",
         [](BitStream& s) {
             // Zero minus this reference is (1, -2, 3), so the bytes equal those of the "delta
             // class 3" row.
             s.setReference(Vec3(-1, 2, -3));
             s.writeVec3(Vec3(0, 0, 0), 1.0f);
         },
         {0x0B, 0x40, 0x01, 0x18, 0x00}, 38},
    };
    for (const EncodingCase& c : cases) {
        BitStream s(64);
        c.write(s);
        EXPECT_FALSE(s.m_errorFlag) << c.name;
        EXPECT_EQ(s.getSizeInBits(), c.bits) << c.name;
        EXPECT_EQ(written(s), c.bytes) << c.name;
    }
}

// The first two bits name the size class. Normal deltas use 12, 16 or 20 bits per component for
// classes 3, 2 and 1, small deltas 8, 10 or 12, and class 0 holds three raw floats. With the class
// bits that makes 38, 50, 62 or 98 bits, and 26, 32, 38 or 98 for small ones. One bit of each
// component is the sign, so 12 bits reach up to, but not including, 2048 steps.
TEST_F(BitStreamTest, DeltaSizeClassFollowsDistanceInPrecisionUnits) {
    // A power of two keeps these products and sums exact in float, which the exact comparison
    // below relies on.
    const float p = 0.25f;
    const Vec3 ref(100, 200, 300);
    struct Case {
        bool small;
        float units;  // distance along x in multiples of the precision
        uint32_t sizeClass;
        uint32_t bits;
    } cases[] = {
        {false, 0.0f, 3, 38},       {false, 2047.9f, 3, 38},  {false, 2048.0f, 2, 50},
        {false, 32767.5f, 2, 50},   {false, 32768.0f, 1, 62}, {false, 524287.0f, 1, 62},
        {false, 524288.0f, 0, 98},  {true, 127.9f, 3, 26},    {true, 128.0f, 2, 32},
        {true, 511.9f, 2, 32},      {true, 512.0f, 1, 38},    {true, 2047.9f, 1, 38},
        {true, 2048.0f, 0, 98},     {false, -2048.0f, 2, 50}, {true, -127.0f, 3, 26},
    };
    for (const Case& c : cases) {
        const Vec3 v(ref.x + c.units * p, ref.y, ref.z);
        BitStream out(64);
        if (c.small)
            out.writeSmallDeltaVec3(v, ref, p);
        else
            out.writeDeltaVec3(v, ref, p);
        EXPECT_EQ(out.getSizeInBits(), c.bits) << c.units;
        EXPECT_EQ(out.getBuffer()[0] & 3u, c.sizeClass) << c.units;

        BitStream in(64);
        receive(out, in);
        const Vec3 back = c.small ? in.readSmallDeltaVec3(ref, p) : in.readDeltaVec3(ref, p);
        EXPECT_FALSE(in.m_errorFlag);
        EXPECT_EQ(in.getBitPosition(), c.bits);
        // Components are truncated toward zero to whole precision steps.
        const float expectX = c.sizeClass == 0 ? v.x : ref.x + p * std::trunc((v.x - ref.x) / p);
        EXPECT_EQ(back, Vec3(expectX, ref.y, ref.z)) << c.units;
    }
}

TEST_F(BitStreamTest, RelativeCompressionSwitchForcesRawPositions) {
    EXPECT_TRUE(BitStream::getRelativeCompressionEnabled());
    BitStream::setRelativeCompressionEnabled(false);
    EXPECT_FALSE(BitStream::getRelativeCompressionEnabled());
    const Vec3 ref(1, 2, 3);
    const Vec3 v(1.5f, 2, 3);
    BitStream out(64);
    out.writeDeltaVec3(v, ref, 0.01f);
    out.writeSmallDeltaVec3(v, ref, 0.01f);
    out.setReference(ref);
    out.writeVec3(v, 0.01f);
    // Each of the three calls falls back to 2 class bits and 96 raw bits, though the distance of
    // 50 steps would fit the smallest class.
    EXPECT_EQ(out.getSizeInBits(), 3u * 98u);

    // Readers follow the class bits, whatever the switch says.
    BitStream::setRelativeCompressionEnabled(true);
    BitStream in(64);
    receive(out, in);
    // A reference unlike the writer's shows that raw positions do not depend on it.
    in.setReference(Vec3(50, 50, 50));
    EXPECT_EQ(in.readDeltaVec3(ref, 0.01f), v);
    EXPECT_EQ(in.readSmallDeltaVec3(ref, 0.01f), v);
    EXPECT_EQ(in.readVec3(0.01f), v);
}

TEST_F(BitStreamTest, Vec3UsesTheReferenceOnlyWhenSet) {
    BitStream out(64);
    out.writeVec3(Vec3(7.25f, -1, 0.5f), 0.5f);  // no reference: raw, read raw whatever the reader's reference
    out.writeDeltaVec3(Vec3(3, -4, 5), Vec3(0, 0, 0), 0.5f);
    out.setReference(Vec3(10, 10, 10));
    out.writeVec3(Vec3(11, 9, 10.5f), 0.5f);
    out.clearReference();
    out.writeVec3(Vec3(1, 1, 1), 0.5f);
    // Raw, delta, delta, raw: the reference counts just for the vectors written while it is set.
    EXPECT_EQ(out.getSizeInBits(), 98u + 38u + 38u + 98u);

    BitStream in(64);
    receive(out, in);
    in.setReference(Vec3(1000, 1000, 1000));
    EXPECT_EQ(in.readVec3(0.5f), Vec3(7.25f, -1, 0.5f));
    // The next field was written by writeDeltaVec3 but is read by readVec3. Both share one layout,
    // and without a reference the reader adds the delta to zero.
    in.clearReference();
    EXPECT_EQ(in.readVec3(0.5f), Vec3(3, -4, 5));  // a delta read against (0, 0, 0)
    in.setReference(Vec3(10, 10, 10));
    EXPECT_EQ(in.readVec3(0.5f), Vec3(11, 9, 10.5f));
    EXPECT_EQ(in.readVec3(0.5f), Vec3(1, 1, 1));
    EXPECT_FALSE(in.m_errorFlag);
}

// Fields of uneven widths follow each other, so most start in the middle of a byte, and one wrong
// width would shift what comes after it.
TEST_F(BitStreamTest, MixedFieldsReadBackBitExact) {
    const uint8_t run[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    const Vec3 dir(0.6f, -0.48f, 0.64f);
    const Quat rot(0.1f, -0.7f, 0.5f, -0.5f);
    BitStream out(256);
    out.writeBits(0x5A5, 11);
    out.writeBool(true);
    out.writeBitsFrom(run, 37);
    out.writeRanged(250, 200, 300);
    out.writeSignedInt(-123456, 24);
    out.writeSignedInt(0, 5);
    out.writeUnitFloat(0.3f, 10);
    out.writeSignedUnitFloat(-0.7f, 13);
    out.writeScaledFloat(-3.5f, 16, 8.0f);
    out.writeUnsignedScaledFloat(6.0f, 12, 8.0f);
    out.writeDirection(dir, 12);
    out.writeQuaternion(rot, 16);
    out.writeRawVec3(Vec3(-0.0f, 1e30f, -7.125f));
    out.writeSmallDeltaVec3(Vec3(5, 6, 7), Vec3(4, 4, 4), 0.125f);
    out.writeBool(false);
    ASSERT_FALSE(out.m_errorFlag);

    // The quantize operations predict exactly what a reader gets.
    BitStream probe(8);
    const float unit = probe.quantizeUnitFloat(0.3f, 10);
    const float signedUnit = probe.quantizeSignedUnitFloat(-0.7f, 13);
    const Vec3 qdir = probe.quantizeDirection(dir, 12);
    ASSERT_FALSE(probe.m_errorFlag);
    // Quantizing computes the round trip without writing a bit, so a sender can learn the
    // receiver's value beforehand.
    EXPECT_EQ(probe.getSizeInBits(), 0u);

    BitStream in(256);
    receive(out, in);
    EXPECT_EQ(in.readBits(11), 0x5A5u);
    EXPECT_TRUE(in.readBool());
    // A non-zero fill reveals destination bits the read fails to replace.
    uint8_t back[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(in.readBitsInto(back, 37));
    const uint8_t expect[5] = {0x12, 0x34, 0x56, 0x78, 0x1A};  // the last partial byte is masked
    EXPECT_EQ(std::memcmp(back, expect, 5), 0);
    EXPECT_EQ(in.readRanged(200, 300), 250u);
    EXPECT_EQ(in.readSignedInt(24), -123456);
    EXPECT_EQ(in.readSignedInt(5), 0);
    EXPECT_EQ(in.readUnitFloat(10), unit);
    EXPECT_EQ(in.readSignedUnitFloat(13), signedUnit);
    // Scaled floats are unit floats of value / max, multiplied by max again on reading.
    EXPECT_EQ(in.readScaledFloat(16, 8.0f), probe.quantizeSignedUnitFloat(-3.5f / 8.0f, 16) * 8.0f);
    EXPECT_EQ(in.readUnsignedScaledFloat(12, 8.0f), probe.quantizeUnitFloat(6.0f / 8.0f, 12) * 8.0f);
    const Vec3 d = in.readDirection(12);
    EXPECT_EQ(d, qdir);
    EXPECT_NEAR(d.x, dir.x, 3e-3f);
    EXPECT_NEAR(d.y, dir.y, 3e-3f);
    EXPECT_NEAR(d.z, dir.z, 3e-3f);
    const Quat q = in.readQuaternion(16);
    EXPECT_NEAR(q.x, 0.1f, 1e-4f);
    EXPECT_NEAR(q.y, -0.7f, 1e-4f);
    EXPECT_NEAR(q.z, 0.5f, 1e-4f);
    // The w component is not sent but worked out from x, y and z, so their rounding errors add up
    // and the tolerance is wider.
    EXPECT_NEAR(q.w, -0.5f, 1e-3f);
    const Vec3 raw = in.readRawVec3();
    // Needed besides the comparison below, because -0.0f equals 0.0f there.
    EXPECT_TRUE(std::signbit(raw.x));
    EXPECT_EQ(raw, Vec3(-0.0f, 1e30f, -7.125f));
    EXPECT_EQ(in.readSmallDeltaVec3(Vec3(4, 4, 4), 0.125f), Vec3(5, 6, 7));
    EXPECT_FALSE(in.readBool());
    EXPECT_FALSE(in.m_errorFlag);
    // What remains is the padding of the last byte: 332 bits were written and 336 received.
    EXPECT_EQ(in.getBitsLeft(), in.getSizeInBits() - out.getSizeInBits());
}

TEST_F(BitStreamTest, SmallValuesReadBackAsSpecified) {
    BitStream out(16);
    out.writeSignedInt(-5, 8);
    out.writeBits(1, 1);  // a written -0: sign set, magnitude 0
    out.writeBits(0, 7);
    out.writeSignedUnitFloat(0.0f, 8);
    BitStream in(16);
    receive(out, in);
    EXPECT_EQ(in.readSignedInt(8), -5);
    EXPECT_EQ(in.readSignedInt(8), 0);
    // Zero has no exact code in 8 bits. It is stored as 127 and reads back as about -0.0039.
    EXPECT_FLOAT_EQ(in.readSignedUnitFloat(8), 2.0f * 127.0f / 255.0f - 1.0f);
}

// Only the sign of w and the three other components are sent, 1 + 3n bits. The reader takes w from
// the unit length, so a quaternion of any other length loses its scale.
TEST_F(BitStreamTest, QuaternionRestoresW) {
    struct Case {
        Quat q;
        uint32_t n;
        bool signBit;
        float w;
    } cases[] = {
        {Quat(0.5f, 0.5f, 0.5f, -0.5f), 16, true, -0.5f},
        {Quat(0.5f, 0.5f, 0.5f, 0.5f), 16, false, 0.5f},
        // 1 quantises to 1 and 0 to just below 0 at 8 bits: x² + y² + z² is above 1 and w comes back 0.
        {Quat(1, 0, 0, 0), 8, false, 0.0f},
        // Components beyond 1 are written from the unit quaternion.
        {Quat(2, 0, 0, 0), 16, false, 0.0f},
        {Quat(0, 0, 0, -1), 8, true, -1.0f},
    };
    for (const Case& c : cases) {
        BitStream out(16);
        out.writeQuaternion(c.q, c.n);
        EXPECT_FALSE(out.m_errorFlag);
        EXPECT_EQ(out.getSizeInBits(), 1 + 3 * c.n);
        EXPECT_EQ((out.getBuffer()[0] & 1) != 0, c.signBit);
        BitStream in(16);
        receive(out, in);
        const Quat q = in.readQuaternion(c.n);
        EXPECT_NEAR(q.w, c.w, 2e-2f) << c.q.x << " " << c.q.w;
        // Demands exactly 0 here, as the root of a slightly negative remainder would be NaN.
        if (c.w == 0.0f) {
            EXPECT_EQ(q.w, 0.0f);
        }
        if (c.signBit) {
            EXPECT_LE(q.w, 0.0f);
        }
    }
}

// Holds the length expected after the failure, which shows whether a refused call left part of its
// bits behind.
struct ErrorCase {
    const char* name;
    std::function<void(BitStream&)> act;
    uint32_t code;
    uint32_t lengthAfter;
};

// Code 1 means no room to write, 2 means reading past the length, and 4 means a value or bit count
// out of range. Refused calls add nothing; what was written before them stays.
TEST_F(BitStreamTest, EveryErrorCodeAndWhatIsLeftWritten) {
    // NaN compares false with any bound, so it has to be caught by a check that accepts only
    // values inside the range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ErrorCase cases[] = {
        {"write past the capacity", [](BitStream& s) { s.writeBits(0xFFFF, 16), s.writeBool(true); }, 1, 16},
        {"byte run past the capacity",
         [](BitStream& s) {
             const uint8_t run[3] = {1, 2, 3};
             s.writeBool(true);
             // One bit is taken and 16 more would need 17, so the run is refused as a whole and
             // the length stays 1.
             s.writeBitsFrom(run, 16);
         },
         1, 1},
        {"write past the bit limit", [](BitStream& s) { s.setMaxSize(1), s.writeBits(0, 5), s.writeBits(0, 4); }, 1, 5},
        {"skip past the capacity in write mode", [](BitStream& s) { s.skipBits(17); }, 1, 0},
        {"read past the length", [](BitStream& s) { s.writeBits(3, 2), s.setMode(1), s.readBits(3); }, 2, 2},
        {"skip past the length in read mode", [](BitStream& s) { s.writeBits(3, 2), s.setMode(1), s.skipBits(3); }, 2,
         2},
        {"ranged above max", [](BitStream& s) { s.writeRanged(8, 0, 7); }, 4, 0},
        {"ranged below min", [](BitStream& s) { s.writeRanged(2, 3, 9); }, 4, 0},
        {"unit above 1", [](BitStream& s) { s.writeUnitFloat(1.0001f, 8); }, 4, 0},
        {"unit NaN", [nan](BitStream& s) { s.writeUnitFloat(nan, 8); }, 4, 0},
        {"signed unit below -1", [](BitStream& s) { s.writeSignedUnitFloat(-1.01f, 8); }, 4, 0},
        {"scaled beyond max", [](BitStream& s) { s.writeScaledFloat(10.5f, 8, 10.0f); }, 4, 0},
        {"unsigned scaled below 0", [](BitStream& s) { s.writeUnsignedScaledFloat(-0.1f, 8, 10.0f); }, 4, 0},
        {"direction of NaN", [nan](BitStream& s) { s.writeDirection(Vec3(nan, 0, 1), 8); }, 4, 0},
        {"more than 32 bits from a value", [](BitStream& s) { s.writeBits(1, 33); }, 4, 0},
    };
    for (const ErrorCase& c : cases) {
        // Two bytes make the capacity 16 bits, small enough for the rows to overflow it.
        BitStream s(2);
        c.act(s);
        EXPECT_TRUE(s.m_errorFlag) << c.name;
        EXPECT_EQ(s.m_errorCode, c.code) << c.name;
        EXPECT_EQ(s.getSizeInBits(), c.lengthAfter) << c.name;
    }
}

TEST_F(BitStreamTest, QuantizeOperationsReportOutOfRangeAndAnswerZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::function<float(BitStream&)> cases[] = {
        [](BitStream& s) { return s.quantizeUnitFloat(1.5f, 8); },
        [](BitStream& s) { return s.quantizeSignedUnitFloat(-1.5f, 8); },
        [nan](BitStream& s) { return s.quantizeDirection(Vec3(0, nan, 0), 8).x; },
    };
    // Each call gets a fresh stream, since the error flag would otherwise carry over from the case
    // before.
    for (const auto& quantize : cases) {
        BitStream s(4);
        EXPECT_EQ(quantize(s), 0.0f);
        EXPECT_TRUE(s.m_errorFlag);
        EXPECT_EQ(s.m_errorCode, 4u);
    }
}

// The byte-run calls answer false for a count of zero, so their result alone does not signal a
// failure; the error flag does.
TEST_F(BitStreamTest, ZeroBitWritesAndReadsAreNoErrors) {
    BitStream s(4);
    uint8_t byte = 0;
    EXPECT_FALSE(s.writeBitsFrom(&byte, 0));
    s.writeBits(1, 0);
    s.setMode(BitStream::ModeRead);
    EXPECT_FALSE(s.readBitsInto(&byte, 0));
    EXPECT_EQ(s.readBits(0), 0u);
    EXPECT_TRUE(s.skipBits(0));
    EXPECT_FALSE(s.m_errorFlag);
    EXPECT_EQ(s.getSizeInBits(), 0u);
}

TEST_F(BitStreamTest, ErrorFlagBlocksWritesUntilRollback) {
    BitStream s(2);
    s.markRollback();
    s.writeBits(0xABCD, 16);
    s.writeBool(true);
    EXPECT_EQ(s.m_errorCode, 1u);
    // Rollback returns to the marked length and clears both flag and code, so the stream can be
    // written again.
    s.rollback();
    EXPECT_FALSE(s.m_errorFlag);
    EXPECT_EQ(s.m_errorCode, 0u);
    EXPECT_EQ(s.getSizeInBits(), 0u);

    s.writeBits(0x3, 4);
    s.markRollback();
    s.writeBits(0xFFF, 12);
    s.writeBits(1, 1);  // does not fit
    ASSERT_TRUE(s.m_errorFlag);
    // Sticky: even a write that would fit is refused.
    s.setMaxSize(0);
    // Room and position would now allow the write; the flag alone has to stop it. Had it gone
    // through, bit 4 would be cleared and the first byte would be 0xE3.
    s.setPosition(BitStreamPosition{4, 0});
    s.writeBits(0, 1);
    const uint8_t zero = 0;
    EXPECT_FALSE(s.writeBitsFrom(&zero, 1));
    s.resetWritePosition();
    EXPECT_EQ(s.getBuffer()[0], 0xF3);
    EXPECT_EQ(s.getSizeInBits(), 16u);

    s.rollback();
    EXPECT_FALSE(s.m_errorFlag);
    EXPECT_EQ(s.getSizeInBits(), 4u);
    EXPECT_EQ(s.getSizeInBytes(), 1u);
    EXPECT_EQ(s.getBitPosition(), 4u);
    // The rolled-back tail stays in the buffer beyond the length; a new write replaces only its own bits.
    s.writeBits(0, 2);
    // Bits 4 and 5 of 0xF3 are cleared, giving 0xC3.
    EXPECT_EQ(s.getBuffer()[0], 0xC3);
    EXPECT_EQ(s.getBuffer()[1], 0xFF);
    s.setMode(BitStream::ModeRead);
    EXPECT_EQ(s.readBits(6), 0x03u);
    // The old 1 bit behind the length must not show: the read gives 0 and code 2.
    EXPECT_EQ(s.readBits(1), 0u);
    EXPECT_EQ(s.m_errorCode, 2u);
}

TEST_F(BitStreamTest, ClearRollbackKeepsWhatWasWritten) {
    BitStream s(4);
    s.writeBits(1, 3);
    s.markRollback();
    s.writeBits(0x55, 8);
    // Dropping the mark accepts the 8 bits written since, for a length of 3 + 8.
    s.clearRollback();
    EXPECT_EQ(s.getSizeInBits(), 11u);
    EXPECT_EQ(s.getBuffer()[0], 0xA9);
}

TEST_F(BitStreamTest, ReadsPastTheLengthYieldZeroAndStayInside) {
    // Stale bits beyond the length must never be read.
    BitStream s(8);
    s.writeBits(0xFFFFFFFF, 32);
    s.writeBits(0xFFFFFFFF, 32);
    // Shortens the length to 8 bits while the buffer still holds ones behind it, so a read that
    // goes too far would show them.
    s.setSize(1);
    s.seek(0);
    s.setMode(BitStream::ModeRead);
    EXPECT_EQ(s.readBits(5), 0x1Fu);
    // Three bits are left, fewer than asked for. The read gives 0 and does not move, so those
    // three can still be read later.
    EXPECT_EQ(s.readBits(4), 0u);
    EXPECT_EQ(s.m_errorCode, 2u);
    EXPECT_EQ(s.getBitPosition(), 5u);
    uint8_t run[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(s.readBitsInto(run, 32));
    EXPECT_EQ(run[0] | run[1] | run[2] | run[3], 0);
    EXPECT_EQ(s.readRawVec3(), Vec3(0, 0, 0));
    EXPECT_EQ(s.readUnitFloat(8), 0.0f);
    // A failed ranged read answers min and not 0, which keeps the result inside the caller's
    // range.
    EXPECT_EQ(s.readRanged(3, 200), 3u);
    EXPECT_EQ(s.m_errorCode, 2u);
    EXPECT_EQ(s.readBits(3), 0x7u);  // reads go on up to the length despite the flag
    EXPECT_EQ(s.getBitsLeft(), 0u);
    EXPECT_EQ(s.readSignedInt(8), 0);
    EXPECT_FALSE(s.readBool());
    EXPECT_EQ(s.getBitPosition(), 8u);
}

// The field width can hold more than the range: 0..14 takes 4 bits, so 15 can arrive. Such a value
// is answered with min and code 4, but its bits are consumed and the next field stays aligned.
TEST_F(BitStreamTest, ReadRangedRefusesValuesBeyondMax) {
    struct Case {
        uint32_t raw, width, min, max;
        bool ok;
        uint32_t value;
    } cases[] = {
        {14, 4, 0, 14, true, 14}, {15, 4, 0, 14, false, 0}, {4, 3, 0, 4, true, 4},
        {5, 3, 0, 4, false, 0},   {7, 3, 10, 13, false, 10}, {3, 3, 10, 13, true, 13},
    };
    for (const Case& c : cases) {
        BitStream s(4);
        s.writeBits(c.raw, c.width);
        s.setMode(BitStream::ModeRead);
        EXPECT_EQ(s.readRanged(c.min, c.max), c.value) << c.raw << " in " << c.min << ".." << c.max;
        EXPECT_EQ(s.m_errorFlag, !c.ok);
        EXPECT_EQ(s.m_errorCode, c.ok ? 0u : 4u);
        EXPECT_EQ(s.getBitPosition(), c.width);
    }
}

TEST_F(BitStreamTest, OverwriteInTheMiddleKeepsNeighbouringBits) {
    BitStream s(8);
    s.writeBits(0xFF, 8);
    s.writeBits(0xAB, 8);
    // Moves back without shortening the stream, and remembers the old end for resetWritePosition.
    EXPECT_TRUE(s.setPosition(BitStreamPosition{2, BitStream::ModeWrite}));
    s.writeBits(0x2, 3);
    EXPECT_EQ(s.getBitPosition(), 5u);
    s.resetWritePosition();
    EXPECT_EQ(s.getBitPosition(), 16u);
    // Bits 2 to 4 of 0xFF become 0, 1, 0, which gives 0xEB.
    EXPECT_EQ(s.getBuffer()[0], 0xEB);
    EXPECT_EQ(s.getBuffer()[1], 0xAB);
    EXPECT_EQ(s.getSizeInBits(), 16u);
    // An overwrite across a byte boundary.
    s.setPosition(BitStreamPosition{6, BitStream::ModeWrite});
    s.writeBits(0, 4);
    s.resetWritePosition();
    // The four zeros clear the top two bits of 0xEB and the low two of 0xAB.
    EXPECT_EQ(s.getBuffer()[0], 0x2B);
    EXPECT_EQ(s.getBuffer()[1], 0xA8);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(BitStreamTest, HeaderIsFilledInAfterTheBody) {
    BitStream s(8);
    s.writeBits(0x1, 2);
    BitStreamPosition header;
    EXPECT_TRUE(s.savePosition(header));
    // In write mode a skip reserves room, here 8 bits for a size not known yet.
    EXPECT_TRUE(s.skipBits(8));
    s.writeBits(0x3F, 6);
    // The position is 16, less 2 bits in front and 8 for the header itself: 6 body bits.
    const uint32_t bodyBits = s.getBitPosition() - header.m_bitPosition - 8;
    EXPECT_TRUE(s.setPosition(header));
    s.writeBits(bodyBits, 8);
    // Without this return to the end, the next write would land on the body.
    s.resetWritePosition();
    s.writeBool(true);
    EXPECT_EQ(s.getSizeInBits(), 17u);
    // The leading 01 and the size 6 shifted by two give 1 + 24 = 0x19.
    EXPECT_EQ(s.getBuffer()[0], 0x19);
    EXPECT_EQ(s.getBuffer()[1], 0xFC);
    EXPECT_EQ(s.getBuffer()[2], 0x01);
}

TEST_F(BitStreamTest, PositionsFollowTheMode) {
    BitStream s(1024);
    s.setMaxSize(1);
    EXPECT_EQ(s.getMaxSize(), 1u);
    s.writeBits(0x5, 3);
    // The limit counts bytes, so 1 allows 8 bits, of which 3 are used. A limit of 0 gives back the
    // full capacity.
    EXPECT_EQ(s.getBitsLeft(), 5u);
    s.setMaxSize(0);
    EXPECT_EQ(s.getBitsLeft(), 8u * 1024u - 3u);

    s.setMode(BitStream::ModeRead);
    // Reading has its own position and starts at 0, though writing stopped at bit 3.
    EXPECT_EQ(s.getBitPosition(), 0u);
    EXPECT_EQ(s.getBitsLeft(), 3u);
    s.readBits(1);
    BitStreamPosition p;
    s.savePosition(p);
    EXPECT_EQ(p.m_bitPosition, 1u);
    EXPECT_EQ(p.m_mode, 1u);
    // Bit 4 lies beyond the length of 3 and is refused without moving. Bit 3, the end itself, is
    // allowed.
    EXPECT_FALSE(s.restorePosition(BitStreamPosition{4, 1}));
    EXPECT_EQ(s.getBitPosition(), 1u);
    EXPECT_TRUE(s.restorePosition(BitStreamPosition{3, 1}));
    EXPECT_EQ(s.getBitsLeft(), 0u);

    s.seek(1);  // no change
    EXPECT_EQ(s.getBitPosition(), 3u);
    s.seek(0);
    EXPECT_EQ(s.getBitPosition(), 0u);
    s.setMode(BitStream::ModeWrite);
    // The write position stood at 3 before, so seek moved both positions to the start.
    EXPECT_EQ(s.getBitPosition(), 0u);
    // Goes to the end of the data, again for both modes.
    s.seek(2);
    EXPECT_EQ(s.getBitPosition(), 3u);
    s.setMode(BitStream::ModeRead);
    EXPECT_EQ(s.getBitPosition(), 3u);
    s.readBool();
    EXPECT_EQ(s.m_errorCode, 2u);
}

TEST_F(BitStreamTest, SizeAndDataAreChecked) {
    BitStream s(4);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    // Five bytes exceed the capacity of four, and the refusal leaves the length as it was.
    EXPECT_FALSE(s.setData(bytes, 5));
    EXPECT_EQ(s.getSizeInBits(), 0u);
    EXPECT_TRUE(s.setData(bytes, 3));
    EXPECT_EQ(s.getSizeInBits(), 24u);
    // Loading data sets the length but does not move the position.
    EXPECT_EQ(s.getBitPosition(), 0u);

    s.setSize(5);
    // A size beyond the capacity is logged and ignored.
    ASSERT_EQ(m_log.texts().size(), 1u);
    EXPECT_EQ(m_log.texts()[0], "Invalid size set");
    EXPECT_EQ(s.getSizeInBits(), 24u);
    s.setSize(4);
    EXPECT_EQ(s.getSizeInBytes(), 4u);

    // No earlier setPosition left an end to return to, so the call logs an error and moves
    // nothing.
    s.resetWritePosition();
    ASSERT_EQ(m_log.texts().size(), 2u);
    EXPECT_EQ(m_log.texts()[1], "Call to resetWritePosition without prior call to setPosition");
    EXPECT_EQ(s.getBitPosition(), 0u);
}

TEST_F(BitStreamTest, ResetClearsStateAndTheCallersBuffer) {
    uint8_t buffer[16];
    std::memset(buffer, 0xFF, sizeof(buffer));
    BitStream s(buffer, sizeof(buffer));
    // The stream zeroes the memory it is given, so a caller must not expect earlier contents to
    // survive construction.
    EXPECT_EQ(std::count(buffer, buffer + sizeof(buffer), 0), 16);
    s.writeBits(0xABCDEF, 24);
    s.setReference(Vec3(1, 1, 1));
    // Leaves a remembered end position open on purpose, for the last check of this test.
    s.setPosition(BitStreamPosition{8, 0});
    s.setMode(BitStream::ModeRead);
    s.readBits(32);
    ASSERT_TRUE(s.m_errorFlag);
    s.reset();
    EXPECT_FALSE(s.m_errorFlag);
    EXPECT_EQ(s.m_errorCode, 0u);
    EXPECT_EQ(s.getMode(), 0u);
    EXPECT_EQ(s.getSizeInBits(), 0u);
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2], 0);
    s.writeVec3(Vec3(2, 2, 2), 1.0f);  // the reference went with the reset: raw
    EXPECT_EQ(s.getSizeInBits(), 98u);
    s.resetWritePosition();  // so did the remembered position
    // The logged complaint proves that reset dropped the remembered position.
    EXPECT_EQ(m_log.texts().size(), 1u);
}

TEST_F(BitStreamTest, ByteRunsAtEveryAlignmentRoundTrip) {
    uint8_t run[40];
    // Neighbouring bytes differ, so a run copied from the wrong offset does not compare equal.
    for (uint32_t i = 0; i < sizeof(run); ++i) run[i] = uint8_t(i * 37 + 11);
    for (uint32_t lead = 0; lead < 8; ++lead) {
        for (uint32_t bits : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 64u, 200u, 320u}) {
            BitStream out(64);
            out.writeBits(0x5A, lead);
            ASSERT_TRUE(out.writeBitsFrom(run, bits));
            // A marker behind the run shows that neither side took too many or too few bits.
            out.writeBits(0x3, 2);
            BitStream in(64);
            receive(out, in);
            EXPECT_EQ(in.readBits(lead), 0x5Au & ((1u << lead) - 1));
            uint8_t back[40] = {};
            ASSERT_TRUE(in.readBitsInto(back, bits));
            EXPECT_EQ(std::memcmp(back, run, bits / 8), 0) << lead << " " << bits;
            if (bits % 8) {
                // Of a partial last byte just the low bits are sent. For 33 bits, four bytes must
                // match and the fifth keeps bit 0 alone.
                EXPECT_EQ(back[bits / 8], run[bits / 8] & ((1u << (bits % 8)) - 1));
            }
            EXPECT_EQ(in.readBits(2), 3u);
            EXPECT_FALSE(in.m_errorFlag);
        }
    }
}

}  // namespace
}  // namespace bitstreamtest
