/*
 * Delivers a finished message to its level's sink when the folder in its source path passes that
 * level's filter. Sinks and filters are process-wide tables indexed by level, consulted only when
 * the message is emitted, so a change also affects messages still collecting text. The load
 * counters at the end are separate from this path.
 */
#include "Engine/Core/LogMessage.h"

#include "Engine/Core/NameHashTable.h"

namespace kesk::orn2 {

namespace {

// `names` holds the exceptions to `allOn`: folders blocked while it is true, folders let through
// while it is false.
struct DebugFilter {
    bool allOn = true;
    NameHashTable names;
};

LogSink g_sinks[c_DTCount] = {};

DebugFilter* filters() {
    // Built on first use, so logging during another file's static initialisation finds a
    // constructed table.
    static DebugFilter table[c_DTCount];
    return table;
}

bool validLevel(uint32_t level) { return level < c_DTCount; }

}  // namespace

void setLogSink(uint32_t level, LogSink sink) {
    if (validLevel(level)) g_sinks[level] = sink;
}

LogSink getLogSink(uint32_t level) { return validLevel(level) ? g_sinks[level] : nullptr; }

void turnOnAllDebug(uint32_t level) {
    if (!validLevel(level)) return;
    filters()[level].allOn = true;
    filters()[level].names.clear();
}

void turnOffAllDebug(uint32_t level) {
    if (!validLevel(level)) return;
    filters()[level].allOn = false;
    // The names must go when the default flips, or folders once blocked would become the ones let
    // through.
    filters()[level].names.clear();
}

void turnOnDebug(uint32_t level, const std::string& name) {
    if (!validLevel(level)) return;
    DebugFilter& f = filters()[level];
    if (f.allOn)
        f.names.remove(name);
    else
        f.names.insert(name);
}

void turnOffDebug(uint32_t level, const std::string& name) {
    if (!validLevel(level)) return;
    DebugFilter& f = filters()[level];
    if (f.allOn)
        f.names.insert(name);
    else
        f.names.remove(name);
}

bool debugPasses(uint32_t level, const std::string& folder) {
    if (!validLevel(level)) return false;
    if (level == c_DTError || level == c_DTAssert) return true;
    const DebugFilter& f = filters()[level];
    return f.allOn ? !f.names.contains(folder) : f.names.contains(folder);
}

void splitLogPath(const std::string& path, std::string& folder, std::string& file) {
    const size_t last = path.rfind('\\');
    if (last == std::string::npos) {
        folder = path;
        file = path;
        return;
    }
    file = path.substr(last + 1);
    // A backslash at index 0 has nothing before it, and `last - 1` would wrap and find that same
    // backslash again. For `a\b\c.cpp` the folder is `b` and the file `c.cpp`.
    const size_t prev = last == 0 ? std::string::npos : path.rfind('\\', last - 1);
    folder = prev == std::string::npos ? path.substr(0, last) : path.substr(prev + 1, last - prev - 1);
}

LogMessage::LogMessage(uint32_t level, const std::string& path, uint32_t line, const std::string& function)
    : m_level(level), m_path(path), m_function(function), m_line(line) {}

LogMessage::~LogMessage() { emit(); }

void LogMessage::emit() {
    if (m_emitted) return;
    // Set before any early return, so a message emitted by hand is not sent again by the
    // destructor, and a dropped one is not retried.
    m_emitted = true;
    LogSink sink = getLogSink(m_level);
    if (!sink) return;
    std::string folder, file;
    splitLogPath(m_path, folder, file);
    if (!debugPasses(m_level, folder)) return;
    sink(m_level, folder, file, m_line, m_function, m_text.str(), m_path);
}

void LoadStats::setCurrentFile(const std::string& path) {
    if (progressCallback) currentFile = path;
}

// Clears the counters only; the callback, current file and output flag survive.
void LoadStats::reset() {
    bytesRead = 0;
    expectedBytes = 0;
    filesOpened = 0;
    lookups = 0;
}

namespace {
LoadStats g_loadStats;
}
LoadStats* loadStats = &g_loadStats;

}  // namespace kesk::orn2
