/*
 * Numbers the input devices and their axes, buttons, POVs and keys, and declares the stream
 * operators that turn those numbers into words and back. Flags and buttons are bit masks whose
 * values can be combined, while types, axes, POVs and keys are plain numbers that cannot. The key
 * list is written once as a macro that takes another macro, and the key enum is generated from it.
 * The specialisations at the end give the console a type name for the families used in command
 * signatures.
 */
#pragma once
#include <cstdint>
#include <istream>
#include <ostream>

#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::orn2::io {

// What kind of device a device is.
enum InputDeviceTypes : int32_t {
    // Zero is also what the reader gives for an unknown word, so a misspelt type and the text
    // "IDTUndefined" end up as the same value.
    IDTUndefined = 0,
    IDTMouse = 1,
    IDTGameController = 2,
    IDTKeyboard = 3,
};

// Which device a mapping or command addresses; every value but IDFNone and IDFAll is a single bit.
enum InputDeviceFlags : int32_t {
    IDFNone = 0,
    IDFMouse = 1,
    IDFKeyboard = 2,
    // Controller n sits at bit n + 2, because mouse and keyboard hold the two lowest bits:
    // controller 3 is 1 << 5, or 32.
    IDFGameController_0 = 1 << 2,
    IDFGameController_1 = 1 << 3,
    IDFGameController_2 = 1 << 4,
    IDFGameController_3 = 1 << 5,
    IDFGameController_4 = 1 << 6,
    IDFGameController_5 = 1 << 7,
    IDFGameController_6 = 1 << 8,
    IDFGameController_7 = 1 << 9,
    // In two's complement -1 has all 32 bits set, so masking with IDFAll keeps every device bit,
    // including bits that have no enumerator yet.
    IDFAll = -1,
};

// clang-format off
enum InputDeviceAxes : int32_t {
    // The values count up from 0 without gaps, so an axis can serve directly as an index below
    // c_inputDeviceAxisCount.
    IDAxis_0, IDAxis_1, IDAxis_2, IDAxis_3, IDAxis_4, IDAxis_5, IDAxis_6, IDAxis_7,
    IDAxis_8, IDAxis_9, IDAxis_10, IDAxis_11, IDAxis_12, IDAxis_13, IDAxis_14, IDAxis_15,
};
// Kept by hand, since the enum does not supply it: the last axis is 15, so the count is 16. A new
// axis must raise it too.
constexpr int32_t c_inputDeviceAxisCount = 16;

// A value is one button bit; 0 is no button.
enum InputDeviceButtons : int32_t {
    // Button n has the value 1 << n, so IDButton_5 is 32, not 5. An index has to be shifted before
    // it can be compared with one of these.
    IDButton_0 = 1 << 0, IDButton_1 = 1 << 1, IDButton_2 = 1 << 2, IDButton_3 = 1 << 3,
    IDButton_4 = 1 << 4, IDButton_5 = 1 << 5, IDButton_6 = 1 << 6, IDButton_7 = 1 << 7,
    IDButton_8 = 1 << 8, IDButton_9 = 1 << 9, IDButton_10 = 1 << 10, IDButton_11 = 1 << 11,
    IDButton_12 = 1 << 12, IDButton_13 = 1 << 13, IDButton_14 = 1 << 14, IDButton_15 = 1 << 15,
    IDButton_16 = 1 << 16, IDButton_17 = 1 << 17, IDButton_18 = 1 << 18, IDButton_19 = 1 << 19,
    IDButton_20 = 1 << 20, IDButton_21 = 1 << 21, IDButton_22 = 1 << 22, IDButton_23 = 1 << 23,
    IDButton_24 = 1 << 24, IDButton_25 = 1 << 25, IDButton_26 = 1 << 26, IDButton_27 = 1 << 27,
    IDButton_28 = 1 << 28, IDButton_29 = 1 << 29, IDButton_30 = 1 << 30,
    // The top bit does not fit a positive int32_t, and an enumerator may not narrow implicitly,
    // hence the cast. The value is negative, so a test for this button must be "!= 0" and not ">
    // 0".
    IDButton_31 = static_cast<int32_t>(0x80000000u),
};
// The 32 buttons use up every bit of int32_t; one more would need a wider underlying type.
constexpr int32_t c_inputDeviceButtonCount = 32;

