/*
 * Keeps the loaded text tables of one language and answers key lookups from them in list order.
 * m_tables owns the table objects, while m_tableFiles holds only names, so a language change can
 * delete the former and rebuild them from the latter. A language has to be set before tables are
 * added.
 */
#include "Engine/Core/TextBank.h"

#include <new>

#include "Engine/Core/ExcelLexicon.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::orn2 {

TextBank textBank;

namespace {

const std::string c_languageNames[c_languageCount] = {"English", "German",   "French", "Italian", "Spanish",
                                                      "Swedish", "Japanese", "Korean", "Chinese"};

}  // namespace

std::string getLanguageName(uint32_t index) {
    return index < c_languageCount ? c_languageNames[index] : std::string();
}

TextBank::~TextBank() { unloadTables(); }

void TextBank::setLanguage(uint32_t index) {
    const bool first = m_language == c_noLanguage;
    m_language = index;
    if (first) return;
    unloadTables();
    // The names already stand in front-to-back order, so appending restores it. Remembering must
    // be off: it would grow the list during this loop.
    for (const std::string& file : m_tableFiles) addTable(file, false, false);
}

void TextBank::addTable(const std::string& file, bool remember, bool atFront) {
    ILexicon* table = new (std::nothrow) ExcelLexicon();
    if (!table) {
        VD_LOG_FATAL << "QRN: Unable to allocate memory";
        return;
    }
    // Start-up chooses the language before any table comes; a table before that has no column to read.
    const std::string language = getLanguageName(m_language);
    if (language.empty()) {
        VD_LOG(c_DTWarning) << "TextBank: skipped table '" << file << "': no language has been chosen";
        delete table;
        return;
    }
    if (!table->load(file, language)) {
        delete table;
        return;
    }
    if (atFront) m_tables.push_front(table);
    else m_tables.push_back(table);
    // Reached only after a successful load, so a file that failed is not remembered.
    if (remember) {
        if (atFront) m_tableFiles.push_front(file);
        else m_tableFiles.push_back(file);
    }
}

std::wstring TextBank::getText(const std::string& key) const {
    std::wstring text;
    for (const ILexicon* table : m_tables)
        if (table->lookupWide(key, text)) return text;
    text.reserve(key.size());
    // The step through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 widens
    // to 0xE9.
    for (char c : key) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

void TextBank::unloadTables() {
    for (ILexicon* table : m_tables) delete table;
    m_tables.clear();
}

}  // namespace kesk::orn2
