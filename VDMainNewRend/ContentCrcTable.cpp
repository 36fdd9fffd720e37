#include "VDMainNewRend/ContentCrcTable.h"

#include <strings.h>

#include <cstdio>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::vd {

namespace {

constexpr char c_contentCrcFile[] = "contentCrc32.con";
constexpr char c_addContentCrcCommand[] = "game.addContentCrc32";

// Blank-separated words; empty texts between blanks give no word, but the text after the last blank always does,
// so a trailing blank adds an empty word and the line no longer has the five a record needs.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type blank = line.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(line.substr(start));
            return words;
        }
        if (blank > start) words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
}

}  // namespace

std::string makeContentCrcKey(const std::string& mapId, const std::string& level, const std::string& mode) {
    return mapId + "_" + level + "_" + mode;
}

void ContentCrcTable::addLines(const std::string& text) {
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> words = splitWords(text.substr(start, end - start));
        start = end + 1;
        if (words.size() != 5) continue;
        constexpr size_t commandLength = sizeof(c_addContentCrcCommand) - 1;
        if (words[0].size() < commandLength ||
            strncasecmp(words[0].c_str(), c_addContentCrcCommand, commandLength) != 0)
            continue;
        // A word that is no number counts as 0; a carriage return after the digits ends the number.
        unsigned value = 0;
        if (std::sscanf(words[4].c_str(), "%u", &value) != 1) value = 0;
        m_crcs[makeContentCrcKey(words[1], words[2], words[3])].push_back(value);
    }
}

void ContentCrcTable::load(const std::vector<std::string>& modPaths) {
    for (const std::string& modPath : modPaths) loadFile(modPath);
}

void ContentCrcTable::loadFile(const std::string& modPath) {
    orn2::io::StreamHolder file;
    if (!file.open(modPath + c_contentCrcFile, orn2::io::FDOpenExisting, orn2::io::FARead, 0)) {
        VD_LOG(orn2::c_DTLog) << "No contentCrc32.con file for mod " << modPath;
        return;
    }
    std::string text(file.size(), '\0');
    text.resize(file.read(text.data(), static_cast<uint32_t>(text.size())));
    addLines(text);
}

std::list<unsigned> ContentCrcTable::find(const std::string& mapId, const std::string& level,
                                          GamePlayMode mode) const {
    const auto found = m_crcs.find(makeContentCrcKey(mapId, level, getGamePlayModeName(mode)));
    if (found == m_crcs.end()) return {};
    return found->second;
}

}  // namespace kesk::vd
