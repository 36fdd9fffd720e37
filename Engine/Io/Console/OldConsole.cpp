/*
 * Carries out console text. Text is cut into lines, and each line is split into a first word and
 * up to 13 tokens, in which variable and constant names give way to their values. executeString
 * hands each line to interpretLine, which offers it to the script extension at fixed points and to
 * the built-in statements, and ends in dispatch for commands, scripts and echo. The code that
 * comes back decides in printLineResult what is shown. Names live in a stack of script levels, and
 * the nearest level wins. Output is wrapped into a bounded history, with the main console's output
 * copied to the consoles in consoleSet.
 */
#include "Engine/Io/Console/OldConsole.h"

#include <charconv>

#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/ConsoleScriptStatements.h"

namespace kesk::orn2::io {

using consolenames::equalsNoCase;
using consolenames::isConstantName;
using consolenames::isStreamSpace;
using consolenames::isVariableName;
using consolenames::startsWithNoCase;

// The set first: the remote console joins it while it is built.
std::set<Console*> consoleSet;
// Globals of one file are destroyed in reverse order, so both consoles can still erase themselves
// from consoleSet when the program ends.
OldConsole mainConsole(true);
OldConsole remoteConsole(false);
Console* executingConsole = &mainConsole;
std::string consoleScratchResult;

bool runMainConsoleScript(const std::string& path, std::string* error) {
    const std::string arguments[8];
    // Asked for from inside a script, the path would otherwise be taken from that script's folder.
    const std::string workingPath = mainConsole.getWorkingPath();
    // The setting is put back after the run whether or not the script succeeded, so a script that
    // asked for this run goes on with its own folder.
    mainConsole.setWorkingPath(std::string());
    std::string result;
    const bool ran = mainConsole.runFile(path, arguments, result);
    mainConsole.setWorkingPath(workingPath);
    // After a failed run the result text is the message. On success `error` is left as it was.
    if (!ran && error) *error = std::move(result);
    return ran;
}

namespace {

// May be null: interpretLine then skips the extension's steps, and runFile and includeFile fall
// back on a plain ConsoleScriptExtension.
ConsoleScriptExtension* s_extension = &consoleScriptStatements();

// Compares with a text of one or two characters. Leaving out `b` asks for one character, so
// isText(s, '=') accepts "=" but not "==".
bool isText(const std::string& s, char a, char b = '\0') {
    return s.size() == (b ? 2u : 1u) && s[0] == a && (!b || s[1] == b);
}
bool isArrow(const std::string& s) { return isText(s, '-', '>'); }

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion always
// fits the buffer and its error code needs no check.
void appendDecimal(std::string& out, int64_t value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, r.ptr);
}

}  // namespace

// The default way to run a file. It leads straight to the console's own runScriptFile, so scripts
// can be run even when no extension is set.
bool ConsoleScriptExtension::runFile(OldConsole& console, const std::string& name,
                                     const std::string (&arguments)[8], std::string& result, bool include) {
    return console.runScriptFile(name, arguments, result, include);
}

void setConsoleScriptExtension(ConsoleScriptExtension* extension) { s_extension = extension; }
ConsoleScriptExtension* getConsoleScriptExtension() { return s_extension; }

// m_currentLevel points into this object's own m_levels and has to move together with
// m_levelIndex; pushScriptLevel and popScriptLevel change both.
OldConsole::OldConsole(bool primary) : m_currentLevel(&m_levels[0]) {
    if (!primary) consoleSet.insert(this);
}

// Erasing a console that never joined the set, such as the primary one, does nothing.
OldConsole::~OldConsole() { consoleSet.erase(this); }

// ---- output ----

void OldConsole::print(const std::string& text) {
    // Only the main console forwards. An OldConsole in the set fails this test when it prints the
    // copy, so the text is not passed on again.
    if (this == &mainConsole && !consoleSet.empty()) {
        // Everything the main console shows is kept on the other consoles too, each line marked.
        std::string copy;
        copy.reserve(text.size() + 8);
        copy += "##";
        // A newline at the very end gets no mark after it, as no line follows: "a\nb\n" becomes
        // "##a\n##b\n".
        for (size_t i = 0; i < text.size(); ++i) {
            copy += text[i];
            if (text[i] == '\n' && i + 1 < text.size()) copy += "##";
        }
        for (Console* console : consoleSet) console->print(copy);
    }
    storeOutput(text);
}

