#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Engine/Core/Vec3.h"

namespace kesk::vd {

// The lines "game.drawDebug" records: from where each projectile was launched to where it hit, red on the ground
// or on what has no live armour, green on live armour. Only the newest entries are kept, so the switch left on
// cannot grow the server without end.
class DebugLines {
public:
    static constexpr uint32_t c_red = 0xFF0000;
    static constexpr uint32_t c_green = 0x00FF00;
    static constexpr size_t c_maxLines = 4096;

    struct Line {
        orn2::Vec3 from;
        orn2::Vec3 to;
        uint32_t colour;
    };

    void add(const orn2::Vec3& from, const orn2::Vec3& to, uint32_t colour);
    void clear() { m_lines.clear(); }
    const std::deque<Line>& getLines() const { return m_lines; }

private:
    std::deque<Line> m_lines;
};

}  // namespace kesk::vd
