#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IFileSystem.h"

namespace kesk::orn2 {

constexpr uint32_t c_profilerTimerCount = 256;  // timer table, the global timer included
constexpr uint32_t c_profilerStackLevels = 16;  // the root level and 15 nested timers
constexpr uint32_t c_profilerNoTimer = 512;     // "no id yet" on entry to startTimer; an empty stack level
constexpr uint32_t c_profilerWindow = 30;       // starts of a node per min/max window

// Clock units per second: time stamps are microseconds.
extern const uint64_t profilerUnitsPerSecond;

// A time stamp in clock units. Replaceable so that measurements can be checked against a fake clock.
using ProfilerClock = uint64_t (*)();
// gettimeofday as seconds * 1,000,000 + microseconds.
uint64_t profilerSystemClock();

// One node of the measurement tree: the root is the whole frame, every other node one timer started while its
// parent was running, so a timer started under two parents has two nodes.
struct ProfilerNode {
    explicit ProfilerNode(uint32_t id) : timerId(id) {}
    ~ProfilerNode();
    ProfilerNode(const ProfilerNode&) = delete;
    ProfilerNode& operator=(const ProfilerNode&) = delete;

    void resetStatistics();
    // Closes one interval that ended at now; every c_profilerWindow starts the window's extremes are banked.
    void stop(uint64_t now);
    // The window's extremes while the first window is open, the averages of the completed windows afterwards.
    uint64_t minimumInterval() const;
    uint64_t maximumInterval() const;

    uint64_t startTime = 0;
    uint64_t accumulatedTime = 0;
    uint64_t windowMinimum = 100000000000ull;
    uint64_t windowMaximum = 0;
    uint64_t sumOfWindowMaxima = 0;
    uint64_t sumOfWindowMinima = 0;
    uint32_t startCount = 0;
    uint32_t timerId;
    ProfilerNode* children[c_profilerTimerCount] = {};
};

enum TimerFlags : uint32_t {
    c_TFEnabled = 1,
    c_TFVTune = 2,
};

struct TimerRecord {
    std::string name;
    uint32_t flags = c_TFEnabled;
};

// CPU times in units of 100 ns. Nothing measures them here; they keep what reset gives them.
struct ProfilerCpuStatistics {
    uint64_t userTimeSum = 0;
    uint64_t kernelTimeSum = 0;
    uint64_t userTimeMinimum = 0;
    uint64_t kernelTimeMinimum = 0;
    uint64_t userTimeMaximum = 0;
    uint64_t kernelTimeMaximum = 0;
    void reset();
};

// Wall-clock profiler: nested named timers inside profiled frames, and text reports of them.
class Profiler {
public:
    explicit Profiler(bool enabled);
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    void setClock(ProfilerClock clock) { m_clock = clock ? clock : profilerSystemClock; }

    // On takes effect (after a reset) at the next startGlobalTimer; off is immediate and abandons running timers.
    void enable(bool on);
    bool isEnabled() const { return m_enabled; }
    void enableVTune(bool on) { m_vtune = on; }
    bool isVTuneEnabled() const { return m_vtune; }
    void reset();

    void startGlobalTimer();
    void stopGlobalTimer();
    // timerId c_profilerNoTimer asks for the timer of that name, creating it; it then receives the id.
    void startTimer(uint32_t& timerId, const char* name);
    // Stops the measurement on top of the stack, whatever id is passed, unless that timer is disabled.
    void stopTimer(uint32_t timerId);

    void enableTimer(uint32_t timerId) { setFlag(timerId, c_TFEnabled, true); }
    void disableTimer(uint32_t timerId) { setFlag(timerId, c_TFEnabled, false); }
    void enableVTuneForTimer(uint32_t timerId) { setFlag(timerId, c_TFVTune, true); }
    void disableVTuneForTimer(uint32_t timerId) { setFlag(timerId, c_TFVTune, false); }
    void enableAllTimers();
    void disableAllTimers();
    // The lowest id whose name starts with the text, ignoring case; c_profilerNoTimer when none.
    uint32_t findTimerByName(const std::string& name) const;
    void enableTimerFromName(const std::string& name) { enableTimer(findTimerByName(name)); }
    void disableTimerFromName(const std::string& name) { disableTimer(findTimerByName(name)); }
    void enableVTuneForTimerFromName(const std::string& name) { enableVTuneForTimer(findTimerByName(name)); }
    void disableVTuneForTimerFromName(const std::string& name) { disableVTuneForTimer(findTimerByName(name)); }
    void enableGraphForTimer(uint32_t, float, float, float, float) {}
    void disableGraphForTimer(uint32_t) {}

    std::string listTimers() const;
    std::string report(float threshold, int32_t maxDepth, bool perFrame) const;
    std::string reportPerTimer() const;
    // Writes to the first "Profile%02d.txt", counting from 1, that the file system does not know, relative to the
    // working folder.
    bool reportFile(io::IFileSystem& files, float threshold, int32_t maxDepth, bool perFrame) const;
    // Writes report, two line ends and reportPerTimer to the named file, replacing it.
    bool reportFile(io::IFileSystem& files, const std::string& fileName, float threshold, int32_t maxDepth,
                    bool perFrame) const;

    uint32_t frames() const { return m_frames; }
    uint32_t timerCount() const { return m_timerCount; }
    uint32_t depth() const { return m_depth; }
    const TimerRecord& timer(uint32_t timerId) const { return m_timers[timerId < c_profilerTimerCount ? timerId : 0]; }
    const ProfilerNode& root() const { return m_root; }

private:
    struct StackLevel {
        ProfilerNode* node = nullptr;
        uint32_t timerId = c_profilerNoTimer;
    };

    void setFlag(uint32_t timerId, uint32_t flag, bool on);
    float reportNode(std::string& text, const ProfilerNode& node, float threshold, const std::string& indent,
                     float factor, char unit, int32_t levels) const;

    ProfilerClock m_clock = profilerSystemClock;
    ProfilerNode m_root{0};
    TimerRecord m_timers[c_profilerTimerCount];
    uint32_t m_timerCount = 1;
    StackLevel m_stack[c_profilerStackLevels];
    uint32_t m_depth = 0;
    // Starts refused because the stack was full; their stops are swallowed so the nesting stays paired.
    uint32_t m_overflow = 0;
    uint32_t m_frames = 0;
    bool m_enabled;
    bool m_enableRequested;
    bool m_vtune = false;
    ProfilerCpuStatistics m_process;
    uint32_t m_processNumber = 0;
};

// The engine profiler, created by the base module's init and deleted by its shutdown.
extern Profiler* profiler;

}  // namespace kesk::orn2