// Cuts each line of the text to the line width. With a width of 77 the first piece holds 78
// characters and each later one a blank plus up to 77, so no stored line is longer than 78. A line
// of 100 characters is kept as 78 and 1 + 22; one of 155 as 78, 1 + 77 and a lone blank.
void OldConsole::storeOutput(const std::string& text) {
    const size_t width = static_cast<size_t>(m_maxLineSize);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view segment(text.data() + start, end - start);
        start = end + 1;
        // Empty lines are dropped, so "a\n\nb" stores two lines.
        if (segment.empty()) continue;
        if (segment.size() <= width + 1) {
            storeLine(std::string(segment));
            continue;
        }
        storeLine(std::string(segment.substr(0, width + 1)));
        // Continuation lines begin with a blank; a segment that ends exactly at a cut gets one blank line more.
        size_t pos = width + 1;
        while (true) {
            const size_t left = segment.size() - pos;
            const size_t take = left < width ? left : width;
            std::string line(1, ' ');
            line.append(segment.substr(pos, take));
            storeLine(std::move(line));
            pos += take;
            // A piece shorter than the width is the last one. The width is at least 1, so every
            // pass that goes on has moved `pos` forward.
            if (take < width) break;
            if (pos == segment.size()) {
                storeLine(std::string(1, ' '));
                break;
            }
        }
    }
}

void OldConsole::storeLine(std::string line) {
    // With no room at all nothing is kept (and nothing counted as new).
    if (m_maxHistorySize == 0) return;
    while (m_outputLines.size() >= m_maxHistorySize) m_outputLines.pop_front();
    m_outputLines.push_back(std::move(line));
    // Counts lines stored, not lines still held: it goes on rising while old lines are dropped and
    // can exceed the size of the history.
    ++m_newLineCount;
}

// Leaves out a line equal to the one before it. The comparison uses the line as typed, so two
// commands that differ only in their password are both remembered although they look the same when
// shown.
void OldConsole::rememberCommand(const std::string& line) {
    if (line.empty() || m_maxCommandHistorySize == 0) return;
    if (!m_commandHistory.empty() && m_commandHistory.back().line() == line) return;
    while (m_commandHistory.size() >= m_maxCommandHistorySize) m_commandHistory.pop_front();
    CommandHistoryEntry entry{maskPasswords(line), std::string()};
    // `typed` stays empty when masking changed nothing; CommandHistoryEntry::line() then answers
    // `shown`.
    if (entry.shown != line) entry.typed = line;
    m_commandHistory.push_back(std::move(entry));
}

std::vector<std::string> OldConsole::getCommandHistory() const {
    std::vector<std::string> lines;
    lines.reserve(m_commandHistory.size());
    for (const CommandHistoryEntry& entry : m_commandHistory) lines.push_back(entry.shown);
    return lines;
}

void OldConsole::setMaxLineSize(int32_t size) {
    m_maxLineSize = size < 1 ? 1 : (size > c_consoleMaxLineSizeLimit ? c_consoleMaxLineSizeLimit : size);
}

void OldConsole::setMaxHistorySize(uint32_t size) {
    // Lowering the limit drops the oldest lines at once. A limit of 0 empties the history, and
    // storeLine then keeps nothing.
    m_maxHistorySize = size;
    while (m_outputLines.size() > m_maxHistorySize) m_outputLines.pop_front();
}

void OldConsole::setMaxCommandHistorySize(uint32_t size) {
    m_maxCommandHistorySize = size;
    while (m_commandHistory.size() > m_maxCommandHistorySize) m_commandHistory.pop_front();
}

bool OldConsole::bindKeyToScript(int32_t key, const std::string& script) {
    if (key < 1 || key > 12) return false;
    // Keys count from 1 and the array from 0, so key 12 uses the last slot, 11.
    m_keyBindings[static_cast<size_t>(key - 1)] = script;
    return true;
}

// ---- running text ----

