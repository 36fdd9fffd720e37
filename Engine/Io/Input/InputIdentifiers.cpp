/*
 * Converts input identifiers to words and back through tables of value and name pairs. Each output
 * operator searches a table by value and each input operator searches the same table by word, so a
 * listed name that is written reads back as the same value. Values without a name print a fallback
 * text, and unknown words turn into a fixed value without failing the stream.
 */
#include "Engine/Io/Input/InputIdentifiers.h"

#include <string>

namespace kesk::orn2::io {

namespace {

// The text points to string literals, so nothing here is allocated or freed.
struct Name {
    int32_t value;
    const char* text;
};

// The table size is deduced from the array, so a table can grow without a count to maintain. If
// two entries shared a value, the first would be written.
template <size_t N>
const char* textOf(const Name (&names)[N], int32_t value, const char* fallback) {
    for (const Name& n : names)
        if (n.value == value) return n.text;
    return fallback;
}

// Reads one word and matches it exactly; `unmatched` when nothing fits. `extra` may add spellings of its own.
template <typename E, size_t N>
std::istream& readName(std::istream& in, E& value, const Name (&names)[N], int32_t unmatched,
                       bool (*extra)(const std::string&, int32_t&) = nullptr) {
    std::string word;
    // With no word left, the value stays untouched and the stream reports the failure. An unknown
    // word differs: it stores `unmatched` and leaves the stream good.
    if (!(in >> word)) return in;
    int32_t found = unmatched;
    bool matched = false;
    for (const Name& n : names) {
        if (word == n.text) {
            found = n.value;
            matched = true;
            break;
        }
    }
    // Asked only when the table has no match. Its result is not needed, since `found` keeps
    // `unmatched` unless the function overwrites it.
    if (!matched && extra) extra(word, found);
    value = static_cast<E>(found);
    return in;
}

const Name c_types[] = {
    {IDTUndefined, "IDTUndefined"}, {IDTMouse, "IDTMouse"}, {IDTGameController, "IDTGameController"},
    {IDTKeyboard, "IDTKeyboard"},
};

const Name c_flags[] = {
    {IDFNone, "IDFNone"},
    {IDFMouse, "IDFMouse"},
    {IDFKeyboard, "IDFKeyboard"},
    {IDFGameController_0, "IDFGameController_0"},
    {IDFGameController_1, "IDFGameController_1"},
    {IDFGameController_2, "IDFGameController_2"},
    {IDFGameController_3, "IDFGameController_3"},
    {IDFGameController_4, "IDFGameController_4"},
    {IDFGameController_5, "IDFGameController_5"},
    {IDFGameController_6, "IDFGameController_6"},
    {IDFGameController_7, "IDFGameController_7"},
    {IDFAll, "IDFAll"},
};

// The preprocessor turns the number into text and joins the two literals, so ("IDAxis_", 3)
// becomes {3, "IDAxis_3"}. The number must be written as a plain literal, or the name would
// contain the expression.
#define VD_NUMBERED(prefix, n) {n, prefix #n}
const Name c_axes[] = {
    VD_NUMBERED("IDAxis_", 0),  VD_NUMBERED("IDAxis_", 1),  VD_NUMBERED("IDAxis_", 2),  VD_NUMBERED("IDAxis_", 3),
    VD_NUMBERED("IDAxis_", 4),  VD_NUMBERED("IDAxis_", 5),  VD_NUMBERED("IDAxis_", 6),  VD_NUMBERED("IDAxis_", 7),
    VD_NUMBERED("IDAxis_", 8),  VD_NUMBERED("IDAxis_", 9),  VD_NUMBERED("IDAxis_", 10), VD_NUMBERED("IDAxis_", 11),
    VD_NUMBERED("IDAxis_", 12), VD_NUMBERED("IDAxis_", 13), VD_NUMBERED("IDAxis_", 14), VD_NUMBERED("IDAxis_", 15),
};
const Name c_povs[] = {VD_NUMBERED("IDPOV_", 0), VD_NUMBERED("IDPOV_", 1), VD_NUMBERED("IDPOV_", 2)};
#undef VD_NUMBERED

// The value is a bit and the name carries its index: 5 gives {32, "IDButton_5"}. The shift is
// unsigned so that button 31 can reach the top bit before the cast to a signed value.
#define VD_BUTTON(n) {static_cast<int32_t>(1u << n), "IDButton_" #n}
const Name c_buttons[] = {
    VD_BUTTON(0),  VD_BUTTON(1),  VD_BUTTON(2),  VD_BUTTON(3),  VD_BUTTON(4),  VD_BUTTON(5),  VD_BUTTON(6),
    VD_BUTTON(7),  VD_BUTTON(8),  VD_BUTTON(9),  VD_BUTTON(10), VD_BUTTON(11), VD_BUTTON(12), VD_BUTTON(13),
    VD_BUTTON(14), VD_BUTTON(15), VD_BUTTON(16), VD_BUTTON(17), VD_BUTTON(18), VD_BUTTON(19), VD_BUTTON(20),
    VD_BUTTON(21), VD_BUTTON(22), VD_BUTTON(23), VD_BUTTON(24), VD_BUTTON(25), VD_BUTTON(26), VD_BUTTON(27),
    VD_BUTTON(28), VD_BUTTON(29), VD_BUTTON(30), VD_BUTTON(31),
};
#undef VD_BUTTON

// The key list applies this macro to each of its keys, so a key added there gets its name here
// without another edit. The trailing comma separates the table entries.
#define VD_KEY_NAME(code, name) {code, "IDKey_" #name},
const Name c_keys[] = {VD_INPUT_DEVICE_KEYS(VD_KEY_NAME)};
#undef VD_KEY_NAME

// Scripts also write the function keys in lower case.
bool lowerCaseFunctionKey(const std::string& word, int32_t& code) {
    // Used for reading only; output takes the spelling from the main key table.
    static const Name c_lower[] = {
        {IDKey_F1, "IDKey_f1"},   {IDKey_F2, "IDKey_f2"},   {IDKey_F3, "IDKey_f3"},   {IDKey_F4, "IDKey_f4"},
        {IDKey_F5, "IDKey_f5"},   {IDKey_F6, "IDKey_f6"},   {IDKey_F7, "IDKey_f7"},   {IDKey_F8, "IDKey_f8"},
        {IDKey_F9, "IDKey_f9"},   {IDKey_F10, "IDKey_f10"}, {IDKey_F11, "IDKey_f11"}, {IDKey_F12, "IDKey_f12"},
        {IDKey_F13, "IDKey_f13"}, {IDKey_F14, "IDKey_f14"}, {IDKey_F15, "IDKey_f15"},
    };
    for (const Name& n : c_lower) {
        if (word == n.text) {
            // Written on a match only, which lets the caller's default survive a miss.
            code = n.value;
            return true;
        }
    }
    return false;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, InputDeviceTypes value) {
    return out << textOf(c_types, value, "IDTUndefined");
}
std::ostream& operator<<(std::ostream& out, InputDeviceFlags value) {
    return out << textOf(c_flags, value, "IDFNone");
}
// "None" is not in the table; read back, it is an unknown word and gives 0.
std::ostream& operator<<(std::ostream& out, InputDeviceAxes value) { return out << textOf(c_axes, value, "None"); }
std::ostream& operator<<(std::ostream& out, InputDeviceButtons value) {
    return out << textOf(c_buttons, value, "None");
}
std::ostream& operator<<(std::ostream& out, InputDevicePOVs value) { return out << textOf(c_povs, value, "None"); }
std::ostream& operator<<(std::ostream& out, InputDeviceKeys value) { return out << textOf(c_keys, value, "None"); }

std::istream& operator>>(std::istream& in, InputDeviceTypes& value) { return readName(in, value, c_types, 0); }
std::istream& operator>>(std::istream& in, InputDeviceFlags& value) { return readName(in, value, c_flags, 0); }
// 0 is also the value of IDAxis_0, so an unknown word reads as that axis. The hat reader below
// behaves the same way with IDPOV_0.
std::istream& operator>>(std::istream& in, InputDeviceAxes& value) { return readName(in, value, c_axes, 0); }
// Every named button has a bit set, so 0 here can only come from an unknown word.
std::istream& operator>>(std::istream& in, InputDeviceButtons& value) { return readName(in, value, c_buttons, 0); }
std::istream& operator>>(std::istream& in, InputDevicePOVs& value) { return readName(in, value, c_povs, 0); }
// Matching is exact in case, apart from the function keys: "IDKey_f5" reads as IDKey_F5, while
// other unlisted spellings give IDKey_Unknown.
std::istream& operator>>(std::istream& in, InputDeviceKeys& value) {
    return readName(in, value, c_keys, IDKey_Unknown, lowerCaseFunctionKey);
}

}  // namespace kesk::orn2::io
