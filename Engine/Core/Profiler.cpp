/*
 * Measures nested wall-clock intervals and prints them as text. startGlobalTimer opens a frame on
 * the root node; startTimer then finds or creates a child of the node on top of m_stack and pushes
 * it, and stopTimer closes that top node and pops it. Starts and stops must therefore nest
 * strictly. Nodes gather time, counts and window extremes over many frames, and the reports walk
 * the tree without changing it. A timer's id indexes both the timer table and the children of
 * every node.
 */
#include "Engine/Core/Profiler.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2 {

// A clock passed to setClock must count in these units, or the seconds and milliseconds in the
// reports come out scaled.
const uint64_t profilerUnitsPerSecond = 1000000;

Profiler* profiler = nullptr;

namespace {

// A window minimum starts high so that the first interval replaces it: 100,000 s after a reset, 10
// s for each window that follows a banked one.
constexpr uint64_t c_resetWindowMinimum = 100000000000ull;
constexpr uint64_t c_nextWindowMinimum = 10000000ull;

// Reports never divide by a zero count: such a figure shows as 0.
float quotient(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// Milliseconds as the reports compute them: time and units rounded to floats first.
float milliseconds(uint64_t time) {
    // 2,500 units give 2,500,000 / 1,000,000 = 2.5 ms.
    return static_cast<float>(time) * 1000.0f / static_cast<float>(profilerUnitsPerSecond);
}

}  // namespace

uint64_t profilerSystemClock() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<uint64_t>(tv.tv_sec) * 1000000ull + static_cast<uint64_t>(tv.tv_usec);
}

// Each node owns its children, so destroying the root frees the whole tree; the stack levels only
// borrow the pointers.
ProfilerNode::~ProfilerNode() {
    for (ProfilerNode* child : children) delete child;
}

// Nodes are cleared but kept, since stack levels may still point at them. startTime is left alone,
// so an interval open during the reset is still measured from its start.
void ProfilerNode::resetStatistics() {
    accumulatedTime = 0;
    startCount = 0;
    windowMinimum = c_resetWindowMinimum;
    windowMaximum = 0;
    sumOfWindowMaxima = 0;
    sumOfWindowMinima = 0;
    for (ProfilerNode* child : children)
        if (child) child->resetStatistics();
}

void ProfilerNode::stop(uint64_t now) {
    const uint64_t interval = now - startTime;
    // Zero marks the node as not running, which stopGlobalTimer tests.
    startTime = 0;
    accumulatedTime += interval;
    windowMaximum = std::max(windowMaximum, interval);
    windowMinimum = std::min(windowMinimum, interval);
    // The start has already been counted, so the stops of starts 30, 60 and so on each close a
    // window.
    if (startCount % c_profilerWindow == 0) {
        sumOfWindowMaxima += windowMaximum;
        sumOfWindowMinima += windowMinimum;
        windowMinimum = c_nextWindowMinimum;
        windowMaximum = 0;
    }
}

// The integer division counts completed windows: at 65 starts it is 2, and the last 5 intervals
// stay out of the average until their own window closes.
uint64_t ProfilerNode::minimumInterval() const {
    if (startCount < c_profilerWindow) return windowMinimum;
    return sumOfWindowMinima / (startCount / c_profilerWindow);
}

uint64_t ProfilerNode::maximumInterval() const {
    if (startCount < c_profilerWindow) return windowMaximum;
    return sumOfWindowMaxima / (startCount / c_profilerWindow);
}

void ProfilerCpuStatistics::reset() {
    userTimeSum = 0;
    kernelTimeSum = 0;
    userTimeMinimum = 1000000000000000000ull;
    kernelTimeMinimum = 10000000000000000000ull;
    userTimeMaximum = 0;
    kernelTimeMaximum = 0;
}

// Level 0 of the stack holds the root for good, so startTimer has a parent even at depth 0. Id 0
// is taken by the global timer, which is why m_timerCount begins at 1.
Profiler::Profiler(bool enabled) : m_enabled(enabled), m_enableRequested(enabled) {
    m_stack[0].node = &m_root;
    m_timers[0].name = "GlobalTimer";
    m_root.resetStatistics();
    m_process.reset();
}

Profiler::~Profiler() = default;

