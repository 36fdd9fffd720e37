/*
 * Checks how the game-template enums are read from and written to text streams, first directly and
 * then as console command arguments. Each direct read starts from a chosen old value, so a test
 * can tell a stored result from a destination left alone. The enums fall into two groups: some
 * turn an unknown word into the number after their last name and leave the stream good, while
 * AsmFlags and CameraShakeTriggers fail the stream and store nothing. The final test shows what
 * that difference means for a command, using globals that the command functions write to.
 */
#include "Engine/World/GameTemplateEnums.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"

namespace worldtest {
namespace gametemplateenumstest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

struct ReadCase {
    const char* text;
    int32_t value;
};

// The value is a plain integer so that a table can also hold numbers with no enumerator, such as
// -1 or 1000.
struct WriteCase {
    int32_t value;
    const char* text;
};

// Reads `text` over a destination that holds `before`; the value after, and whether the stream still stands.
template <typename E>
std::pair<bool, int32_t> readFrom(const std::string& text, int32_t before) {
    E value = static_cast<E>(before);
    std::istringstream in(text);
    in >> value;
    // Tests fail() and not good(), because reading a word that ends the text sets the end-of-file
    // bit even though the read succeeded.
    return {!in.fail(), static_cast<int32_t>(value)};
}

template <typename E>
void expectReads(std::initializer_list<ReadCase> cases) {
    for (const ReadCase& c : cases) {
        // No table expects -99, so a reader that reports success without storing anything still
        // fails the value check.
        const auto [ok, value] = readFrom<E>(c.text, -99);
        EXPECT_TRUE(ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

template <typename E>
void expectWrites(std::initializer_list<WriteCase> cases) {
    for (const WriteCase& c : cases) {
        std::ostringstream out;
        out << static_cast<E>(c.value);
        EXPECT_EQ(out.str(), c.text) << c.value;
    }
}

// Names are exact and case-sensitive; a word that names nothing is the value past the last name.
TEST(GameTemplateEnumsTest, AmmoTypesAndBarsTakeTheirNamesWithOrWithoutThePrefix) {
    // "  Icon trailing" gives 2 because leading blanks are skipped and reading stops after one
    // word. "AT" gives 7 because a prefix with nothing behind it is not a name.
    expectReads<AmmoType>({
        {"ATNone", 0}, {"None", 0}, {"ATAmmoBar", 1}, {"AmmoBar", 1}, {"ATIcon", 2}, {"Icon", 2},
        {"ATIconAndStrengthBar", 3}, {"IconAndStrengthBar", 3}, {"ATIconAndReloadBar", 4},
        {"IconAndReloadBar", 4}, {"ATIconNoText", 5}, {"IconNoText", 5}, {"ATIconAndHeatBar", 6},
        {"IconAndHeatBar", 6}, {"  Icon trailing", 2}, {"atnone", 7}, {"AT", 7}, {"ABNone", 7}, {"Tank", 7},
    });
    // The same word can mean different things to the two enums: "AmmoBar" is 1 as an AmmoType but
    // names nothing here and gives 7.
    expectReads<AmmoBar>({
        {"ABNone", 0}, {"None", 0}, {"ABAmmoBarOnly", 1}, {"AmmoBarOnly", 1}, {"ABAmmoBarHeatBar", 2},
        {"AmmoBarHeatBar", 2}, {"ABAmmoBarReloadBar", 3}, {"AmmoBarReloadBar", 3}, {"ABHeatBarOnly", 4},
        {"HeatBarOnly", 4}, {"ABReloadBarOnly", 5}, {"ReloadBarOnly", 5}, {"ABIconOnly", 6}, {"IconOnly", 6},
        {"ATNone", 7}, {"AmmoBar", 7}, {"abnone", 7},
    });
}

TEST(GameTemplateEnumsTest, CrossHairsAndVehicleCategories) {
    expectReads<CrossHairType>({
        {"CHTNone", 0}, {"None", 0}, {"CHTIcon", 1}, {"Icon", 1}, {"CHTCrossHair", 2}, {"CrossHair", 2},
        {"HTIcon", 3}, {"chticon", 3}, {"ATIcon", 3},
    });
    expectReads<VehicleCategory>({
        {"VCLand", 0}, {"Land", 0}, {"VCSea", 1}, {"Sea", 1}, {"VCAir", 2}, {"Air", 2}, {"vcsea", 3}, {"Water", 3},
    });
    // Values without a name write nothing, so the 3 that "Water" reads as cannot make the round
    // trip through text.
    expectWrites<VehicleCategory>({{0, "VCLand"}, {1, "VCSea"}, {2, "VCAir"}, {3, ""}, {-1, ""}, {1000, ""}});
}

// The vehicle and tool-tip lists share their first sixteen names and then part.
TEST(GameTemplateEnumsTest, VehicleAndToolTipTypesPartAfterDefGun) {
    expectReads<VehicleType>({
        {"VTHeavyTank", 0}, {"HeavyTank", 0}, {"VTLcvp", 14}, {"DefGun", 15}, {"VTDefGun", 15},
        {"VTLevelBomber", 16}, {"ArmoredCar", 17}, {"TankHunter", 18}, {"ATGun", 19}, {"VTATGun", 19},
        {"BF110", 20}, {"TTHeavyTank", 20}, {"V", 20},
    });
    // After index 15 a bare name depends on the enum: "BF110" is 16 here but unknown to
    // VehicleType, and "ATGun" is 18 here but 19 there.
    expectReads<ToolTipType>({
        {"TTHeavyTank", 0}, {"HeavyTank", 0}, {"DefGun", 15}, {"TTBF110", 16}, {"BF110", 16}, {"ATGun", 18},
        {"ArmoredCar", 19}, {"TTWasserfall", 36}, {"SasWilly", 46}, {"TTSasWilly", 46}, {"LevelBomber", 47},
        {"VTHeavyTank", 47}, {"T", 47},
    });
    expectWrites<VehicleType>(
        {{0, "VTHeavyTank"}, {13, "VTSubmarine"}, {15, "VTDefGun"}, {19, "VTATGun"}, {20, ""}, {-1, ""}});
}

// What the vehicle template's script writer saves must read back as the same value.
TEST(GameTemplateEnumsTest, EveryNamedVehicleValueReadsBackAsWritten) {
    // Checking the value alone is enough: a value missing its name would write an empty text, the
    // read would fail, and -99 would not match v.
    for (int32_t v = VTHeavyTank; v < VTNumTypes; ++v) {
        std::ostringstream out;
        out << static_cast<VehicleType>(v);
        EXPECT_EQ(readFrom<VehicleType>(out.str(), -99).second, v) << out.str();
    }
    for (int32_t v = VCLand; v < VCNumTypes; ++v) {
        std::ostringstream out;
        out << static_cast<VehicleCategory>(v);
        EXPECT_EQ(readFrom<VehicleCategory>(out.str(), -99).second, v) << out.str();
    }
}

TEST(GameTemplateEnumsTest, KitTypesTakeNameBareNameOrDigit) {
    // Digits are matched as words and not parsed as numbers, so "03" gives 6 and not 3. "6" also
    // gives 6, but only as an unknown word.
    expectReads<kesk::vd::KitType>({
        {"KTScout", 0}, {"Scout", 0}, {"0", 0}, {"KTAssault", 1}, {"Assault", 1}, {"1", 1}, {"KTAT", 2},
        {"AT", 2}, {"2", 2}, {"KTMedic", 3}, {"Medic", 3}, {"3", 3}, {"KTEngineer", 4}, {"Engineer", 4},
        {"4", 4}, {"KTRocketPack", 5}, {"RocketPack", 5}, {"5", 5}, {"6", 6}, {"03", 6}, {"medic", 6},
        {"KT", 6},
    });
    expectWrites<kesk::vd::KitType>({{0, "KTScout"}, {1, "KTAssault"}, {2, "KTAT"}, {3, "KTMedic"},
                                     {4, "KTEngineer"}, {5, "KTRocketPack"}, {6, ""}, {-1, ""}});
}

// These two keep the destination when the word names nothing, and say so by failing the stream.
TEST(GameTemplateEnumsTest, AnimationFlagsAndCameraShakesRefuseUnknownWords) {
    // A digit is the bit position and not the flag's value: "3" gives 1 << 3, which is 8, and "7"
    // gives 128.
    expectReads<AsmFlags>({
        {"HideWeapon", 2}, {"1", 2}, {"LockFreeLook", 4}, {"2", 4}, {"IsSwimming", 8}, {"Swimming", 8},
        {"3", 8}, {"IsClimbing", 16}, {"Climbing", 16}, {"4", 16}, {"IsCrouching", 32}, {"Crouching", 32},
        {"5", 32}, {"IsLying", 64}, {"Lying", 64}, {"6", 64}, {"IsJumping", 128}, {"Jumping", 128}, {"7", 128},
    });
    // Unlike the other enums here, case is ignored. The prefix is required, and -1 is a real
    // value, so it cannot serve as a marker for a failed read.
    expectReads<CameraShakeTriggers>({
        {"CstNoShake", -1}, {"CstExplosion", 0}, {"CstMachinegun", 1}, {"CstHitShake", 2}, {"CstDieShake", 3},
        {"cstdieshake", 3}, {"CSTEXPLOSION", 0},
    });
    for (const char* word : {"8", "0", "deWeapon", "Weapon", "hideweapon", "IsHideWeapon", "c_AsmIsLying", "17"}) {
        const auto [ok, value] = readFrom<AsmFlags>(word, 64);
        EXPECT_FALSE(ok) << word;
        EXPECT_EQ(value, 64) << word;
    }
    for (const char* word : {"DieShake", "Cst", "CstDieShakeX", "3", "-1"}) {
        const auto [ok, value] = readFrom<CameraShakeTriggers>(word, 2);
        EXPECT_FALSE(ok) << word;
        EXPECT_EQ(value, 2) << word;
    }
    expectWrites<CameraShakeTriggers>(
        {{-1, "CstNoShake"}, {0, "CstExplosion"}, {3, "CstDieShake"}, {4, ""}, {-2, ""}});
}

// A text with no word at all holds no value of any of them.
TEST(GameTemplateEnumsTest, AnEmptyTextFailsAndKeepsTheDestination) {
    // Blanks alone count as no word, so the result stays 4 with a failed stream, unlike "Tank",
    // which reads as 7 with a good one.
    for (const char* text : {"", "   "}) {
        EXPECT_EQ(readFrom<AmmoType>(text, 4), std::make_pair(false, 4));
        EXPECT_EQ(readFrom<ToolTipType>(text, 4), std::make_pair(false, 4));
        EXPECT_EQ(readFrom<kesk::vd::KitType>(text, 4), std::make_pair(false, 4));
        EXPECT_EQ(readFrom<AsmFlags>(text, 4), std::make_pair(false, 4));
    }
}

// A command taking a flag: the console refuses the line instead of running on the older value.
AsmFlags g_lastFlag = AsmHideWeapon;
// Counts runs because g_lastFlag alone could not show a refusal: a command run again with the old
// flag would leave it unchanged too.
int g_calls = 0;
void takeFlag(AsmFlags flag) {
    g_lastFlag = flag;
    ++g_calls;
}
AmmoType g_lastAmmo = ATNone;
void takeAmmo(AmmoType ammo) { g_lastAmmo = ammo; }

// The list is built on first call, so it exists by the time the initializers of the command
// objects below ask for it.
ConsoleObjectList& testCommands() {
    static ConsoleObjectList commands;
    return commands;
}
ConsoleCategory s_testCategory("EnumTest", c_fullAccess);
ConsoleMethod<&takeFlag> s_takeFlag(testCommands(), "takeFlag");
ConsoleMethod<&takeAmmo> s_takeAmmo(testCommands(), "takeAmmo");

TEST(GameTemplateEnumsTest, TheConsoleRefusesAFlagThatNamesNothing) {
    consoleRegistry.registerConsoleObjects(testCommands());
    // The console is shared, so its access level is put back at the end. The checks in between are
    // EXPECT and not ASSERT, so a failed one still reaches that restore.
    const int32_t savedAccess = io::mainConsole.getAccessLevel();
    io::mainConsole.setAccessLevel(c_fullAccess);
    std::string result;
    io::mainConsole.executeString("EnumTest.takeFlag Crouching\n", result);
    EXPECT_EQ(g_lastFlag, AsmIsCrouching);
    io::mainConsole.executeString("EnumTest.takeFlag 8\n", result);
    EXPECT_EQ(result, "Argument 1 is not a valid VDSoldierTemplate::AsmFlags!");
    EXPECT_EQ(g_calls, 1) << "the refused line ran nothing";
    EXPECT_EQ(g_lastFlag, AsmIsCrouching);
    // Reading "Tank" succeeds with ATNumTypes, so the console has no failed stream to act on, and
    // the command itself has to cope with that value.
    io::mainConsole.executeString("EnumTest.takeAmmo Tank\n", result);
    EXPECT_EQ(g_lastAmmo, ATNumTypes) << "an ammo type that names nothing still runs the command";
    io::mainConsole.setAccessLevel(savedAccess);
}

}  // namespace
}  // namespace gametemplateenumstest
}  // namespace worldtest
