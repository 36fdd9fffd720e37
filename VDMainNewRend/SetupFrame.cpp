
#include <cmath>
#include <limits>

#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/System.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/StatusMonitor.h"
#include "Matchmaking/ServerReporter.h"

namespace kesk::vd {

double lastFrameStart = 0.0;
double lastTickTime = 0.0;

namespace {

// Beyond this many due ticks the count jumps ahead in one step: a clock read that lies far ahead (a counter that
// went back reads as an enormous time) must not turn into a loop of billions of additions.
constexpr double c_tickCountStepLimit = 1.0e6;

}  // namespace

bool Setup::frame() {
    if (m_quitRequested) return false;
    const double frameTime = 1.0 / static_cast<double>(m_frameRate);

    // Busy wait: sleeping cannot meet the boundary to the sub-millisecond.
    double now = orn2::io::getSystemTime();
    const double target = now + (frameTime - (now - lastFrameStart));
    while (target > now) now = orn2::io::getSystemTime();
    m_frameElapsed = static_cast<float>(now - lastFrameStart);

    if (serverReporter) serverReporter->think();
    countTicks();
    // The game server is networked: it hears of every frame, also of one without a due tick.
    if (m_game) m_game->update(m_dueTicks, m_tickLength);
    lastFrameStart = now;

    // The world moves after the game's update, and stands still while the game is paused.
    if (m_game && m_game->getGameStatus() != 4) m_frameServices->updateObjects(m_frameElapsed);
    m_frameServices->updateFileManager();
    m_frameServices->updateFileChangeManager();
    applyPendingRemoteInput();
    if (m_pausePending) toggleGamePause(m_pauseArgument);
    if (m_remoteConsoleEnabled) updateRemoteConsole();

    m_frameTimes[static_cast<size_t>(m_frameTimeIndex)] = m_frameElapsed;
    m_frameTimeIndex = (m_frameTimeIndex + 1) % m_frameTimeCount;

    if (m_statusMonitor) m_statusMonitor->update();

    if (m_dedicated) {
        const double now2 = orn2::io::getSystemTime();
        m_frameLoads[m_frameLoadIndex] = static_cast<float>((frameTime - ((now + frameTime) - now2)) / frameTime);
        m_frameLoadIndex = (m_frameLoadIndex + 1) % static_cast<uint32_t>(m_frameLoads.size());
        // The busy wait of the next frame covers the last tenth.
        const double left = 1000.0 * ((now + frameTime - now2) - 0.1 * frameTime);
        const int32_t sleepTime = left > 0.0 ? static_cast<int32_t>(std::fmin(left, 1.0e9)) : 0;
        if (sleepTime > 0) m_frameServices->sleep(sleepTime);
    }
    return !m_quitRequested;
}

bool Setup::countTicks() {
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

void Setup::applyPendingRemoteInput() {
    if (!m_pendingRemoteInput) return;
    m_pendingRemoteInput = false;
    orn2::io::remoteConsole.setInputLine(m_pendingRemoteInputLine);
}

void Setup::setPendingRemoteInput(const std::string& line) {
    m_pendingRemoteInputLine = line;
    m_pendingRemoteInput = true;
}

float Setup::getAverageFps() const { return computeAverageFps(m_frameTimes); }

float computeAverageFps(const std::vector<float>& frameTimes) {
    if (frameTimes.empty()) return 0.0f;
    double sum = 0.0;
    for (float sample : frameTimes) sum += sample;
    const double mean = sum / static_cast<double>(frameTimes.size());
    // Before any frame has run every sample is 0: no rate rather than an infinite one.
    if (!(mean > 0.0)) return 0.0f;
    return static_cast<float>(std::floor(1.0 / mean) + 0.5);
}

double Setup::getAverageLoad() const {
    double sum = 0.0;
    for (float sample : m_frameLoads) sum += sample;
    return sum / static_cast<double>(m_frameLoads.size());
}

}  // namespace kesk::vd