void Profiler::enable(bool on) {
    m_enableRequested = on;
    if (on) {
        reset();
        return;
    }
    // With depth and overflow at 0, late stops of the abandoned timers fall through stopTimer
    // without touching a node.
    m_depth = 0;
    m_overflow = 0;
    for (StackLevel& level : m_stack) level.timerId = c_profilerNoTimer;
    m_enabled = false;
}

// Ids, names and flags survive, because callers keep the ids in their own variables.
void Profiler::reset() {
    m_root.resetStatistics();
    m_frames = 0;
    m_process.reset();
}

void Profiler::startGlobalTimer() {
    // Resetting again when the request takes effect drops whatever was gathered between enable and
    // this first frame.
    if (m_enabled != m_enableRequested && m_enableRequested) reset();
    m_enabled = m_enableRequested;
    if (!m_enabled) return;
    m_stack[m_depth].timerId = 0;
    m_root.startTime = m_clock();
    ++m_root.startCount;
}

void Profiler::stopGlobalTimer() {
    // A second stop of the same frame would measure from time 0.
    if (!m_enabled || m_root.startTime == 0) return;
    m_stack[m_depth].timerId = c_profilerNoTimer;
    m_root.stop(m_clock());
    ++m_frames;
}

void Profiler::startTimer(uint32_t& timerId, const char* name) {
    if (!name) name = "";
    ProfilerNode* parent = m_stack[m_depth].node;
    // The name search runs only until the caller's variable has an id; later starts index
    // directly. Names must match exactly here, case included.
    if (timerId == c_profilerNoTimer) {
        for (uint32_t i = 0; i < m_timerCount; ++i) {
            if (std::strcmp(m_timers[i].name.c_str(), name) == 0) {
                timerId = i;
                break;
            }
        }
        if (timerId == c_profilerNoTimer) {
            // The id stays c_profilerNoTimer, so the matching stopTimer returns at its range test
            // and the nesting is unharmed.
            if (m_timerCount >= c_profilerTimerCount) return;  // the table is full: this timer is not measured
            timerId = m_timerCount++;
        }
    }
    if (timerId >= c_profilerTimerCount) return;
    // A timer started inside itself gets a separate node below its own, so the inner start does
    // not overwrite the outer startTime.
    ProfilerNode*& child = parent->children[timerId];
    if (!child) {
        child = new ProfilerNode(timerId);
        m_timers[timerId].name = name;
    }
    // Tested after the node is made, so that even a disabled timer has its name in the table.
    // stopTimer tests the same flag, so it must not change between a start and its stop.
    if (!(m_timers[timerId].flags & c_TFEnabled)) return;
    // At depth 15 the next level would be 16, one past the end of the stack.
    if (m_depth + 1 >= c_profilerStackLevels) {
        ++m_overflow;
        return;
    }
    child->startTime = m_clock();
    ++child->startCount;
    ++m_depth;
    m_stack[m_depth].node = child;
    m_stack[m_depth].timerId = timerId;
}

void Profiler::stopTimer(uint32_t timerId) {
    if (timerId >= c_profilerTimerCount || !(m_timers[timerId].flags & c_TFEnabled)) return;
    // Refused starts are always the innermost ones, so their stops arrive before that of the node
    // on top.
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_depth == 0) return;  // nothing running: never stop the frame's own root
    StackLevel& top = m_stack[m_depth];
    top.timerId = c_profilerNoTimer;
    top.node->stop(m_clock());
    --m_depth;
}

void Profiler::setFlag(uint32_t timerId, uint32_t flag, bool on) {
    // This also catches the c_profilerNoTimer that a failed name search hands to the FromName
    // methods.
    if (timerId >= m_timerCount) return;
    if (on)
        m_timers[timerId].flags |= flag;
    else
        m_timers[timerId].flags &= ~flag;
}

void Profiler::enableAllTimers() {
    for (TimerRecord& t : m_timers) t.flags |= c_TFEnabled;
}

// Unused records are changed too, so timers created later start out disabled. Frames are still
// measured, as the global timer does not read its flag.
void Profiler::disableAllTimers() {
    for (TimerRecord& t : m_timers) t.flags &= ~static_cast<uint32_t>(c_TFEnabled);
}

uint32_t Profiler::findTimerByName(const std::string& name) const {
    for (uint32_t i = 0; i < c_profilerTimerCount; ++i)
        if (equalsNoCaseN(m_timers[i].name, name, static_cast<uint32_t>(name.size()))) return i;
    return c_profilerNoTimer;
}