void OldConsole::executeString(const std::string& text, std::string& result, bool echoInput, bool printResult,
                               bool addToHistory, bool quiet, bool fromScript) {
    // Nobody reads the scratch result; appending to it for the whole run would only grow it.
    if (&result == &consoleScratchResult) consoleScratchResult.clear();
    std::string line;
    std::string lineResult;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a last line without its newline does not run
        size_t length = end - start;
        // Text with "\r\n" line ends runs like text with "\n"; a '\r' left in place would become
        // part of the last token.
        if (length > 0 && text[start + length - 1] == '\r') --length;
        line.assign(text, start, length);
        start = end + 1;

        // Echo and history come before the test for an empty line, so an empty line still echoes
        // as a bare prompt, while rememberCommand ignores it.
        if (echoInput) print(m_prompt + maskPasswords(line));
        if (addToHistory) rememberCommand(line);
        if (line.empty()) continue;
        if (!countRunLine()) break;

        // Lines of a script get total access whatever the console's own level is; typed lines get
        // it only when that level includes full access.
        const int32_t access = (fromScript || (m_accessLevel & c_fullAccess)) ? c_totalAccess : c_endUserAccess;
        lineResult.clear();
        int32_t code;
        // A line of exactly 1022 characters still runs; one of 1023 is refused before any of it is
        // interpreted.
        if (line.size() > c_consoleMaxLineLength) {
            lineResult = "Line too long, the max no of characters is ";
            appendDecimal(lineResult, static_cast<int64_t>(c_consoleMaxLineLength));
            lineResult += "!";
            code = CLCError;
        } else {
            code = interpretLine(line, lineResult, access);
        }
        // A run stopped inside this line is told once, by its outermost script.
        if (m_runStopped) break;
        printLineResult(code, line, lineResult, printResult, quiet);
        if (fromScript) ++m_runLineNumber;
        // The texts of all lines are joined without a separator and whatever their code, so error
        // messages are included, and so is the old value that an assignment leaves as its result.
        result += lineResult;
    }
}

void OldConsole::printLineResult(int32_t code, const std::string& line, const std::string& lineResult,
                                 bool printResult, bool quiet) {
    switch (code) {
        case CLCShowResult:
            if (printResult) print(lineResult);
            break;
        case CLCError:
            // With error echo on, two lines are printed: the script name, line number and masked
            // command, then the message. When `quiet` or the setting turns that off, a caller that
            // asked for results still gets the short form.
            if (!quiet && m_echoErrors) {
                std::string first = "Error " + m_runScriptName + " (";
                appendDecimal(first, m_runLineNumber);
                first += "): ";
                first += maskPasswords(line);
                print(first);
                print("Error " + m_runScriptName + ": " + lineResult);
            } else if (printResult) {
                print("Error: " + lineResult);
            }
            break;
        case CLCEcho:
            // An echo appears when either side wants it: the console's echo setting, unless
            // `quiet`, or a caller that prints results.
            if ((!quiet && m_echo) || printResult) print("Echo: " + lineResult);
            break;
        default:
            break;
    }
}

void OldConsole::executeLines(const std::vector<std::string>& lines, std::vector<std::string>& results,
                              bool echoInput, bool printResult, bool addToHistory) {
    for (const std::string& line : lines) {
        std::string lineResult;
        // executeString runs only lines that end in a newline, so one is added here. One result is
        // appended per entry, and what `results` already holds stays.
        executeString(line + "\n", lineResult, echoInput, printResult, addToHistory, false, false);
        results.push_back(std::move(lineResult));
    }
}

bool OldConsole::runFile(const std::string& name, const std::string (&arguments)[8], std::string& result) {
    ConsoleScriptExtension fallback;
    ConsoleScriptExtension& extension = s_extension ? *s_extension : fallback;
    return extension.runFile(*this, name, arguments, result, false);
}

bool OldConsole::includeFile(const std::string& name, const std::string (&arguments)[8], std::string& result) {
    ConsoleScriptExtension fallback;
    ConsoleScriptExtension& extension = s_extension ? *s_extension : fallback;
    return extension.runFile(*this, name, arguments, result, true);
}

// ---- variables and constants ----

bool OldConsole::defineVariable(const std::string& name, const std::string& value) {
    // Only the current level is touched, so a script can have a variable of the same name as one
    // in a lower level without changing that one. A name the level already has takes the new
    // value, and the answer is false.
    auto [it, added] = m_currentLevel->m_variables.try_emplace(name, value);
    if (!added) it->second = value;
    return added;
}

bool OldConsole::defineConstant(const std::string& name, const std::string& value) {
    // Unlike a variable, a constant that exists in the current level keeps its first value.
    const bool added = m_currentLevel->m_constants.try_emplace(name, value).second;
    // From now on substituteWord has to look up ordinary words as well, since one of them may name
    // this constant.
    if (added && !isConstantName(name)) m_hasPlainConstants = true;
    return added;
}

