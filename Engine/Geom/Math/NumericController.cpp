/*
 * Turns a stream of measurements into a control output. update gathers samples until one period
 * has passed, averages them, classes the average as inside or outside the band, lets a finished
 * regime reset the base output, and subtracts step's PID term from that base. Sums, counts and the
 * ring persist between calls, so one instance serves one measured quantity and its calls must come
 * in time order.
 */
#include "Engine/Geom/Math/NumericController.h"

#include <algorithm>
#include <cmath>

namespace kesk::orn2::geom {

namespace numericcontroller {
namespace {

constexpr float c_highMeasurementFactor = 1.2f;
// Deviations and output changes within this share of the target (of the last output) are held back.
constexpr float c_holdShare = 0.05f;
// Steps in one regime before the base output and the band take that regime's averages.
constexpr uint32_t c_regimeSteps = 2;

}  // namespace
}  // namespace numericcontroller

NumericController::NumericController(float target) : m_previousMeasurement(target), m_target(target) {}

void NumericController::setTarget(float value) {
    m_target = value;
    m_previousMeasurement = value;
}

void NumericController::clearIntegral() {
    m_ringHead = 0;
    m_ringTail = 0;
    m_integral = 0.0f;
}

float NumericController::step(float measurement, float dt) {
    const float e = m_target - measurement;
    m_ring[m_ringHead] = e * dt;
    m_integral += e * dt;
    m_ringHead = (m_ringHead + 1) % c_ringSize;
    // Head equal to tail means empty, so one of the 32 slots stays free: the 32nd write brings
    // head back to tail, and the oldest product leaves both ring and sum.
    if (m_ringHead == m_ringTail) {
        m_integral -= m_ring[m_ringTail];
        m_ringTail = (m_ringTail + 1) % c_ringSize;
    }
    const float previousError = m_target - m_previousMeasurement;
    m_previousMeasurement = measurement;
    return m_kp * (e + m_integral / m_ti - m_td * (e - previousError) / dt);
}

float NumericController::update(float measurement, float dt) {
    if (m_target <= 0.0f) return 0.0f;
    if (!std::isfinite(dt) || !(dt > 0.0f) || !std::isfinite(measurement)) return m_lastOutput;
    const float period = 1.0f / m_updateRate;
    ++m_measurementCount;
    m_measurementSum += measurement;
    m_elapsed += dt;
    if (m_elapsed < period) return (m_output * (period - m_elapsed) + m_lastOutput * m_elapsed) / period;

    float average = static_cast<float>(m_measurementSum / m_measurementCount);
    if (average > m_highMeasurement) average *= numericcontroller::c_highMeasurementFactor;
    const float deviation = std::fabs(m_target - average);
    const float holdBand = numericcontroller::c_holdShare * m_target;

    if (deviation < m_band) {
        // The first step of a regime drops the sums left before it, so the averages below cover
        // one unbroken run.
        if (m_insideCount == 0) {
            m_deviationSum = m_outputSum = 0.0;
            m_outsideCount = 0;
        }
        ++m_insideCount;
    } else if (deviation > m_band + holdBand) {
        if (m_outsideCount == 0) {
            m_deviationSum = m_outputSum = 0.0;
            m_insideCount = 0;
        }
        ++m_outsideCount;
    } else {
        m_insideCount = m_outsideCount = 0;
    }
    m_deviationSum += deviation;
    m_outputSum += m_output;
    for (uint32_t* count : {&m_insideCount, &m_outsideCount}) {
        // The third step in a row closes a regime: deviations 6, 9 and 12 set the band to 9. The
        // integral goes too, because it was gathered around the old base output.
        if (*count <= numericcontroller::c_regimeSteps) continue;
        m_band = static_cast<float>(m_deviationSum / *count);
        m_baseOutput = static_cast<float>(m_outputSum / *count);
        *count = 0;
        clearIntegral();
    }

    // With target 50, average and previous measurement both 52, base 300, an empty integral and
    // 0.05 elapsed, step gives 3 * (-2 - 0.1 / 0.5) = -6.6, so the output is 306.6. If the last
    // output was 300, the hold below keeps 300, since 2 < 2.5 and 6.6 < 15.
    float output = std::clamp(m_baseOutput - step(average, m_elapsed), m_outputMin, m_outputMax);
    const float holdChange = numericcontroller::c_holdShare * std::fabs(m_lastOutput);
    if (deviation < holdBand && std::fabs(output - m_lastOutput) < holdChange)
        output = m_lastOutput;
    m_output = output;
    m_lastOutput = output;
    m_measurementSum = 0.0;
    m_elapsed = 0.0f;
    m_measurementCount = 0;
    return output;
}

}  // namespace kesk::orn2::geom
