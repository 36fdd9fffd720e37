#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"

namespace vdtest {

// Records what is logged at the chosen levels (every level when none is named) while it lives, in place of the
// sinks it found there, which it puts back at its end. One capture at a time; messages of any thread count.
class LogCapture {
public:
    struct Entry {
        uint32_t level;
        std::string folder;
        std::string file;
        std::string text;
    };

    LogCapture();
    explicit LogCapture(std::initializer_list<uint32_t> levels);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Copies, since another thread may log meanwhile.
    std::vector<Entry> entries() const;
    std::vector<std::string> texts() const;
    std::vector<std::string> texts(uint32_t level) const;
    size_t count(uint32_t level) const;
    bool empty() const;
    // Whether some text holds every one of the pieces.
    bool contains(std::initializer_list<std::string> pieces) const;
    bool contains(const std::string& piece) const { return contains({piece}); }
    void clear();

private:
    static void record(uint32_t level, const std::string& folder, const std::string& file, uint32_t line,
                       const std::string& function, const std::string& text, const std::string& path);

    kesk::orn2::LogSink m_previous[kesk::orn2::c_DTCount] = {};
    bool m_captured[kesk::orn2::c_DTCount] = {};
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

}  // namespace vdtest
