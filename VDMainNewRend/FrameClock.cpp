#include "VDMainNewRend/FrameClock.h"

#include <cmath>
#include <limits>

#include "Engine/Io/File/System.h"

namespace kesk::vd {

double lastFrameStart = 0.0;
double lastTickTime = 0.0;

namespace {

// Beyond this many due ticks the count jumps ahead in one step: a clock read that lies far ahead (a counter that
// went back reads as an enormous time) must not turn into a loop of billions of additions.
constexpr double c_tickCountStepLimit = 1.0e6;

}  // namespace

FrameClock::FrameClock() : m_frameTimes(200, 0.0f), m_frameLoads(100, 0.0f) {}

double FrameClock::waitForFrame() {
    const double frameTime = getFrameTime();
    double now = orn2::io::getSystemTime();
    const double target = now + (frameTime - (now - lastFrameStart));
    while (target > now) now = orn2::io::getSystemTime();
    m_frameElapsed = static_cast<float>(now - lastFrameStart);
    return now;
}

bool FrameClock::countTicks() {
    const long double tickLength = m_tickLength;
    long double elapsed = static_cast<long double>(orn2::io::getSystemTime()) - lastTickTime;
    m_dueTicks = 0;
    if (tickLength <= 0.0L) return true;
    if (elapsed / tickLength > c_tickCountStepLimit) {
        const long double whole = std::floor(elapsed / tickLength) - 1.0L;
        lastTickTime += static_cast<double>(whole * tickLength);
        elapsed -= whole * tickLength;
        m_dueTicks = whole >= static_cast<long double>(std::numeric_limits<int32_t>::max())
                         ? std::numeric_limits<int32_t>::max()
                         : static_cast<int32_t>(whole);
    }
    // Whole ticks only, stepped by the tick length itself: the remainder carries over, so nothing drifts.
    while (elapsed - tickLength >= 0.0L) {
        if (m_dueTicks < std::numeric_limits<int32_t>::max()) ++m_dueTicks;
        lastTickTime += m_tickLength;
        elapsed -= tickLength;
    }
    return true;
}

void FrameClock::recordFrameTime() {
    m_frameTimes[static_cast<size_t>(m_frameTimeIndex)] = m_frameElapsed;
    m_frameTimeIndex = (m_frameTimeIndex + 1) % m_frameTimeCount;
}

int32_t FrameClock::recordLoad(double frameStart) {
    const double frameTime = getFrameTime();
    const double now = orn2::io::getSystemTime();
    m_frameLoads[m_frameLoadIndex] = static_cast<float>((frameTime - ((frameStart + frameTime) - now)) / frameTime);
    m_frameLoadIndex = (m_frameLoadIndex + 1) % static_cast<uint32_t>(m_frameLoads.size());
    const double left = 1000.0 * ((frameStart + frameTime - now) - 0.1 * frameTime);
    return left > 0.0 ? static_cast<int32_t>(std::fmin(left, 1.0e9)) : 0;
}

double FrameClock::getAverageLoad() const {
    double sum = 0.0;
    for (float sample : m_frameLoads) sum += sample;
    return sum / static_cast<double>(m_frameLoads.size());
}

float computeAverageFps(const std::vector<float>& frameTimes) {
    if (frameTimes.empty()) return 0.0f;
    double sum = 0.0;
    for (float sample : frameTimes) sum += sample;
    const double mean = sum / static_cast<double>(frameTimes.size());
    // Before any frame has run every sample is 0: no rate rather than an infinite one.
    if (!(mean > 0.0)) return 0.0f;
    return static_cast<float>(std::floor(1.0 / mean) + 0.5);
}

}  // namespace kesk::vd
