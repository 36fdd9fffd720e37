/*
 * Answers questions about registered commands as plain text and publishes numeric constants to the
 * console. The three queries on a single command share the registry's look-up, so a property found
 * through its "get" or "set" form describes the property itself.
 */
#include "Engine/Io/Console/ConsoleQueries.h"

#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2 {

namespace {

// Returned as an ordinary answer, so a caller can tell failure only by comparing the text.
const char* const c_invalidCommand = "ERROR: Objectname or/and functionname are invalide";

}  // namespace

std::string getConsoleArgumentTypes(const std::string& objectName, const std::string& methodName) {
    ConsoleObject* command = consoleRegistry.findConsoleObject(objectName, methodName);
    if (!command) return c_invalidCommand;
    std::string out;
    for (int32_t i = 0; i < command->getMaxArguments(); ++i) {
        if (i) out += ' ';
        // A null type adds nothing but its separator stays, so later types keep their position. A
        // command without arguments gives empty text.
        if (const char* type = command->getArgumentType(i)) out += type;
    }
    return out;
}

std::string getConsoleReturnType(const std::string& objectName, const std::string& methodName) {
    ConsoleObject* command = consoleRegistry.findConsoleObject(objectName, methodName);
    return command ? std::string(command->getReturnType()) : std::string(c_invalidCommand);
}

std::string isConsoleCommandDynamic(const std::string& objectName, const std::string& methodName) {
    ConsoleObject* command = consoleRegistry.findConsoleObject(objectName, methodName);
    if (!command) return c_invalidCommand;
    return command->isDynamic() ? "1" : "0";
}

std::string getActiveConsoleMethods(const std::string& objectName) {
    std::string out;
    // Walks the full list instead of the key table, because that table is keyed by object and
    // method name joined. Active commands sharing a name are each listed.
    for (ConsoleObject* command : consoleRegistry.getAllObjects()) {
        if (!command->isActive() || !consolenames::equalsNoCase(command->getObjectName(), objectName)) continue;
        out += command->getMethodName();
        out += '\n';
    }
    return out;
}

void defineConsoleConstant(const std::string& name, uint32_t value) {
    std::string text;
    consolevalue::write(text, value);
    io::addConsoleConstant(name, text);
}

void defineConsoleConstant(const std::string& name, float value) {
    std::string text;
    consolevalue::write(text, value);
    io::addConsoleConstant(name, text);
}

}  // namespace kesk::orn2
