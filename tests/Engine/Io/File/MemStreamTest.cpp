/*
 * Checks MemStream, a growing memory buffer with one read and write position, through its plain,
 * offset-based and interface-query calls. The tests keep size, capacity and position apart:
 * ordinary writes may grow the buffer and move the position, while transfers at an offset do
 * neither. Expected numbers follow from the fill() calls before them, so changing one fill shifts
 * the values after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Io/File/DummySyncResult.h"
#include "Engine/Io/File/MemStream.h"

namespace memstreamtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// GoogleTest builds a new fixture for each test, so each one starts with an empty stream and drops
// its reference in TearDown.
class MemStreamTest : public ::testing::Test {
protected:
    void TearDown() override { m_s->release(); }
    // Writes the values 0, 1, 2 and so on at the current position, so a byte read back tells its
    // place within its fill. It returns void because ASSERT_EQ needs that; a failure ends this
    // helper but not the calling test.
    void fill(uint32_t n) {
        std::vector<uint8_t> bytes(n);
        for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
        ASSERT_EQ(m_s->write(bytes.data(), n), n);
    }
    MemStream* m_s = new MemStream();
};

TEST_F(MemStreamTest, GrowsGeometricallyAndReadsWhatIsLeft) {
    EXPECT_EQ(m_s->getData(), nullptr);
    fill(10);
    EXPECT_EQ(m_s->capacity(), 20u) << "capacity below the write: capacity + 2 x length";
    fill(15);
    EXPECT_EQ(m_s->capacity(), 40u) << "otherwise doubled";
    EXPECT_EQ(m_s->size(), 25u);
    fill(15);
    EXPECT_EQ(m_s->capacity(), 40u) << "a write that fits does not grow it";
    fill(1);
    EXPECT_EQ(m_s->capacity(), 80u);

    ASSERT_TRUE(m_s->seek(SOBegin, 5));
    std::vector<uint8_t> out(100);
    // 41 bytes were written and reading starts at 5, so 36 are left. A request for more is cut
    // short, and at the end it yields 0.
    EXPECT_EQ(m_s->read(out.data(), 100), 36u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(m_s->read(out.data(), 100), 0u);
    EXPECT_EQ(m_s->write("x", 0), 0u);

    // Writing inside the data overwrites and keeps the size.
    ASSERT_TRUE(m_s->seek(SOBegin, 1));
    EXPECT_EQ(m_s->write("ab", 2), 2u);
    EXPECT_EQ(m_s->size(), 41u);
    EXPECT_EQ(m_s->tell(), 3u);
    EXPECT_EQ(std::memcmp(m_s->getData(), "\0ab\3", 4), 0);
}

// The limit applies to where a write would end, not to its length: from position 6, three bytes
// would reach 9 and are refused, while two end exactly at 8.
TEST_F(MemStreamTest, MaximumSizeRefusesWholeWrites) {
    m_s->setMaxSize(8);
    EXPECT_EQ(m_s->getMaxSize(), 8u);
    fill(8);
    EXPECT_EQ(m_s->write("y", 1), 0u);
    EXPECT_EQ(m_s->size(), 8u);
    EXPECT_EQ(m_s->tell(), 8u);
    ASSERT_TRUE(m_s->seek(SOBegin, 6));
    EXPECT_EQ(m_s->write("abc", 3), 0u) << "refused whole, not cut to fit";
    EXPECT_EQ(m_s->write("ab", 2), 2u);
}

// skip() stops at the end of the data and fails only when nothing is left, whereas seek() refuses
// a target outside 0 to 10 and leaves the position alone. Position 10, just behind the last byte,
// is allowed; origin 3 is not a known one.
TEST_F(MemStreamTest, SkipAndSeekStayInsideTheData) {
    fill(10);
    EXPECT_FALSE(m_s->skip(1)) << "nothing left";
    ASSERT_TRUE(m_s->seek(SOBegin, 7));
    EXPECT_TRUE(m_s->skip(1000));
    EXPECT_EQ(m_s->tell(), 10u);

    struct Case {
        uint32_t from;
        uint32_t origin;
        int32_t offset;
        bool ok;
        uint32_t to;
    } cases[] = {
        {0, SOEnd, -4, true, 6},    {3, SOEnd, 1, false, 3},     {3, SOBegin, 11, false, 3},
        {2, SOCurrent, -3, false, 2}, {2, SOCurrent, 8, true, 10}, {4, SOBegin, 10, true, 10},
        {4, SOEnd, 0, true, 10},    {4, 3, 0, false, 4},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_s->seek(SOBegin, static_cast<int32_t>(c.from)));
        EXPECT_EQ(m_s->seek(c.origin, c.offset), c.ok) << c.origin << " " << c.offset;
        EXPECT_EQ(m_s->tell(), c.to) << c.origin << " " << c.offset;
        EXPECT_EQ(m_s->bytesLeft(), 10u - c.to);
    }
}

// Shrinking keeps the buffer, growing allocates just what is asked, and clear() resets size and
// position but not capacity.
TEST_F(MemStreamTest, SetSizeAndClear) {
    fill(10);
    m_s->setSize(4);
    EXPECT_EQ(m_s->tell(), 4u) << "the position comes down with the size";
    EXPECT_EQ(m_s->capacity(), 20u);
    m_s->setSize(100);
    EXPECT_EQ(m_s->capacity(), 100u) << "exactly the size asked for";
    EXPECT_EQ(m_s->size(), 100u);
    EXPECT_EQ(m_s->getData()[3], 3) << "the data is kept";
    m_s->clear();
    EXPECT_EQ(m_s->size(), 0u);
    EXPECT_EQ(m_s->tell(), 0u);
    EXPECT_EQ(m_s->capacity(), 100u);
    EXPECT_EQ(m_s->clone(), nullptr);
    EXPECT_TRUE(m_s->canRead());
    EXPECT_TRUE(m_s->canWrite());
}

// Reads are bounded by the size and writes by the capacity: 6 + 4 = 10 is the last read that fits,
// and 18 + 2 = 20 the last write. The results are complete on return, and the caller releases them
// after endRead() or endWrite().
TEST_F(MemStreamTest, TransfersAtAnOffsetStayInBoundsAndLeaveThePosition) {
    fill(10);
    ASSERT_TRUE(m_s->seek(SOBegin, 2));
    uint8_t out[4] = {};
    IAsyncResult* r = m_s->readAsync(out, 6, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isComplete());
    EXPECT_TRUE(r->hasByteCount());
    EXPECT_EQ(m_s->endRead(r), 4u);
    r->release();
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(m_s->tell(), 2u);

    // Writes may use the whole buffer (capacity 20), never grow it nor change the size.
    IAsyncResult* w = m_s->writeAsync("zz", 18, 2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(m_s->endWrite(w), 2u);
    w->release();
    EXPECT_EQ(m_s->size(), 10u);
    EXPECT_EQ(m_s->getData()[19], 'z');

    EXPECT_EQ(m_s->readAsync(out, 7, 4), nullptr);
    // In 32 bits this sum would wrap to 1 and look like a valid range.
    EXPECT_EQ(m_s->readAsync(out, 0xFFFFFFFF, 2), nullptr) << "no wrap-around of offset + length";
    EXPECT_EQ(m_s->writeAsync("abc", 18, 3), nullptr);
    EXPECT_EQ(m_s->capacity(), 20u);
}

// The object contains two IBase parts, one under the stream interfaces and one under IAsyncStream.
// Queries must return the part that belongs to the requested interface, because callers cast the
// result straight back to that type.
TEST_F(MemStreamTest, AnswersItsInterfaces) {
    IBase* first = m_s->queryInterface(IID_IStream);
    for (uint32_t id : {IID_IBase, IID_INonlinearStream, IID_IMemMapStream, IID_IMemStream})
        EXPECT_EQ(m_s->queryInterface(id), first) << std::hex << id;
    EXPECT_EQ(m_s->queryInterface(IID_IAsyncStream), static_cast<IBase*>(static_cast<IAsyncStream*>(m_s)));
    EXPECT_NE(m_s->queryInterface(IID_IAsyncStream), first);
    EXPECT_EQ(m_s->queryInterface(IID_IBufferedStream), nullptr);
    // Both views reach the same data.
    auto* async = static_cast<IAsyncStream*>(m_s->queryInterface(IID_IAsyncStream));
    EXPECT_EQ(async->write("abc", 3), 3u);
    EXPECT_EQ(m_s->size(), 3u);
}

}  // namespace
}  // namespace memstreamtest
