#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kesk::orn2 {

// Access bits of commands and of the lines that call them.
constexpr int32_t c_noAccess = 0;
constexpr int32_t c_endUserAccess = 1;
constexpr int32_t c_fullAccess = 2;
// Commands of this mask run only from lines of a script file read from a mounted archive.
constexpr int32_t c_archiveScriptAccess = 4;
constexpr int32_t c_totalAccess = 7;

// How a command binds its name.
enum ConsoleBindingKind : int32_t {
    CBKMethod = 0,
    CBKProperty = 1,          // no argument reads, one argument writes
    CBKReadOnlyProperty = 2,
    CBKSetOnlyProperty = 3,
};

constexpr int32_t c_consoleMaxArguments = 10;

// One console command: an object name and a method name bound to a function, a property or a field.
class ConsoleObject {
public:
    virtual ~ConsoleObject() = default;
    virtual void* getWrappedObject() = 0;
    virtual const char* getObjectName() const = 0;
    virtual const char* getMethodName() const = 0;
    virtual int32_t getKind() const = 0;
    virtual int32_t getAccessMask() const = 0;
    virtual const char* getReturnType() const = 0;
    // Null for a position the command does not take.
    virtual const char* getArgumentType(int32_t i) const = 0;
    virtual int32_t getMinArguments() const = 0;
    virtual int32_t getMaxArguments() const = 0;
    virtual bool isActive() = 0;
    virtual bool hasAnnotation() = 0;
    virtual std::pair<uint32_t, uint32_t> getAnnotationValues() = 0;
    virtual std::pair<std::string, std::string> getAnnotationTexts() = 0;
    virtual bool hasResult() const = 0;
    virtual bool isDynamic() const = 0;
    // `count` lies between the minimum and the maximum; the answer is the result text, empty without one.
    virtual std::string invoke(const std::string* arguments, int32_t count) = 0;
    // As `invoke`, but a typed argument whose text holds no value refuses the call: nothing runs, the answer is
    // the 1-based position of the first such argument and `result` is left alone. 0 when the call ran.
    virtual int32_t tryInvoke(const std::string* arguments, int32_t count, std::string& result) = 0;
};

// A module's commands in declaration order, registered as a whole by the module's init. A module whose commands
// live in several source files keeps its list in a function-local static so every file can reach it during
// static initialisation.
using ConsoleObjectList = std::vector<ConsoleObject*>;

// The category in force for the commands built after it. Set only by category markers during static
// initialisation.
extern const char* currentConsoleObjectName;
extern const char* currentConsoleObjectNameLowered;
extern int32_t currentConsoleAccess;

void setConsoleCategory(const char* objectName, int32_t accessMask);

// Placed before each group of commands: `static ConsoleCategory s_debug("Debug", c_fullAccess);`
struct ConsoleCategory {
    ConsoleCategory(const char* objectName, int32_t accessMask) { setConsoleCategory(objectName, accessMask); }
};

// Shared implementation of every command. A binding (see ConsoleBinding.h) or a hand-written command class
// supplies the hooks; `invoke` converts the argument texts, runs `execute` and turns the result into text.
class ConsoleObjectBaseImpl : public ConsoleObject {
public:
    void* getWrappedObject() override { return nullptr; }
    const char* getObjectName() const override { return m_objectName; }
    const char* getMethodName() const override { return m_methodName; }
    int32_t getKind() const override { return m_kind; }
    int32_t getAccessMask() const override { return m_accessMask; }
    const char* getReturnType() const override { return m_returnType; }
    const char* getArgumentType(int32_t i) const override {
        return (i >= 0 && i < c_consoleMaxArguments) ? m_argumentTypes[i] : nullptr;
    }
    int32_t getMinArguments() const override { return m_minArguments; }
    int32_t getMaxArguments() const override { return m_maxArguments; }
    bool isActive() override { return checkActive(); }
    bool hasAnnotation() override { return checkAnnotation(); }
    std::pair<uint32_t, uint32_t> getAnnotationValues() override { return annotationValues(); }
    std::pair<std::string, std::string> getAnnotationTexts() override { return annotationTexts(); }
    bool hasResult() const override { return m_hasResult; }
    bool isDynamic() const override { return m_dynamic; }
    // 0 when argument `i` is handed over as its text, -1 when the command converts it.
    int32_t getConversionFlag(int32_t i) const {
        return (i >= 0 && i < c_consoleMaxArguments) ? m_conversionFlags[i] : -1;
    }
    std::string invoke(const std::string* arguments, int32_t count) override;
    int32_t tryInvoke(const std::string* arguments, int32_t count, std::string& result) override;

    // The hooks of one command.
    virtual bool checkActive() { return false; }
    virtual void* execute() { return nullptr; }
    virtual std::string resultToString() { return std::string(); }
    // Converts argument `position` (from 1) into the command's storage and points its value pointer there;
    // false when the text holds no value of the argument's type.
    virtual bool parseArgument(int32_t position, const std::string& argument, int32_t flag);
    virtual bool checkAnnotation() { return false; }
    virtual std::pair<uint32_t, uint32_t> annotationValues() { return {0, 0}; }
    virtual std::pair<std::string, std::string> annotationTexts() { return {}; }
    virtual int32_t prepare(int32_t) { return 0; }

protected:
    // Takes the object name and access mask of the current category and appends itself to `list`. The texts
    // must live for the whole process (string literals). `argumentTypes` holds `maxArguments` entries.
    ConsoleObjectBaseImpl(ConsoleObjectList& list, int32_t kind, const char* methodName, bool dynamic,
                          int32_t minArguments, int32_t maxArguments, const char* returnType,
                          const char* const* argumentTypes);

    int32_t m_kind;
    const char* m_objectName;
    const char* m_methodName;
    int32_t m_accessMask;
    int32_t m_minArguments;
    int32_t m_maxArguments;
    int32_t m_argumentCount = 0;
    const void* m_argumentValues[c_consoleMaxArguments] = {};
    const char* m_returnType;
    const char* m_argumentTypes[c_consoleMaxArguments] = {};
    int32_t m_conversionFlags[c_consoleMaxArguments] = {};
    bool m_hasResult = false;
    bool m_dynamic;
};

}  // namespace kesk::orn2
