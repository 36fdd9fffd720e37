/*
 * Edits the console's input line one key at a time and turns device states and remote bytes into
 * those same keys. Device and remote input both end in handleInputChar, which edits the line, runs
 * it on Enter, recalls history, scrolls or completes a word, and then resets whatever history or
 * scroll state the key did not use. getDisplayLines and handleRemoteKey read the output that
 * commands and completion have added to m_outputLines. Completion keeps its own state between
 * Tabs, so its result depends on how many came in a row.
 */
#include <algorithm>
#include <cstring>
#include <set>

#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::io {

using consolenames::equalsNoCase;
using consolenames::foldLower;
using consolenames::isStreamSpace;
using consolenames::startsWithNoCase;

namespace {

// The values are compared as unsigned char, because 224 would be negative in a signed char. Only
// handleRemoteKey treats 224 as a prefix; handleInputChar would type it.
enum InputKey : unsigned char {
    IKScrollBack = 2,
    IKScrollForward = 6,
    IKBackspace = 8,
    IKTab = 9,
    IKEnter = 13,
    IKNextHistory = 14,
    IKPreviousHistory = 16,
    IKClear = 127,
    IKExtendedPrefix = 224,
};

// One byte of the buffer is reserved for the terminating zero.
constexpr int32_t c_maxInputLength = static_cast<int32_t>(c_consoleInputLineSize) - 1;
constexpr size_t c_scrollMarkWidth = 60;

}  // namespace

// Changes the text and its length only. The recalled command and the history index stay as they
// are, so callers reset them where needed.
void OldConsole::setInputLine(const std::string& text) {
    const size_t kept = std::min<size_t>(text.size(), static_cast<size_t>(c_maxInputLength));
    std::memcpy(m_inputLine, text.data(), kept);
    m_inputLine[kept] = '\0';
    m_inputLength = static_cast<int32_t>(kept);
}

void OldConsole::handleInputChar(char key) {
    const unsigned char k = static_cast<unsigned char>(key);
    switch (k) {
        case 0:
            break;
        case IKEnter: {
            // A recalled line sent on as it was shown runs as it was typed, its password included.
            const std::string input = getInputLine();
            // Comparing with the shown text matters because setInputLine can replace the line
            // without clearing m_recalledCommand; a line that differs runs exactly as it stands.
            const bool recalled = !m_recalledCommand.typed.empty() && input == m_recalledCommand.shown;
            const std::string text = (recalled ? m_recalledCommand.typed : input) + '\n';
            std::string ignored;
            // Needs the newline added above, since only ended lines run. The result text is
            // dropped because printResult already puts it in the output.
            executeString(text, ignored, true, true, true, false, false);
            // Cleared after the run, so input text that the command itself set is wiped too.
            setInputLine(std::string());
            break;
        }
        case IKBackspace:
            if (m_inputLength > 0) m_inputLine[--m_inputLength] = '\0';
            break;
        case IKClear:
            setInputLine(std::string());
            break;
        case IKTab:
            completeInputLine();
            break;
        case IKPreviousHistory:
        // The index wraps at both ends. With five entries, Previous from 0 gives -1 and so entry
        // 4, and Next from 4 gives 5 and so entry 0. The upper test also catches an index left too
        // high after the history was trimmed.
        case IKNextHistory: {
            if (m_commandHistory.empty()) break;
            const int32_t newest = static_cast<int32_t>(m_commandHistory.size()) - 1;
            m_historyIndex += k == IKPreviousHistory ? -1 : 1;
            if (m_historyIndex < 0) m_historyIndex = newest;
            if (m_historyIndex > newest) m_historyIndex = 0;
            m_recalledCommand = m_commandHistory[static_cast<size_t>(m_historyIndex)];
            setInputLine(m_recalledCommand.shown);
            break;
        }
        case IKScrollBack:
        case IKScrollForward: {
            // Whole pages only: 95 lines with a page size of 20 make 4 pages, so the position runs
            // from 0 to 3. The page size must not be 0.
            const int32_t pages = static_cast<int32_t>(m_outputLines.size() / static_cast<size_t>(m_scrollPageSize));
            if (pages == 0) break;
            if (k == IKScrollBack) {
                if (m_scrollPosition < pages - 1) ++m_scrollPosition;
            } else if (m_scrollPosition > 0) {
                --m_scrollPosition;
            }
            break;
        }
        default:
            // Both limits apply, as m_maxLineSize can be set at run time and may exceed the
            // buffer. Characters beyond either are dropped silently.
            if (m_inputLength < m_maxLineSize && m_inputLength < c_maxInputLength) {
                m_inputLine[m_inputLength++] = key;
                m_inputLine[m_inputLength] = '\0';
            }
            break;
    }
    // Any other key, even 0, restarts history at index 0, so the next Previous wraps to the last
    // entry.
    if (k != IKPreviousHistory && k != IKNextHistory) {
        m_historyIndex = 0;
        // Only keys that leave the input line as it is keep the recalled line.
        if (k != 0 && k != IKScrollBack && k != IKScrollForward) m_recalledCommand = CommandHistoryEntry();
    }
    if (k != IKScrollBack && k != IKScrollForward) m_scrollPosition = 0;
}