// Plain indices from 0 to 2, not bits, so they must not be combined with |.
enum InputDevicePOVs : int32_t { IDPOV_0, IDPOV_1, IDPOV_2 };
constexpr int32_t c_inputDevicePOVCount = 3;

// The PC keyboard's set-1 scan codes; keys sent with the 0xE0 prefix take 128 plus their code.
#define VD_INPUT_DEVICE_KEYS(KEY)                                                                                 \
    KEY(1, Escape) KEY(2, 1) KEY(3, 2) KEY(4, 3) KEY(5, 4) KEY(6, 5) KEY(7, 6) KEY(8, 7) KEY(9, 8) KEY(10, 9) KEY(11, 0)              \
    KEY(12, Minus) KEY(13, Equals) KEY(14, Backspace) KEY(15, Tab) KEY(16, Q) KEY(17, W) KEY(18, E) KEY(19, R) KEY(20, T)        \
    KEY(21, Y) KEY(22, U) KEY(23, I) KEY(24, O) KEY(25, P) KEY(26, LeftBracket) KEY(27, RightBracket) KEY(28, Enter)           \
    KEY(29, LeftCtrl) KEY(30, A) KEY(31, S) KEY(32, D) KEY(33, F) KEY(34, G) KEY(35, H) KEY(36, J) KEY(37, K) KEY(38, L)           \
    KEY(39, Semicolon) KEY(40, Apostrophe) KEY(41, Grave) KEY(42, LeftShift) KEY(43, Backslash) KEY(44, Z) KEY(45, X)        \
    KEY(46, C) KEY(47, V) KEY(48, B) KEY(49, N) KEY(50, M) KEY(51, Comma) KEY(52, Period) KEY(53, Slash) KEY(54, RightShift)     \
    KEY(55, Multiply) KEY(56, LeftAlt) KEY(57, Space) KEY(58, Capital) KEY(59, F1) KEY(60, F2) KEY(61, F3) KEY(62, F4)         \
    KEY(63, F5) KEY(64, F6) KEY(65, F7) KEY(66, F8) KEY(67, F9) KEY(68, F10) KEY(69, Numlock) KEY(70, ScrollLock)              \
    KEY(71, Numpad7) KEY(72, Numpad8) KEY(73, Numpad9) KEY(74, Subtract) KEY(75, Numpad4) KEY(76, Numpad5)                 \
    KEY(77, Numpad6) KEY(78, Add) KEY(79, Numpad1) KEY(80, Numpad2) KEY(81, Numpad3) KEY(82, Numpad0) KEY(83, Decimal)       \
    KEY(86, OEM_102) KEY(87, F11) KEY(88, F12) KEY(100, F13) KEY(101, F14) KEY(102, F15) KEY(112, Kana) KEY(121, Convert)     \
    KEY(123, NoConvert) KEY(125, Yen) KEY(141, NumpadEquals) KEY(144, PrevTrack) KEY(145, At) KEY(146, Colon)             \
    KEY(147, Underline) KEY(148, Kanji) KEY(149, Stop) KEY(150, Ax) KEY(151, Unlabeled) KEY(153, NextTrack)               \
    KEY(156, NumpadEnter) KEY(157, RightCtrl) KEY(160, Mute) KEY(161, Calculator) KEY(162, PlayPause) KEY(164, MediaStop)  \
    KEY(174, VolumeDown) KEY(176, VolumeUp) KEY(178, WebHome) KEY(179, NumpadComma) KEY(181, Divide)                    \
    KEY(183, PrintScreen) KEY(184, RightAlt) KEY(197, Pause) KEY(199, Home) KEY(200, ArrowUp) KEY(201, PageUp)            \
    KEY(203, ArrowLeft) KEY(205, ArrowRight) KEY(207, End) KEY(208, ArrowDown) KEY(209, PageDown) KEY(210, Insert)        \
    KEY(211, Delete) KEY(219, LeftWin) KEY(220, RightWin) KEY(221, AppMenu) KEY(222, Power) KEY(223, Sleep) KEY(227, Wake)  \
    KEY(229, WebSearch) KEY(230, WebFavorites) KEY(231, WebRefresh) KEY(232, WebStop) KEY(233, WebForward)              \
    KEY(234, WebBack) KEY(235, MyComputer) KEY(236, Mail) KEY(237, MediaSelect) KEY(255, Unknown)

