#pragma once

namespace kesk::vd::ai {

// The AI's clock, kept by the AI main object. Times stored in AI records are AI game time; time budgets are
// measured on the wall clock.
class IAITimer {
public:
    // Seconds of AI game time: the sum of the ticks the AI has been advanced by.
    virtual float getTime() const = 0;
    // The length of the current AI frame in seconds.
    virtual float getFrameTime() const = 0;
    // Wall-clock seconds (from gettimeofday) since the AI clock started.
    virtual double getWallClock() const = 0;

protected:
    IAITimer() = default;
    ~IAITimer() = default;
};

// Set while an AI main object exists.
inline IAITimer* aiTimer = nullptr;

}  // namespace kesk::vd::ai
