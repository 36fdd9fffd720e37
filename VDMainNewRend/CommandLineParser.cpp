/*
 * Picks the registered options out of a command line: parse walks from separator to separator and
 * hands the rest of the line to matchOption, which finds the name and cuts out the value.
 */
#include "VDMainNewRend/CommandLineParser.h"

#include <algorithm>
#include <cctype>

namespace kesk::vd {

void CommandLineParser::addOption(uint32_t id, const std::string& name) { m_options.emplace(id, name); }

bool CommandLineParser::parse(const std::string& line, std::list<ParsedOption>& out) const {
    out.clear();
    bool found = false;
    size_t position = 0;
    while (true) {
        const size_t plus = line.find(m_separator, position);
        if (plus == std::string::npos) return found;
        found = true;
        position = plus + 1;
        ParsedOption option;
        if (matchOption(line.substr(position), option.id, option.value)) out.push_back(std::move(option));
    }
}

bool CommandLineParser::matchOption(const std::string& text, uint32_t& id, std::string& value) const {
    id = c_noOption;
    size_t start = std::string::npos;
    for (const auto& [optionId, name] : m_options) {
        // The blank test keeps a short name from matching a longer one: "game" does not match
        // "gamePlayMode x", because a "P" follows it.
        if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == ' ') {
            id = optionId;
            start = name.size() + 1;
            break;
        }
    }
    if (id == c_noOption) return false;

    size_t end;
    if (start < text.size() && (text[start] == '"' || text[start] == '\'')) {
        ++start;
        end = text.find('"', start);
        if (end == std::string::npos) end = text.find('\'', start);
        // A quoted value that is never closed drops the option altogether.
        if (end == std::string::npos) return false;
    } else {
        // The value may be empty: with a second blank after the name, end stays equal to start.
        end = start;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    }
    value = text.substr(start, std::min<size_t>(end - start, c_maxOptionValueLength));
    return true;
}

}  // namespace kesk::vd
