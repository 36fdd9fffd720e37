#pragma once
#include <iosfwd>

#include "Engine/Core/RandomGenerator.h"

namespace kesk::orn2 {

// A random value as the templates describe one: a named distribution with its two parameters and an optional
// random sign. A plain value, copied whole, the generator field included (draws never use that field).
struct RandomDistribution {
    ContRandDist type = CRD_NONE;
    float a = 1.0f;
    float b = 0.0f;
    bool randomSign = false;
    RandomGenerator generator;

    constexpr RandomDistribution() = default;
    constexpr RandomDistribution(ContRandDist kind, float first, float second, bool sign)
        : type(kind), a(first), b(second), randomSign(sign) {}

    // The sample first; with a random sign one more uniform draw follows, which keeps the value above 0.5 and
    // negates it otherwise.
    float draw(RandomGenerator& from = globalRandom) const {
        const float v = from.sample(type, a, b);
        if (!randomSign) return v;
        return from.uniform() > 0.5f ? v : -v;
    }
};

// The exact names "CRD_NONE" ... "CRD_NORMAL"; a value outside them is written "CRD_NONE". Reading takes one
// blank-delimited word; any other word, another letter case included, reads as CRD_NONE.
std::ostream& operator<<(std::ostream& out, ContRandDist type);
std::istream& operator>>(std::istream& in, ContRandDist& type);
// "TYPE/a/b/sign", as in CRD_UNIFORM/0.5/1.5/0. Reading takes the type word up to the first "/" (at most 63
// characters), then a, one separator character, b, one separator character and the sign as 0 or 1. A text that
// does not read whole fails the stream and leaves the value as it was.
std::ostream& operator<<(std::ostream& out, const RandomDistribution& value);
std::istream& operator>>(std::istream& in, RandomDistribution& value);

}  // namespace kesk::orn2
