#include <cstdint>

#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::io {

namespace {

struct SecretArgument {
    const char* command;
    int32_t token;
};

// The commands whose arguments carry a password, also reached through the "set" form of a property.
constexpr SecretArgument c_secretArguments[] = {
    {"admin.enableRemoteConsole", 1},     {"admin.enableRemoteAdmin", 0},
    {"game.serverPassword", 0},           {"game.setServerPassword", 0},
    {"game.serverReservedPassword", 0},   {"game.setServerReservedPassword", 0},
};

}  // namespace

std::string maskConsolePasswords(std::string_view line) {
    using consolenames::isStreamSpace;
    size_t pos = 0;
    while (pos < line.size() && isStreamSpace(line[pos])) ++pos;
    const size_t wordBegin = pos;
    while (pos < line.size() && !isStreamSpace(line[pos])) ++pos;
    const std::string_view word = line.substr(wordBegin, pos - wordBegin);

    int32_t secret = -1;
    for (const SecretArgument& s : c_secretArguments)
        if (consolenames::equalsNoCase(word, s.command)) secret = s.token;
    if (secret < 0) return std::string(line);

    // Tokens as the interpreter splits them, quotes included in the span that is replaced.
    for (int32_t count = 0; pos < line.size(); ++count) {
        while (pos < line.size() && isStreamSpace(line[pos])) ++pos;
        const size_t tokenBegin = pos;
        bool quoting = false;
        while (pos < line.size()) {
            const char c = line[pos];
            if (!quoting && (c == ' ' || c == '\t')) break;
            ++pos;
            if (c == '"') {
                if (quoting) break;
                quoting = true;
            }
        }
        if (pos == tokenBegin) break;
        if (count == secret) {
            std::string masked(line.substr(0, tokenBegin));
            masked += "****";
            masked += line.substr(pos);
            return masked;
        }
    }
    return std::string(line);
}

}  // namespace kesk::orn2::io
