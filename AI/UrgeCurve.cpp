#include "AI/UrgeCurve.h"

namespace kesk::vd::ai {

namespace urgecurve {
namespace {

// Not a number stays as it is: only a value below 0 is replaced.
float heldAtZero(float v) { return v < 0.0f ? 0.0f : v; }

}  // namespace
}  // namespace urgecurve

float UCConstant::value(float) const { return m_c; }

float UCLinear::value(float x) const { return urgecurve::heldAtZero(m_a * x + m_b); }

float UCXInverse::value(float x) const { return urgecurve::heldAtZero(m_a / (m_c * x + m_b) + m_d); }

}  // namespace kesk::vd::ai
