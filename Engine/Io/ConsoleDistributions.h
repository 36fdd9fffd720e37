#pragma once
#include <string>
#include <string_view>

#include "Engine/Core/OverTimeDistribution.h"
#include "Engine/Core/RandomDistribution.h"
#include "Engine/Io/Console/ConsoleValue.h"

// The console's text of random distributions ("TYPE/a/b/sign", through their stream operators) and of curves over
// life ("k/v|k/v", "k/x/y/z/w|..."). A text that does not read whole is refused and leaves the value as it was;
// a curve that reads is made from its text alone, whatever curve the value held before.

template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::RandomDistribution> {
    static constexpr const char* value = "RandomDistribution";
};
template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::OverTimeDistribution> {
    static constexpr const char* value = "OverTimeDistribution";
};
template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::OverTimeVec4Distribution> {
    static constexpr const char* value = "OverTimeVec4Distribution";
};

namespace kesk::orn2::consolevalue {

template <typename Curve, bool (*readCurve)(std::istream&, Curve&)>
struct CurveValueIo {
    static bool read(std::string_view text, Curve& value) {
        Curve read;
        if (!readCurve(inputStream(text), read)) return false;
        value = read;
        return true;
    }
    static void write(std::string& out, const Curve& value) {
        outputStream() << value;
        takeOutput(out);
    }
};

}  // namespace kesk::orn2::consolevalue

template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::OverTimeDistribution>
    : kesk::orn2::consolevalue::CurveValueIo<OverTimeDistribution, &readOverTimeDistribution> {};
template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::OverTimeVec4Distribution>
    : kesk::orn2::consolevalue::CurveValueIo<OverTimeVec4Distribution, &readOverTimeVec4Distribution> {};