void OldConsole::getDisplayLines(int32_t rows, std::vector<std::string>& lines) {
    if (rows <= 0) return;
    const int64_t n = static_cast<int64_t>(m_outputLines.size());
    const int64_t room = rows - 1;  // the prompt line takes one row
    int64_t count = n;
    int64_t first = 0;
    if (n > room) {
        count = room;
        first = std::max<int64_t>(0, n - count - static_cast<int64_t>(m_scrollPosition) * m_scrollPageSize);
    }
    // The scroll mark takes a row of its own; with no row to give it is left out.
    const bool marked = m_scrollPosition != 0 && count > 0;
    if (marked) --count;
    for (int64_t i = first; i < first + count; ++i) lines.push_back(m_outputLines[static_cast<size_t>(i)]);
    if (marked) lines.push_back(std::string(c_scrollMarkWidth, '+'));
    lines.push_back(m_prompt + getInputLine());
}

void OldConsole::handleRemoteKey(char key, std::string& inputLine, std::vector<std::string>& newLines) {
    unsigned char k = static_cast<unsigned char>(key);
    // Arrow keys arrive as two bytes: 224 then 'H' becomes Previous, 224 then 'P' becomes Next.
    // Any other second byte is handled as itself. The prefix returns early, leaving both outputs
    // untouched and the new-line count intact for the next call.
    if (m_extendedKeyPending) {
        m_extendedKeyPending = false;
        if (k == 'H') k = IKPreviousHistory;
        else if (k == 'P') k = IKNextHistory;
    }
    if (k == IKExtendedPrefix) {
        m_extendedKeyPending = true;
        return;
    }
    handleInputChar(static_cast<char>(k));
    inputLine = getInputLine();
    const int32_t n = static_cast<int32_t>(m_outputLines.size());
    for (int32_t i = std::max(0, n - m_newLineCount); i < n; ++i) newLines.push_back(m_outputLines[static_cast<size_t>(i)]);
    m_newLineCount = 0;
}

void OldConsole::handleInputState(const ConsoleInputRecord& record) {
    // Table order is the priority: when several inputs are pressed at once, the first entry wins
    // and the rest are ignored.
    static const struct {
        int32_t input;
        unsigned char key;
    } c_keys[] = {{3, IKPreviousHistory}, {4, IKNextHistory}, {12, IKScrollBack}, {13, IKScrollForward}};
    for (const auto& entry : c_keys) {
        if (!record.isPressed(entry.input)) continue;
        handleInputChar(static_cast<char>(entry.key));
        return;
    }
}

void OldConsole::handleKeyBindings(const ConsoleInputRecord& record) {
    for (int32_t key = 1; key <= 12; ++key) {
        const int32_t input = key <= 5 ? key + 6 : key + 33;  // keys 1-5 are inputs 7-11, keys 6-12 inputs 39-45
        const std::string& script = m_keyBindings[static_cast<size_t>(key - 1)];
        // A pressed key without a script is passed over, so it does not block a higher key that
        // has one.
        if (!record.isPressed(input) || script.empty()) continue;
        const std::string arguments[8];
        runFile(script, arguments, consoleScratchResult);
        return;
    }
}