bool OldConsole::lookupVariable(std::string_view name, std::string& value) const {
    for (int32_t i = m_levelIndex; i >= 0; --i) {
        const ConsoleNameMap& map = m_levels[static_cast<size_t>(i)].m_variables;
        const auto it = map.find(name);
        if (it != map.end()) {
            value = it->second;
            return true;
        }
    }
    return false;
}

bool OldConsole::lookupConstant(std::string_view name, std::string& value) const {
    for (int32_t i = m_levelIndex; i >= 0; --i) {
        const ConsoleNameMap& map = m_levels[static_cast<size_t>(i)].m_constants;
        const auto it = map.find(name);
        if (it != map.end()) {
            value = it->second;
            return true;
        }
    }
    return false;
}

// The pointer leads into the map of one level. Use it before anything else runs, because popping
// that level resets its map.
std::string* OldConsole::findVariable(std::string_view name) {
    for (int32_t i = m_levelIndex; i >= 0; --i) {
        ConsoleNameMap& map = m_levels[static_cast<size_t>(i)].m_variables;
        const auto it = map.find(name);
        if (it != map.end()) return &it->second;
    }
    return nullptr;
}

bool OldConsole::setVariable(std::string_view name, const std::string& value) {
    std::string* variable = findVariable(name);
    if (variable) *variable = value;
    return variable != nullptr;
}

// Lists from level 0 up to the current level, one "name value" per line, with the level in
// brackets above level 0, as in "v_a 5 (2)". A name defined in several levels is listed once for
// each, not only with the value a look-up would find.
std::string OldConsole::listEntries(const std::string& prefix, bool constants) const {
    std::string out;
    for (int32_t i = 0; i <= m_levelIndex; ++i) {
        const ScriptLevel& level = m_levels[static_cast<size_t>(i)];
        for (const auto& [name, value] : constants ? level.m_constants : level.m_variables) {
            if (!startsWithNoCase(name, prefix)) continue;
            out += name;
            out += ' ';
            out += value;
            if (i > 0) {
                out += " (";
                appendDecimal(out, i);
                out += ')';
            }
            out += '\n';
        }
    }
    return out;
}

std::string OldConsole::listVariables(const std::string& prefix) { return listEntries(prefix, false); }
std::string OldConsole::listConstants(const std::string& prefix) { return listEntries(prefix, true); }

bool OldConsole::pushScriptLevel() {
    if (m_levelIndex >= c_scriptLevelCount - 1) return false;
    ++m_levelIndex;
    m_currentLevel = &m_levels[static_cast<size_t>(m_levelIndex)];
    // A new level starts without names, block state or loop state from a script that used the same
    // slot before.
    resetScriptLevel(*m_currentLevel);
    return true;
}

bool OldConsole::popScriptLevel() {
    if (m_levelIndex == 0) return false;
    // The reset must come before the index moves, while m_currentLevel still points to the level
    // being left.
    resetScriptLevel(*m_currentLevel);
    --m_levelIndex;
    m_currentLevel = &m_levels[static_cast<size_t>(m_levelIndex)];
    return true;
}

bool addConsoleConstant(const std::string& name, const std::string& value) {
    if (!isConstantName(name)) return false;
    // The main console goes first, so a name it already has leaves the remote console untouched.
    if (!mainConsole.defineConstant(name, value)) return false;
    return remoteConsole.defineConstant(name, value);
}

// ---- interpreting a line ----

bool OldConsole::substituteWord(std::string_view raw, std::string& out, std::string& message) const {
    if (isVariableName(raw)) {
        if (lookupVariable(raw, out)) return true;
        message = "Unknown variable ";
        message += raw;
        message += "!";
        return false;
    }
    if (isConstantName(raw)) {
        if (lookupConstant(raw, out)) return true;
        message = "Unknown constant ";
        message += raw;
        message += "!";
        return false;
    }
    // An ordinary word that names no constant is not an error, unlike an unknown "v_" or "c_"
    // word; it stands for itself. The flag saves a search through the levels for each such word.
    if (!m_hasPlainConstants || !lookupConstant(raw, out)) out.assign(raw);
    return true;
}

