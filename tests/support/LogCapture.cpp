/*
 * Redirects the log sinks of chosen levels into a list that tests can query. The installed sink is
 * a static function without an object of its own, so it finds the living capture through
 * `g_active`. Loggers and readers meet at the entry list, which `m_lock` guards.
 */
#include "support/LogCapture.h"

#include <atomic>
#include <cstdlib>

namespace vdtest {

namespace {

// Atomic because `record` may read it on any thread that logs.
std::atomic<LogCapture*> g_active{nullptr};

}  // namespace

LogCapture::LogCapture() : LogCapture({0, 1, 2, 3, 4, 5}) {}

LogCapture::LogCapture(std::initializer_list<uint32_t> levels) {
    // A second capture would take the first one's messages and then put back a sink that is its own.
    LogCapture* expected = nullptr;
    // Claims the slot in one atomic step, before any sink is touched.
    if (!g_active.compare_exchange_strong(expected, this)) std::abort();
    for (uint32_t level : levels) {
        // Skips levels outside the arrays and repeats: with {2, 2}, the second pass would save
        // `record` itself as the previous sink of level 2.
        if (level >= kesk::orn2::c_DTCount || m_captured[level]) continue;
        m_captured[level] = true;
        m_previous[level] = kesk::orn2::getLogSink(level);
        kesk::orn2::setLogSink(level, &LogCapture::record);
    }
}

LogCapture::~LogCapture() {
    // Sinks go back before `g_active` is cleared, so new messages already reach the old sinks by
    // then.
    for (uint32_t level = 0; level < kesk::orn2::c_DTCount; ++level)
        if (m_captured[level]) kesk::orn2::setLogSink(level, m_previous[level]);
    g_active = nullptr;
}

void LogCapture::record(uint32_t level, const std::string& folder, const std::string& file, uint32_t,
                        const std::string&, const std::string& text, const std::string&) {
    LogCapture* capture = g_active.load();
    // A call that began before the sinks were restored can arrive here after the clearing; its
    // message is dropped.
    if (!capture) return;
    std::lock_guard<std::mutex> lock(capture->m_lock);
    capture->m_entries.push_back({level, folder, file, text});
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries;
}

std::vector<std::string> LogCapture::texts() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> all;
    for (const Entry& e : m_entries) all.push_back(e.text);
    return all;
}

std::vector<std::string> LogCapture::texts(uint32_t level) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> some;
    for (const Entry& e : m_entries)
        if (e.level == level) some.push_back(e.text);
    return some;
}

size_t LogCapture::count(uint32_t level) const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t n = 0;
    for (const Entry& e : m_entries) n += e.level == level ? 1 : 0;
    return n;
}

bool LogCapture::empty() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.empty();
}

// All pieces must occur in the same message, in any order; an empty list matches as soon as one
// entry exists.
bool LogCapture::contains(std::initializer_list<std::string> pieces) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Entry& e : m_entries) {
        bool all = true;
        for (const std::string& piece : pieces) all = all && e.text.find(piece) != std::string::npos;
        if (all) return true;
    }
    return false;
}

// Forgets the entries so far; capturing goes on.
void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}

}  // namespace vdtest
