#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Io/Console/Console.h"
#include "Engine/Io/Console/ScriptLevel.h"

namespace kesk::orn2::io {

// What a line reports to the caller that runs it.
enum ConsoleLineCode : int32_t {
    CLCShowResult = 0,  // show the result text as it is
    CLCDone = 1,        // nothing to show
    CLCError = 2,       // the result text is the message
    CLCEcho = 3,        // the result text is an echo
};

constexpr int32_t c_consoleMaxTokens = 13;
// The longest line a text may hold; longer lines are refused.
constexpr size_t c_consoleMaxLineLength = 1022;
// Output lines are assembled in 128 characters and the input line holds 256, so wider lines are not kept.
constexpr int32_t c_consoleMaxLineSizeLimit = 126;
// Script files running inside each other (run and include, also through aliases and loops). A script that runs
// itself stops here instead of exhausting the stack.
constexpr int32_t c_consoleMaxScriptNesting = 32;
// Lines one script run carries out, with everything it runs, includes and loops through; each pass of a loop
// counts as one too. Nesting alone does not bound the work (a script that runs itself twice doubles it at every
// level, and empty loops nest their passes), so past this the run stops.
constexpr int64_t c_consoleMaxLinesPerRun = 1000000;
constexpr size_t c_consoleInputLineSize = 256;
// How much of the rest of a line follows an alias's text when the alias is expanded.
constexpr size_t c_aliasRestLength = 256;

class OldConsole;

// The token texts of one line. Interpretation nests (aliases, scripts, commands that run text), so each depth
// keeps its own, reused from line to line.
struct ConsoleLineTokens {
    std::string raw[c_consoleMaxTokens];
    std::string substituted[c_consoleMaxTokens];
};

// One line under interpretation, as the statements of the interpreter see it.
struct ConsoleLine {
    ConsoleLine(const std::string& line, std::string& resultText, int32_t mask, ConsoleLineTokens& tokens)
        : text(line), result(resultText), accessMask(mask), raw(tokens.raw), substituted(tokens.substituted) {}

    const std::string& text;
    std::string& result;
    int32_t accessMask;
    // The first run of non-white characters, and the offset right after it where the tokens begin.
    std::string_view firstWord;
    size_t restOffset = 0;
    // Filled when the line has been split: raw tokens as written (quotes removed) and substituted tokens, 13 of
    // each, empty beyond the count.
    int32_t tokenCount = 0;
    std::string* raw;
    std::string* substituted;
};

// The statements that live beside the interpreter: aliases, blocks and control flow, and script files. One
// extension serves the whole process; each step answers true when it settled the line and then sets its code.
class ConsoleScriptExtension {
public:
    virtual ~ConsoleScriptExtension() = default;
    // Before anything else: a first word that names an alias.
    virtual bool expandAlias(OldConsole&, ConsoleLine&, int32_t&) { return false; }
    // Before the line is split: comments, no-execution blocks, skipped branches, loop recording, return, quit.
    virtual bool applyBlockRules(OldConsole&, ConsoleLine&, int32_t&) { return false; }
    // Right after splitting: "while" and "endWhile".
    virtual bool loopStatement(OldConsole&, ConsoleLine&, int32_t&) { return false; }
    // After "var" and "const": "if", "endIf", "else" and "elseIf".
    virtual bool conditionStatement(OldConsole&, ConsoleLine&, int32_t&) { return false; }
    // After the "v_" and "c_" lines: "alias", "listalias" and "unalias".
    virtual bool aliasStatement(OldConsole&, ConsoleLine&, int32_t&) { return false; }
    // Behind Console::runFile and Console::includeFile.
    virtual bool runFile(OldConsole& console, const std::string& name, const std::string (&arguments)[8],
                         std::string& result, bool include);
};

// Null restores the plain interpreter.
void setConsoleScriptExtension(ConsoleScriptExtension* extension);
ConsoleScriptExtension* getConsoleScriptExtension();

class OldConsole : public Console {
public:
    // A console built with false joins `consoleSet` and so receives a copy of what the main console prints.
    explicit OldConsole(bool primary);
    ~OldConsole() override;
    OldConsole(const OldConsole&) = delete;
    OldConsole& operator=(const OldConsole&) = delete;

