#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace kesk::vd {

// Longest option value kept; the rest of a longer value is cut off.
constexpr uint32_t c_maxOptionValueLength = 255;
constexpr uint32_t c_noOption = 0xFFFFFFFFu;

struct ParsedOption {
    uint32_t id;
    std::string value;
};

// Finds "+name value" options in a command line. Every separator starts a candidate, also one inside the value of
// an earlier option, so a value cannot hide an option.
class CommandLineParser {
public:
    // An id that is registered already keeps its first name.
    void addOption(uint32_t id, const std::string& name);
    void setSeparator(char separator) { m_separator = separator; }

    // The options in the order they stand, repeats included; false when the line holds no separator at all.
    bool parse(const std::string& line, std::list<ParsedOption>& out) const;
    // `text` runs from just after one separator to the end of the line. Names match case-sensitively and must be
    // followed by one blank.
    bool matchOption(const std::string& text, uint32_t& id, std::string& value) const;

private:
    std::map<uint32_t, std::string> m_options;
    char m_separator = '+';
};

}  // namespace kesk::vd
