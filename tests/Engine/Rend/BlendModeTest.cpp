/*
 * Checks that blend modes turn into text and back by name, first through the stream operators and
 * then through the console's value conversion. A value without a name writes nothing, and text
 * that matches no name fails and leaves the target as it was.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Engine/Rend/BlendMode.h"

namespace blendmodetest {
namespace {

using namespace kesk::orn2::rend;

std::string written(int32_t value) {
    std::ostringstream out;
    out << static_cast<BlendMode>(value);
    return out.str();
}

TEST(BlendModeTest, EachValueWritesItsNameAndOthersWriteNothing) {
    const char* names[] = {"BMZero",      "BMOne",          "BMSourceColor", "BMInvSourceColor",
                           "BMSourceAlpha", "BMInvSourceAlpha", "BMDestColor", "BMInvDestColor",
                           "BMDestAlpha", "BMInvDestAlpha", "BMSourceAlphaSaturate"};
    // Each name belongs to a single bit, from 1 for BMZero up to 1024 for BMSourceAlphaSaturate.
    for (int32_t bit = 0; bit < 11; ++bit) EXPECT_EQ(written(1 << bit), names[bit]) << bit;
    // 3 and 48 each combine two named bits, and 2048 lies one bit past the last name.
    for (int32_t value : {0, 3, 48, 2048, -1}) EXPECT_EQ(written(value), "") << value;
}

struct ReadCase {
    const char* text;
    bool reads;
    int32_t value;  // what the value holds afterwards; it starts as BMOne
};

TEST(BlendModeTest, ReadingMatchesNamesInAnyCaseAndLeavesTheValueOnAMiss) {
    const ReadCase cases[] = {
        {"bminvsourcealpha", true, BMInvSourceAlpha},
        {"  BMDESTALPHA  ", true, BMDestAlpha},
        {"BMSourceAlphaSaturate", true, BMSourceAlphaSaturate},
        {"BMZero trailing", true, BMZero},
        {"BMSource", false, BMOne},
        {"32", false, BMOne},
        {"", false, BMOne},
    };
    // Only one whole word counts: text after BMZero is ignored, the mere beginning BMSource is
    // refused, and so is 32, although that is the number of BMInvSourceAlpha.
    for (const ReadCase& c : cases) {
        BlendMode mode = BMOne;
        std::istringstream in(c.text);
        in >> mode;
        // Reaching the end of the text doesn't count as a failure here, since fail() ignores the
        // end-of-file flag.
        EXPECT_EQ(!in.fail(), c.reads) << c.text;
        EXPECT_EQ(mode, c.value) << c.text;
    }
}

// The console's conversion goes through the same text: a refused word keeps the command's value as it was.
TEST(BlendModeTest, TheConsoleReadsAndWritesTheSameText) {
    using Io = kesk::orn2::ConsoleValueIo<BlendMode>;
    BlendMode mode = BMOne;
    EXPECT_TRUE(Io::read("bminvsourcealpha", mode));
    EXPECT_EQ(mode, BMInvSourceAlpha);
    // The mode now differs from its starting value, so a refused read that reset it would show.
    EXPECT_FALSE(Io::read("alpha", mode));
    EXPECT_EQ(mode, BMInvSourceAlpha);
    std::string out;
    Io::write(out, mode);
    EXPECT_EQ(out, "BMInvSourceAlpha");
    // Without this the earlier name would remain, as a value with no name adds nothing.
    out.clear();
    Io::write(out, static_cast<BlendMode>(0));
    EXPECT_EQ(out, "");
    EXPECT_STREQ(kesk::orn2::ConsoleTypeName<BlendMode>::value, "kesk::orn2::rend::BlendMode");
}

}  // namespace
}  // namespace blendmodetest