    void executeString(const std::string& text, std::string& result, bool echoInput = false,
                       bool printResult = false, bool addToHistory = false, bool quiet = false,
                       bool fromScript = false) override;
    void executeLines(const std::vector<std::string>& lines, std::vector<std::string>& results, bool echoInput,
                      bool printResult, bool addToHistory) override;
    void print(const std::string& text) override;
    bool runFile(const std::string& name, const std::string (&arguments)[8], std::string& result) override;
    bool includeFile(const std::string& name, const std::string (&arguments)[8], std::string& result) override;
    bool bindKeyToScript(int32_t key, const std::string& script) override;
    void setQuitHandler(ConsoleQuitHandler handler) override { m_quitHandler = handler; }
    bool defineVariable(const std::string& name, const std::string& value) override;
    bool defineConstant(const std::string& name, const std::string& value) override;
    std::string listVariables(const std::string& prefix) override;
    std::string listConstants(const std::string& prefix) override;

    void setEchoErrors(bool on) override { m_echoErrors = on; }
    bool getEchoErrors() const override { return m_echoErrors; }
    void setEcho(bool on) override { m_echo = on; }
    bool getEcho() const override { return m_echo; }
    // Clamped to 1..126, so cutting always advances and a line fits the line buffers.
    void setMaxLineSize(int32_t size) override;
    int32_t getMaxLineSize() const override { return m_maxLineSize; }
    void setMaxHistorySize(uint32_t size) override;
    uint32_t getMaxHistorySize() const override { return m_maxHistorySize; }
    void setMaxCommandHistorySize(uint32_t size) override;
    uint32_t getMaxCommandHistorySize() const override { return m_maxCommandHistorySize; }
    void setUseRelativePaths(bool on) override { m_useRelativePaths = on; }
    bool getUseRelativePaths() const override { return m_useRelativePaths; }
    const std::string& getWorkingPath() const override { return m_workingPath; }
    void setWorkingPath(const std::string& path) override { m_workingPath = path; }
    const std::string& getCurrentConFile() const override { return m_currentConFile; }
    void setAccessLevel(int32_t level) override { m_accessLevel = level; }
    int32_t getAccessLevel() const override { return m_accessLevel; }
    void setScriptCrc(uint32_t crc) override { m_scriptCrc = crc; }
    uint32_t getScriptCrc() const override { return m_scriptCrc; }
    void resetScriptCrc() override { m_scriptCrc = 0; }
    void setScriptCrcEnabled(bool on) override { m_scriptCrcEnabled = on; }
    // Told of each line whose command is registered but has nothing to act on now (its instance is missing), with
    // the command's word; the line is refused as before. Null: nobody is told.
    using InactiveCommandListener = void (*)(const std::string& command);
    void setInactiveCommandListener(InactiveCommandListener listener) { m_inactiveCommandListener = listener; }
    InactiveCommandListener getInactiveCommandListener() const { return m_inactiveCommandListener; }
    bool isScriptCrcEnabled() const override { return m_scriptCrcEnabled; }

    void handleInputChar(char key) override;
    void getDisplayLines(int32_t rows, std::vector<std::string>& lines) override;
    void handleRemoteKey(char key, std::string& inputLine, std::vector<std::string>& newLines) override;
    void setInputLine(const std::string& text) override;
    void handleInputState(const ConsoleInputRecord& record) override;
    void handleKeyBindings(const ConsoleInputRecord& record) override;
    // The Tab key: completes the command word and lists candidates and signatures.
    void completeInputLine();
    std::string getInputLine() const { return std::string(m_inputLine, m_inputLength); }
    int32_t getScrollPosition() const { return m_scrollPosition; }

