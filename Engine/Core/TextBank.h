#pragma once
#include <cstdint>
#include <string>

namespace kesk::orn2 {

constexpr uint32_t c_languageCount = 9;
constexpr uint32_t c_noLanguage = 9;

// "English" to "Chinese" for the indices 0 to 8; empty for any other.
std::string getLanguageName(uint32_t index);

// The localised text tables. So far it only knows the language: loading tables comes with the table reader.
class TextBank {
public:
    void setLanguage(uint32_t index) { m_language = index; }
    uint32_t getLanguage() const { return m_language; }

private:
    uint32_t m_language = c_noLanguage;
};

extern TextBank textBank;

}  // namespace kesk::orn2
