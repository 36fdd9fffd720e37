/*
 * Builds fire events, copying the caller's danger values into the event's own fixed array, so the
 * caller's buffer is not needed afterwards.
 */
#include "AI/AIFireEvent.h"

#include <algorithm>

#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

AIFireEvent::AIFireEvent(const orn2::Vec3& start, const orn2::Vec3& end, const float* values, uint32_t valueCount,
                         bool flag, float time, float decayRate)
    : m_flag(flag ? 1 : 0), m_start(start), m_end(end), m_time(time), m_decayRate(decayRate) {
    // Bounding the count keeps the copy inside the array; a null pointer skips it, leaving every
    // value at its initial 0.
    if (values) std::copy_n(values, std::min(valueCount, c_leastValueCount), m_values.begin());
}

AIFireEvent* AIFireEvent::create(const orn2::Vec3& start, const orn2::Vec3& end, const float* values,
                                 uint32_t valueCount, bool flag, float time, float decayRate) {
    auto* made = new AIFireEvent(start, end, values, valueCount, flag, time, decayRate);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace kesk::vd::ai
