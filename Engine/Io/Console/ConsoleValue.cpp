/*
 * Converts argument text to values and values to text, with the same results as default-formatted
 * streams. Integer reads split the text into sign and magnitude and then check the range of the
 * target type; floating reads first cut out the numeric part and then parse it. The read functions
 * leave the target untouched on failure. Other types go through two shared static streams, so one
 * conversion has to be finished before the next begins.
 */
#include "Engine/Io/Console/ConsoleValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "Engine/Io/Console/ConsoleNames.h"

namespace kesk::orn2::consolevalue {

namespace {

// Sign and decimal digits after white space; false without a digit. `overflow` is set when the magnitude does
// not fit 64 bits.
bool readDecimal(std::string_view text, bool& negative, uint64_t& magnitude, bool& overflow) {
    size_t i = 0;
    while (i < text.size() && consolenames::isStreamSpace(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    magnitude = 0;
    overflow = false;
    const size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // The test is done before multiplying, so the magnitude cannot wrap: after
        // 1844674407370955161 a digit 5 still fits and a digit 6 sets overflow. The remaining
        // digits are consumed all the same.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
        else magnitude = magnitude * 10 + digit;
    }
    return i > first;
}

template <typename S>
bool readSigned(std::string_view text, S& value) {
    bool negative;
    bool overflow;
    uint64_t magnitude;
    if (!readDecimal(text, negative, magnitude, overflow) || overflow) return false;
    const uint64_t positiveLimit = static_cast<uint64_t>(std::numeric_limits<S>::max());
    if (negative) {
        // The negative range reaches one further than the positive. For int32_t, "-2147483648" has
        // a magnitude of limit + 1 and is given as the minimum directly, because that magnitude
        // has no positive int32_t to negate.
        if (magnitude > positiveLimit + 1) return false;
        value = magnitude == positiveLimit + 1 ? std::numeric_limits<S>::min() : -static_cast<S>(magnitude);
    } else {
        if (magnitude > positiveLimit) return false;
        value = static_cast<S>(magnitude);
    }
    return true;
}

// A minus sign is accepted and wraps, as the stream does for unsigned types.
template <typename U>
bool readUnsigned(std::string_view text, U& value) {
    bool negative;
    bool overflow;
    uint64_t magnitude;
    if (!readDecimal(text, negative, magnitude, overflow) || overflow) return false;
    // The magnitude is checked before the sign is applied: for uint32_t "-1" gives 4294967295,
    // while "-4294967296" fails.
    if (magnitude > std::numeric_limits<U>::max()) return false;
    value = negative ? static_cast<U>(0 - static_cast<U>(magnitude)) : static_cast<U>(magnitude);
    return true;
}

// A stream collects a sign, digits, one point and an exponent and converts that text; it fails when the
// collected text is not a whole number or overflows. The collected characters are a contiguous part of the input.
template <typename F>
bool readFloating(std::string_view text, F& value) {
    size_t i = 0;
    while (i < text.size() && consolenames::isStreamSpace(text[i])) ++i;
    const size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool mantissa = false;
    bool point = false;
    bool exponent = false;
    // Collecting stops at the first character that cannot continue the number: "1.2.3" yields
    // "1.2". An exponent needs a digit before it, and a sign directly after the e is taken along.
    // "1.5e" is collected whole and fails later, because the parser stops before the e.
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            mantissa = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) ++i;
        } else {
            break;
        }
        ++i;
    }
    const char* first = text.data() + begin;
    const char* last = text.data() + i;
    // from_chars accepts a leading minus but no plus.
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    F parsed;
    const auto r = std::from_chars(first, last, parsed, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == last) {
        value = parsed;
        return true;
    }
    if (r.ec != std::errc::result_out_of_range || r.ptr != last) return false;
    // Out of range: an overflow fails, an underflow gives the tiny value, as strtod decides.
    const std::string copy(first, last);
    // strtof and strtod need the terminated copy. For double, "1e400" becomes infinite and is
    // refused, while "1e-400" becomes 0 and is accepted.
    char* end = nullptr;
    if constexpr (std::is_same_v<F, float>) parsed = std::strtof(copy.c_str(), &end);
    else parsed = std::strtod(copy.c_str(), &end);
    if (std::isinf(parsed)) return false;
    value = parsed;
    return true;
}

template <typename T>
void writeInteger(std::string& out, T value) {
    // The longest 64-bit values take 20 characters, so the conversion cannot run out of room.
    // to_chars writes no terminator; its end pointer gives the length.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, r.ptr);
}

template <typename F>
void writeFloating(std::string& out, F value) {
    char buffer[48];
    // Six digits in general notation turn 1234567 into "1.23457e+06" and 0.5 into "0.5".
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    out.append(buffer, r.ptr);
}

std::istringstream& sharedInput() {
    static std::istringstream stream;
    return stream;
}

std::ostringstream& sharedOutput() {
    static std::ostringstream stream;
    return stream;
}

template <typename S>
void resetFormat(S& stream) {
    // A failed or finished read leaves state bits that str() does not clear, and a type's operator
    // may have left flags such as hex behind.
    stream.clear();
    stream.flags(std::ios_base::skipws | std::ios_base::dec);
    stream.precision(6);
    stream.width(0);
    stream.fill(' ');
}

}  // namespace

bool read(std::string_view text, bool& value) {
    // Reading a wide integer first lets "2" and "-1" be refused instead of counting as true.
    int64_t number;
    if (!readSigned(text, number) || (number != 0 && number != 1)) return false;
    value = number == 1;
    return true;
}
bool read(std::string_view text, int32_t& value) { return readSigned(text, value); }
bool read(std::string_view text, uint32_t& value) { return readUnsigned(text, value); }
bool read(std::string_view text, int64_t& value) { return readSigned(text, value); }
bool read(std::string_view text, uint64_t& value) { return readUnsigned(text, value); }
bool read(std::string_view text, float& value) { return readFloating(text, value); }
bool read(std::string_view text, double& value) { return readFloating(text, value); }

void write(std::string& out, bool value) { out += value ? '1' : '0'; }
void write(std::string& out, int32_t value) { writeInteger(out, value); }
void write(std::string& out, uint32_t value) { writeInteger(out, value); }
void write(std::string& out, int64_t value) { writeInteger(out, value); }
void write(std::string& out, uint64_t value) { writeInteger(out, value); }
void write(std::string& out, float value) { writeFloating(out, value); }
void write(std::string& out, double value) { writeFloating(out, value); }

std::istream& inputStream(std::string_view text) {
    std::istringstream& stream = sharedInput();
    resetFormat(stream);
    stream.str(std::string(text));
    return stream;
}

// Reading a number at the very end of the text sets the end-of-file bit; only fail() separates
// that success from a real failure.
bool inputSucceeded(std::istream& stream) { return !stream.fail(); }

std::ostream& outputStream() {
    std::ostringstream& stream = sharedOutput();
    resetFormat(stream);
    stream.str(std::string());
    return stream;
}

// The text is appended and stays in the stream until outputStream empties it for the next value.
void takeOutput(std::string& out) { out += sharedOutput().str(); }

}  // namespace kesk::orn2::consolevalue
