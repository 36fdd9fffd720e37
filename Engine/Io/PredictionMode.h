#pragma once
#include <cstdint>
#include <string>

#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::orn2::io {

// How a receiving side moves a replicated object between the snapshots it got.
enum PredictionMode : int32_t { PMNone = 0, PMLinear = 1, PMCubic = 2, PMUsePhysics = 3 };

// Any value outside the four reads back as "PMNone".
inline const char* getPredictionModeName(PredictionMode mode) {
    switch (mode) {
        case PMLinear: return "PMLinear";
        case PMCubic: return "PMCubic";
        case PMUsePhysics: return "PMUsePhysics";
        default: return "PMNone";
    }
}

// Names compare exactly; any other word is PMNone.
inline PredictionMode parsePredictionMode(const std::string& word) {
    if (word == "PMLinear") return PMLinear;
    if (word == "PMCubic") return PMCubic;
    if (word == "PMUsePhysics") return PMUsePhysics;
    return PMNone;
}

}  // namespace kesk::orn2::io

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<io::PredictionMode> {
    static constexpr const char* value = "PredictionMode";
};

template <>
struct ConsoleValueIo<io::PredictionMode>
    : NamedValueIo<io::PredictionMode, &io::parsePredictionMode, &io::getPredictionModeName> {};

}  // namespace kesk::orn2
