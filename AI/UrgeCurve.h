#pragma once

namespace kesk::vd::ai {

// Maps the game time since a bot's previous decision to the factor by which its running behaviour holds on.
//
// Seam: the three curves and their registry come with the behaviour manager (#110).
class UrgeCurve {
public:
    virtual ~UrgeCurve() = default;
    virtual float value(float x) const = 0;
};

}  // namespace kesk::vd::ai