    // Adds an alias unless the table has the name already; an answer in the codes of interpretLine.
    int32_t defineAlias(const std::string& name, const std::string& text, std::string& error);
    // The truth value of a condition of at most three words; false with the evaluator's message in `error`.
    bool evaluateCondition(const std::string& first, const std::string& second, const std::string& third,
                           bool& truth, std::string& error);
    // The work behind runFile and includeFile.
    bool runScriptFile(const std::string& name, const std::string (&arguments)[8], std::string& result,
                       bool include);
    // Counts one line or loop pass of the script run in progress, if any; false once the run has carried out all
    // it may.
    bool countRunLine();
    // The run in progress has carried out its lines: nothing more of it runs until the outermost script returns.
    bool isRunStopped() const { return m_runStopped; }

    // The line as this console shows and remembers it: the password of a command that takes one is "****",
    // also where the command is reached through one of the console's aliases or defined as an alias's text.
    std::string maskPasswords(std::string_view line) const;

    // Interprets one line (without its line end) with the caller's access mask; answers a ConsoleLineCode.
    int32_t interpretLine(const std::string& line, std::string& result, int32_t accessMask);

    // Search the current level, then each level below it.
    bool lookupVariable(std::string_view name, std::string& value) const;
    bool lookupConstant(std::string_view name, std::string& value) const;
    // Assigns in the nearest level that has the variable; creates nothing.
    bool setVariable(std::string_view name, const std::string& value);
    // A "v_" or "c_" word becomes its value; false with the message when no level has it.
    bool substituteWord(std::string_view raw, std::string& out, std::string& message) const;
    // Splits `in` (the rest of a line after its first word) into at most `maximum` tokens, substituting those from
    // `firstSubstituted` on. The token count, or -1 with the message.
    int32_t splitArguments(std::string_view in, std::string* substituted, std::string* raw, int32_t maximum,
                           std::string& message, int32_t firstSubstituted);

    // The script-level stack. Push refuses at level 9, pop at level 0.
    bool pushScriptLevel();
    bool popScriptLevel();
    static void resetScriptLevel(ScriptLevel& level) { level = ScriptLevel(); }
    ScriptLevel& currentLevel() { return *m_currentLevel; }
    const ScriptLevel& currentLevel() const { return *m_currentLevel; }
    ScriptLevel& level(int32_t index) { return m_levels[static_cast<size_t>(index)]; }
    int32_t levelIndex() const { return m_levelIndex; }

    // State the script extension keeps on the console.
    ConsoleNameMap& aliases() { return m_aliases; }
    int32_t getAliasDepth() const { return m_aliasDepth; }
    void setAliasDepth(int32_t depth) { m_aliasDepth = depth; }
    ConsoleQuitHandler getQuitHandler() const { return m_quitHandler; }
    const std::string& getRunScriptName() const { return m_runScriptName; }
    void setRunScriptName(const std::string& name) { m_runScriptName = name; }
    int32_t getRunLineNumber() const { return m_runLineNumber; }
    void setRunLineNumber(int32_t number) { m_runLineNumber = number; }
    void setCurrentConFile(const std::string& path) { m_currentConFile = path; }
    bool getScriptFromArchive() const { return m_scriptFromArchive; }
    void setScriptFromArchive(bool fromArchive) { m_scriptFromArchive = fromArchive; }
    const std::string& getKeyBinding(int32_t key) const { return m_keyBindings[static_cast<size_t>(key - 1)]; }
    const std::string& getPrompt() const { return m_prompt; }

    // Output lines, oldest first.
    const std::deque<std::string>& getOutputLines() const { return m_outputLines; }
    // Remembered command lines as the history keys show them (passwords masked), oldest first.
    std::vector<std::string> getCommandHistory() const;
    // Output lines stored since the counter was last set.
    int32_t getNewLineCount() const { return m_newLineCount; }
    void setNewLineCount(int32_t count) { m_newLineCount = count; }

private:
    // A remembered line as shown, and the line as typed when masking changed it. Only a recalled entry sent on
    // unchanged runs the typed line, so the password is never shown again yet the line still runs as it was.
    struct CommandHistoryEntry {
        std::string shown;
        std::string typed;
        const std::string& line() const { return typed.empty() ? shown : typed; }
    };

