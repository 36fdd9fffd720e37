#pragma once
#include <ostream>

#include "Engine/Core/OverTimeDistribution.h"
#include "Engine/Core/RandomDistribution.h"

// The lines the effect templates write back: most only when the value is not the template's default.

namespace kesk::orn2::world::effectlines {

// A distribution counts as its default by its kind and a alone: b and the random sign are not saved with a
// CRD_NONE default. A NaN a differs.
inline bool differsFrom(const RandomDistribution& value, float byDefault) {
    return value.type != CRD_NONE || !(value.a == byDefault);
}

// "ObjectTemplate.<name> <TYPE/a/b/sign>" when the distribution differs from its default.
inline void distributionLine(std::ostream& text, const char* name, const RandomDistribution& value,
                             float byDefault) {
    if (differsFrom(value, byDefault)) text << "ObjectTemplate." << name << ' ' << value << '\n';
}

// The emitter's distributions count as their default only with b 0 as well; the random sign is never compared.
inline void distributionLineWithB(std::ostream& text, const char* name, const RandomDistribution& value,
                                  float byDefault) {
    if (differsFrom(value, byDefault) || !(value.b == 0.0f))
        text << "ObjectTemplate." << name << ' ' << value << '\n';
}

// "ObjectTemplate.<name> <keys>" when the curve has a key.
inline void curveLine(std::ostream& text, const char* name, const OverTimeDistribution& curve) {
    if (curve.hasKeys()) text << "ObjectTemplate." << name << ' ' << curve << '\n';
}

}  // namespace kesk::orn2::world::effectlines
