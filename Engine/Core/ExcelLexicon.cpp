/*
 * Loads one language column of a tab-separated text table into a map and answers lookups from it.
 * The whole file is read into memory, the header line selects the column, and each later line with
 * a key adds one text. Keys are lowered in case both when stored and when looked up, so the two
 * sides must keep using the same folding.
 */
#include "Engine/Core/ExcelLexicon.h"

#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/StringUtils.h"

namespace kesk::orn2 {

namespace {

// Tables are a few hundred kilobytes; anything far beyond that is not a text table.
constexpr uint32_t c_maxTableSize = 64u * 1024u * 1024u;

// Empty cells are kept so that columns stay aligned: "a", tab, tab, "b" gives three cells. An
// empty line gives one empty cell.
void splitCells(const std::string& text, size_t begin, size_t end, std::vector<std::string>& cells) {
    cells.clear();
    if (end > begin && text[end - 1] == '\r') --end;
    size_t start = begin;
    // Runs one step past the last character so that the final cell, which no tab ends, is stored
    // as well.
    for (size_t at = begin; at <= end; ++at) {
        if (at == end || text[at] == '\t') {
            cells.emplace_back(text, start, at - start);
            start = at + 1;
        }
    }
}

// Going through unsigned char keeps byte 0xE9 at 0xE9; a signed char would be widened as a
// negative value.
std::wstring widen(const std::string& bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

}  // namespace

bool ExcelLexicon::load(const std::string& file, const std::string& languageName) {
    // Clearing first means a failed load leaves no texts of an earlier table.
    m_texts.clear();
    io::StreamHolder in;
    if (!in.open(file, io::FDOpenExisting, io::FARead, 0)) {
        VD_LOG(c_DTWarning) << "TextBank: skipped table '" << file << "': the file cannot be opened";
        return false;
    }
    const uint32_t size = in.size();
    if (size > c_maxTableSize) {
        VD_LOG(c_DTWarning) << "TextBank: skipped table '" << file << "': " << size << " bytes is too large";
        return false;
    }
    std::string text(size, '\0');
    if (size && in.read(text.data(), size) != size) {
        VD_LOG(c_DTWarning) << "TextBank: skipped table '" << file << "': the file cannot be read";
        return false;
    }

    std::vector<std::string> cells;
    size_t lineStart = 0;
    // 0 means not found, since cell 0 holds the keys.
    size_t column = 0;
    bool header = true;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        splitCells(text, lineStart, lineEnd, cells);
        // For a last line without a newline this passes the end of the text and stops the loop.
        lineStart = lineEnd + 1;
        if (header) {
            header = false;
            for (size_t i = 1; i < cells.size() && !column; ++i)
                if (equalsNoCase(cells[i], languageName)) column = i;
            if (!column) break;
            continue;
        }
        if (cells.empty() || cells[0].empty()) continue;
        // With the language in column 2, a line of two cells stores an empty text. emplace leaves
        // an existing key as it is.
        m_texts.emplace(toLowerCase(cells[0]), column < cells.size() ? widen(cells[column]) : std::wstring());
    }
    // Reached with 0 for an empty file too.
    if (!column) {
        VD_LOG(c_DTWarning) << "TextBank: skipped table '" << file << "': it has no column for " << languageName;
        m_texts.clear();
        return false;
    }
    return true;
}

// A key with an empty text still counts as found; for an unknown key, text stays unchanged.
bool ExcelLexicon::lookupWide(const std::string& key, std::wstring& text) const {
    const auto found = m_texts.find(toLowerCase(key));
    if (found == m_texts.end()) return false;
    text = found->second;
    return true;
}

}  // namespace kesk::orn2
