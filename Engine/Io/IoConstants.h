#pragma once
#include <cstddef>

namespace kesk::orn2::io {

// One "c_" constant the io layer gives scripts, with its value text.
struct IoConstant {
    const char* name;
    const char* value;
};

// The io layer's constants in the order they are defined.
const IoConstant* ioConsoleConstants(size_t& count);
// Defines every constant on both consoles; a name a console already holds keeps its value.
void defineIoConsoleConstants();

}  // namespace kesk::orn2::io
