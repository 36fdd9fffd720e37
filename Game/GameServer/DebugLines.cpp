/*
 * Appends lines to a bounded queue, giving up the oldest once 4096 are held.
 */
#include "Game/GameServer/DebugLines.h"

namespace kesk::vd {

void DebugLines::add(const orn2::Vec3& from, const orn2::Vec3& to, uint32_t colour) {
    if (m_lines.size() >= c_maxLines) m_lines.pop_front();
    m_lines.push_back({from, to, colour});
}

}  // namespace kesk::vd
