#pragma once
#include <cstdint>
#include <sstream>
#include <string>

namespace kesk::orn2 {

// The level of a log message.
enum DebugType : uint32_t {
    c_DTDebug = 0,
    c_DTInfo = 1,
    c_DTWarning = 2,
    c_DTAssert = 3,
    c_DTError = 4,
    c_DTLog = 5,
};
constexpr uint32_t c_DTCount = 6;

using LogSink = void (*)(uint32_t level, const std::string& folder, const std::string& file, uint32_t line,
                         const std::string& function, const std::string& text, const std::string& path);

// A null sink removes the level's sink. Levels outside 0-5 are ignored.
void setLogSink(uint32_t level, LogSink sink);
LogSink getLogSink(uint32_t level);

// Filters per level by the folder of the message's source path. Error and Assert always pass: a fatal report is
// never silenced.
void turnOnAllDebug(uint32_t level);
void turnOffAllDebug(uint32_t level);
void turnOnDebug(uint32_t level, const std::string& name);
void turnOffDebug(uint32_t level, const std::string& name);
// Whether a message of this level from this folder passes the filter.
bool debugPasses(uint32_t level, const std::string& folder);

// Splits a source path at backslashes into its folder and file name.
void splitLogPath(const std::string& path, std::string& folder, std::string& file);

// A message collects its text and hands it to the level's sink when it is destroyed.
class LogMessage {
public:
    LogMessage(uint32_t level, const std::string& path, uint32_t line, const std::string& function);
    ~LogMessage();
    LogMessage(const LogMessage&) = delete;
    LogMessage& operator=(const LogMessage&) = delete;

    std::ostream& stream() { return m_text; }
    void emit();

private:
    uint32_t m_level;
    std::string m_path;
    std::string m_function;
    uint32_t m_line;
    std::ostringstream m_text;
    bool m_emitted = false;
};

// Counters of the file layer, kept for a loading-progress display.
struct LoadStats {
    void (*progressCallback)() = nullptr;
    std::string currentFile;
    uint32_t bytesRead = 0;
    uint32_t expectedBytes = 0;
    uint32_t filesOpened = 0;
    uint32_t lookups = 0;
    bool outputLoadStats = false;

    void setCurrentFile(const std::string& path);
    void reset();
};
extern LoadStats* loadStats;

}  // namespace kesk::orn2

// Diagnostic messages carry no source position; start-up information lines carry theirs.
#define VD_LOG(level) ::kesk::orn2::LogMessage((level), std::string(), 0, std::string()).stream()
// The error level is fatal: the server's sink writes the report and ends the process. It is kept for internal
// faults and for the start-up failures the server cannot host around; input from outside (a datagram, a TCP
// stream, a file, a console line) gets a warning and a refusal instead. A sink installed by a test returns, so the
// statement after a fatal report still leaves its object safe, usually by returning a failure.
#define VD_LOG_FATAL VD_LOG(::kesk::orn2::c_DTError)
#define VD_LOG_AT(level, path) ::kesk::orn2::LogMessage((level), (path), __LINE__, __func__).stream()
