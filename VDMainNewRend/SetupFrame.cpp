#include "Engine/Io/Console/OldConsole.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/StatusMonitor.h"

namespace kesk::vd {

bool Setup::frame() {
    if (m_quitRequested) return false;
    FrameClock& clock = *m_frameClock;
    const double now = clock.waitForFrame();

    if (serverReporter) serverReporter->think();
    clock.countTicks();
    // The game server is networked: it hears of every frame, also of one without a due tick.
    if (m_game) m_game->update(clock.getDueTicks(), clock.getTickLength());
    clock.startFrame(now);

    // The world moves after the game's update, and stands still while the game is paused.
    if (m_game && m_game->getGameStatus() != 4) m_frameServices->updateObjects(clock.getFrameElapsed());
    m_frameServices->updateFileManager();
    m_frameServices->updateFileChangeManager();
    applyPendingRemoteInput();
    if (m_pausePending) toggleGamePause(m_pauseArgument);
    if (isRemoteConsoleEnabled()) updateRemoteConsole();

    clock.recordFrameTime();
    if (m_statusMonitor) m_statusMonitor->update();

    if (m_dedicated) {
        const int32_t sleepTime = clock.recordLoad(now);
        if (sleepTime > 0) m_frameServices->sleep(sleepTime);
    }
    return !m_quitRequested;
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

}  // namespace kesk::vd
