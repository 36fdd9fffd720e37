#pragma once
#include <cstdint>

namespace kesk::orn2::geom {

// The plane positions a tree split sweeps along one axis: the start, then the start plus one rounded to a float,
// and so on while the position stays at most the limit and still moves. A split only needs the positions where its
// face counts change, so the line jumps over the positions between: within a stretch where adding one is exact it
// computes them, and steps one by one only where the float rounds. A sweep over any box thus costs a few dozen
// steps, not one per unit of the box.
class SweepLine {
public:
    SweepLine(float start, float limit) : m_position(start), m_limit(limit) {}

    float position() const { return m_position; }
    // Moves to the first later position above `value`; false when the sweep ends before one.
    bool passBeyond(float value);

private:
    float m_position;
    float m_limit;
};

}  // namespace kesk::orn2::geom