    void storeOutput(const std::string& text);
    void storeLine(std::string line);
    void rememberCommand(const std::string& line);
    void printLineResult(int32_t code, const std::string& line, const std::string& lineResult, bool printResult,
                         bool quiet);
    int32_t varStatement(ConsoleLine& line);
    int32_t constStatement(ConsoleLine& line);
    int32_t variableLine(ConsoleLine& line);
    int32_t constantLine(ConsoleLine& line);
    int32_t dispatch(ConsoleLine& line);
    int32_t storeResult(ConsoleLine& line, const std::string& target);
    std::string listEntries(const std::string& prefix, bool constants) const;
    std::string* findVariable(std::string_view name);

    std::deque<std::string> m_outputLines;
    uint32_t m_maxHistorySize = 1024;
    int32_t m_newLineCount = 0;
    std::deque<CommandHistoryEntry> m_commandHistory;
    uint32_t m_maxCommandHistorySize = 10;
    int32_t m_maxLineSize = 77;
    std::string m_prompt = "> ";
    bool m_useRelativePaths = false;
    std::string m_workingPath;
    std::string m_currentConFile;
    int32_t m_accessLevel = 1;
    std::array<std::string, 12> m_keyBindings;
    ConsoleQuitHandler m_quitHandler = nullptr;
    bool m_echoErrors = true;
    InactiveCommandListener m_inactiveCommandListener = nullptr;
    bool m_echo = true;
    std::string m_runScriptName;
    int32_t m_runLineNumber = 0;
    std::array<ScriptLevel, c_scriptLevelCount> m_levels;
    ScriptLevel* m_currentLevel;
    int32_t m_levelIndex = 0;
    bool m_scriptFromArchive = false;
    ConsoleNameMap m_aliases;
    int32_t m_aliasDepth = 0;
    uint32_t m_scriptCrc = 0;
    bool m_scriptCrcEnabled = false;
    // Set once a constant without the "c_" prefix exists; until then a plain token cannot name a constant.
    bool m_hasPlainConstants = false;
    std::vector<std::unique_ptr<ConsoleLineTokens>> m_tokens;
    size_t m_lineDepth = 0;
    int32_t m_scriptNesting = 0;
    // The outermost script of the run in progress and the lines it may still carry out.
    std::string m_runBudgetScript;
    int64_t m_runLinesLeft = 0;
    bool m_runStopped = false;

    char m_inputLine[c_consoleInputLineSize] = {};
    int32_t m_inputLength = 0;
    int32_t m_historyIndex = 0;
    // The entry the history keys last put on the input line, until another key changes it.
    CommandHistoryEntry m_recalledCommand;
    int32_t m_scrollPageSize = 8;
    int32_t m_scrollPosition = 0;
    int32_t m_lastTabLength = 10000;
    bool m_tabCompletingObject = false;
    int32_t m_tabCount = 0;
    bool m_extendedKeyPending = false;
};

// The consoles that receive a copy of the main console's output.
extern std::set<Console*> consoleSet;
extern OldConsole mainConsole;
extern OldConsole remoteConsole;
// The console whose command is being carried out; the "Console" commands act on it.
extern Console* executingConsole;
// For callers that want no result. It is emptied whenever a text runs into it, so it never grows.
extern std::string consoleScratchResult;

// Runs a script in the main console with no arguments and no result. The path is named from the installation's
// folder, also when another script asks for the run. False, with the console's message in `error`, when the
// script could not be run or was stopped.
bool runMainConsoleScript(const std::string& path, std::string* error = nullptr);

// Defines a "c_" constant in the current level of both consoles; false for another name or when the main console
// has it already.
bool addConsoleConstant(const std::string& name, const std::string& value);

// The line as the console shows it: the password arguments of the commands that take one are "****".
std::string maskConsolePasswords(std::string_view line);

// The line that an alias's text and the rest of a line after the alias's name (from `restOffset`) make.
std::string expandAliasLine(std::string_view aliasText, std::string_view line, size_t restOffset);

}  // namespace kesk::orn2::io
