/*
 * Finds console command names by a light token scan, with no preprocessing or type lookup. The
 * directory walk hands each source's text to the per-source scan, which turns it into tokens and
 * then goes through them once, looking for binding names. Bracket skipping and argument picking
 * work by token index, so the spacing and line breaks of a declaration do not matter. The set of
 * known binding names starts afresh for each source and grows as aliases are met, so an alias must
 * stand before its uses and does not carry over to another file.
 */
#include "support/ConsoleDeclarations.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace vdtest {
namespace consoledeclarations {
namespace {

// A source read as C++ tokens: identifiers and numbers, string literals (kind '"', their contents as text) and
// single punctuation characters. Comments, character literals and preprocessor lines are left out.
struct Token {
    char kind;  // 'w' word, '"' string literal, or the punctuation character itself
    std::string text;
};

std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    // Stays true across leading spaces and comments, so an indented '#' still opens a preprocessor
    // line; after a token on the same line a '#' is plain punctuation.
    bool lineStart = true;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#' && lineStart) {
            while (i < s.size() && s[i] != '\n') i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
        } else if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (c == 'R' && s.compare(i, 2, "R\"") == 0) {
            // An unclosed raw string ends the source.
            const size_t open = s.find('(', i + 2);
            if (open == std::string::npos) break;
            // The closing mark includes the delimiter: for R"x(a)b)x" it is )x" and the text is
            // a)b, so the inner bracket does not end the literal.
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const size_t end = s.find(close, open);
            if (end == std::string::npos) break;
            out.push_back({'"', s.substr(open + 1, end - open - 1)});
            i = end + close.size();
            lineStart = false;
        } else if (c == '"' || c == '\'') {
            std::string text;
            for (++i; i < s.size() && s[i] != c; ++i) {
                // The backslash is kept and the character after it is taken unseen, so an escaped
                // quote does not end the literal.
                if (s[i] == '\\' && i + 1 < s.size()) text += s[i++];
                text += s[i];
            }
            ++i;
            if (c == '"') out.push_back({'"', text});
            lineStart = false;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
            out.push_back({'w', s.substr(start, i - start)});
            lineStart = false;
        } else {
            // Operators come apart into single characters, so the >> that ends nested template
            // arguments counts as two closing brackets.
            out.push_back({c, std::string(1, c)});
            ++i;
            lineStart = false;
        }
    }
    return out;
}

// Past the bracketed group that opens at `at` ('<', '(' or '{'), counting only its own kind of bracket.
size_t skipGroup(const std::vector<Token>& t, size_t at) {
    const char open = t[at].kind;
    const char close = open == '<' ? '>' : open == '(' ? ')' : '}';
    int depth = 0;
    for (size_t i = at; i < t.size(); ++i) {
        if (t[i].kind == open) ++depth;
        if (t[i].kind == close && --depth == 0) return i + 1;
    }
    // A group that never closes runs to the end of the tokens, so callers must check the result
    // before using it as an index.
    return t.size();
}

// The argument `index` (from 0) of the call whose '(' or '{' is at `at`, when it is one string literal.
bool literalArgument(const std::vector<Token>& t, size_t at, int index, std::string& name) {
    // The index of the closing bracket, which ends the last argument as a comma ends the others.
    const size_t end = skipGroup(t, at) - 1;
    int argument = 0;
    size_t first = at + 1;
    for (size_t i = at + 1; i <= end && i < t.size(); ++i) {
        const char k = t[i].kind;
        if (k == '(' || k == '{' || k == '[') {
            // A nested group is passed over whole, so its commas do not count; the loop's own step
            // then moves past its closing bracket.
            i = (k == '[' ? i + 1 : skipGroup(t, i) - 1);
            continue;
        }
        if (k == ',' || i == end) {
            if (argument == index) {
                // For ("a", "kick", 3) and index 1, `first` is the token after the first comma and
                // `i` the second comma, one apart, so the name is kick. Two adjacent literals or
                // an expression span more tokens and are refused.
                if (i - first != 1 || t[first].kind != '"') return false;
                name = t[first].text;
                return true;
            }
            ++argument;
            first = i + 1;
        }
    }
    return false;
}

}  // namespace
}  // namespace consoledeclarations

std::vector<ConsoleDeclaration> consoleDeclarationsOf(const std::string& file, const std::string& text,
                                                      bool& mentions) {
    using namespace consoledeclarations;
    const std::vector<Token> t = tokenize(text);
    std::set<std::string> bindings{"ConsoleMethod", "ConsoleProperty", "ConsoleReadOnlyProperty", "ConsoleField",
                                   "ConsoleReadOnlyField"};
    std::vector<ConsoleDeclaration> found;
    mentions = false;
    // The bound keeps the token after `i` readable and holds for an empty source too.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != 'w') continue;
        if (t[i].text == "using" && i + 3 < t.size() && t[i + 1].kind == 'w' && t[i + 2].kind == '=' &&
            bindings.count(t[i + 3].text)) {
            bindings.insert(t[i + 1].text);
            // Steps over the binding's name, so that making an alias alone does not count as a
            // mention.
            i += 3;
            continue;
        }
        std::string name;
        if (t[i].text == "ConsoleBindingBase" && t[i + 1].kind == '<') {
            // The name is the third argument here, after the template arguments; without a '('
            // behind them it is not a construction and not a mention.
            const size_t call = skipGroup(t, i + 1);
            if (call < t.size() && t[call].kind == '(') {
                mentions = true;
                if (literalArgument(t, call, 2, name)) found.push_back({name, file});
            }
            continue;
        }
        if (!bindings.count(t[i].text)) continue;
        // A definition or forward declaration of a binding template declares no command.
        if (i > 0 && (t[i - 1].text == "class" || t[i - 1].text == "struct")) continue;
        // Set before the name is looked for, so a form that yields no name still shows up as a
        // mention.
        mentions = true;
        size_t at = i + 1;
        // The template arguments may be absent; what follows must be a variable's name and its
        // initializer, whose second argument is the command.
        if (t[at].kind == '<') at = skipGroup(t, at);
        if (at + 1 < t.size() && t[at].kind == 'w' && (t[at + 1].kind == '(' || t[at + 1].kind == '{') &&
            literalArgument(t, at + 1, 1, name))
            found.push_back({name, file});
    }
    return found;
}

std::vector<ConsoleDeclaration> consoleDeclarationsUnder(const std::string& root, std::vector<std::string>& unread) {
    namespace fs = std::filesystem;
    std::vector<ConsoleDeclaration> declared;
    unread.clear();
    for (const char* folder : {"Engine", "Platform", "Game", "Matchmaking", "AI", "VDMainNewRend"}) {
        // A root may lack some of the folders, and iterating over a missing one would throw.
        if (!fs::exists(fs::path(root) / folder)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(root) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            // The binding templates' own header only defines them.
            if (entry.path().filename() == "ConsoleBinding.h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string file = fs::relative(entry.path(), root).string();
            bool mentions = false;
            std::vector<ConsoleDeclaration> own = consoleDeclarationsOf(file, text.str(), mentions);
            // One declaration found is enough to keep a source off this list.
            if (mentions && own.empty()) unread.push_back(file);
            declared.insert(declared.end(), own.begin(), own.end());
        }
    }
    return declared;
}

}  // namespace vdtest
