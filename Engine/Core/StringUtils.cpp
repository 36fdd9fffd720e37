/*
 * Formats text, compares and hashes names without regard to ASCII case, and takes paths apart. The
 * case-blind comparisons run through compareFolded, and NoCaseHash folds the same way so that both
 * can serve one unordered container. Where a path function looks for separators, either slash
 * counts, while the caller picks the one that is written. The functions returning a changed copy
 * leave the work to their in-place counterparts.
 */
#include "Engine/Core/StringUtils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kesk::orn2 {

namespace {

constexpr size_t c_formatBufferSize = 256;


// Walks both texts as zero-terminated strings, at most `limit` characters.
int compareFolded(const char* a, const char* b, size_t limit) {
    for (size_t i = 0; i < limit; ++i) {
        const int ca = foldLower(static_cast<unsigned char>(a[i]));
        const int cb = foldLower(static_cast<unsigned char>(b[i]));
        // Equal zeros mean that both texts ended together and give 0; stopping there also keeps
        // the walk from passing the terminators. Otherwise the folded difference sets the sign:
        // "Ab" against "aC" stops at index 1 with 98 - 99 = -1.
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

std::string formatString(const char* format, ...) {
    char buffer[c_formatBufferSize];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs a copy taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::string result;
    // length leaves out the terminator: 255 characters still fit the 256 bytes, 256 take the
    // second pass. A negative length is a formatting error and yields an empty text.
    if (length >= 0 && static_cast<size_t>(length) < sizeof buffer) {
        result.assign(buffer, static_cast<size_t>(length));
    } else if (length >= 0) {
        // Too long for the buffer: format again into one that fits, never past its end.
        std::vector<char> big(static_cast<size_t>(length) + 1);
        const int written = std::vsnprintf(big.data(), big.size(), format, again);
        if (written >= 0) result.assign(big.data(), std::min(static_cast<size_t>(written), big.size() - 1));
    }
    va_end(again);
    return result;
}

int compareNoCase(const std::string& a, const std::string& b) { return compareFolded(a.c_str(), b.c_str(), SIZE_MAX); }

int compareNoCaseN(const std::string& a, const std::string& b, uint32_t n) {
    return compareFolded(a.c_str(), b.c_str(), n);
}

size_t NoCaseHash::operator()(const std::string& name) const {
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        // Stops where compareFolded stops, so names that compare equal also hash equal, even with
        // different bytes after a zero.
        if (c == '\0') break;
        hash = (hash ^ foldLower(static_cast<unsigned char>(c))) * 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

bool equalsNoCase(const std::string& a, const std::string& b) { return compareNoCase(a, b) == 0; }

bool equalsNoCaseN(const std::string& a, const std::string& b, uint32_t n) { return compareNoCaseN(a, b, n) == 0; }

bool equalsConstantTime(const std::string& a, const std::string& b) {
    const size_t n = std::max(a.size(), b.size());
    // Starts at 1 for unequal lengths, because the zero padding below would otherwise make "a"
    // equal to "a" plus a zero byte.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Gathers differences without leaving the loop; the number of rounds depends on the longer
        // length alone.
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

void makeUpperCase(std::string& s) {
    for (char& c : s) c = static_cast<char>(foldUpper(static_cast<unsigned char>(c)));
}

void makeLowerCase(std::string& s) {
    for (char& c : s) c = static_cast<char>(foldLower(static_cast<unsigned char>(c)));
}

std::string toUpperCase(const std::string& s) {
    std::string copy = s;
    makeUpperCase(copy);
    return copy;
}

std::string toLowerCase(const std::string& s) {
    std::string copy = s;
    makeLowerCase(copy);
    return copy;
}

std::string getFileExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    // "dir.d/file" gives "d/file"; a path ending in '.' gives an empty text, since substr accepts
    // a start equal to the size.
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string getFileName(const std::string& path) {
    const size_t sep = lastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string getFileBaseName(const std::string& path) {
    std::string name = getFileName(path);
    // Searching the bare name keeps folder dots out of it: "a.b/c" gives "c", while ".cfg" becomes
    // empty.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string getDirectory(const std::string& path, char separator) {
    const size_t sep = lastSeparator(path);
    if (sep == std::string::npos) return std::string();
    std::string directory = path.substr(0, sep);
    directory += separator;
    return directory;
}

void normalizeSeparators(std::string& path, char separator) {
    for (char& c : path)
        if (c == '/' || c == '\\') c = separator;
}

void ensureTrailingSeparator(std::string& path, char separator) {
    if (path.empty()) return;
    // Must come before the test of the last character: "a\" with '/' becomes "a/" and needs
    // nothing appended, where the other order would give "a//".
    normalizeSeparators(path, separator);
    if (path.back() != separator) path += separator;
}

std::string withTrailingSeparator(const std::string& path, char separator) {
    std::string copy = path;
    ensureTrailingSeparator(copy, separator);
    return copy;
}

std::string withNormalizedSeparators(const std::string& path, char separator) {
    std::string copy = path;
    normalizeSeparators(copy, separator);
    return copy;
}

}  // namespace kesk::orn2
