#pragma once
#include <string>
#include <unordered_map>

#include "Engine/Core/ILexicon.h"

namespace kesk::orn2 {

// A text table as the spreadsheet exports it: lines of tab-separated cells ending in "\n" (a "\r" before it is
// dropped). The first line is the header: the first cell names the key column, each further cell a language.
// Every later line holds a key and its texts; a line shorter than the header has empty texts in the missing
// columns, empty keys are ignored and the first line of a key wins. Texts are ISO 8859-1 bytes. The file is
// read through the file manager, so tables inside mounted archives load like loose ones.
class ExcelLexicon : public ILexicon {
public:
    bool load(const std::string& file, const std::string& languageName) override;
    bool lookupWide(const std::string& key, std::wstring& text) const override;

private:
    // Keys in lower case.
    std::unordered_map<std::string, std::wstring> m_texts;
};

}  // namespace kesk::orn2
