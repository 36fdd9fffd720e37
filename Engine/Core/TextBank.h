#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "Engine/Core/ILexicon.h"

namespace kesk::orn2 {

constexpr uint32_t c_languageCount = 9;
constexpr uint32_t c_noLanguage = 9;

// "English" to "Chinese" for the indices 0 to 8; empty for any other.
std::string getLanguageName(uint32_t index);

// The localised text tables, asked front first. Tables whose file was remembered come back after a language
// change; the others are gone with it.
class TextBank {
public:
    TextBank() = default;
    ~TextBank();
    TextBank(const TextBank&) = delete;
    TextBank& operator=(const TextBank&) = delete;

    // The first choice only stores the language; a later one reloads the remembered tables in it.
    void setLanguage(uint32_t index);
    uint32_t getLanguage() const { return m_language; }
    // A table that cannot be loaded in the current language is skipped.
    void addTable(const std::string& file, bool remember, bool atFront);
    // The first table's text for the key; without one, the key widened byte by byte.
    std::wstring getText(const std::string& key) const;

    size_t getTableCount() const { return m_tables.size(); }
    const std::list<std::string>& getTableFiles() const { return m_tableFiles; }

private:
    void unloadTables();

    uint32_t m_language = c_noLanguage;
    std::list<ILexicon*> m_tables;
    std::list<std::string> m_tableFiles;
};

extern TextBank textBank;

}  // namespace kesk::orn2
