/*
 * Checks the stream operators that turn input enums into text and back. Small helpers print a
 * value or parse a word, and the tables of text and number are run through both directions. The
 * remaining tests cover what has no exact partner: spellings that can be read but are not printed,
 * unknown words, values without a text, and a stream with no word in it.
 */
#include "Engine/Io/Input/InputIdentifiers.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace inputidentifierstest {
namespace {

using namespace kesk::orn2::io;

template <typename E>
std::string print(E value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The start value is one the tables do not contain, so a reader that leaves its target untouched
// is noticed instead of passing by luck.
template <typename E>
E parse(const std::string& text, E start = static_cast<E>(12345)) {
    std::istringstream in(text);
    E value = start;
    in >> value;
    return value;
}

// Holds the value as a plain number so that one table type serves every enum.
struct Case {
    std::string text;
    int32_t value;
};

// Every text reads as its value and the value prints back as the text.
template <typename E>
void expectRoundTrips(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(parse<E>(c.text), c.value) << c.text;
        EXPECT_EQ(print(static_cast<E>(c.value)), c.text) << c.value;
    }
}

TEST(InputIdentifiers, DeviceTypesAndSelectors) {
    expectRoundTrips<InputDeviceTypes>(
        {{"IDTUndefined", 0}, {"IDTMouse", 1}, {"IDTGameController", 2}, {"IDTKeyboard", 3}});
    std::vector<Case> flags = {{"IDFNone", 0}, {"IDFMouse", 1}, {"IDFKeyboard", 2}, {"IDFAll", -1}};
    // Bits 0 and 1 belong to mouse and keyboard, so controllers begin at bit 2: number 0 is 4 and
    // number 7 is 512.
    for (int n = 0; n < 8; ++n) flags.push_back({"IDFGameController_" + std::to_string(n), 1 << (n + 2)});
    expectRoundTrips<InputDeviceFlags>(flags);
}

TEST(InputIdentifiers, AxesButtonsAndPovs) {
    std::vector<Case> axes, buttons;
    for (int n = 0; n < 16; ++n) axes.push_back({"IDAxis_" + std::to_string(n), n});
    // Axes are numbered but buttons are single bits. The shift is unsigned because button 31
    // reaches the sign bit.
    for (int n = 0; n < 32; ++n) buttons.push_back({"IDButton_" + std::to_string(n), static_cast<int32_t>(1u << n)});
    expectRoundTrips<InputDeviceAxes>(axes);
    expectRoundTrips<InputDeviceButtons>(buttons);
    expectRoundTrips<InputDevicePOVs>({{"IDPOV_0", 0}, {"IDPOV_1", 1}, {"IDPOV_2", 2}});
    EXPECT_EQ(parse<InputDeviceButtons>("IDButton_31"), static_cast<int32_t>(0x80000000u));
}

// Spot checks come first, then a sweep over all 256 codes to find gaps and doubles that the
// samples would miss.
TEST(InputIdentifiers, KeysByScanCode) {
    expectRoundTrips<InputDeviceKeys>({{"IDKey_Escape", 1},      {"IDKey_1", 2},          {"IDKey_0", 11},
                                       {"IDKey_LeftBracket", 26}, {"IDKey_X", 45}, {"IDKey_Capital", 58},   {"IDKey_F5", 63},
                                       {"IDKey_OEM_102", 86},     {"IDKey_F11", 87},       {"IDKey_F15", 102},
                                       {"IDKey_NumpadEnter", 156}, {"IDKey_ArrowUp", 200}, {"IDKey_MediaSelect", 237},
                                       {"IDKey_Unknown", 255}});
    // 143 distinct codes carry a text, each reading back as itself.
    std::set<std::string> texts;
    for (int code = 0; code < 256; ++code) {
        const std::string text = print(static_cast<InputDeviceKeys>(code));
        // Codes without a key print as None and have nothing to read back. Code 255 is not among
        // them: it prints as IDKey_Unknown and counts towards the total.
        if (text == "None") continue;
        texts.insert(text);
        EXPECT_EQ(parse<InputDeviceKeys>(text), code) << text;
    }
    // The set drops repeated texts, so two codes sharing one name would lower this count.
    EXPECT_EQ(texts.size(), 143u);
}

// The small-f spellings are accepted for reading alone: IDKey_f5 gives 63, and 63 prints as
// IDKey_F5. They cannot go through the round-trip helper for that reason.
TEST(InputIdentifiers, LowerCaseFunctionKeysReadButPrintCapitalised) {
    const std::vector<Case> lower = {{"IDKey_f1", 59},  {"IDKey_f5", 63},   {"IDKey_f10", 68},
                                     {"IDKey_f11", 87}, {"IDKey_f12", 88},  {"IDKey_f13", 100},
                                     {"IDKey_f14", 101}, {"IDKey_f15", 102}};
    for (const Case& c : lower) EXPECT_EQ(parse<InputDeviceKeys>(c.text), c.value) << c.text;
    EXPECT_EQ(print(static_cast<InputDeviceKeys>(63)), "IDKey_F5");
    // The small-f names end at f15, so this falls back to the unknown key.
    EXPECT_EQ(parse<InputDeviceKeys>("IDKey_f16"), 255);
}

// Unknown words give 255 for keys and 0 for the other enums. For axes and POVs 0 is also a real
// entry, so IDAxis_16 cannot be told from IDAxis_0 after reading.
TEST(InputIdentifiers, FallbacksForUnknownWordsAndValues) {
    // Unknown words: exact, case-sensitive matching only.
    EXPECT_EQ(parse<InputDeviceTypes>("IDTJoystick"), 0);
    EXPECT_EQ(parse<InputDeviceFlags>("idfmouse"), 0);
    EXPECT_EQ(parse<InputDeviceAxes>("IDAxis_16"), 0);
    EXPECT_EQ(parse<InputDeviceAxes>("idaxis_0"), 0);
    EXPECT_EQ(parse<InputDeviceButtons>("IDButton_32"), 0);
    EXPECT_EQ(parse<InputDevicePOVs>("IDPOV_3"), 0);
    EXPECT_EQ(parse<InputDeviceKeys>("IDKey_space"), 255);
    EXPECT_EQ(parse<InputDeviceKeys>("Space"), 255);

    // Values without a text.
    EXPECT_EQ(print(static_cast<InputDeviceTypes>(4)), "IDTUndefined");
    // The value 3 is mouse and keyboard together; a combination has no text of its own and prints
    // like no device.
    EXPECT_EQ(print(static_cast<InputDeviceFlags>(3)), "IDFNone");
    // One bit past the last controller, which is 1 << 9.
    EXPECT_EQ(print(static_cast<InputDeviceFlags>(1 << 10)), "IDFNone");
    EXPECT_EQ(print(static_cast<InputDeviceAxes>(16)), "None");
    EXPECT_EQ(print(static_cast<InputDeviceButtons>(3)), "None");
    EXPECT_EQ(print(static_cast<InputDeviceButtons>(0)), "None");
    EXPECT_EQ(print(static_cast<InputDevicePOVs>(3)), "None");
    EXPECT_EQ(print(static_cast<InputDeviceKeys>(84)), "None");
    EXPECT_EQ(print(static_cast<InputDeviceKeys>(0)), "None");
}

// Leading blanks are skipped and reading stops at the next blank, so several identifiers can be
// chained from one line.
TEST(InputIdentifiers, ReaderTakesOneWord) {
    std::istringstream in("  IDFKeyboard IDKey_Space");
    InputDeviceFlags device = IDFNone;
    InputDeviceKeys key = IDKey_Unknown;
    in >> device >> key;
    EXPECT_EQ(device, IDFKeyboard);
    EXPECT_EQ(key, IDKey_Space);

    // No word at all fails the stream and keeps the value.
    std::istringstream empty("   ");
    InputDeviceAxes axis = IDAxis_3;
    empty >> axis;
    EXPECT_TRUE(empty.fail());
    // This differs from an unknown word, which overwrites the value with the fallback.
    EXPECT_EQ(axis, IDAxis_3);
}

}  // namespace
}  // namespace inputidentifierstest
