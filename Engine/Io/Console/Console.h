#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesk::orn2::io {

using ConsoleQuitHandler = void (*)();

// The state of one device's inputs: a value per input number and a mask of the inputs present.
struct ConsoleInputRecord {
    static constexpr int32_t c_inputCount = 64;
    float values[c_inputCount] = {};
    uint64_t present = 0;

    bool isPressed(int32_t input) const {
        return input >= 0 && input < c_inputCount && ((present >> input) & 1u) && values[input] > 0.5f;
    }
};

// A place where console text runs and where console output is kept. The operations of the interactive input
// line (typed characters, input states, key bindings, display lines, remote keys, setting the input line) join
// this interface with the input line itself.
class Console {
public:
    virtual ~Console() = default;

    // Runs `text` line by line; only lines ended by a newline run. Each line's result text is appended to
    // `result`, whatever the line's code.
    virtual void executeString(const std::string& text, std::string& result, bool echoInput = false,
                               bool printResult = false, bool addToHistory = false, bool quiet = false,
                               bool fromScript = false) = 0;
    // Runs each line with a newline appended and a fresh result, appending that result to `results`.
    virtual void executeLines(const std::vector<std::string>& lines, std::vector<std::string>& results,
                              bool echoInput, bool printResult, bool addToHistory) = 0;
    virtual void print(const std::string& text) = 0;

    // `arguments` are the script's eight argument texts.
    virtual bool runFile(const std::string& name, const std::string (&arguments)[8], std::string& result) = 0;
    virtual bool includeFile(const std::string& name, const std::string (&arguments)[8], std::string& result) = 0;
    // Keys 1 to 12; any other key is refused.
    virtual bool bindKeyToScript(int32_t key, const std::string& script) = 0;
    virtual void setQuitHandler(ConsoleQuitHandler handler) = 0;

    // In the current script level. A variable of that name there gets the new value and the answer is false; a
    // constant of that name there keeps its value and the answer is false.
    virtual bool defineVariable(const std::string& name, const std::string& value) = 0;
    virtual bool defineConstant(const std::string& name, const std::string& value) = 0;
    // One line per entry whose name begins with the prefix, level 0 up to the current level.
    virtual std::string listVariables(const std::string& prefix) = 0;
    virtual std::string listConstants(const std::string& prefix) = 0;

    virtual void setEchoErrors(bool on) = 0;
    virtual bool getEchoErrors() const = 0;
    virtual void setEcho(bool on) = 0;
    virtual bool getEcho() const = 0;
    virtual void setMaxLineSize(int32_t size) = 0;
    virtual int32_t getMaxLineSize() const = 0;
    // Both history sizes trim at once; sizes compare unsigned.
    virtual void setMaxHistorySize(uint32_t size) = 0;
    virtual uint32_t getMaxHistorySize() const = 0;
    virtual void setMaxCommandHistorySize(uint32_t size) = 0;
    virtual uint32_t getMaxCommandHistorySize() const = 0;
    virtual void setUseRelativePaths(bool on) = 0;
    virtual bool getUseRelativePaths() const = 0;
    virtual const std::string& getWorkingPath() const = 0;
    virtual void setWorkingPath(const std::string& path) = 0;
    virtual const std::string& getCurrentConFile() const = 0;
    virtual void setAccessLevel(int32_t level) = 0;
    virtual int32_t getAccessLevel() const = 0;
    virtual void setScriptCrc(uint32_t crc) = 0;
    virtual uint32_t getScriptCrc() const = 0;
    virtual void resetScriptCrc() = 0;
    virtual void setScriptCrcEnabled(bool on) = 0;
    virtual bool isScriptCrcEnabled() const = 0;

    // The input line. Keys: 13 Enter, 8 backspace, 127 clear, 9 Tab, 16/14 history back/forward, 2/6 scroll
    // back/forward, 0 nothing; any other character is typed.
    virtual void handleInputChar(char key) = 0;
    // Appends at most `rows` lines: the newest output (or the scrolled-back page) and the prompt with the line.
    virtual void getDisplayLines(int32_t rows, std::vector<std::string>& lines) = 0;
    // One byte from a remote terminal; gives back the input line and the output lines added since the last call.
    virtual void handleRemoteKey(char key, std::string& inputLine, std::vector<std::string>& newLines) = 0;
    // At most 255 characters of the text are kept.
    virtual void setInputLine(const std::string& text) = 0;
    // History and scroll keys from a device: at most one key per call.
    virtual void handleInputState(const ConsoleInputRecord& record) = 0;
    // Runs the script bound to the first pressed key of 1 to 12: at most one per call.
    virtual void handleKeyBindings(const ConsoleInputRecord& record) = 0;
};

}  // namespace kesk::orn2::io
