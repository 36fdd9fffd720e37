/*
 * Checks the string helpers with tables of cases: formatting, comparing and changing case,
 * splitting paths and unifying their separators. Where a helper has a copying and an in-place
 * form, or an ordering and an equality form, one table drives both, so the two cannot drift apart.
 * Several cases hold a zero byte, since some helpers stop there and others work on the full
 * length.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/StringUtils.h"

namespace stringutilstest {
namespace {

using namespace kesk::orn2;

// Reduces a comparison result to -1, 0 or 1, so that the tests rely on its sign and not on its
// size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(StringUtilsTest, FormatsByPrintfRules) {
    EXPECT_EQ(formatString("%d%c", 12, 'x'), "12x");
    EXPECT_EQ(formatString("%s=%03d|%x", "ratio", 7, 255u), "ratio=007|ff");
    EXPECT_EQ(formatString("%s", ""), "");
}

// The two brackets count too: length 254 gives 256 characters, which need 257 bytes with the
// terminator.
TEST(StringUtilsTest, FormatsLongTextsWhole) {
    // Around the 256-byte work buffer: the terminator's byte, one past it, and far beyond.
    for (size_t length : {254u, 255u, 256u, 257u, 1000u, 70000u}) {
        std::string name(length, 'n');
        // A different last letter makes a lost or shifted tail visible.
        name.back() = 'Z';
        const std::string text = formatString("<%s>", name.c_str());
        ASSERT_EQ(text.size(), length + 2) << length;
        EXPECT_EQ(text, "<" + name + ">") << length;
    }
}

// Folding to lower case matters for the characters between 'Z' and 'a': '_' is 0x5F, below 'a'
// (0x61) but above 'A' (0x41), so folding to upper case would reverse the order.
TEST(StringUtilsTest, ComparesIgnoringAsciiCase) {
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"Soldier.Con", "soldier.con", 0},
        {"", "", 0},
        {"abc", "ABD", -1},
        {"b", "A", 1},
        {"abc", "ab", 1},
        {"ab", "ABC", -1},
        // Letters fold to lower case before comparing, as strcasecmp does: '_' sorts before every letter.
        {"_", "A", -1},
        {"[", "a", -1},
        // Bytes outside ASCII are compared as unsigned bytes and never fold.
        {"\xC4", "\xE4", -1},
        {"\xE4", "a", 1},
        // A zero byte ends the text.
        {std::string("ab\0x", 4), "AB", 0},
        {std::string("ab\0x", 4), std::string("ab\0y", 4), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareNoCase(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        // Swapping the arguments must turn the sign round, which a sort relying on this order
        // needs.
        EXPECT_EQ(sign(compareNoCase(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.sign == 0) << c.a << " / " << c.b;
    }
}

// The limit counts characters from the start: HelloX and helloy are equal for 5 and differ at the
// sixth. With n = 0 nothing is compared and the texts are equal. A zero byte still ends the
// comparison before n is reached, and a text that ends first within n sorts first.
TEST(StringUtilsTest, ComparesAtMostNCharacters) {
    struct Case {
        std::string a, b;
        uint32_t n;
        int sign;
    } cases[] = {
        {"HelloX", "helloy", 5, 0},
        {"HelloX", "helloy", 6, -1},
        {"a", "b", 0, 0},
        {"", "x", 0, 0},
        {"ab", "AB", 10, 0},
        {"ab", "abc", 3, -1},
        {"ab", "abc", 2, 0},
        {std::string("a\0b", 3), std::string("a\0c", 3), 3, 0},
        {"_x", "Ax", 2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareNoCaseN(c.a, c.b, c.n)), c.sign) << c.a << " / " << c.b << " n=" << c.n;
        EXPECT_EQ(equalsNoCaseN(c.a, c.b, c.n), c.sign == 0) << c.a << " / " << c.b << " n=" << c.n;
    }
}

// The characters @ [ ` { are the direct neighbours of the two letter ranges and catch a bound that
// is off by one. Here a zero byte does not end the text: the b after it changes as well.
TEST(StringUtilsTest, ChangesCaseOfAsciiLettersOnly) {
    struct Case {
        std::string text, upper, lower;
    } cases[] = {
        {"Objects/Vehicles/tank_01.Con", "OBJECTS/VEHICLES/TANK_01.CON", "objects/vehicles/tank_01.con"},
        {"", "", ""},
        {"az@[`{AZ", "AZ@[`{AZ", "az@[`{az"},
        {"\xE4\xC4\xFF", "\xE4\xC4\xFF", "\xE4\xC4\xFF"},
        {std::string("a\0b", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUpperCase(c.text), c.upper) << c.text;
        EXPECT_EQ(toLowerCase(c.text), c.lower) << c.text;
        std::string s = c.text;
        makeUpperCase(s);
        EXPECT_EQ(s, c.upper) << c.text;
        makeLowerCase(s);
        // At this point s is in upper case, so the in-place call is compared with the copying one
        // on that same input.
        EXPECT_EQ(s, toLowerCase(c.upper)) << c.text;
    }
}

// The extension is whatever follows the last dot of the whole path, even across a separator:
// a/b.c/d gives c/d. The base name is cut from the file name instead, so the same path gives d,
// and b.tar.gz loses only .gz.
TEST(StringUtilsTest, TakesPathsApart) {
    struct Case {
        std::string path, extension, fileName, baseName;
    } cases[] = {
        {"settings/maplist.con", "con", "maplist.con", "maplist"},
        {"a/b\\c.con", "con", "c.con", "c"},
        {"a\\b/c.con", "con", "c.con", "c"},
        {"c.con", "con", "c.con", "c"},
        {"name.", "", "name.", "name"},
        {"name", "", "name", "name"},
        {"a/b.c/d", "c/d", "d", "d"},
        {"a/b.tar.gz", "gz", "b.tar.gz", "b.tar"},
        {".con", "con", ".con", ""},
        {"a/.con", "con", ".con", ""},
        {"a/b", "", "b", "b"},
        {"a/", "", "", ""},
        {"a\\", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(getFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(getFileBaseName(c.path), c.baseName) << c.path;
    }
}

// Only the last separator is replaced by the given one; those before it stay as they were, so
// a\b\c.con with '/' gives a\b/. A path without a separator has no directory and gives an empty
// text.
TEST(StringUtilsTest, GetsDirectoryWithTheGivenSeparatorAppended) {
    struct Case {
        std::string path;
        char separator;
        std::string directory;
    } cases[] = {
        {"a/b/c.con", '/', "a/b/"},
        {"a\\b\\c.con", '/', "a\\b/"},
        {"a/b\\c.con", '\\', "a/b\\"},
        {"/c.con", '/', "/"},
        {"\\c.con", '/', "/"},
        {"c.con", '/', ""},
        {"", '/', ""},
        {"a/b/", '/', "a/b/"},
        {"a/b/", '\\', "a/b\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(getDirectory(c.path, c.separator), c.directory) << c.path;
}

TEST(StringUtilsTest, NormalisesSeparators) {
    struct Case {
        std::string path;
        char separator;
        // The trailing form is the normalised path plus one separator if it does not end in one.
        // An empty path stays empty, as a lone separator would turn it into the root. Doubled
        // separators are kept: \\srv/x becomes //srv/x.
        std::string normalized, trailing;
    } cases[] = {
        {"a\\b", '/', "a/b", "a/b/"},
        {"a/", '/', "a/", "a/"},
        {"a\\", '/', "a/", "a/"},
        {"", '/', "", ""},
        {"", '\\', "", ""},
        {"a/b\\c", '\\', "a\\b\\c", "a\\b\\c\\"},
        {"a", '\\', "a", "a\\"},
        {"/", '/', "/", "/"},
        {"\\\\srv/x", '/', "//srv/x", "//srv/x/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withNormalizedSeparators(c.path, c.separator), c.normalized) << c.path;
        EXPECT_EQ(withTrailingSeparator(c.path, c.separator), c.trailing) << c.path;
        std::string s = c.path;
        normalizeSeparators(s, c.separator);
        EXPECT_EQ(s, c.normalized) << c.path;
        // Starts again from the raw path, to show that ensureTrailingSeparator normalises by
        // itself.
        s = c.path;
        ensureTrailingSeparator(s, c.separator);
        EXPECT_EQ(s, c.trailing) << c.path;
    }
}

}  // namespace
}  // namespace stringutilstest

namespace stringutilstest {
namespace {

// Unlike the comparisons above, letter case counts here, and so do the bytes after a zero byte.
TEST(StringUtilsTest, ConstantTimeEqualityIsExactEquality) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {{"pw12", "pw12", true}, {"", "", true},       {"pw12", "PW12", false},
                          {"pw1", "pw12", false}, {"pw12", "pw1", false}, {"", "x", false},
                          {std::string("a\0b", 3), std::string("a\0c", 3), false}};
    for (const Case& c : cases) EXPECT_EQ(equalsConstantTime(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace stringutilstest
