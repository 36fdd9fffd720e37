#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kesk::orn2 {

// printf-style formatting. Texts of any length come back whole: the work buffer grows when 256 bytes are not
// enough, because callers format names and messages that users choose.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One byte folded as the "C" locale folds it: only ASCII letters change.
inline unsigned char foldLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
inline unsigned char foldUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Comparisons as C strcasecmp/strncasecmp in the "C" locale: only ASCII letters fold, and a zero byte ends a text.
int compareNoCase(const std::string& a, const std::string& b);
int compareNoCaseN(const std::string& a, const std::string& b, uint32_t n);
bool equalsNoCase(const std::string& a, const std::string& b);
// n = 0 compares nothing and gives true.
bool equalsNoCaseN(const std::string& a, const std::string& b, uint32_t n);

// Hash and equality of unordered containers keyed by names that compare as compareNoCase does.
struct NoCaseHash {
    size_t operator()(const std::string& name) const;
};
struct NoCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) == 0; }
};

// Exact equality that takes as long for a text that differs early as for one that differs late, so the time a
// password check takes tells nothing about how much of a guess was right.
bool equalsConstantTime(const std::string& a, const std::string& b);

// Byte by byte; bytes other than ASCII letters stay as they are.
void makeUpperCase(std::string& s);
void makeLowerCase(std::string& s);
std::string toUpperCase(const std::string& s);
std::string toLowerCase(const std::string& s);

// Paths accept both '/' and '\\' as separators.
// The text after the last '.' anywhere in the path, folders included; empty without a '.'.
std::string getFileExtension(const std::string& path);
// The text after the last separator; the whole path without one.
std::string getFileName(const std::string& path);
// The file name without the part from its last '.'.
std::string getFileBaseName(const std::string& path);
// The text before the last separator followed by `separator`; empty without a separator. Only the appended
// separator is changed: the kept text keeps its own.
std::string getDirectory(const std::string& path, char separator);
void normalizeSeparators(std::string& path, char separator);
// A non-empty path gets normalised separators and ends in `separator`; an empty path stays empty.
void ensureTrailingSeparator(std::string& path, char separator);
std::string withTrailingSeparator(const std::string& path, char separator);
std::string withNormalizedSeparators(const std::string& path, char separator);

}  // namespace kesk::orn2
