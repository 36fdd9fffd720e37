/*
 * Binds C++ functions to the script commands of the io layer. The binding objects at the bottom
 * are built during static initialisation and enter one of two lists, which ioCommandList later
 * joins with the input and file manager lists. When a script uses a command, its binding calls a
 * small wrapper, an engine function or a method of the current manager. Since the lists are filled
 * by constructors, the order of the declarations decides both the order of the commands and the
 * category they belong to.
 */
#include "Engine/Io/IoConsoleObjects.h"

#include <cstdint>
#include <limits>
#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ExpressionEvaluator.h"
#include "Engine/Io/Console/ConsoleQueries.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Io/File/FileManagerCommands.h"
#include "Engine/Io/File/IFileChangeManager.h"
#include "Engine/Io/File/IResourceManager.h"
#include "Engine/Io/Input/InputConsoleObjects.h"
#include "Engine/Io/Net/BitStream.h"

namespace kesk::orn2::io {

// A local static is built on the first call, so a binding object can add itself whatever order the
// source files are initialised in. A namespace-scope list might not exist yet at that point.
ConsoleObjectList& consoleUtilsConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

ConsoleObjectList& ioServiceConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

const ConsoleObjectList& ioCommandList() {
    // The groups are copied once, on the first call, and later calls return that same list. An
    // object added to a group afterwards would not show up here.
    static const ConsoleObjectList all = [] {
        ConsoleObjectList list;
        for (const ConsoleObjectList* group : {&consoleUtilsConsoleObjects(), &inputConsoleObjects(),
                                               &fileManagerConsoleObjects(), &ioServiceConsoleObjects()})
            list.insert(list.end(), group->begin(), group->end());
        return list;
    }();
    return all;
}

namespace ioconsoleobjects {
namespace {

// The "Console" commands act on the console whose line is running.
Console& console() { return executingConsole ? *executingConsole : static_cast<Console&>(mainConsole); }

// The wrappers ask console() at each call, so a setting goes to the console that is running the
// line at that moment, or to mainConsole when executingConsole is null.
std::string getWorkingPath() { return console().getWorkingPath(); }
void setWorkingPath(const std::string& path) { console().setWorkingPath(path); }

// The run's own messages are not shown; only whether the script ran.
std::string run(const std::string& file, const std::string& arg1, const std::string& arg2, const std::string& arg3,
                const std::string& arg4) {
    static std::string hiddenError;
    // The array has eight slots; the command fills the first four and the rest stay empty strings.
    const std::string arguments[8] = {arg1, arg2, arg3, arg4};
    const bool ran = console().runFile(file, arguments, hiddenError);
    // The string is static and outlives the call, so it is emptied to keep one script's messages
    // from reaching the next run.
    hiddenError.clear();
    return ran ? "1" : "0";
}

bool getEcho() { return console().getEcho(); }
void setEcho(bool on) { console().setEcho(on); }
bool getEchoErrors() { return console().getEchoErrors(); }
void setEchoErrors(bool on) { console().setEchoErrors(on); }
std::string listVariables(const std::string& prefix) { return console().listVariables(prefix); }
std::string listConstants(const std::string& prefix) { return console().listConstants(prefix); }
bool bindKeyToConsoleScript(int32_t key, const std::string& script) { return console().bindKeyToScript(key, script); }
int32_t getMaxLineSize() { return console().getMaxLineSize(); }
void setMaxLineSize(int32_t size) { console().setMaxLineSize(size); }
// Scripts see the history sizes as int; the console keeps them unsigned.
int32_t getMaxHistorySize() { return static_cast<int32_t>(console().getMaxHistorySize()); }
// The cast wraps a negative size: -1 is passed on as 4294967295.
void setMaxHistorySize(int32_t size) { console().setMaxHistorySize(static_cast<uint32_t>(size)); }
int32_t getMaxCommandHistorySize() { return static_cast<int32_t>(console().getMaxCommandHistorySize()); }
void setMaxCommandHistorySize(int32_t size) { console().setMaxCommandHistorySize(static_cast<uint32_t>(size)); }
bool getUseRelativePaths() { return console().getUseRelativePaths(); }
void setUseRelativePaths(bool on) { console().setUseRelativePaths(on); }

// A zero divisor, and the one quotient that does not fit, answer 0 rather than trap.
int32_t modI(int32_t a, int32_t b) {
    // The zero test comes first and short-circuits the rest. For the lowest int32_t and -1 the
    // true remainder is 0 as well, but % is undefined there because the quotient does not fit.
    if (b == 0 || (a == std::numeric_limits<int32_t>::min() && b == -1)) return 0;
    // The remainder takes the sign of a: -7 and 3 give -1, while 7 and -3 give 1.
    return a % b;
}

// The setters return a changed copy and leave v alone: setV3X on (1, 2, 3) with 9 returns (9, 2,
// 3), so a script has to use the result.
Vec3 setV3X(const Vec3& v, float x) { return {x, v.y, v.z}; }
Vec3 setV3Y(const Vec3& v, float y) { return {v.x, y, v.z}; }
Vec3 setV3Z(const Vec3& v, float z) { return {v.x, v.y, z}; }
float getV3X(const Vec3& v) { return v.x; }
float getV3Y(const Vec3& v) { return v.y; }
float getV3Z(const Vec3& v) { return v.z; }

// A malformed expression is simply false here; its message is not shown.
bool expr(const std::string& left, const std::string& op, const std::string& right) {
    std::string error;
    return ExpressionEvaluator::evaluate(left, op, right, error);
}

// As "Utils.modI": the one quotient that does not fit answers 0, like a zero divisor.
int32_t mathExprI(int32_t a, const std::string& op, int32_t b) {
    // -2147483648 / -1 would be 2147483648, one more than int32_t can hold. Both spellings of
    // division are caught here, before evaluateMath is reached; other operators go through with
    // the same operands.
    if (a == std::numeric_limits<int32_t>::min() && b == -1 && (op == "/" || op == "div")) return 0;
    return evaluateMath(a, op, b);
}
// Each operand type has its own function name because the bindings take the function's address as
// a template argument, and an overloaded name would not say which one is meant.
float mathExprF(float a, const std::string& op, float b) { return evaluateMath(a, op, b); }
Vec2 mathExprV2(const Vec2& a, const std::string& op, const Vec2& b) { return evaluateMath(a, op, b); }
Vec3 mathExprV3(const Vec3& a, const std::string& op, const Vec3& b) { return evaluateMath(a, op, b); }
Vec4 mathExprV4(const Vec4& a, const std::string& op, const Vec4& b) { return evaluateMath(a, op, b); }

// Reads the global when called. The bindings are built during static initialisation, so handing
// them the pointer itself would fix the value it had then.
IFileChangeManager* activeFileChangeManager() { return fileChangeManager; }
IResourceManager* activeResourceManager() { return resourceManager; }

// These references must stay above the bindings: objects in one source file are initialised from
// top to bottom, and each binding below uses one of them in its constructor.
ConsoleObjectList& commands = consoleUtilsConsoleObjects();
ConsoleObjectList& services = ioServiceConsoleObjects();
// Has to be built before the bindings that take it. s_run passes it four times, as many as run has
// parameters after file, and s_expr twice, for the two after left.
const std::string c_noArgument;

// No binding is given its category; only position links them. Those between s_console and s_utils
// are "Console" commands, so moving a line past a category object moves the command to another
// category.
ConsoleCategory s_console("Console", c_fullAccess);
ConsoleProperty<&getWorkingPath, &setWorkingPath> s_workingPath(commands, "workingPath");
ConsoleMethod<&run> s_run(commands, "run", c_noArgument, c_noArgument, c_noArgument, c_noArgument);
ConsoleProperty<&getEcho, &setEcho> s_echo(commands, "echo");
ConsoleProperty<&getEchoErrors, &setEchoErrors> s_echoErrors(commands, "echoErrors");
ConsoleMethod<&listVariables> s_listVariables(commands, "listVariables", std::string("v_"));
// "c_" is the prefix that the names in the io constant table begin with.
ConsoleMethod<&listConstants> s_listConstants(commands, "listConstants", std::string("c_"));
ConsoleMethod<&bindKeyToConsoleScript> s_bindKeyToConsoleScript(commands, "bindKeyToConsoleScript");
ConsoleMethod<&getConsoleArgumentTypes> s_getArgumentTypes(commands, "getArgumentTypes");
ConsoleMethod<&getConsoleReturnType> s_getReturnType(commands, "getReturnType");
ConsoleMethod<&isConsoleCommandDynamic> s_isDynamic(commands, "isDynamic");
ConsoleMethod<&getActiveConsoleMethods> s_getActiveMethods(commands, "getActiveMethods");
ConsoleProperty<&getMaxLineSize, &setMaxLineSize> s_maxLineSize(commands, "maxLineSize");
ConsoleProperty<&getMaxHistorySize, &setMaxHistorySize> s_maxHistorySize(commands, "maxHistorySize");
ConsoleProperty<&getMaxCommandHistorySize, &setMaxCommandHistorySize> s_maxCommandHistorySize(
    commands, "maxCommandHistorySize");
ConsoleProperty<&getUseRelativePaths, &setUseRelativePaths> s_useRelativePaths(commands, "useRelativePaths");

// "Utils" fills the same list as "Console", so the two always travel together, with the "Console"
// commands in front.
ConsoleCategory s_utils("Utils", c_fullAccess);
ConsoleMethod<&modI> s_modI(commands, "modI");
ConsoleMethod<&setV3X> s_setV3X(commands, "setV3X");
ConsoleMethod<&setV3Y> s_setV3Y(commands, "setV3Y");
ConsoleMethod<&setV3Z> s_setV3Z(commands, "setV3Z");
ConsoleMethod<&getV3X> s_getV3X(commands, "getV3X");
ConsoleMethod<&getV3Y> s_getV3Y(commands, "getV3Y");
ConsoleMethod<&getV3Z> s_getV3Z(commands, "getV3Z");
ConsoleMethod<&expr> s_expr(commands, "expr", c_noArgument, c_noArgument);
ConsoleMethod<&mathExprI> s_mathExprI(commands, "mathExprI");
ConsoleMethod<&mathExprF> s_mathExprF(commands, "mathExprF");
ConsoleMethod<&mathExprV2> s_mathExprV2(commands, "mathExprV2");
ConsoleMethod<&mathExprV3> s_mathExprV3(commands, "mathExprV3");
ConsoleMethod<&mathExprV4> s_mathExprV4(commands, "mathExprV4");

// From here on the bindings go into the services list, which ioCommandList puts last.
ConsoleCategory s_fileChangeManager("FileChangeManager", c_fullAccess);
// The accessors are member functions, so the binding also gets activeFileChangeManager to find the
// object they are called on.
ConsoleProperty<&IFileChangeManager::getDelayTime, &IFileChangeManager::setDelayTime> s_delayTime(
    services, "delayTime", &activeFileChangeManager);
ConsoleProperty<&IFileChangeManager::isEnabled, &IFileChangeManager::setEnabled> s_enable(services, "enable",
                                                                                          &activeFileChangeManager);

ConsoleCategory s_resourceManager("ResourceManager", c_fullAccess);
ConsoleProperty<&IResourceManager::getMemoryLimit, &IResourceManager::setMemoryLimit> s_memoryLimit(
    services, "memoryLimit", &activeResourceManager);
ConsoleMethod<&IResourceManager::printPriorityList> s_tempPrintPriorityList(services, "tempPrintPriorityList",
                                                                             &activeResourceManager);

ConsoleCategory s_bitStream("BitStream", c_fullAccess);
// No function that supplies an object is passed here, unlike for the two managers above, so the
// setting is not tied to one BitStream.
ConsoleProperty<&BitStream::getRelativeCompressionEnabled, &BitStream::setRelativeCompressionEnabled>
    s_relativeCompressionEnabled(services, "relativeCompressionEnabled");

}  // namespace
}  // namespace ioconsoleobjects

}  // namespace kesk::orn2::io
