#pragma once
#include <string>

namespace kesk::orn2 {

// One localised text table: the texts of one language column, looked up by key without regard to case.
class ILexicon {
public:
    virtual ~ILexicon() = default;
    // Reads the table file and keeps the column whose header equals `languageName` without regard to case;
    // false when the file cannot be read or has no such column.
    virtual bool load(const std::string& file, const std::string& languageName) = 0;
    // True and the key's text when the table holds the key.
    virtual bool lookupWide(const std::string& key, std::wstring& text) const = 0;
};

}  // namespace kesk::orn2
