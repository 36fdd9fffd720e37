#pragma once
#include <array>
#include <cstdint>

namespace kesk::orn2::geom {

// Keeps a measured quantity near a target by moving an output between its limits: measurements are averaged over
// one period of the update rate, a PID term on the average moves the output away from a base output that itself
// adapts to the regime (near the target or far from it), and small changes close to the target are held back.
class NumericController {
public:
    explicit NumericController(float target);

    // Also takes the value as the previous measurement, so the next step sees no jump.
    void setTarget(float value);
    // The PID term of a measurement taken dt after the previous one.
    float step(float measurement, float dt);
    // Adds a measurement and answers the output to use now. A target of 0 or below answers 0; a time step that is
    // not a positive number, or a measurement that is not a finite number, answers the last output and changes
    // nothing, so the output keeps to its limits.
    float update(float measurement, float dt);

    float getTarget() const { return m_target; }

private:
    static constexpr uint32_t c_ringSize = 32;

    void clearIntegral();

    float m_updateRate = 20.0f;
    float m_outputMin = 20.0f;
    float m_outputMax = 1000.0f;
    float m_output = 300.0f;
    float m_previousMeasurement;
    // An average above it is read as 1.2 times itself.
    float m_highMeasurement = 55.0f;
    float m_kp = 3.0f;
    float m_ti = 0.5f;
    float m_td = 0.05f;
    float m_target;
    // The error times the time step of the last 31 steps, and their sum.
    std::array<float, c_ringSize> m_ring{};
    uint32_t m_ringHead = 0;
    uint32_t m_ringTail = 0;
    float m_integral = 0.0f;
    uint32_t m_measurementCount = 0;
    double m_measurementSum = 0.0;
    float m_elapsed = 0.0f;
    float m_baseOutput = 300.0f;
    // Deviations below it count as inside; the band adapts to the deviations seen inside.
    float m_band = 50.0f;
    uint32_t m_insideCount = 0;
    uint32_t m_outsideCount = 0;
    double m_deviationSum = 0.0;
    double m_outputSum = 0.0;
    float m_lastOutput = 0.0f;
};

}  // namespace kesk::orn2::geom
