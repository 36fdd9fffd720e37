#pragma once
#include <cstdint>
#include <string>

namespace kesk::orn2 {

// Answers about registered commands, found as the interpreter finds them (with the "get"/"set" forms). An
// unknown or inactive command gives "ERROR: Objectname or/and functionname are invalide".
std::string getConsoleArgumentTypes(const std::string& objectName, const std::string& methodName);
std::string getConsoleReturnType(const std::string& objectName, const std::string& methodName);
std::string isConsoleCommandDynamic(const std::string& objectName, const std::string& methodName);
// The method names of the active commands of an object, each followed by a newline, in registration order.
std::string getActiveConsoleMethods(const std::string& objectName);

// Publishes a numeric "c_" constant on both consoles; a refused name is ignored.
void defineConsoleConstant(const std::string& name, uint32_t value);
void defineConsoleConstant(const std::string& name, float value);
// Written as the unsigned 32-bit number, so -1 becomes 4294967295.
inline void defineConsoleConstant(const std::string& name, int32_t value) {
    defineConsoleConstant(name, static_cast<uint32_t>(value));
}

}  // namespace kesk::orn2