// KEY(1, Escape) becomes "IDKey_Escape = 1,". The code comes first and the name second, which
// matters for the digit row: KEY(2, 1) gives IDKey_1 the value 2. With the prefix rule, Enter is
// 28 and NumpadEnter is 128 + 28 = 156.
#define VD_INPUT_DEVICE_KEY_ENUMERATOR(code, name) IDKey_##name = code,
// Codes run from 1 to 255 with gaps, such as 84 and 85, and 0 is no key. A table indexed by key
// code therefore needs 256 entries, and a loop over the codes meets numbers without an enumerator.
enum InputDeviceKeys : int32_t { VD_INPUT_DEVICE_KEYS(VD_INPUT_DEVICE_KEY_ENUMERATOR) };
#undef VD_INPUT_DEVICE_KEY_ENUMERATOR
// clang-format on

// Writers print the value's text, or the family's fallback for a value without one ("IDTUndefined", "IDFNone",
// else "None"). Readers take one blank-delimited word and match it case-sensitively; a word that matches nothing
// reads as 0, or as IDKey_Unknown for keys. A stream without a word fails and leaves the value alone.
std::ostream& operator<<(std::ostream& out, InputDeviceTypes value);
// The overload is chosen by static type. IDFMouse | IDFKeyboard is an int, so unless it is cast
// back to InputDeviceFlags the stream prints the number 3.
std::ostream& operator<<(std::ostream& out, InputDeviceFlags value);
std::ostream& operator<<(std::ostream& out, InputDeviceAxes value);
std::ostream& operator<<(std::ostream& out, InputDeviceButtons value);
std::ostream& operator<<(std::ostream& out, InputDevicePOVs value);
std::ostream& operator<<(std::ostream& out, InputDeviceKeys value);
std::istream& operator>>(std::istream& in, InputDeviceTypes& value);
std::istream& operator>>(std::istream& in, InputDeviceFlags& value);
// IDAxis_0 is itself 0, so after a read an unknown word cannot be told from the first axis. The
// same holds for IDPOV_0.
std::istream& operator>>(std::istream& in, InputDeviceAxes& value);
std::istream& operator>>(std::istream& in, InputDeviceButtons& value);
std::istream& operator>>(std::istream& in, InputDevicePOVs& value);
std::istream& operator>>(std::istream& in, InputDeviceKeys& value);

}  // namespace kesk::orn2::io

// The four families that appear in command signatures.
template <> struct kesk::orn2::ConsoleTypeName<kesk::orn2::io::InputDeviceFlags> {
    // The name leaves out the namespace, while the one for PlayerInputMap keeps "io::". Code that
    // compares type names has to use each text exactly.
    static constexpr const char* value = "InputDeviceFlags";
};
template <> struct kesk::orn2::ConsoleTypeName<kesk::orn2::io::InputDeviceAxes> {
    static constexpr const char* value = "InputDeviceAxes";
};
template <> struct kesk::orn2::ConsoleTypeName<kesk::orn2::io::InputDeviceButtons> {
    static constexpr const char* value = "InputDeviceButtons";
};
template <> struct kesk::orn2::ConsoleTypeName<kesk::orn2::io::InputDeviceKeys> {
    static constexpr const char* value = "InputDeviceKeys";
};
