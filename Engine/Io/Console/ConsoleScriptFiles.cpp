/*
 * Runs script files and includes for the console, and limits how many lines one outermost run may
 * carry out. runScriptFile resolves the path, loads the whole text, sets up level, path and
 * argument variables, hands the text to executeString, then restores the caller's state. Nested
 * scripts share the line budget of the outermost run.
 */
#include <algorithm>

#include "Engine/Core/Crc32.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::io {

namespace {

// Gives the fields of the console that a run changes their values back on every way out.
struct RunState {
    explicit RunState(bool& fromArchive) : archiveFlag(fromArchive), savedArchive(fromArchive) {}
    // A destructor does this because runScriptFile can return early after the flag has changed, on
    // an empty file or a failed read.
    ~RunState() { archiveFlag = savedArchive; }
    bool& archiveFlag;
    const bool savedArchive;
};

}  // namespace

// Tells whether one more line may run. Lines outside a script are not counted. With a limit of 3,
// the counter passes at 3, 2 and 1; the fourth line finds 0, sets m_runStopped and logs once, and
// later lines are refused by that flag.
bool OldConsole::countRunLine() {
    if (m_scriptNesting == 0) return true;
    if (m_runStopped) return false;
    if (m_runLinesLeft-- > 0) return true;
    m_runStopped = true;
    // In the text log too: without the status screen nobody sees the console while the server starts.
    VD_LOG_AT(c_DTLog, "Engine/Io/Console")
        << "Script " << m_runBudgetScript << " stopped: its run carried out " << c_consoleMaxLinesPerRun
        << " lines, the most one run may";
    return false;
}

bool OldConsole::runScriptFile(const std::string& name, const std::string (&arguments)[8], std::string& result,
                               bool include) {
    std::string path = name;
    if (path.find('.') == std::string::npos) path += include ? ".inc" : ".con";
    if (m_useRelativePaths) {
        if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
            // A run keeps the root of a settings path; an include never does.
            if (include || path.find("Settings/") == std::string::npos) path.erase(0, 1);
        } else {
            // With working path "Maps/a/", the name "init" becomes "Maps/a/init.con" for a run and
            // "Maps/a/init.inc" for an include.
            path.insert(0, m_workingPath);
        }
    }
    std::replace(path.begin(), path.end(), '\\', '/');

    // Checked before the file is opened, so a script that runs itself ends with an error instead
    // of exhausting the stack.
    if (m_scriptNesting >= c_consoleMaxScriptNesting) {
        result = "Could not run file: " + path + ", nested too deeply!";
        return false;
    }

    StreamHolder file(path, FDOpenExisting, FARead, 0);
    if (!file.isOpen()) {
        result = "Could not open file: " + path + "!";
        return false;
    }
    RunState state(m_scriptFromArchive);
    // An include keeps the archive-only right only when its own text came from an archive too.
    m_scriptFromArchive = include ? (state.savedArchive && lastOpenFromArchive) : lastOpenFromArchive;

    const uint32_t size = file.size();
    // An empty file counts as success and leaves `result` and the script variables as they were.
    if (size == 0) return true;
    std::string text(size, '\0');
    if (file.read(text.data(), size) < size) {
        result = "Could not read file: " + path + "!";
        return false;
    }
    file.close();
    text += '\n';  // the last line runs even without its own line end
    if (m_scriptCrcEnabled) {
        for (size_t done = 0; done < text.size();) {
            // The length is passed as a signed 32-bit number, so larger texts go in pieces of at
            // most 1 GiB. The added line end is part of the checksum.
            const int32_t chunk = static_cast<int32_t>(std::min<size_t>(text.size() - done, 1u << 30));
            updateCrc32(m_scriptCrc, text.data() + done, chunk);
            done += static_cast<size_t>(chunk);
        }
    }

    // Remembered because a push may leave the index unchanged; the loop at the end then pops only
    // what this run added.
    const int32_t entryIndex = m_levelIndex;
    // With every level in use a run shares its caller's level.
    if (!include) pushScriptLevel();

    const std::string savedRunName = m_runScriptName;
    const int32_t savedLineNumber = m_runLineNumber;
    const std::string savedWorkingPath = m_workingPath;
    const std::string savedConFile = m_currentConFile;
    m_runScriptName = path;
    // Saved and restored by hand, so a new early return between here and the restore would leave
    // the caller with this script's path and line number.
    m_runLineNumber = 0;
    if (m_useRelativePaths) {
        size_t slash = path.rfind('/');
        if (slash == std::string::npos) slash = path.rfind('\\');
        m_workingPath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    m_currentConFile = path;

    int32_t lastArgument = 0;
    for (int32_t i = 0; i < 8; ++i) {
        // Counts up to the last non-empty argument, so "a", "", "c" gives v_noArg 3.
        if (!arguments[i].empty()) lastArgument = i + 1;
    }
    defineVariable("v_noArg", std::to_string(lastArgument));
    static const char* const c_argumentNames[8] = {"v_arg1", "v_arg2", "v_arg3", "v_arg4",
                                                   "v_arg5", "v_arg6", "v_arg7", "v_arg8"};
    for (int32_t i = 0; i < 8; ++i) defineVariable(c_argumentNames[i], arguments[i]);
    // Emptied first so that a script which sets no result does not hand back an older one.
    defineVariable("v_result", std::string());

    const bool outermost = m_scriptNesting == 0;
    if (outermost) {
        m_runBudgetScript = path;
        m_runLinesLeft = c_consoleMaxLinesPerRun;
        m_runStopped = false;
    }
    ++m_scriptNesting;
    std::string lineResults;
    executeString(text, lineResults, false, false, false, false, true);
    --m_scriptNesting;
    // Copied before the outermost run clears the flag. In nested runs the flag stays set, so the
    // enclosing scripts stop as well and each reports failure.
    const bool stopped = m_runStopped;
    if (outermost) m_runStopped = false;

    std::string value;
    // Must be read before the script's level is popped.
    lookupVariable("v_result", value);
    result = std::move(value);

    m_workingPath = savedWorkingPath;
    m_currentConFile = savedConFile;
    m_runScriptName = savedRunName;
    m_runLineNumber = savedLineNumber;
    if (!include) {
        while (m_levelIndex > entryIndex) popScriptLevel();
    }
    if (stopped) {
        result = "Could not run file: " + path + " to its end, its run carried out too many lines!";
        return false;
    }
    return true;
}

}  // namespace kesk::orn2::io
