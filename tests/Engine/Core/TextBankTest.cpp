/*
 * Checks the lookup of translated texts by key, from tab-separated tables with one column per
 * language. A TextBank holds a row of tables and asks them from front to back; a key that none of
 * them knows comes back as its own text. The language has to be set before tables are added, since
 * it picks the column that is loaded. The fixture puts real files and a real file manager behind
 * the global one, and captures warnings so that tests can count them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/ExcelLexicon.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/TextBank.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace textbanktest {
namespace {

namespace fs = std::filesystem;
using namespace kesk::orn2;

// Language indexes follow the order of the names in NamesByIndex, where Spanish is 4.
constexpr uint32_t c_english = 0;
constexpr uint32_t c_german = 1;

// Tables are read through a file manager over a temporary working folder; names in the tests are mixed case, as
// mods write them, while the files lie on disk in lower case.
class TextBankTest : public ::testing::Test {
protected:
    vdtest::LogCapture m_log{c_DTWarning};
    void SetUp() override {
        m_previous = fs::current_path();
        // Relative table names resolve against the working folder, so the process moves into the
        // temporary one until TearDown.
        fs::current_path(m_dir.path());
        m_unix = new io::UnixFileSystem();
        m_fm = new io::FileManager();
        m_fm->setFileSystem(m_unix);
        // Tables load through the global file manager, so it is swapped for the test's own and put
        // back afterwards.
        m_savedFileManager = io::fileManager;
        io::fileManager = m_fm;
    }
    void TearDown() override {
        // The global pointer is restored before the release, so that it never points to a manager
        // that is gone.
        io::fileManager = m_savedFileManager;
        m_fm->release();
        m_unix->release();
        // Leaves the temporary folder before m_dir is destroyed, which happens after TearDown
        // together with the fixture.
        fs::current_path(m_previous);
    }
    void table(const std::string& diskName, const std::string& content) { m_dir.write(diskName, content); }

    vdtest::TempDir m_dir;
    fs::path m_previous;
    io::UnixFileSystem* m_unix = nullptr;
    io::FileManager* m_fm = nullptr;
    io::IFileManager* m_savedFileManager = nullptr;
};

// Both c_noLanguage and an index far out of range give an empty name, so callers need no range
// check first.
TEST(LanguageNameTest, NamesByIndex) {
    const char* const names[] = {"English", "German",   "French", "Italian", "Spanish",
                                 "Swedish", "Japanese", "Korean", "Chinese"};
    for (uint32_t i = 0; i < c_languageCount; ++i) EXPECT_EQ(getLanguageName(i), names[i]);
    EXPECT_EQ(getLanguageName(c_noLanguage), "");
    EXPECT_EQ(getLanguageName(0xFFFFFFFFu), "");
}

// Bytes widen as unsigned values: 0xE9 becomes U+00E9. Widening a signed char would give a
// negative number and a different character.
TEST_F(TextBankTest, UnknownKeyIsTheKeyWidenedByteByByte) {
    TextBank bank;
    bank.setLanguage(c_english);
    EXPECT_EQ(bank.getText("caf\xE9_\x7F"), L"caf\u00E9_\u007F");
    EXPECT_EQ(bank.getText(""), L"");
}

TEST_F(TextBankTest, FrontTableHidesBackTablesAndKeysIgnoreCase) {
    table("mods/base/lexiconall.dat", "Key\tEnglish\nGREETING\tHello base\nONLY_BASE\tBase only\n");
    table("levels/tiny/lexiconall.dat", "Key\tEnglish\ngreeting\tHello level\n");
    TextBank bank;
    bank.setLanguage(c_english);
    // The second argument asks the bank to remember the file for reloading, the third puts the
    // table at the front. The level's table goes in front and so wins for GREETING, while
    // ONLY_BASE falls through to this one.
    bank.addTable("Mods/Base/lexiconAll.dat", false, false);
    bank.addTable("Levels/Tiny/lexiconAll.dat", true, true);
    ASSERT_EQ(bank.getTableCount(), 2u);
    EXPECT_EQ(bank.getText("Greeting"), L"Hello level");
    EXPECT_EQ(bank.getText("only_base"), L"Base only");
    // Added at the back, a table only answers what the earlier ones do not know.
    table("mods/extra/lexiconall.dat", "Key\tEnglish\nGREETING\tHello extra\nEXTRA\tExtra\n");
    bank.addTable("Mods/Extra/lexiconAll.dat", false, false);
    EXPECT_EQ(bank.getText("GREETING"), L"Hello level");
    EXPECT_EQ(bank.getText("EXTRA"), L"Extra");
}

// Each front insertion goes before the earlier ones, in the list of files as in the lookup order,
// so B.dat, added last, comes first in both.
TEST_F(TextBankTest, RememberedFrontTablesKeepTheirOrderInBothLists) {
    table("a.dat", "Key\tEnglish\nK\tfrom a\n");
    table("b.dat", "Key\tEnglish\nK\tfrom b\n");
    TextBank bank;
    bank.setLanguage(c_english);
    bank.addTable("A.dat", true, true);
    bank.addTable("B.dat", true, true);
    EXPECT_EQ(bank.getTableFiles(), (std::list<std::string>{"B.dat", "A.dat"}));
    EXPECT_EQ(bank.getText("k"), L"from b");
    // Remembered at the back, a file goes to the end of the list.
    table("c.dat", "Key\tEnglish\nK\tfrom c\n");
    bank.addTable("C.dat", true, false);
    EXPECT_EQ(bank.getTableFiles(), (std::list<std::string>{"B.dat", "A.dat", "C.dat"}));
}

TEST_F(TextBankTest, LanguageChangeReloadsOnlyRememberedFiles) {
    table("mods/vd2740/lexiconall.dat", "Key\tEnglish\tGerman\nMOD\tMod text\tModtext\n");
    table("level/lexiconall.dat", "Key\tEnglish\tGerman\nLEVEL\tLevel text\tLeveltext\nMOD\tLevel mod\tLevel Mod\n");
    TextBank bank;
    bank.setLanguage(c_english);
    EXPECT_EQ(bank.getLanguage(), c_english);
    bank.addTable("Mods/VD2740/lexiconAll.dat", false, false);
    bank.addTable("Level/lexiconAll.dat", true, true);
    EXPECT_EQ(bank.getText("LEVEL"), L"Level text");

    // A change of language drops every table and loads only the remembered files again, from the
    // new column. The mod's table was added without being remembered, so one table is left, and a
    // caller who still wants the other must add it again.
    bank.setLanguage(c_german);
    EXPECT_EQ(bank.getLanguage(), c_german);
    EXPECT_EQ(bank.getTableCount(), 1u);
    EXPECT_EQ(bank.getText("LEVEL"), L"Leveltext");
    EXPECT_EQ(bank.getText("MOD"), L"Level Mod");
    EXPECT_EQ(bank.getTableFiles(), std::list<std::string>{"Level/lexiconAll.dat"});
    // The reloaded text is read from the file again, not kept from before.
    table("level/lexiconall.dat", "Key\tEnglish\tGerman\nLEVEL\tNew\tNeu\n");
    bank.setLanguage(c_english);
    EXPECT_EQ(bank.getText("LEVEL"), L"New");
    // Neither table answers any more: the mod's was dropped and the rewritten level file has no
    // such row, so the key itself comes back.
    EXPECT_EQ(bank.getText("MOD"), L"MOD");
}

// A table that cannot be loaded is neither added nor remembered, even though remembering is asked
// for. It leaves exactly one warning, which contains the file name as the caller wrote it.
TEST_F(TextBankTest, UnloadableTablesAreSkippedWithAWarning) {
    table("french.dat", "Key\tEnglish\tFrench\nK\tk\tq\n");
    struct Case {
        const char* name;
        const char* content;  // null: no file
    };
    const Case cases[] = {
        {"Missing.dat", nullptr},
        {"NoColumn.dat", "Key\tEnglish\tFrench\nK\tk\tq\n"},
        {"KeyColumnOnly.dat", "Spanish\nK\n"},
        {"Empty.dat", ""},
    };
    TextBank bank;
    bank.setLanguage(4);  // Spanish
    for (const Case& c : cases) {
        if (c.content) table(fs::path(c.name).string(), c.content);
        // Emptied for each case, so that the count below covers this one addTable call.
        m_log.clear();
        bank.addTable(c.name, true, false);
        EXPECT_EQ(bank.getTableCount(), 0u) << c.name;
        EXPECT_TRUE(bank.getTableFiles().empty()) << c.name;
        ASSERT_EQ(m_log.texts().size(), 1u) << c.name;
        EXPECT_NE(m_log.texts()[0].find(c.name), std::string::npos) << m_log.texts()[0];
    }
}

TEST_F(TextBankTest, TableBeforeAnyLanguageIsSkipped) {
    table("t.dat", "Key\tEnglish\nK\tk\n");
    TextBank bank;
    // Without a language there is no column to pick. The file is not remembered either, which is
    // why setLanguage below finds nothing to load.
    bank.addTable("t.dat", true, false);
    EXPECT_EQ(bank.getTableCount(), 0u);
    EXPECT_EQ(m_log.texts().size(), 1u);
    // The first language choice only stores it; nothing is loaded.
    bank.setLanguage(c_english);
    EXPECT_EQ(bank.getTableCount(), 0u);
}

// Rows may end in CRLF or LF, and the last one needs no line end. The carriage return must not
// stick to the last column, or German would not be found in the heading and its texts would carry
// it. A row without a key is skipped, and of two rows with the same key the first counts.
TEST_F(TextBankTest, LexiconReadsTheExportedLayout) {
    table("layout.dat",
          "KEY\tenglish\tGerman\r\n"
          "FULL\tfull en\tfull de\r\n"
          "\tno key\tkein\n"
          "SHORT\tshort en\n"
          "FULL\tsecond\tzweite\n"
          "LATIN\t\xC4rger\t\xFC\n"
          "LAST\tno newline\tohne");
    ExcelLexicon english;
    ASSERT_TRUE(english.load("Layout.dat", "ENGLISH"));
    ExcelLexicon german;
    ASSERT_TRUE(german.load("Layout.dat", "german"));
    std::wstring text;
    struct Lookup {
        const ExcelLexicon& table;
        const char* key;
        bool found;
        const wchar_t* text;
    };
    // SHORT has no German cell, yet the key is found with an empty text; that differs from a
    // missing key, where lookupWide returns false. The heading KEY is not an entry.
    const Lookup lookups[] = {
        {english, "full", true, L"full en"},       {german, "Full", true, L"full de"},
        {german, "SHORT", true, L""},              {english, "short", true, L"short en"},
        {german, "LATIN", true, L"\u00FC"},        {english, "latin", true, L"\u00C4rger"},
        {german, "last", true, L"ohne"},           {english, "", false, L""},
        {english, "KEY", false, L""},              {english, "missing", false, L""},
    };
    for (const Lookup& l : lookups) {
        // Set anew before each lookup, so that the empty German text of SHORT must have been
        // written by the call and is not a leftover.
        text = L"unchanged";
        EXPECT_EQ(l.table.lookupWide(l.key, text), l.found) << l.key;
        if (l.found) {
            EXPECT_EQ(text, l.text) << l.key;
        }
    }
}

}  // namespace
}  // namespace textbanktest
