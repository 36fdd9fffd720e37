#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2 {

// The engine's base module: the memory pool classes, the engine profiler and the "Debug", "Memory", "profiler"
// and "ConsoleProfiler" commands. It lives beside those commands because its init registers them.
class Module : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    // Registers the commands, then creates the profiler (switched off).
    bool init() override;
    // Deletes the profiler; the commands stay registered.
    bool shutdown() override;

protected:
    ~Module() override = default;
};

}  // namespace kesk::orn2
