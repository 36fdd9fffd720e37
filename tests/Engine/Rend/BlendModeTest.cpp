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
    for (int32_t bit = 0; bit < 11; ++bit) EXPECT_EQ(written(1 << bit), names[bit]) << bit;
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
    for (const ReadCase& c : cases) {
        BlendMode mode = BMOne;
        std::istringstream in(c.text);
        in >> mode;
        EXPECT_EQ(!in.fail(), c.reads) << c.text;
        EXPECT_EQ(mode, c.value) << c.text;
    }
}

}  // namespace
}  // namespace blendmodetest
