#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kesk::orn2::consolenames {

// Console names compare like strcasecmp in the "C" locale: ASCII letters fold and a zero byte ends a text. These
// work on views so that look-ups on the line path allocate nothing.

inline unsigned char foldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

inline int compareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = foldLower(static_cast<unsigned char>(a[i]));
        const int cb = foldLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    const int ca = n < a.size() ? foldLower(static_cast<unsigned char>(a[n])) : 0;
    const int cb = n < b.size() ? foldLower(static_cast<unsigned char>(b[n])) : 0;
    return ca - cb;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) { return compareNoCase(a, b) == 0; }

// strncasecmp(text, prefix, prefix length) == 0.
inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return compareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// "v_" and "c_" in either case, the test that decides what a word names.
inline bool isVariableName(std::string_view word) {
    return word.size() >= 2 && (word[0] == 'v' || word[0] == 'V') && word[1] == '_';
}
inline bool isConstantName(std::string_view word) {
    return word.size() >= 2 && (word[0] == 'c' || word[0] == 'C') && word[1] == '_';
}

// What formatted stream extraction skips as white space in the "C" locale.
inline bool isStreamSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Ordering of the console's name maps; transparent so that views find entries.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareNoCase(a, b) < 0; }
};

}  // namespace kesk::orn2::consolenames
