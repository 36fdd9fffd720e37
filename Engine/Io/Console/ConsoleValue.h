#pragma once
#include <concepts>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace kesk::orn2 {

// The type text a binding shows for a C++ type ("int", "std::string", "Vec3"). The subsystem that owns a type
// used in commands specialises it next to the type, together with ConsoleValueIo when the type's stream
// operators do not fit. A binding may give other spellings for one command (ConsoleTypes, ConsoleBinding.h).
template <typename T>
struct ConsoleTypeName;

template <> struct ConsoleTypeName<void> { static constexpr const char* value = "void"; };
template <> struct ConsoleTypeName<bool> { static constexpr const char* value = "bool"; };
template <> struct ConsoleTypeName<int32_t> { static constexpr const char* value = "int"; };
template <> struct ConsoleTypeName<uint32_t> { static constexpr const char* value = "uint"; };
template <> struct ConsoleTypeName<float> { static constexpr const char* value = "float"; };
template <> struct ConsoleTypeName<double> { static constexpr const char* value = "double"; };
template <> struct ConsoleTypeName<std::string> { static constexpr const char* value = "std::string"; };

namespace consolevalue {

// Formatted extraction as a default-formatted input string stream does it: leading white space is skipped,
// reading stops at the first character that does not belong to the value and the rest is ignored. False when
// the stream would fail (no value at all, or a number out of range). These avoid building a stream per argument.
bool read(std::string_view text, bool& value);
bool read(std::string_view text, int32_t& value);
bool read(std::string_view text, uint32_t& value);
bool read(std::string_view text, int64_t& value);
bool read(std::string_view text, uint64_t& value);
bool read(std::string_view text, float& value);
bool read(std::string_view text, double& value);

// Insertion as a default-formatted output string stream does it: decimal integers, bool as "1"/"0", floating
// point in general notation with six significant digits.
void write(std::string& out, bool value);
void write(std::string& out, int32_t value);
void write(std::string& out, uint32_t value);
void write(std::string& out, int64_t value);
void write(std::string& out, uint64_t value);
void write(std::string& out, float value);
void write(std::string& out, double value);

// A default-formatted stream reused for types that bring their own stream operators.
std::istream& inputStream(std::string_view text);
bool inputSucceeded(std::istream& stream);
std::ostream& outputStream();
void takeOutput(std::string& out);

template <typename T>
concept HasFastIo = requires(std::string& s, std::string_view v, T& t) {
    { read(v, t) } -> std::same_as<bool>;
    write(s, t);
};

}  // namespace consolevalue

// Reading an argument text and writing a result. The default uses the fast paths above or the type's own stream
// operators; a type may specialise this instead.
template <typename T>
struct ConsoleValueIo {
    static bool read(std::string_view text, T& value) {
        if constexpr (consolevalue::HasFastIo<T>) {
            return consolevalue::read(text, value);
        } else {
            std::istream& in = consolevalue::inputStream(text);
            in >> value;
            return consolevalue::inputSucceeded(in);
        }
    }
    static void write(std::string& out, const T& value) {
        if constexpr (consolevalue::HasFastIo<T>) {
            consolevalue::write(out, value);
        } else {
            consolevalue::outputStream() << value;
            consolevalue::takeOutput(out);
        }
    }
};

template <>
struct ConsoleValueIo<std::string> {
    // Only a text argument declared under another type text is ever read: as a stream reads a word.
    static bool read(std::string_view text, std::string& value) {
        auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        size_t i = 0;
        while (i < text.size() && space(text[i])) ++i;
        size_t end = i;
        while (end < text.size() && !space(text[end])) ++end;
        if (end == i) return false;
        value.assign(text.substr(i, end - i));
        return true;
    }
    static void write(std::string& out, const std::string& value) { out += value; }
};

// For a type the console shows by name: one word is read and parsed, the name is written.
template <typename T, auto parse, auto name>
struct NamedValueIo {
    static bool read(std::string_view text, T& value) {
        std::string word;
        if (!ConsoleValueIo<std::string>::read(text, word)) return false;
        value = parse(word);
        return true;
    }
    static void write(std::string& out, const T& value) { out += name(value); }
};

}  // namespace kesk::orn2
