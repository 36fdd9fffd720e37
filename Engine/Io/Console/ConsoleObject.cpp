/*
 * Builds console commands during static initialisation and runs them from argument texts.
 * setConsoleCategory leaves a name and access mask in globals; each command constructed afterwards
 * copies them and appends itself to its module's list, so a category must be set before its
 * commands. A call then goes through prepare, parseArgument, execute and resultToString in that
 * order.
 */
#include "Engine/Io/Console/ConsoleObject.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace kesk::orn2 {

const char* currentConsoleObjectName = nullptr;
const char* currentConsoleObjectNameLowered = nullptr;
int32_t currentConsoleAccess = 0;

void setConsoleCategory(const char* objectName, int32_t accessMask) {
    // The lowered copies live as long as the commands that point at them, which is the whole process. One copy
    // per distinct name, kept where a leak check still sees it: set nodes never move, so their texts stay put.
    static std::set<std::string> loweredNames;
    std::string lowered = objectName ? objectName : "";
    // Only the first letter changes: "ObjectTemplate" becomes "objectTemplate". A null name is
    // stored here as empty text.
    if (!lowered.empty()) lowered[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[0])));
    currentConsoleObjectName = objectName;
    currentConsoleObjectNameLowered = loweredNames.insert(std::move(lowered)).first->c_str();
    currentConsoleAccess = accessMask;
}

ConsoleObjectBaseImpl::ConsoleObjectBaseImpl(ConsoleObjectList& list, int32_t kind, const char* methodName,
                                             bool dynamic, int32_t minArguments, int32_t maxArguments,
                                             const char* returnType, const char* const* argumentTypes)
    : m_kind(kind),
      m_objectName(dynamic ? currentConsoleObjectNameLowered : currentConsoleObjectName),
      m_methodName(methodName ? methodName : ""),
      m_accessMask(currentConsoleAccess),
      m_minArguments(minArguments),
      m_maxArguments(maxArguments < 0 ? 0 : (maxArguments > c_consoleMaxArguments ? c_consoleMaxArguments : maxArguments)),
      m_returnType(returnType ? returnType : "void"),
      m_dynamic(dynamic) {
    if (!m_objectName) m_objectName = "";
    // The maximum was clamped to 0..10 above, so this loop stays inside the fixed arrays.
    for (int32_t i = 0; i < m_maxArguments; ++i) {
        m_argumentTypes[i] = argumentTypes ? argumentTypes[i] : nullptr;
        const bool text = m_argumentTypes[i] && std::strcmp(m_argumentTypes[i], "std::string") == 0;
        // Flag 0 makes tryInvoke pass the caller's string through without parsing.
        m_conversionFlags[i] = text ? 0 : -1;
    }
    list.push_back(this);
}

bool ConsoleObjectBaseImpl::parseArgument(int32_t, const std::string&, int32_t) { return true; }

int32_t ConsoleObjectBaseImpl::tryInvoke(const std::string* arguments, int32_t count, std::string& result) {
    if (count < 0) count = 0;
    if (count > c_consoleMaxArguments) count = c_consoleMaxArguments;
    m_argumentCount = count;
    prepare(1);
    for (int32_t i = 0; i < count; ++i) {
        if (m_conversionFlags[i] != 0) {
            if (!parseArgument(i + 1, arguments[i], m_conversionFlags[i])) {
                // Clears what an earlier call left, so hasResult does not report a stale result.
                // If the second argument is bad the answer is 2, and execute has not run.
                m_hasResult = false;
                return i + 1;
            }
        } else {
            // Points into the caller's array, which must stay alive until execute returns.
            m_argumentValues[i] = &arguments[i];
        }
    }
    execute();
    result = resultToString();
    return 0;
}

std::string ConsoleObjectBaseImpl::invoke(const std::string* arguments, int32_t count) {
    std::string result;
    // The refusal position is dropped, so a refused call also gives empty text.
    tryInvoke(arguments, count, result);
    return result;
}

}  // namespace kesk::orn2
