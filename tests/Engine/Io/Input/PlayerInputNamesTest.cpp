/*
 * Checks that PlayerInputMap values survive being written to a stream and read back, and that the
 * lookup by number agrees. Writing gives names with a "c_" prefix, but reading takes only the form
 * without it, so the round trip cuts the prefix off in between.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "Engine/Io/Input/PlayerInputNames.h"

namespace playerinputnamestest {
namespace {

using namespace kesk::orn2;

using io::PlayerInputMap;

TEST(PlayerInputNamesTest, NamesRoundTripAndTheRestWriteNothing) {
    int named = 0;
    for (int32_t id = 0; id <= 60; ++id) {
        std::ostringstream out;
        out << static_cast<PlayerInputMap>(id);
        // Ids 30 to 43, 49, 52 to 54 and 56 to 60 have no name and write nothing. The named ones
        // come to 30 + 5 + 3 = 38, the total checked after the loop.
        const bool hasName = id <= 29 || (id >= 44 && id <= 48) || id == 50 || id == 51 || id == 55;
        if (!hasName) {
            EXPECT_EQ(out.str(), "") << id;
            continue;
        }
        ++named;
        ASSERT_EQ(out.str().rfind("c_PI", 0), 0u) << id << " " << out.str();
        std::istringstream in(out.str().substr(2) + " next");
        PlayerInputMap back = io::c_PINone;
        in >> back;
        EXPECT_EQ(static_cast<int32_t>(back), id) << out.str();
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "next") << "one word only";
    }
    EXPECT_EQ(named, 38);

    const struct {
        int32_t id;
        const char* name;
    } known[] = {{0, "c_PIYaw"}, {29, "c_PICrouch"}, {44, "c_PISayAll"}, {48, "c_PICommunication"},
                 {51, "c_PIZoomMap"}, {55, "c_PINone"}};
    for (const auto& k : known) EXPECT_STREQ(io::playerInputName(k.id), k.name);

    for (const char* word : {"c_PIYaw", "piyaw", "PIYAW", "PICameraMode1", "PIShowScoreBoard", "PIVoteNo",
                             "PINumInput", "", "Yaw"}) {
        std::istringstream in(word);
        // Starting from 0 shows that a refused word, even an empty one, overwrites the value with
        // -1.
        PlayerInputMap id = io::c_PIYaw;
        in >> id;
        EXPECT_EQ(static_cast<int32_t>(id), -1) << word;
    }
    EXPECT_EQ(io::playerInputName(-1), nullptr);
    EXPECT_EQ(io::playerInputName(56), nullptr);
}

}  // namespace
}  // namespace playerinputnamestest
