#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/ConsoleValue.h"

// A small module with commands of every kind, registered once with the process's registry.
namespace consoletest {

// A value with its own stream operators, written "x/y/z" like the engine's vectors.
struct TestVec {
    float x = 0, y = 0, z = 0;
};
std::istream& operator>>(std::istream& in, TestVec& v);
std::ostream& operator<<(std::ostream& out, const TestVec& v);

// What the commands were called with, so tests can see whether and how a binding ran.
struct Calls {
    int32_t recordCount = 0;
    int32_t lastNumber = 0;
    std::string lastText;
    std::vector<uint32_t> kicked;
    std::vector<std::string> passwords;
};
Calls& calls();

// Globals behind the property commands.
extern bool g_flag;
extern std::string g_name;
extern int32_t g_count;
extern uint32_t g_u32;
// Behind the "game.*" password fields.
extern std::string g_serverPassword;
extern std::string g_serverReservedPassword;
// 0: no "Shared.pick" command is active; 1 or 2 activates the first or the second one.
extern int32_t g_sharedMode;

// The target of the dynamic "target.*" commands; null makes them inactive.
struct Target {
    int32_t value = 0;
    std::string label;
    int32_t twice(int32_t n) const { return 2 * n + value; }
};
extern Target* g_target;

kesk::orn2::ConsoleObjectList& testCommands();
// Registers the module's list with `consoleRegistry` once.
void registerTestModule();
void resetCalls();

}  // namespace consoletest

template <>
struct kesk::orn2::ConsoleTypeName<consoletest::TestVec> {
    static constexpr const char* value = "Vec3";
};
