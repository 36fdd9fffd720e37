/*
 * Supplies the functions, globals and command objects that console tests run text against. Static
 * objects bind functions, member functions and variables to names, and they are constructed with
 * one shared list, which registerTestModule() later hands to the registry. Some bound functions
 * return simple values for a test to compare, while others log their arguments in calls(). The
 * state lives as long as the process: g_target and g_sharedMode decide which object-bound commands
 * have an object, and resetCalls() clears the call log but leaves the other globals as they are.
 */
#include "ConsoleTestModule.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"

using namespace kesk::orn2;

namespace consoletest {

// Reads into a temporary first, so v keeps its old value when one of the parts fails to parse; the
// stream's fail state tells the caller.
std::istream& operator>>(std::istream& in, TestVec& v) {
    char a, b;
    TestVec r;
    if (in >> r.x >> a >> r.y >> b >> r.z) v = r;
    return in;
}

std::ostream& operator<<(std::ostream& out, const TestVec& v) { return out << v.x << '/' << v.y << '/' << v.z; }

Calls& calls() {
    static Calls c;
    return c;
}

void resetCalls() { calls() = Calls(); }

bool g_flag = false;
std::string g_name = "start";
int32_t g_count = 42;
uint32_t g_u32 = 0;
int32_t g_sharedMode = 0;
Target* g_target = nullptr;
std::string g_serverPassword;
std::string g_serverReservedPassword;

// The list is a function-local static, so it is built on the first call and already exists when
// the static command objects below are constructed with it.
ConsoleObjectList& testCommands() {
    static ConsoleObjectList list;
    return list;
}

namespace {

int32_t add(int32_t a, int32_t b, int32_t c) { return a + b + c; }
std::string concat(const std::string& a, const std::string& b) { return a + "|" + b; }
float scale(float f) { return f * 1000000.0f; }
float quarter() { return 0.25f; }
double half(double d) { return d / 2; }
bool negate(bool b) { return !b; }
TestVec swapVec(TestVec v) { return TestVec{v.z, v.y, v.x}; }
void record(int32_t n, const std::string& text) {
    ++calls().recordCount;
    calls().lastNumber = n;
    calls().lastText = text;
}
void kick(uint32_t id) { calls().kicked.push_back(id); }
std::string getFooMethod() { return "method"; }
int32_t foo() { return 7; }
void setFoo(int32_t) {}
const std::string& name() { return g_name; }
void setName(const std::string& n) { g_name = n; }
int32_t count() { return g_count; }
std::string ping() { return "pong"; }
std::string secret() { return "archive only"; }
std::string tenArgs(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                    int32_t i, int32_t j) {
    return std::to_string(a + b + c + d + e + f + g + h + i + j);
}

// Runs console text that calls this command again; its own arguments must survive the inner call.
std::string reenter(int32_t depth, const std::string& tag) {
    // Depth 1 with tag "x" runs "Open.reenter 0 inner1" and then returns "1x". The inner result is
    // dropped, because only the outer arguments matter here. The newline is required, since the
    // console does not run an unterminated line. With depth above 0, executingConsole must point
    // to a console.
    if (depth > 0) {
        std::string inner;
        io::executingConsole->executeString("Open.reenter " + std::to_string(depth - 1) + " inner" +
                                                std::to_string(depth) + "\n",
                                            inner);
    }
    return std::to_string(depth) + tag;
}

void enableRemoteConsole(const std::string& user, const std::string& password, int32_t port) {
    calls().passwords.push_back(user + ":" + password + ":" + std::to_string(port));
}
void enableRemoteAdmin(const std::string& password) { calls().passwords.push_back(password); }
void setServerPassword(const std::string& password) { calls().passwords.push_back(password); }

struct Shared {
    const char* answer;
    std::string pick() const { return answer; }
};
Shared s_first{"first"};
Shared s_second{"second"};
// At most one of the two getters returns an object for a given g_sharedMode, so the two "pick"
// commands are not active together.
Shared* firstShared() { return g_sharedMode == 1 ? &s_first : nullptr; }
Shared* secondShared() { return g_sharedMode == 2 ? &s_second : nullptr; }

// The binding kind no template builds: written by hand on the base class.
class SetOnlyCommand final : public ConsoleObjectBaseImpl {
public:
    SetOnlyCommand(ConsoleObjectList& list, const char* name)
        : ConsoleObjectBaseImpl(list, CBKSetOnlyProperty, name, false, 1, 1, "void", s_types) {}
    bool checkActive() override { return true; }
    // Accepts position 1 only and stores the parsed number in m_value. The argument slot receives
    // the address of that member, so the pointer stays valid until execute() reads it.
    bool parseArgument(int32_t position, const std::string& text, int32_t) override {
        if (position != 1 || !ConsoleValueIo<int32_t>::read(text, m_value)) return false;
        m_argumentValues[0] = &m_value;
        return true;
    }
    // Writes g_count only when an argument was given, and reports no result, which matches the
    // "void" return type passed to the base.
    void* execute() override {
        m_hasResult = false;
        if (m_argumentCount == 1) g_count = *static_cast<const int32_t*>(m_argumentValues[0]);
        return nullptr;
    }

private:
    static constexpr const char* s_types[1] = {"int"};
    int32_t m_value = 0;
};

// Must stay above the command objects: statics in one source file are initialised in order of
// definition, and the constructors below use this reference.
ConsoleObjectList& list = testCommands();

// The commands are not handed a category, so their place after a ConsoleCategory is what ties them
// to its name and access level. Moving a line to another block changes how scripts address it.
ConsoleCategory s_test("Test", c_fullAccess);
// The trailing 0 is the default for the last parameter, so "Test.add 1 2" calls add(1, 2, 0) and
// gives 3.
ConsoleMethod<&add> s_add(list, "add", 0);
ConsoleMethod<&concat> s_concat(list, "concat");
ConsoleMethod<&scale> s_scale(list, "scale");
ConsoleMethod<&quarter> s_quarter(list, "quarter");
ConsoleMethod<&half> s_half(list, "half");
ConsoleMethod<&negate> s_negate(list, "negate");
ConsoleMethod<&swapVec> s_swapVec(list, "swapVec");
ConsoleMethod<&record> s_record(list, "record", std::string("none"));
ConsoleMethod<&kick> s_kick(list, "kick");
ConsoleMethod<&getFooMethod> s_getFoo(list, "getFoo");
ConsoleProperty<&foo, &setFoo> s_foo(list, "foo");
ConsoleProperty<&name, &setName> s_name(list, "name");
ConsoleReadOnlyProperty<&count> s_count(list, "count");
ConsoleField<&g_flag> s_flag(list, "flag");
ConsoleReadOnlyField<&g_count> s_countField(list, "countField");
ConsoleField<&g_u32> s_u32(list, "u32", ConsoleTypes{"U32"});
ConsoleMethod<&tenArgs> s_tenArgs(list, "tenArgs");
SetOnlyCommand s_setOnly(list, "setOnly");
Target s_fixedTarget{3, "fixed"};
ConsoleMethod<&Target::twice> s_fixedTwice(list, "fixedTwice", ConsoleTypes{"I32", {"I32"}}, &s_fixedTarget);

ConsoleCategory s_target("Target", c_fullAccess);
// The object is fetched through a callback instead of being fixed here, so a test can set or clear
// g_target after registration.
ConsoleField<&Target::value> s_targetValue(list, "value", [] { return g_target; });
ConsoleField<&Target::label> s_targetLabel(list, "label", [] { return g_target; });
ConsoleMethod<&Target::twice> s_targetTwice(list, "twice", [] { return g_target; });

ConsoleCategory s_shared("Shared", c_fullAccess);
ConsoleMethod<&Shared::pick> s_pickFirst(list, "pick", &firstShared);
ConsoleMethod<&Shared::pick> s_pickSecond(list, "pick", &secondShared);

ConsoleCategory s_open("Open", c_endUserAccess);
ConsoleMethod<&ping> s_ping(list, "ping");
ConsoleMethod<&reenter> s_reenter(list, "reenter");

ConsoleCategory s_archive("Archive", c_archiveScriptAccess);
ConsoleMethod<&secret> s_secret(list, "secret");

ConsoleCategory s_admin("admin", c_fullAccess);
// 4711 stands in for an omitted port: "bob secret" is logged as "bob:secret:4711".
ConsoleMethod<&enableRemoteConsole> s_enableRemoteConsole(list, "enableRemoteConsole", 4711);
ConsoleMethod<&enableRemoteAdmin> s_enableRemoteAdmin(list, "enableRemoteAdmin");
ConsoleCategory s_game("game", c_fullAccess);
ConsoleField<&g_serverPassword> s_serverPassword(list, "serverPassword");
ConsoleField<&g_serverReservedPassword> s_serverReservedPassword(list, "serverReservedPassword");
ConsoleMethod<&setServerPassword> s_setServerPassword(list, "setServerPassword");
ConsoleMethod<&setServerPassword> s_setServerReservedPassword(list, "setServerReservedPassword");

}  // namespace

void registerTestModule() {
    // The static initialiser runs once per process, so each test may call this function without
    // registering the list again.
    static const bool registered = consoleRegistry.registerConsoleObjects(testCommands());
    (void)registered;
}

}  // namespace consoletest