std::string Profiler::listTimers() const {
    std::string text;
    for (uint32_t i = 0; i < m_timerCount; ++i) {
        const TimerRecord& t = m_timers[i];
        text += formatString("%-3d %-30s enable(%s), VTune(%s)\n", static_cast<int>(i), t.name.c_str(),
                             (t.flags & c_TFEnabled) ? "true" : "false", (t.flags & c_TFVTune) ? "true" : "false");
    }
    return text;
}

// Appends the children of node, longest first, and returns the sum of their shares of its time in
// percent. A levels of 0 ends the descent; a negative one never reaches 0 and so shows the full
// tree.
float Profiler::reportNode(std::string& text, const ProfilerNode& node, float threshold, const std::string& indent,
                           float factor, char unit, int32_t levels) const {
    if (levels == 0) return 0.0f;
    std::vector<const ProfilerNode*> candidates;
    for (const ProfilerNode* child : node.children) {
        if (!child || child->timerId >= m_timerCount) continue;
        const TimerRecord& t = m_timers[child->timerId];
        if ((t.flags & c_TFEnabled) && !t.name.empty()) candidates.push_back(child);
    }
    std::sort(candidates.begin(), candidates.end(), [](const ProfilerNode* a, const ProfilerNode* b) {
        if (a->accumulatedTime != b->accumulatedTime) return a->accumulatedTime > b->accumulatedTime;
        // Ids are unique among siblings, so equal times still sort in a fixed order.
        return a->timerId > b->timerId;
    });

    float sum = 0.0f;
    for (const ProfilerNode* child : candidates) {
        const float time = static_cast<float>(child->accumulatedTime);
        const float ofParent = quotient(time * 100.0f, static_cast<float>(node.accumulatedTime));
        const float ofRoot = quotient(time * 100.0f, static_cast<float>(m_root.accumulatedTime));
        // Added before the threshold test, so the sum line also covers children that are not
        // printed.
        sum += ofParent;
        // The threshold applies to the share of the whole, not of the parent, and skipping a child
        // skips its subtree: at 5, a child with 80% of its parent but 4% of the root disappears.
        if (threshold > ofRoot) continue;
        const std::string& name = m_timers[child->timerId].name;
        text += formatString("%-3d ", static_cast<int>(child->timerId));
        text += indent;
        text += formatString("%-35s % 3.4f ms/%c [% 3.4f, % 3.4f] % 3.2f c/%c %3.2f%% (%3.2f%%) \n", name.c_str(),
                             milliseconds(child->accumulatedTime) * factor, unit,
                             milliseconds(child->minimumInterval()), milliseconds(child->maximumInterval()),
                             static_cast<float>(child->startCount) * factor, unit, ofParent, ofRoot);
        const float childSum = reportNode(text, *child, threshold, indent + "| ", factor, unit, levels - 1);
        if (childSum > 0.0f) {
            text += formatString("%-3d ", static_cast<int>(child->timerId));
            text += indent;
            text += formatString("%-35s                %3.2f%% (sum)\n", name.c_str(), childSum);
        }
    }
    return sum;
}

