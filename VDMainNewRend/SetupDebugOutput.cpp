/*
 * Routes engine messages by level: ordinary ones become console lines, while asserts and errors
 * become a multi-line report that ends the process. With a set-up, the report goes to the text log
 * and then through fatalExit, which closes the event log before exiting; without one, it goes
 * straight to standard error. Both paths leave with exit code 1.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/StatusMonitor.h"

namespace kesk::vd {

using namespace kesk::orn2;

std::string buildAssertReport(const std::string& folder, const std::string& path, uint32_t line,
                              const std::string& function, const std::string& text, const std::string& conFile) {
    std::string report = "Debug assertion failed!\n\n";
    report += "Module: " + folder + "\n";
    report += "File: " + path + "\n";
    report += "Line: " + std::to_string(line) + "\n\n";
    if (!function.empty()) report += "Expression: " + function + "\n";
    if (!text.empty()) report += "Text: " + text + "\n";
    report += "\n";
    report += "Current confile:" + conFile + "\n";
    return report;
}

// Unlike the assert report, this leaves out what is empty, and an empty folder drops the file and
// line too. With only text "Bad map" and conFile "a.con", the result is "Bad map\nCurrent
// confile:a.con\n".
std::string buildErrorReport(const std::string& folder, const std::string& path, uint32_t line,
                             const std::string& function, const std::string& text, const std::string& conFile) {
    std::string report;
    if (!folder.empty()) {
        report += "Module: " + folder + "\n";
        report += "File: " + path + "\n";
        report += "Line: " + std::to_string(line) + "\n\n";
    }
    if (!function.empty()) report += "Expression: " + function + "\n";
    if (!text.empty()) report += text + "\n";
    if (!conFile.empty()) report += "Current confile:" + conFile + "\n";
    return report;
}

// The file shown in a report comes from the last parameter; the unnamed third one is ignored.
void setupDebugOutput(uint32_t level, const std::string& folder, const std::string&, uint32_t line,
                      const std::string& function, const std::string& text, const std::string& path) {
    // Disabling the callback silences a warning here, but an assert or error still passes, so it
    // still ends the process.
    if (setup && setup->isDebugCallbackDisabled() && level != c_DTAssert && level != c_DTError) return;
    if (level == c_DTLog && setup) setup->writeToTextLog(text + "\n");
    switch (level) {
    case c_DTDebug:
    case c_DTInfo:
    case c_DTLog:
        io::mainConsole.print(text + "\n");
        break;
    case c_DTWarning:
        io::mainConsole.print("Warning[" + folder + "] : " + text + "\n");
        break;
    case c_DTAssert:
    case c_DTError: {
        const std::string& conFile = io::mainConsole.getCurrentConFile();
        const std::string report = level == c_DTAssert
                                       ? buildAssertReport(folder, path, line, function, text, conFile)
                                       : buildErrorReport(folder, path, line, function, text, conFile);
        if (setup) {
            setup->writeToTextLog(report);
            // This call never returns, so the lines after the block run only when no set-up
            // exists.
            setup->fatalExit(report);
        }
        // Before start-up there is no text log; the report still ends the process.
        std::fprintf(stderr, "Fatal error: %s\n", report.c_str());
        // _Exit runs no atexit handlers or static destructors and need not flush stdio buffers, so
        // pending output is flushed first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    default:
        break;
    }
}

// False means nothing was written because the log is not open; otherwise the result is that of the
// write.
bool Setup::writeToTextLog(const std::string& text) {
    if (!m_textLog.isOpen()) return false;
    return m_textLog.writeText(text);
}

void Setup::fatalExit(const std::string& report) {
    m_statusMonitor.reset();
    VD_LOG_AT(c_DTLog, "VDMainNewRend/Setup") << "Critial error (exiting): " << report;
    // The open round's record is closed so its file stays a whole document; a report raised while closing it
    // ends the process without a second try.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    // test_and_set returns the old value: false on the first call, which closes the log, and true
    // on a nested one, which goes straight on to the exit.
    if (!ending.test_and_set()) closeEventLog();
    std::fprintf(stderr, "Fatal error: %s\n", report.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace kesk::vd