// Writes the words as typed to `raw` and their values to `substituted`, at the same index. Quotes
// join blanks into a token and are removed: ab"c d" is the one token abc d, while "a"b gives the
// two tokens a and b. Words beyond the maximum are left unread.
int32_t OldConsole::splitArguments(std::string_view in, std::string* substituted, std::string* raw, int32_t maximum,
                                   std::string& message, int32_t firstSubstituted) {
    if (maximum > c_consoleMaxTokens) maximum = c_consoleMaxTokens;
    int32_t count = 0;
    size_t pos = 0;
    while (pos < in.size() && count < maximum) {
        while (pos < in.size() && isStreamSpace(in[pos])) ++pos;
        std::string& token = raw[count];
        token.clear();
        bool quoting = false;
        bool quoted = false;
        while (pos < in.size()) {
            // Whole runs of ordinary characters at a time; only quotes, and blanks and tabs outside quotes, stop.
            const size_t run = pos;
            if (quoting) {
                while (pos < in.size() && in[pos] != '"') ++pos;
            } else {
                while (pos < in.size() && in[pos] != '"' && in[pos] != ' ' && in[pos] != '\t') ++pos;
            }
            token.append(in.data() + run, pos - run);
            if (pos >= in.size() || in[pos] != '"') break;
            ++pos;
            if (quoting) {
                quoting = false;  // a closing quote ends the token at once
                break;
            }
            quoting = true;
            quoted = true;
        }
        // Only white space was left, so there is no further token. An empty pair of quotes does
        // count as one, with an empty text.
        if (!quoted && token.empty()) return count;
        if (quoting) {
            message = "no closing '\"'!";
            return -1;
        }
        // Quoted words are looked up as well, so "v_a" in quotes also becomes the variable's
        // value.
        if (count >= firstSubstituted) {
            if (count > 0 && isArrow(raw[count - 1])) {
                substituted[count] = token;  // names the variable that receives the result
            } else if (!substituteWord(token, substituted[count], message)) {
                return -1;
            }
        } else {
            // Below firstSubstituted a word must be written plainly, because it is kept as a name
            // and not as a value.
            if (quoted) {
                message = "'\"' not allowed in arg ";
                appendDecimal(message, count);
                message += "!";
                return -1;
            }
            substituted[count] = token;
        }
        ++count;
    }
    return count;
}