void OldConsole::completeInputLine() {
    // A repeated Tab is recognized by the line's length, not its text. The first Tab (count 0)
    // only completes, the second also lists the candidates, and the third prints signatures when a
    // method is being completed; later ones print nothing more.
    if (m_inputLength == m_lastTabLength) {
        ++m_tabCount;
    } else {
        m_tabCount = 0;
    }
    const std::string line = getInputLine();
    // m_tabCompletingObject still holds the previous Tab's mode here; it is updated further down.
    if (m_tabCount == 1 || (m_tabCount == 2 && !m_tabCompletingObject)) print(m_prompt + maskPasswords(line));

    size_t begin = 0;
    while (begin < line.size() && isStreamSpace(line[begin])) ++begin;
    size_t end = begin;
    while (end < line.size() && !isStreamSpace(line[end])) ++end;
    size_t next = end;
    while (next < line.size() && isStreamSpace(line[next])) ++next;
    if (next < line.size()) return;  // a second word: only the command word completes
    const std::string word = line.substr(begin, end - begin);

    const size_t dot = word.find('.');
    m_tabCompletingObject = dot == std::string::npos;
    const std::string objectPart = word.substr(0, dot);

    std::vector<std::string> candidates;
    std::vector<ConsoleObject*> commands;  // method mode: the command of each candidate
    std::set<std::string, consolenames::NoCaseLess> objectsSeen;
    for (ConsoleObject* command : consoleRegistry.getAllObjects()) {
        if (!command->isActive()) continue;
        const char* objectName = command->getObjectName();
        if (m_tabCompletingObject) {
            // Several commands share one object name, so each name is offered once, ignoring case.
            if (!objectsSeen.insert(objectName).second) continue;
            std::string candidate = std::string(objectName) + '.';
            if (startsWithNoCase(candidate, word)) candidates.push_back(std::move(candidate));
            continue;
        }
        if (!equalsNoCase(objectName, objectPart)) continue;
        if (!(m_accessLevel & c_fullAccess) && (command->getAccessMask() & c_fullAccess)) continue;
        // The trailing space is part of the candidate, so a single match completes ready for its
        // first argument. The word is cut before that space, so the next Tab still matches.
        std::string candidate = std::string(objectName) + '.' + command->getMethodName() + ' ';
        if (!startsWithNoCase(candidate, word)) continue;
        candidates.push_back(std::move(candidate));
        commands.push_back(command);
    }

    if (m_tabCount == 1) {
        for (const std::string& candidate : candidates) print(candidate);
    } else if (m_tabCount == 2 && !m_tabCompletingObject) {
        for (size_t i = 0; i < candidates.size(); ++i) {
            ConsoleObject* command = commands[i];
            const int32_t minimum = command->getMinArguments();
            const int32_t maximum = command->getMaxArguments();
            std::string signature = candidates[i];
            for (int32_t a = 0; a < maximum; ++a) {
                // The bracket opens at the first optional argument: minimum 1 and maximum 3 give "
                // T0 [T1 T2]" after the name. Equal counts give no bracket.
                signature += (minimum != maximum && a == minimum) ? " [" : " ";
                const char* type = command->getArgumentType(a);
                signature += consoleRegistry.getTypeAlias(type ? type : "");
            }
            if (minimum != maximum) signature += ']';
            signature += " -> ";
            const char* returnType = command->getReturnType();
            signature += consoleRegistry.getTypeAlias(returnType ? returnType : "");
            if (command->hasAnnotation()) {
                const auto [first, second] = command->getAnnotationTexts();
                signature += " (" + first + ", " + second + ")";
            }
            print(signature);
        }
    }

    if (candidates.empty()) {
        m_lastTabLength = m_inputLength;
        return;
    }
    size_t shortest = candidates[0].size();
    for (const std::string& candidate : candidates) shortest = std::min(shortest, candidate.size());
    // Every candidate already begins with the word, so comparison starts behind it. For "debug.tu"
    // with "debug.turnOn " and "debug.turnOff ", it stops at "debug.turnO".
    size_t common = std::min(word.size(), shortest);
    while (common < shortest) {
        const unsigned char c = foldLower(static_cast<unsigned char>(candidates[0][common]));
        bool agree = true;
        for (const std::string& candidate : candidates) {
            if (foldLower(static_cast<unsigned char>(candidate[common])) != c) {
                agree = false;
                break;
            }
        }
        if (!agree) break;
        ++common;
    }
    // Replaces the whole line, so leading spaces go and the letters take the first candidate's
    // case. The length is recorded afterwards so that the next Tab counts as a repeat.
    setInputLine(candidates[0].substr(0, common));
    m_lastTabLength = m_inputLength;
}

}  // namespace kesk::orn2::io
