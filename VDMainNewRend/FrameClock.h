#pragma once
#include <cstdint>
#include <vector>

namespace kesk::vd {

// Simulation ticks per second; many subsystems take their time step from it.
constexpr float simulationRate = 30.0f;
// Clock times (seconds) at which the previous frame's wait ended and of the last counted tick. They run on
// across levels; nothing resets them.
extern double lastFrameStart;
extern double lastTickTime;

// floor(1 / mean) + 0.5 of the frame-time samples; 0 when their mean is 0.
float computeAverageFps(const std::vector<float>& frameTimes);

// The frame loop's timing: the wait for the frame boundary, the count of due simulation ticks, and the rings of
// frame times and loads that the statistics read.
class FrameClock {
public:
    FrameClock();

    float getFrameRate() const { return m_frameRate; }
    void setFrameRate(float rate) { m_frameRate = rate; }
    float getTickLength() const { return m_tickLength; }
    void setTickLength(float length) { m_tickLength = length; }
    // 1 / frame rate.
    double getFrameTime() const { return 1.0 / static_cast<double>(m_frameRate); }

    // Busy-waits for the frame boundary (sleeping cannot meet it to the sub-millisecond) and measures the frame's
    // elapsed time from the previous one. Answers the clock reading at the boundary.
    double waitForFrame();
    // The frame's work starts from the boundary `now`.
    void startFrame(double now) { lastFrameStart = now; }
    // Counts the whole simulation ticks due since the last counted one into the due ticks.
    bool countTicks();
    // Puts the frame's elapsed time into the frame-time ring.
    void recordFrameTime();
    // Puts the share of the frame used since `frameStart` into the load ring and answers the milliseconds to
    // sleep: the rest of the frame less a tenth, which the next wait covers; 0 when none is left.
    int32_t recordLoad(double frameStart);

    float getFrameElapsed() const { return m_frameElapsed; }
    int32_t getDueTicks() const { return m_dueTicks; }
    const std::vector<float>& getFrameTimes() const { return m_frameTimes; }
    const std::vector<float>& getFrameLoads() const { return m_frameLoads; }
    float getAverageFps() const { return computeAverageFps(m_frameTimes); }
    double getAverageLoad() const;

private:
    float m_frameRate = 100.0f;
    float m_tickLength = 0.0f;
    float m_frameElapsed = 0.0f;
    int32_t m_dueTicks = 0;
    std::vector<float> m_frameTimes;
    int32_t m_frameTimeIndex = 0;
    int32_t m_frameTimeCount = 200;
    std::vector<float> m_frameLoads;
    uint32_t m_frameLoadIndex = 0;
};

}  // namespace kesk::vd