std::string Profiler::report(float threshold, int32_t maxDepth, bool perFrame) const {
    if (m_root.accumulatedTime == 0) return "No profiling data available\n";
    const float seconds =
        static_cast<float>(m_root.accumulatedTime) / static_cast<float>(profilerUnitsPerSecond);
    const float frames = static_cast<float>(m_frames);
    // Figures are scaled per frame or per second. For 150 frames in 3 s, a timer with 600 ms in
    // total shows 4 ms/f or 200 ms/s.
    const float factor = perFrame ? quotient(1.0f, frames) : quotient(1.0f, seconds);
    const char unit = perFrame ? 'f' : 's';

    std::string text;
    if (m_frames != 0) {
        const float units = static_cast<float>(profilerUnitsPerSecond);
        const float minimum = static_cast<float>(m_root.minimumInterval());
        const float maximum = static_cast<float>(m_root.maximumInterval());
        std::ostringstream s;
        s << "Frames:           " << m_frames << "\n";
        s << "Seconds:          " << seconds << "\n";
        s << "------------------\n";
        s << "Average fps:      " << quotient(frames, seconds) << "\n";
        // The longest frame gives the lowest rate: 50,000 units make 1,000,000 / 50,000 = 20 fps.
        s << "Min     fps:      " << quotient(units, maximum) << "\n";
        s << "Max     fps:      " << quotient(units, minimum) << "\n";
        s << "------------------\n";
        s << "Average ms/frame: " << quotient(seconds * 1000.0f, frames) << "\n";
        s << "Min     ms/frame: " << minimum * 1000.0f / units << "\n";
        s << "Max     ms/frame: " << maximum * 1000.0f / units << "\n";
        s << "------------------\n";
        text += s.str();
    }

    auto perFrameCpu = [&](uint64_t sum) {
        // Both divisions are on integers, so fractions drop: 70,000 over 2 frames gives 7 / 2 = 3
        // ms.
        return m_frames == 0 ? 0.0f : static_cast<float>(sum / 10000u / m_frames);
    };
    auto cpu = [](uint64_t value) { return static_cast<float>(value / 10000u); };
    text += formatString(
        "%-25s %2x: userTime/f = %5.2fms [%5.2f, %5.2f], kernelTime/f = %5.2fms  [%5.2f, %5.2f]\n\n", "Process",
        m_processNumber, perFrameCpu(m_process.userTimeSum), cpu(m_process.userTimeMinimum),
        cpu(m_process.userTimeMaximum), perFrameCpu(m_process.kernelTimeSum), cpu(m_process.kernelTimeMinimum),
        cpu(m_process.kernelTimeMaximum));
    text += "Threads:\n";
    text += "\n";

    text += formatString("%-3d %-35s % 3.4f ms/%c, % 3.4f%%\n\n", 0, "Global timer",
                         milliseconds(m_root.accumulatedTime) * factor, unit, 100.0);
    const float sum = reportNode(text, m_root, threshold, std::string(), factor, unit, maxDepth);
    text += formatString("%-3d %-35s              %3.2f%% (sum)\n", 0, "Global timer", sum);
    return text;
}

// Merges the nodes a timer has under different parents into one line per id. Time nested in the
// same timer counts in both the outer and the inner node, so such a share can exceed the real one.
std::string Profiler::reportPerTimer() const {
    uint64_t times[c_profilerTimerCount] = {};
    uint64_t starts[c_profilerTimerCount] = {};
    // The tree is at most as deep as the stack, so an explicit stack of pending nodes stays small.
    std::vector<const ProfilerNode*> pending(std::begin(m_root.children), std::end(m_root.children));
    while (!pending.empty()) {
        const ProfilerNode* node = pending.back();
        pending.pop_back();
        // The root's child array was copied whole, empty slots included.
        if (!node) continue;
        times[node->timerId] += node->accumulatedTime;
        starts[node->timerId] += node->startCount;
        for (const ProfilerNode* child : node->children)
            if (child) pending.push_back(child);
    }

    const float frames = static_cast<float>(m_frames);
    std::string text = formatString("    %-30s % 3.4f ms/f % 3.2f c/f\n", "Global time",
                                    quotient(milliseconds(m_root.accumulatedTime), frames),
                                    quotient(static_cast<float>(m_root.startCount), frames));
    for (uint32_t i = 0; i < c_profilerTimerCount; ++i) {
        if (times[i] == 0) continue;
        text += formatString("%-3d %-30s % 3.2f c/f % 3.4f ms/f (%2.2f%%)\n", static_cast<int>(i),
                             m_timers[i].name.c_str(), quotient(static_cast<float>(starts[i]), frames),
                             quotient(milliseconds(times[i]), frames),
                             quotient(static_cast<float>(times[i]) * 100.0f,
                                      static_cast<float>(m_root.accumulatedTime)));
    }
    return text;
}

bool Profiler::reportFile(io::IFileSystem& files, float threshold, int32_t maxDepth, bool perFrame) const {
    for (uint32_t n = 1;; ++n) {
        // The width is only a minimum: 7 gives Profile07.txt and 100 gives Profile100.txt. A
        // failed write is returned as it is, without trying the next number.
        const std::string name = formatString("Profile%02u.txt", n);
        if (!files.fileExists(name)) return reportFile(files, name, threshold, maxDepth, perFrame);
    }
}

bool Profiler::reportFile(io::IFileSystem& files, const std::string& fileName, float threshold, int32_t maxDepth,
                          bool perFrame) const {
    const std::string text = report(threshold, maxDepth, perFrame) + "\n\n" + reportPerTimer();
    return files.writeFile(fileName, text.data(), static_cast<uint32_t>(text.size()), true);
}

}  // namespace kesk::orn2