int32_t OldConsole::interpretLine(const std::string& text, std::string& result, int32_t accessMask) {
    // Each nesting depth has its own token set, since a command may run further lines while this
    // one still needs its tokens. The sets are held by pointer, so `tokens` stays valid when a
    // deeper line makes the vector grow.
    if (m_lineDepth == m_tokens.size()) m_tokens.push_back(std::make_unique<ConsoleLineTokens>());
    ConsoleLineTokens& tokens = *m_tokens[m_lineDepth];
    // Both arrays start every line empty, whatever the line before them (or a statement) left there.
    for (int32_t i = 0; i < c_consoleMaxTokens; ++i) {
        tokens.raw[i].clear();
        tokens.substituted[i].clear();
    }
    // Gives the depth back on every way out of this function.
    struct Depth {
        size_t& depth;
        explicit Depth(size_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_lineDepth);
    ConsoleLine line(text, result, accessMask, tokens);
    size_t begin = 0;
    while (begin < text.size() && isStreamSpace(text[begin])) ++begin;
    size_t end = begin;
    while (end < text.size() && !isStreamSpace(text[end])) ++end;
    if (end == begin) return CLCDone;
    line.firstWord = std::string_view(text).substr(begin, end - begin);
    line.restOffset = end;
    const std::string_view word = line.firstWord;

    int32_t code = CLCDone;
    // The order matters from here on. Aliases and block rules see the line before it is split, so
    // a comment or a skipped branch cannot fail on an unknown variable or an open quote.
    if (s_extension && s_extension->expandAlias(*this, line, code)) return code;
    if (s_extension && s_extension->applyBlockRules(*this, line, code)) return code;

    const bool isVar = equalsNoCase(word, "var");
    const bool isConst = !isVar && equalsNoCase(word, "const");
    // The closing line of a recorded loop keeps its words as written.
    const int32_t firstSubstituted = ((isVar || isConst) ? 1 : 0) + (m_currentLevel->m_recordingLoop ? 10 : 0);
    line.tokenCount = splitArguments(std::string_view(text).substr(end), line.substituted, line.raw,
                                     c_consoleMaxTokens, result, firstSubstituted);
    if (line.tokenCount < 0) {
        line.tokenCount = 0;
        return CLCError;
    }

    if (s_extension && s_extension->loopStatement(*this, line, code)) return code;
    if (isVar) return varStatement(line);
    if (isConst) return constStatement(line);
    if (s_extension && s_extension->conditionStatement(*this, line, code)) return code;
    if (isVariableName(word)) return variableLine(line);
    if (isConstantName(word)) return constantLine(line);
    if (s_extension && s_extension->aliasStatement(*this, line, code)) return code;
    return dispatch(line);
}

int32_t OldConsole::varStatement(ConsoleLine& line) {
    const int32_t n = line.tokenCount;
    // Accepts "var v_a" and "var v_a = 5". The sign is compared as typed, so a variable whose
    // value is "=" does not pass for it.
    if (!(n == 1 || (n == 3 && isText(line.raw[1], '=')))) {
        line.result = "\"var\" syntax: (variableName [= initValue])!";
        return CLCError;
    }
    if (!isVariableName(line.raw[0])) {
        line.result = "The variable name must begin with \"v_\"!";
        return CLCError;
    }
    // The value comes from the substituted words: "var v_b = v_a" copies the value of v_a.
    if (defineVariable(line.raw[0], n == 3 ? line.substituted[2] : std::string())) return CLCDone;
    line.result = "Variable redefinition \"" + line.raw[0] + "\"!";
    return CLCError;
}

int32_t OldConsole::constStatement(ConsoleLine& line) {
    if (!(line.tokenCount == 3 && isText(line.raw[1], '='))) {
        line.result = "\"const\" syntax: (constName = value)!";
        return CLCError;
    }
    if (!isConstantName(line.raw[0])) {
        line.result = "The constant name must begin with \"c_\"!";
        return CLCError;
    }
    if (defineConstant(line.raw[0], line.substituted[2])) return CLCDone;
    line.result = "Constant redefinition \"" + line.raw[0] + "\"!";
    return CLCError;
}

int32_t OldConsole::variableLine(ConsoleLine& line) {
    // One search serves the look-up and the assignment: both take the nearest level that has the name.
    std::string* variable = findVariable(line.firstWord);
    if (!variable) {
        line.result = "Unknown variable ";
        line.result += line.firstWord;
        line.result += "!";
        return CLCError;
    }
    line.result = *variable;
    // Holds also when the name stands alone, because interpretLine empties all token texts before
    // splitting.
    if (line.substituted[0].empty()) return CLCShowResult;
    if (line.tokenCount == 2 && isText(line.substituted[0], '=')) {
        // The result text keeps the value from before the assignment.
        *variable = line.substituted[1];
        return CLCDone;
    }
    line.result = "Wrong syntax!";
    return CLCError;
}

int32_t OldConsole::constantLine(ConsoleLine& line) {
    if (line.tokenCount != 0) {
        line.result = "Wrong syntax!";
        return CLCError;
    }
    if (lookupConstant(line.firstWord, line.result)) return CLCShowResult;
    line.result = "Unknown constant ";
    line.result += line.firstWord;
    line.result += "!";
    return CLCError;
}

int32_t OldConsole::storeResult(ConsoleLine& line, const std::string& target) {
    // Assigns in the nearest level that has the variable, and otherwise creates it in the current
    // level.
    if (!target.empty() && !setVariable(target, line.result)) defineVariable(target, line.result);
    return CLCShowResult;
}

int32_t OldConsole::dispatch(ConsoleLine& line) {
    const std::string_view word = line.firstWord;
    const bool isRun = equalsNoCase(word, "run");
    const bool isInclude = !isRun && equalsNoCase(word, "include");
    const bool isEcho = !isRun && !isInclude && equalsNoCase(word, "echo");
    std::string& result = line.result;

    // Without full access, "run" and "include" do nothing and report nothing.
    if ((isRun || isInclude) && !(line.accessMask & c_fullAccess)) return CLCDone;

    const size_t dot = word.find('.');
    if (dot == std::string_view::npos && !isRun && !isInclude && !isEcho) {
        result = "Wrong syntax!";
        return CLCError;
    }

    int32_t n = line.tokenCount;
    std::string target;
    // Finds "->" among the words as typed, so an argument whose value happens to be "->" is not
    // taken for it. It must be the last word but one. In "5 -> v_r" there are three tokens with
    // the arrow at 1; v_r becomes the target and `n` drops to 1, which leaves one argument.
    for (int32_t i = 0; i < n; ++i) {
        if (!isArrow(line.raw[i])) continue;
        if (n < i + 2) {
            result = "A variable is required after \"->\"!";
            return CLCError;
        }
        if (n > i + 2) {
            result = "There can only be one variable after \"->\"!";
            return CLCError;
        }
        if (!isVariableName(line.raw[i + 1])) {
            result = "The variable after \"->\" must have a name that begins with \"v_\"!";
            return CLCError;
        }
        target = line.raw[i + 1];
        n = i;
        break;
    }

    if (!isRun && !isInclude && !isEcho) {
        // The first dot divides object and method; further dots belong to the method's name.
        ConsoleObject* command = consoleRegistry.findConsoleObject(word.substr(0, dot), word.substr(dot + 1));
        if (!command) {
            // Nobody is told about lines in a block that is not being executed, since they would
            // not have run.
            if (m_inactiveCommandListener && m_currentLevel->m_noExecutionDepth == 0 &&
                consoleRegistry.isRegistered(word.substr(0, dot), word.substr(dot + 1)))
                m_inactiveCommandListener(std::string(word));
            result = "Unknown object or method!";
            return CLCError;
        }
        if (!command->isActive()) {
            result = "Method is not active!";
            return CLCError;
        }
        const int32_t mask = command->getAccessMask();
        // With the archive bit set the other bits of the mask do not count: the running script
        // must come from an archive and the line must have full access.
        const bool allowed = (mask & c_archiveScriptAccess)
                                 ? (m_scriptFromArchive && (line.accessMask & c_fullAccess))
                                 : (line.accessMask & mask) != 0;
        if (!allowed) {
            result = "Unauthorised method!";
            return CLCError;
        }
        const int32_t kind = command->getKind();
        if (kind == CBKReadOnlyProperty && n != 0) {
            result = "Property is only readable!";
            return CLCError;
        }
        if (kind == CBKSetOnlyProperty && n == 0) {
            result = "Property is only setable!";
            return CLCError;
        }
        if ((kind == CBKProperty || kind == CBKSetOnlyProperty) && n > 1) {
            result = "Properties only takes one argument!";
            return CLCError;
        }
        if (n < command->getMinArguments()) {
            result = "Too few arguments, the min no of arguments is ";
            appendDecimal(result, command->getMinArguments());
            result += "!";
            return CLCError;
        }
        if (n > command->getMaxArguments()) {
            result = "Too many arguments, the max no of arguments is ";
            appendDecimal(result, command->getMaxArguments());
            result += "!";
            return CLCError;
        }
        // Comes after all the checks, so a wrong command is reported even in a block that is not
        // executed, but nothing is called there.
        if (m_currentLevel->m_noExecutionDepth > 0) return CLCDone;

        // Set directly before the call, because a command run earlier may have left another
        // console here.
        executingConsole = this;
        // The answer is 0 for success, otherwise the number of the refused argument counted from
        // 1; getArgumentType counts from 0.
        if (const int32_t failed = command->tryInvoke(line.substituted, n, result)) {
            // A value that does not convert refuses the call; the command never runs on an older value.
            const char* type = command->getArgumentType(failed - 1);
            result = "Argument ";
            appendDecimal(result, failed);
            result += " is not a valid ";
            result += type ? type : "value";
            result += "!";
            return CLCError;
        }
        return storeResult(line, target);
    }

    if (m_currentLevel->m_noExecutionDepth > 0) return CLCDone;

    if (isEcho) {
        result.clear();
        // Words are joined without blanks: echo a "b c" gives "ab c".
        for (int32_t i = 0; i < n; ++i) result += line.substituted[i];
        if (target.empty()) return CLCEcho;
        return storeResult(line, target);
    }

    if (n == 0) {
        result = "\"run/include\" requires atleast 1 argument (filename [arg1 arg2 arg3 arg4])!";
        return CLCError;
    }
    // The file name and at most eight arguments: with `n` at 9 the loop below fills the last slot,
    // 7. Arguments not given stay empty.
    if (n > 9) return CLCError;
    std::string arguments[8];
    for (int32_t i = 1; i < n; ++i) arguments[i - 1] = line.substituted[i];
    const bool ran = isRun ? runFile(line.substituted[0], arguments, result)
                           : includeFile(line.substituted[0], arguments, result);
    if (!ran) return CLCError;
    return storeResult(line, target);
}

}  // namespace kesk::orn2::io
