#pragma once
#include <cstdint>
#include <memory>

namespace kesk::vd::ai {

// A rising response to a share in [0, 1]: 0 at and below 0, 1 at and above 1, between them a table of 101
// samples of 1 − (1 − x)³ (shared by every caller) read at 100 x with linear interpolation. It climbs fast and
// flattens near 1, so a small urge already counts while a large one saturates. Not a number maps to 0.
float fastRiseCurve(float x);

// The sixth power of x on [0, 1] from a table of 101 samples read at 100 x with linear interpolation (1 at 1);
// 0 below 0 and for not a number; above 1 it goes on as 1 + x / 100, so a value past the table still ranks.
float pow6Curve(float x);

// A function of one float sampled once over [minimum, maximum] in steps: the truncated (maximum − minimum) / step
// intervals, the end samples taken exactly at the two ends. Outside the range, and for not a number, it answers
// not a number.
class CustomCurve {
public:
    using Function = float (*)(float);

    CustomCurve(Function function, float minimum, float maximum, float step);

    // The sample of x's interval (its lower end), or the line between the interval's two samples.
    float evaluate(float x, bool interpolate) const;

    int32_t getIntervalCount() const { return m_intervals; }
    float getSample(int32_t index) const { return m_samples[size_t(index)]; }

private:
    float m_minimum;
    float m_maximum;
    float m_step;
    int32_t m_intervals;
    std::unique_ptr<float[]> m_samples;
};

}  // namespace kesk::vd::ai
